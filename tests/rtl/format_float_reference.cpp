// The number formatter as first written, one string per step: the plain reading of the mask rules
// that the allocation-free formatter of the runtime is checked against, digit for digit.
#include "tests/rtl/format_float_reference.h"

#include "platform/rtl/formats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rtl_reference {
using rtl::FormatSettings;
namespace {

// How a mask reads (its sections and what each asks for) is the runtime's own.
using Shape = rtl::NumberFormat::Shape;

// A non-negative decimal number: value = 0.digits x 10^exp, digits without trailing zeros;
// empty digits is zero.
struct Decimal {
    std::string digits;
    int exp = 0;
    bool IsZero() const { return digits.empty(); }
};

Decimal ToDecimal(double v) {
    Decimal d;
    v = std::fabs(v);
    if (v == 0.0) return d;
    char buf[64];
    // d.dddddddddddddde±XX, exactly as printf's %.14e rounds it
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    size_t e = s.find('e');
    d.digits.reserve(e);
    d.digits += s[0];
    d.digits.append(s.substr(2, e - 2));
    int exp = 0;
    std::from_chars(buf + e + (s[e + 1] == '+' ? 2 : 1), r.ptr, exp);
    d.exp = exp + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero on the next one.
void RoundDigits(Decimal& d, int keep) {
    if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9') d.digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exp += 1;
        } else {
            d.digits[static_cast<size_t>(i)] += 1;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

std::string GeneralFormat(double v, const FormatSettings& fs) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s(buf);
    if (s == "-0") s = "0";
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '.') {
            out += fs.DecimalSeparator;
        } else if (s[i] == 'E') {
            int ev = std::atoi(s.c_str() + i + 1);
            // appended piece by piece: "E" + std::to_string() trips a false -Wrestrict in GCC 12 at -O3
            out += ev > 0 ? "E+" : "E";
            out += std::to_string(ev);
            break;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Up to three sections of a mask: positive, negative and zero.
bool IsExponentAt(std::string_view s, size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

struct Digits {
    std::string intPart;   // without leading zeros
    std::string fracPart;  // as many as shown
    int exponent = 0;
    bool zero = true;
};

Digits MakeDigits(double value, const Shape& shape) {
    Digits out;
    Decimal d = ToDecimal(value);
    if (shape.scientific) {
        int significant = std::max(1, shape.intPlaces) + shape.fracPlaces;
        RoundDigits(d, significant);
        out.zero = d.IsZero();
        int intCount = std::max(1, shape.intPlaces);
        if (!d.IsZero()) out.exponent = d.exp - intCount;
        std::string all = d.digits;
        all.resize(static_cast<size_t>(significant), '0');
        out.intPart = all.substr(0, static_cast<size_t>(intCount));
        size_t nz = out.intPart.find_first_not_of('0');
        out.intPart = nz == std::string::npos ? "" : out.intPart.substr(nz);
        out.fracPart = all.substr(static_cast<size_t>(intCount));
    } else {
        RoundDigits(d, d.exp + shape.fracPlaces);
        out.zero = d.IsZero();
        if (!d.IsZero()) {
            if (d.exp > 0) {
                std::string ip = d.digits.substr(0, std::min(d.digits.size(), static_cast<size_t>(d.exp)));
                ip.resize(static_cast<size_t>(d.exp), '0');
                out.intPart = ip;
                if (d.digits.size() > static_cast<size_t>(d.exp)) out.fracPart = d.digits.substr(static_cast<size_t>(d.exp));
            } else {
                out.fracPart = std::string(static_cast<size_t>(-d.exp), '0') + d.digits;
            }
        }
    }
    while (static_cast<int>(out.intPart.size()) < shape.minInt) out.intPart.insert(out.intPart.begin(), '0');
    while (static_cast<int>(out.fracPart.size()) < shape.minFrac) out.fracPart += '0';
    while (static_cast<int>(out.fracPart.size()) > shape.minFrac && out.fracPart.back() == '0') out.fracPart.pop_back();
    if (static_cast<int>(out.fracPart.size()) > shape.fracPlaces) out.fracPart.resize(static_cast<size_t>(shape.fracPlaces));
    return out;
}

std::string Render(std::string_view s, const Shape& shape, const Digits& dg, bool minus,
                   const FormatSettings& fs) {
    std::string out;
    const int intLen = static_cast<int>(dg.intPart.size());
    int intSeen = 0;
    int fracSeen = 0;
    bool point = false;
    bool signDone = !minus;
    auto sign = [&] {
        if (!signDone) out += '-';
        signDone = true;
    };
    // Writes the integer digit whose place (counted from the right, from 1) is p.
    auto intDigit = [&](int p) {
        out += dg.intPart[static_cast<size_t>(intLen - p)];
        if (shape.grouping && p > 1 && (p - 1) % 3 == 0) out += fs.ThousandSeparator;
    };
    auto allIntDigitsFrom = [&](int lowestPlace) {
        for (int p = intLen; p >= lowestPlace; --p) intDigit(p);
    };
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            else out += c;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if ((c == '0' || c == '#') && !point) {
            sign();
            int place = shape.intPlaces - intSeen;  // this placeholder's place
            if (intSeen == 0) allIntDigitsFrom(place);  // the first placeholder takes the excess
            else if (place <= intLen) intDigit(place);
            ++intSeen;
        } else if ((c == '0' || c == '#') && point) {
            if (fracSeen < static_cast<int>(dg.fracPart.size())) out += dg.fracPart[static_cast<size_t>(fracSeen)];
            ++fracSeen;
        } else if (c == '.') {
            if (point) continue;
            point = true;
            sign();
            if (shape.intPlaces == 0) allIntDigitsFrom(1);
            if (!dg.fracPart.empty()) out += fs.DecimalSeparator;
        } else if (c == ',') {
            // grouping switch, no output of its own
        } else if (shape.scientific && IsExponentAt(s, i)) {
            out += s[i];
            int e = dg.exponent;
            if (e < 0) out += '-';
            else if (shape.expAlwaysSign) out += '+';
            std::string ed = std::to_string(std::abs(e));
            while (static_cast<int>(ed.size()) < shape.expDigits) ed.insert(ed.begin(), '0');
            out += ed;
            i += 2;
            int skipped = 0;
            while (i < s.size() && s[i] == '0' && skipped < 4) {
                ++i;
                ++skipped;
            }
            --i;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string FormatFloat(std::string_view mask, double value, const FormatSettings& fs) {
    if (std::isnan(value) || std::isinf(value) || mask.empty()) return GeneralFormat(value, fs);
    const rtl::NumberFormat read(mask);
    const rtl::NumberFormat::Sections& split = read.Parts();
    std::string_view sections[3];
    for (size_t i = 0; i < split.count; ++i) sections[i] = mask.substr(split.part[i].pos, split.part[i].len);
    const size_t count = split.count;
    const bool negative = value < 0;
    size_t index = 0;
    if (negative && count >= 2 && !sections[1].empty()) index = 1;
    if (value == 0 && count >= 3 && !sections[2].empty()) index = 2;
    Shape shape = split.part[index].shape;
    Digits dg = MakeDigits(value, shape);
    bool minus = negative && index == 0;
    if (dg.zero && index != 2) {
        // Rounded to nothing: the zero section, else the positive one, and never a minus sign.
        minus = false;
        if (count >= 3 && !sections[2].empty()) index = 2;
        else index = 0;
        shape = split.part[index].shape;
        dg = MakeDigits(0.0, shape);
    }
    return Render(sections[index], shape, dg, minus, fs);
}

}  // namespace rtl_reference
