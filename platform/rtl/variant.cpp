// Variant conversions and the basic text <-> number/date conversions of the runtime.
#include "platform/rtl/variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/exception.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/pad.h"

namespace rtl {

// A single settings object for the whole process, built on first call. Every parse and print below
// reads its separators, so a change here changes them all.
FormatSettings& DefaultFormatSettings() {
    static FormatSettings settings;
    return settings;
}

// Rounds half away from zero at ten-thousandths. The 1e-9 nudge lifts a product that lands just
// under .5 through binary error. For example, 1.23456 gives 12345.6 and rounds to 12346, and
// -0.00005 gives ceil(-1.000000001) = -1.
Currency Currency::FromDouble(double v) {
    double scaled = v * 10000.0;
    return Currency{static_cast<int64_t>(scaled < 0 ? std::ceil(scaled - 0.5 - 1e-9) : std::floor(scaled + 0.5 + 1e-9))};
}

Variant Variant::Null() {
    Variant v;
    v.type_ = varNull;
    return v;
}

Variant Variant::FromDate(TDateTime d) {
    Variant v;
    v.type_ = varDate;
    v.d_ = d;
    return v;
}

// The zone is stored as kComZona plus the offset, so that offset 0 still leaves i_ non-zero and
// HasDateOffset true. For example, -180 is stored as 1048396 and read back as -180.
Variant Variant::FromDate(TDateTime d, int offsetMinutes) {
    Variant v = FromDate(d);
    v.i_ = kComZona + offsetMinutes;
    return v;
}

Variant Variant::OfInteger(int64_t value, VarType type) {
    Variant v;
    v.type_ = type;
    v.i_ = value;
    return v;
}

Variant Variant::OfFloat(double value, VarType type) {
    Variant v;
    v.type_ = type;
    v.d_ = value;
    return v;
}

Variant Variant::OfString(std::string value, VarType type) {
    Variant v;
    v.type_ = type;
    v.s_ = std::move(value);
    return v;
}

bool Variant::IsNumeric() const {
    switch (type_) {
        case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
        case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
            return true;
        default:
            return false;
    }
}

bool Variant::IsOrdinal() const {
    switch (type_) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
        case varLongWord: case varInt64: case varBoolean:
            return true;
        default:
            return false;
    }
}

namespace {
[[noreturn]] void NullConversion(const char* target) {
    throw EConvertError(std::string("Não é possível converter Null para ") + target);
}
// Dates count here because their value is the double in d_.
bool IsFloatKind(VarType t) { return t == varSingle || t == varDouble || t == varDate; }
}  // namespace

// The order matters: Empty gives 0 before Null raises, and Booleans fall through to the integer
// payload (1 or 0). Currency is divided by 10000, and strings are parsed and may raise.
double Variant::ToDouble() const {
    if (type_ == varEmpty) return 0.0;
    if (type_ == varNull) NullConversion("número");
    if (IsFloatKind(type_)) return d_;
    if (type_ == varCurrency) return static_cast<double>(i_) / 10000.0;
    if (IsString()) return StrToFloat(s_);
    return static_cast<double>(i_);
}

int64_t Variant::ToInt64() const {
    if (type_ == varEmpty) return 0;
    if (type_ == varNull) NullConversion("inteiro");
    if (IsFloatKind(type_) || type_ == varCurrency) {
        // Like the runtime: banker's rounding of a float to an integer.
        return static_cast<int64_t>(std::nearbyint(ToDouble()));
    }
    // Integer text is tried first so that values beyond a double's 53-bit precision stay exact.
    // Only other text, such as "2,5" with a comma separator, is rounded as a float (to 2).
    if (IsString()) {
        int64_t out;
        if (TryStrToInt64(s_, out)) return out;
        return static_cast<int64_t>(std::nearbyint(StrToFloat(s_)));
    }
    return i_;
}

// Values outside int32 are narrowed by the cast, not checked.
int32_t Variant::ToInt() const { return static_cast<int32_t>(ToInt64()); }

