// Reading the server's text form of values into the layer's kinds, and writing binds in it.
#include "platform/db/postgres/values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/rtl/datetime.h"

namespace db::postgres {

// Gives the storage kind the embedded engine would report for a server type: dates and timestamps
// are Float because they read back as day numbers, and bool is Integer because it reads back as 0
// or 1.
StorageKind KindOf(unsigned type) {
    switch (type) {
        case kBool: case kInt2: case kInt4: case kInt8: case kOid: return StorageKind::Integer;
        case kFloat4: case kFloat8: case kNumeric: case kDate: case kTimestamp: case kTimestampTz: return StorageKind::Float;
        case kBytea: return StorageKind::Blob;
        default: return StorageKind::Text;
    }
}

// The server stores a character modifier 4 above the declared length, so character varying(30)
// arrives as 34 and 34 - 4 gives 30 back; a modifier of 4 or less means no length was declared.
std::string TypeName(unsigned type, int modifier) {
    switch (type) {
        case kBool: return "boolean";
        case kInt2: return "smallint";
        case kInt4: return "integer";
        case kInt8: return "bigint";
        case kFloat4: return "real";
        case kFloat8: return "double precision";
        case kBytea: return "BLOB";
        case 25: return "text";
        case kDate: return "date";
        case kTimestamp: return "timestamp without time zone";
        case kTimestampTz: return "timestamp with time zone";
        case kBpchar: return modifier > 4 ? "character(" + std::to_string(modifier - 4) + ")" : "character";
        case kVarchar: return modifier > 4 ? "character varying(" + std::to_string(modifier - 4) + ")" : "character varying";
        // For numeric the modifier less 4 holds the precision in its high 16 bits and the scale in
        // its low 16: numeric(12,2) arrives as (12 << 16 | 2) + 4 = 786438, and 786434 splits into
        // 12 and 2.
        case kNumeric: {
            if (modifier < 4) return "numeric";
            const int m = modifier - 4;
            return "numeric(" + std::to_string((m >> 16) & 0xffff) + "," + std::to_string(m & 0xffff) + ")";
        }
        default: return "";
    }
}

namespace {

// Reads exactly `count` digits from the front of `s`. A short text or a non-digit returns false,
// and then `s` is left as it was.
bool Digits(std::string_view& s, size_t count, int& out) {
    if (s.size() < count) return false;
    out = 0;
    for (size_t i = 0; i < count; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    s.remove_prefix(count);
    return true;
}

}  // namespace

bool ParseDayNumber(std::string_view s, double& dayNumber) {
    if (s == "infinity" || s == "-infinity") {
        dayNumber = s[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    // The " BC" suffix is only noted here. Nothing after the seconds is checked, so the suffix and
    // any zone offset are ignored.
    const bool bc = s.size() > 3 && s.substr(s.size() - 3) == " BC";
    size_t yearLen = s.find('-');
    // The year runs up to the first '-' and needs at least four digits, so a short year or a
    // leading '-' fails here.
    if (yearLen == std::string_view::npos || yearLen < 4) return false;
    int year = 0, month = 0, day = 0;
    if (!Digits(s, yearLen, year) || s.empty() || s[0] != '-') return false;
    s.remove_prefix(1);
    if (!Digits(s, 2, month) || s.empty() || s[0] != '-') return false;
    s.remove_prefix(1);
    if (!Digits(s, 2, day)) return false;
    double seconds = 0;
    // The time is read only when a space follows the date and a colon sits after two digits; a
    // plain "2024-01-31" keeps 0 seconds. For "2024-01-31 13:45:00.25": 13 * 3600 + 45 * 60 =
    // 49500, plus .2 and .05 from the fraction, 49500.25.
    if (!s.empty() && s[0] == ' ' && s.size() >= 9 && s[3] == ':') {
        s.remove_prefix(1);
        int h = 0, mi = 0, se = 0;
        if (!Digits(s, 2, h) || s.empty() || s[0] != ':') return false;
        s.remove_prefix(1);
        if (!Digits(s, 2, mi) || s.empty() || s[0] != ':') return false;
        s.remove_prefix(1);
        if (!Digits(s, 2, se)) return false;
        seconds = h * 3600.0 + mi * 60.0 + se;
        if (!s.empty() && s[0] == '.') {
            double scale = 0.1;
            for (s.remove_prefix(1); !s.empty() && s[0] >= '0' && s[0] <= '9'; s.remove_prefix(1), scale /= 10)
                seconds += (s[0] - '0') * scale;
        }
    }
    // year 1 BC is year 0 of the astronomical count
    double days = 0;
    // A throw from rtl::EncodeDate becomes false with `dayNumber` untouched, and the statement
    // then returns the cell as text.
    try {
        days = rtl::EncodeDate(bc ? 1 - year : year, month, day);
    } catch (const std::exception&) {
        return false;  // a date the calendar of the layer does not hold
    }
    // 49500.25 / 86400 ≈ 0.5729 of a day is added to the whole day.
    dayNumber = days + seconds / 86400.0;
    return true;
}

bool IsDateType(unsigned type) { return type == kDate || type == kTimestamp || type == kTimestampTz; }

std::string DayNumberText(double dayNumber) {
    // Infinities are written as "infinity" and "-infinity", the spellings ParseDayNumber reads
    // back.
    if (!std::isfinite(dayNumber)) return dayNumber > 0 ? "infinity" : "-infinity";
    double days = std::floor(dayNumber);
    constexpr int64_t kDayMicros = 86400000000LL;
    int64_t micros = std::llround((dayNumber - days) * static_cast<double>(kDayMicros));
    // Rounding to microseconds can reach a whole day (a fraction of 0.99999999999 rounds to
    // 86400000000). That day is carried over so the text never shows 24:00:00.
    if (micros >= kDayMicros) {
        micros -= kDayMicros;
        days += 1;
    }
    // whole days read the same on the engine's scale and the runtime's
    const rtl::DateParts d = rtl::DecodeDate(days);
    char buf[64];
    const int64_t seconds = micros / 1000000;
    // A year of 0 or below is written as 1 - year with " BC", which undoes ParseDayNumber's
    // mapping: year 0 becomes 0001 BC.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%06lld%s", d.year > 0 ? d.year : 1 - d.year, d.month, d.day,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                  static_cast<long long>(micros % 1000000), d.year > 0 ? "" : " BC");
    return buf;
}

// Takes "123", "-5" and "123.000" as integers. A nonzero decimal ("1.5"), an empty whole part
// (".5") or a value past int64 returns false.
bool WholeNumber(std::string_view s, int64_t& out) {
    const size_t dot = s.find('.');
    std::string_view whole = s.substr(0, dot);
    if (dot != std::string_view::npos)
        for (char c : s.substr(dot + 1))
            if (c != '0') return false;
    const char* end = whole.data() + whole.size();
    auto [p, ec] = std::from_chars(whole.data(), end, out);
    return ec == std::errc() && p == end && !whole.empty();
}

double ParseDouble(std::string_view s) {
    double d = 0;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, d);
    if (ec == std::errc() && p == end) return d;
    // what from_chars leaves (out of range, a form it does not take) reads as strtod reads it
    return std::strtod(std::string(s).c_str(), nullptr);
}

bool ParseNumeric(std::string_view s, int64_t& whole, double& number) {
    // One pass over the digits, the common forms ("-123", "123.4500") without a call; a number
    // of at most 2^53 in its digits and 22 decimals is its digits over a power of ten exactly
    // representable, which one division rounds as strtod does. The rest goes the general way.
    static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p < end && *p == '-';
    if (negative) ++p;
    const char* const first = p;
    uint64_t digits = 0;
    for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p) {
        // While digits stay under 2^59, digits * 10 + 9 stays below 2^63, so this loop cannot
        // overflow.
        if (digits >= (uint64_t{1} << 59)) goto general;  // past what the shortcut takes
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    }
    // No digit after the optional sign ("-", ".5", "NaN") means the shortcut does not apply.
    if (p == first) goto general;
    if (p < end) {
        if (*p != '.') goto general;
        const char* const point = ++p;
        const char* last = point;  // past the last nonzero decimal
        // Trailing zeros are not counted as decimals: "123.4500" has 2, and "123.000" has none, so
        // it falls through to the integer result.
        for (const char* q = point; q < end; ++q) {
            if (static_cast<unsigned>(*q - '0') >= 10) goto general;
            if (*q != '0') last = q + 1;
        }
        if (last > point) {
            const size_t decimals = static_cast<size_t>(last - point);
            if (decimals >= sizeof kTen / sizeof kTen[0]) goto general;
            for (; p < last; ++p) {
                // The decimal digits join the integer ones. This check and the next keep the total
                // at or below 2^53, where every integer is exact as a double.
                if (digits >= (uint64_t{1} << 53) / 10) goto general;
                digits = digits * 10 + static_cast<unsigned>(*p - '0');
            }
            if (digits > (uint64_t{1} << 53)) goto general;
            // "123.4500" leaves digits 12345 and 2 decimals, so 12345 / 1e2 = 123.45, and false
            // says it is not whole.
            const double v = static_cast<double>(digits) / kTen[decimals];
            number = negative ? -v : v;
            return false;
        }
    }
    if (digits <= static_cast<uint64_t>(INT64_MAX)) {
        whole = negative ? -static_cast<int64_t>(digits) : static_cast<int64_t>(digits);
        return true;
    }
// Handles what the shortcut left: exponents ("1e5"), NaN, Infinity and long digit strings. A whole
// number that fits 64 bits still returns true; anything else becomes a double.
general:
    if (WholeNumber(s, whole)) return true;
    number = ParseDouble(s);
    return false;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Only the hex form "\x…" is read; any other text leaves `out` empty. Clearing keeps `out`'s
// capacity, which the statement's per-column buffer reuses from row to row. An odd trailing digit
// is dropped.
void DecodeByteaInto(std::string_view s, std::string& out) {
    out.clear();
    if (s.size() < 2 || s[0] != '\\' || s[1] != 'x') return;
    out.resize((s.size() - 2) / 2);
    for (size_t i = 2, o = 0; i + 1 < s.size(); i += 2, ++o) out[o] = static_cast<char>(HexDigit(s[i]) * 16 + HexDigit(s[i + 1]));
}

std::string DecodeBytea(std::string_view s) {
    std::string out;
    DecodeByteaInto(s, out);
    return out;
}

// Writes two lowercase hex digits per byte after "\x": the bytes "AB" become "\x4142".
std::string EncodeBytea(std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\\x";
    out.reserve(2 + bytes.size() * 2);
    for (unsigned char c : bytes) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

// NaN and the infinities take the spellings the server reads for floating values. Any other value
// is the shortest to_chars text that reads back to the same double, so 0.1 is "0.1".
std::string FloatText(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, ec == std::errc() ? p : buf);
}

}  // namespace db::postgres
