// FormatFloat: number masks with up to three sections, digit placeholders, grouping, literals and
// scientific notation. Digits come from the value's 15-significant-digit decimal form, so 1,005
// rounds to 1,01 as a user reads it rather than as its binary neighbour.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/rtl/formats.h"

namespace rtl {
namespace {

using Shape = NumberFormat::Shape;
using Sections = NumberFormat::Sections;

// A non-negative decimal number: value = 0.d[0..n) x 10^exp, without trailing zeros; n == 0 is zero.
// Fifteen significant digits and one carry fit.
struct Decimal {
    char d[20];
    int n = 0;
    int exp = 0;
    bool IsZero() const { return n == 0; }
    void Trim() {
        while (n > 0 && d[n - 1] == '0') --n;
    }
};

// The digits of m x 10^-k when v is the double nearest to that decimal of at most fifteen digits:
// then that decimal is also v's fifteen-digit rounding (doubles are far denser than such
// decimals), and integer digits are cheaper than a general conversion. False otherwise.
bool ShortDecimal(double v, int k, double scale, Decimal& d) {
    const double x = v * scale;
    if (!(x < 1e15)) return false;
    // Rounded by truncation of x + 0.5 (the check below is what proves m right): 1e15 < 2^53, so m
    // is exact and m / scale correctly rounded.
    const double m = static_cast<double>(static_cast<int64_t>(x + 0.5));
    if (m / scale != v) return false;
    auto r = std::to_chars(d.d, d.d + sizeof d.d, static_cast<uint64_t>(m));
    d.n = static_cast<int>(r.ptr - d.d);
    d.exp = d.n - k;
    d.Trim();
    return true;
}

Decimal ToDecimal(double v) {
    Decimal d;
    v = std::fabs(v);
    if (v == 0.0) return d;
    // Figures of a listing mostly have few decimals: money, weights, quantities.
    if (v < 1e11 && v >= 1e-4 && ShortDecimal(v, 4, 1e4, d)) return d;
    char buf[64];
    // d.dddddddddddddde±XX, exactly as printf's %.14e rounds it
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    const char* e = buf;
    while (*e != 'e') ++e;
    d.d[d.n++] = buf[0];
    for (const char* c = buf + 2; c < e; ++c) d.d[d.n++] = *c;
    int exp = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, exp);
    d.exp = exp + 1;
    d.Trim();
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero on the next one.
void RoundDigits(Decimal& d, int keep) {
    if (d.IsZero() || keep >= d.n) return;
    if (keep < 0) {
        d.n = 0;
        return;
    }
    bool up = d.d[keep] >= '5';
    d.n = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.d[i] == '9') d.d[i--] = '0';
        if (i < 0) {
            // all nines: one digit "1" of the next power (the zeros after it are trimmed below)
            d.d[0] = '1';
            d.n = std::max(d.n, 1);
            d.exp += 1;
        } else {
            d.d[i] += 1;
        }
    }
    d.Trim();
}

void GeneralFormat(std::string& out, double v, const FormatSettings& fs) {
    if (std::isnan(v)) {
        out += "NAN";
        return;
    }
    if (std::isinf(v)) {
        out += v > 0 ? "INF" : "-INF";
        return;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string_view s(buf);
    if (s == "-0") s = "0";
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '.') {
            out += fs.DecimalSeparator;
        } else if (s[i] == 'E') {
            int ev = std::atoi(buf + i + 1);
            // appended piece by piece: "E" + std::to_string() trips a false -Wrestrict in GCC 12 at -O3
            out += ev > 0 ? "E+" : "E";
            out += std::to_string(ev);
            break;
        } else {
            out += s[i];
        }
    }
}

Sections SplitSections(std::string_view mask) {
    Sections out;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = mask[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';') {
            out.part[out.count].pos = start;
            out.part[out.count++].len = i - start;
            start = i + 1;
            if (out.count == 2) break;  // a third section runs to the end
        }
    }
    out.part[out.count].pos = start;
    out.part[out.count++].len = mask.size() - start;
    return out;
}

bool IsExponentAt(std::string_view s, size_t i) {
    return (s[i] == 'E' || s[i] == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-');
}

Shape Analyse(std::string_view s) {
    Shape shape;
    bool point = false;
    int firstZero = -1;
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '0' || c == '#') {
            if (!point) {
                if (c == '0' && firstZero < 0) firstZero = shape.intPlaces;
                ++shape.intPlaces;
            } else {
                ++shape.fracPlaces;
                if (c == '0') shape.minFrac = shape.fracPlaces;
            }
        } else if (c == '.') {
            point = true;
        } else if (c == ',') {
            shape.grouping = true;
        } else if (!shape.scientific && IsExponentAt(s, i)) {
            shape.scientific = true;
            shape.expAlwaysSign = s[i + 1] == '+';
            i += 2;
            while (i < s.size() && s[i] == '0' && shape.expDigits < 4) {
                ++shape.expDigits;
                ++i;
            }
            --i;
        }
    }
    if (firstZero >= 0) shape.minInt = shape.intPlaces - firstZero;
    return shape;
}

Sections Compile(std::string_view mask) {
    Sections out = SplitSections(mask);
    for (size_t i = 0; i < out.count; ++i) out.part[i].shape = Analyse(mask.substr(out.part[i].pos, out.part[i].len));
    return out;
}