// Ordinals scale exactly, so true becomes 10000 (1.0000). Everything else, Empty and strings
// included, goes through the double and FromDouble, and Null raises there.
Currency Variant::ToCurrency() const {
    if (type_ == varCurrency) return Currency{i_};
    if (IsOrdinal()) return Currency{ToInt64() * 10000};
    return Currency::FromDouble(ToDouble());
}

// Accepts only three spellings of each word. Other text must be numeric, so "sim" raises
// EConvertError from StrToFloat.
bool Variant::ToBool() const {
    if (type_ == varEmpty) return false;
    if (type_ == varNull) NullConversion("Boolean");
    if (IsString()) {
        if (s_ == "True" || s_ == "true" || s_ == "TRUE") return true;
        if (s_ == "False" || s_ == "false" || s_ == "FALSE") return false;
        return StrToFloat(s_) != 0.0;
    }
    if (IsFloatKind(type_)) return d_ != 0.0;
    return i_ != 0;
}

// Numbers are taken as the date's serial value as they stand.
TDateTime Variant::ToDate() const {
    if (type_ == varEmpty) return 0.0;
    if (type_ == varNull) NullConversion("data");
    if (IsString()) return StrToDateTime(s_);
    return ToDouble();
}

// Currency goes through FloatToStr, so 15000 prints as "1,5" when the separator is a comma. The
// default branch covers the integer kinds.
std::string Variant::ToString() const {
    switch (type_) {
        case varEmpty: case varNull: return "";
        case varBoolean: return i_ ? "True" : "False";
        case varDate: return DateTimeToStr(d_);
        case varSingle: case varDouble: return FloatToStr(d_);
        case varCurrency: return FloatToStr(static_cast<double>(i_) / 10000.0);
        case varString: case varUString: case varOleStr: return s_;
        default: return std::to_string(i_);
    }
}

// Empty equals only Empty, and Null equals only Null. A string never equals a number, even "1"
// against 1. A Boolean equals only a Boolean. Other mixed kinds compare as doubles, so Integer 1
// equals Currency 10000.
bool operator==(const Variant& a, const Variant& b) {
    if (a.IsNullOrEmpty() || b.IsNullOrEmpty()) return a.type_ == b.type_;
    if (a.IsString() && b.IsString()) return a.s_ == b.s_;
    if (a.IsString() != b.IsString()) return false;
    if (a.type_ == varBoolean || b.type_ == varBoolean) return a.type_ == b.type_ && a.i_ == b.i_;
    if (a.IsOrdinal() && b.IsOrdinal()) return a.i_ == b.i_;
    return a.ToDouble() == b.ToDouble();
}

// %.15G gives up to 15 significant digits with an 'E' exponent padded to two digits. The exponent
// is rebuilt without padding, so "1.5E+20" becomes "1,5E+20" and "1E-05" becomes "1E-5" with a
// comma separator.
std::string FloatToStr(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", v);
    std::string s(buf);
    // Exponent form as the runtime writes it: 1,5E20, 1E-5.
    auto e = s.find('E');
    std::string mant = e == std::string::npos ? s : s.substr(0, e);
    std::string exp = e == std::string::npos ? "" : s.substr(e);
    if (!exp.empty()) {
        int ev = std::atoi(exp.c_str() + 1);
        // appended, not "E" + std::to_string(): that trips a false -Wrestrict in GCC 12 at -O3
        exp = ev > 0 ? "E+" : "E";
        exp += std::to_string(ev);
    }
    const char sep = DefaultFormatSettings().DecimalSeparator;
    for (char& c : mant)
        if (c == '.') c = sep;
    // Negative zero prints as "-0" under %G, so it is shown as "0".
    if (mant == "-0") mant = "0";
    return mant + exp;
}

// Trims spaces and tabs and maps the settings' separator to '.'. A literal '.' is refused under
// another separator, so "1.5" fails when the separator is a comma. Blank text, a partial parse or
// an overflow all give false.
bool TryStrToFloat(const std::string& text, double& out) {
    std::string s;
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    const char sep = DefaultFormatSettings().DecimalSeparator;
    for (size_t i = b; i <= e; ++i) {
        char c = text[i];
        if (c == sep) c = '.';
        else if (c == '.' && sep != '.') return false;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
        s += c;
    }
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || *end != '\0' || errno == ERANGE) return false;
    out = v;
    return true;
}

double StrToFloat(const std::string& s) {
    double v;
    if (!TryStrToFloat(s, v)) throw EConvertError("'" + s + "' não é um valor numérico válido");
    return v;
}

bool TryStrToInt64(const std::string& text, int64_t& out) {
    size_t b = text.find_first_not_of(" \t");
    size_t e = text.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    std::string s = text.substr(b, e - b + 1);
    // A single optional sign is allowed, then digits only, so "+" alone or "1e3" gives false.
    size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    // Text beyond the int64 range, such as 9223372036854775808, is refused rather than clamped.
    if (errno == ERANGE) return false;
    out = v;
    return true;
}

int64_t StrToInt64(const std::string& s) {
    int64_t v;
    if (!TryStrToInt64(s, v)) throw EConvertError("'" + s + "' não é um valor inteiro válido");
    return v;
}

// Falls back to `def` for bad text and for values outside int32, such as "3000000000".
int32_t StrToIntDef(const std::string& s, int32_t def) {
    int64_t v;
    if (!TryStrToInt64(s, v) || v < INT32_MIN || v > INT32_MAX) return def;
    return static_cast<int32_t>(v);
}

namespace {
using detail::Pad;
}  // namespace

std::string DateToStr(TDateTime v) {
    // The short date format is dd/mm/yyyy in this system; other orders are the formats' business.
    const FormatSettings& fs = DefaultFormatSettings();
    DateParts d = DecodeDate(v);
    return Pad(d.day, 2) + fs.DateSeparator + Pad(d.month, 2) + fs.DateSeparator + Pad(d.year, 4);
}

std::string DateTimeToStr(TDateTime v) {
    const FormatSettings& fs = DefaultFormatSettings();
    std::string s = DateToStr(v);
    TimeParts t = DecodeTime(v);
    // Milliseconds alone are enough to add the time, but they are never printed, so half a second
    // past midnight shows as " 00:00:00".
    if (t.hour || t.minute || t.second || t.msec) {
        s += ' ';
        s += Pad(t.hour, 2);
        s += fs.TimeSeparator;
        s += Pad(t.minute, 2);
        s += fs.TimeSeparator;
        s += Pad(t.second, 2);
    }
    return s;
}

bool TryStrToDateTime(const std::string& text, TDateTime& out) {
    const FormatSettings& fs = DefaultFormatSettings();
    int d = 0, m = 0, y = 0, hh = 0, nn = 0, ss = 0;
    char s1 = 0, s2 = 0;
    int consumed = 0;
    // %c takes exactly one character, checked against the settings' separator next. %n is not
    // counted by sscanf's result, so a return of 5 means all three numbers were read.
    if (std::sscanf(text.c_str(), " %d%c%d%c%d%n", &d, &s1, &m, &s2, &y, &consumed) < 5) return false;
    if (s1 != fs.DateSeparator || s2 != fs.DateSeparator) return false;
    y = FullYear(y);
    std::string rest = text.substr(static_cast<size_t>(consumed));
    size_t b = rest.find_first_not_of(' ');
    // Blank remaining text means midnight. Otherwise at least hours and minutes are needed:
    // "14:30" reads the seconds as 0, and text after the time is ignored.
    if (b != std::string::npos) {
        int got = std::sscanf(rest.c_str() + b, "%d:%d:%d", &hh, &nn, &ss);
        if (got < 2) return false;
    }
    if (!IsValidDate(y, m, d) || hh < 0 || hh > 23 || nn < 0 || nn > 59 || ss < 0 || ss > 59) return false;
    out = ComposeDateTime(EncodeDate(y, m, d), EncodeTime(hh, nn, ss, 0));
    return true;
}

TDateTime StrToDateTime(const std::string& s) {
    TDateTime v;
    if (!TryStrToDateTime(s, v)) throw EConvertError("'" + s + "' não é uma data válida");
    return v;
}

}  // namespace rtl