// The digits a section shows, read from the rounded decimal without copying them: the integer
// part is intLen digits, the first intLead of them padding zeros, then the decimal's digits from
// its first; the fraction is fracLen digits from the decimal's position fracFrom (a position
// before the first digit or past the last one reads as a zero).
struct Digits {
    Decimal dec;
    int intLen = 0, intLead = 0;
    int fracLen = 0, fracFrom = 0;
    int exponent = 0;
    bool zero = true;
    char At(int p) const { return p >= 0 && p < dec.n ? dec.d[p] : '0'; }
    char Int(int k) const { return k < intLead ? '0' : At(k - intLead); }
    char Frac(int j) const { return At(fracFrom + j); }
};

Digits MakeDigits(double value, const Shape& shape) {
    Digits out;
    Decimal& d = out.dec;
    d = ToDecimal(value);
    int rawInt = 0, rawFrac = 0;
    if (shape.scientific) {
        int significant = std::max(1, shape.intPlaces) + shape.fracPlaces;
        RoundDigits(d, significant);
        out.zero = d.IsZero();
        int intCount = std::max(1, shape.intPlaces);
        if (!d.IsZero()) {
            out.exponent = d.exp - intCount;
            rawInt = intCount;  // the first digit is never a zero
        }
        out.fracFrom = intCount;
        // the fraction keeps its digits up to the last non-zero one
        rawFrac = std::max(0, d.n - intCount);
    } else {
        RoundDigits(d, d.exp + shape.fracPlaces);
        out.zero = d.IsZero();
        if (!d.IsZero()) {
            rawInt = std::max(d.exp, 0);
            rawFrac = d.exp > 0 ? std::max(0, d.n - d.exp) : d.n - d.exp;
        }
        out.fracFrom = d.exp;
    }
    out.intLen = std::max(rawInt, shape.minInt);
    out.intLead = out.intLen - rawInt;
    out.fracLen = std::min(std::max(rawFrac, shape.minFrac), shape.fracPlaces);
    return out;
}

// A text of known greatest length, written into a buffer on the stack.
struct CharSink {
    char* p;
    CharSink& operator+=(char c) {
        *p++ = c;
        return *this;
    }
    void append(const char* from, const char* to) { p = std::copy(from, to, p); }
};

// Writes into a std::string or a CharSink.
template <typename Out>
void Render(Out& out, std::string_view s, const Shape& shape, const Digits& dg, bool minus, const FormatSettings& fs) {
    const int intLen = dg.intLen;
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
        out += dg.Int(intLen - p);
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
            if (fracSeen < dg.fracLen) out += dg.Frac(fracSeen);
            ++fracSeen;
        } else if (c == '.') {
            if (point) continue;
            point = true;
            sign();
            if (shape.intPlaces == 0) allIntDigitsFrom(1);
            if (dg.fracLen > 0) out += fs.DecimalSeparator;
        } else if (c == ',') {
            // grouping switch, no output of its own
        } else if (shape.scientific && IsExponentAt(s, i)) {
            out += s[i];
            int e = dg.exponent;
            if (e < 0) out += '-';
            else if (shape.expAlwaysSign) out += '+';
            char ed[16];
            auto r = std::to_chars(ed, ed + sizeof ed, std::abs(e));
            for (int k = static_cast<int>(r.ptr - ed); k < shape.expDigits; ++k) out += '0';
            out.append(ed, r.ptr);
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
}

void Append(std::string& out, std::string_view mask, const Sections& split, double value, const FormatSettings& fs) {
    if (std::isnan(value) || std::isinf(value) || mask.empty()) {
        GeneralFormat(out, value, fs);
        return;
    }
    const size_t count = split.count;
    const bool negative = value < 0;
    size_t index = 0;
    if (negative && count >= 2 && split.part[1].len != 0) index = 1;
    if (value == 0 && count >= 3 && split.part[2].len != 0) index = 2;
    Digits dg = MakeDigits(value, split.part[index].shape);
    bool minus = negative && index == 0;
    if (dg.zero && index != 2) {
        // Rounded to nothing: the zero section, else the positive one, and never a minus sign.
        minus = false;
        if (count >= 3 && split.part[2].len != 0) index = 2;
        else index = 0;
        dg = MakeDigits(0.0, split.part[index].shape);
    }
    const NumberFormat::Section& sec = split.part[index];
    const std::string_view section = mask.substr(sec.pos, sec.len);
    // A mask character writes one at most, but for the integer digits with their separators (written
    // once), the sign, and each exponent (six for its two or more): a common figure is built on
    // the stack and appended once.
    char buf[256];
    if (3 * section.size() + 2 * static_cast<size_t>(dg.intLen) + 8 <= sizeof buf) {
        CharSink sink{buf};
        Render(sink, section, sec.shape, dg, minus, fs);
        out.append(buf, sink.p);
    } else {
        Render(out, section, sec.shape, dg, minus, fs);
    }
}

}  // namespace

std::string FormatFloat(std::string_view mask, double value, const FormatSettings& fs) {
    std::string out;
    Append(out, mask, mask.empty() ? Sections() : Compile(mask), value, fs);
    return out;
}

NumberFormat::NumberFormat(std::string_view mask) : mask_(mask) {
    if (!mask_.empty()) sections_ = Compile(mask_);
}

void NumberFormat::AppendTo(std::string& out, double value, const FormatSettings& fs) const {
    Append(out, mask_, sections_, value, fs);
}

}  // namespace rtl
