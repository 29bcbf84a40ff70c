// Variant: a value of one of several kinds, tagged with the COM variant type code (plus the two
// string kinds of the runtime, 256 and 258) because callers choose behaviour by that code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/datetime.h"

namespace rtl {

enum VarType : uint16_t {
    varEmpty = 0,
    varNull = 1,
    varSmallint = 2,
    varInteger = 3,
    varSingle = 4,
    varDouble = 5,
    varCurrency = 6,
    varDate = 7,
    varOleStr = 8,
    varBoolean = 11,
    varShortInt = 16,
    varByte = 17,
    varWord = 18,
    varLongWord = 19,
    varInt64 = 20,
    varString = 0x100,   // 8-bit string
    varUString = 0x102,  // Unicode string (our strings are UTF-8)
};

// Fixed-point money with four decimals: a count of ten-thousandths.
struct Currency {
    int64_t scaled = 0;
    static Currency FromDouble(double v);  // rounds half away from zero at the fourth decimal
    double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

class Variant {
public:
    Variant() = default;  // Empty
    Variant(int32_t v) : type_(varInteger), i_(v) {}
    Variant(int64_t v) : type_(varInt64), i_(v) {}
    Variant(double v) : type_(varDouble), d_(v) {}
    Variant(bool v) : type_(varBoolean), i_(v ? 1 : 0) {}
    Variant(Currency v) : type_(varCurrency), i_(v.scaled) {}
    Variant(std::string v) : type_(varUString), s_(std::move(v)) {}
    Variant(const char* v) : type_(varUString), s_(v ? v : "") {}

    static Variant Null();
    static Variant FromDate(TDateTime v);
    // A date given in a time zone (minutes east of UTC), as a service message carries it: the
    // value is that zone's wall time, and the zone goes with it so the instant stays the same.
    static Variant FromDate(TDateTime v, int offsetMinutes);
    // A value of an explicit integer, floating or string kind (e.g. varSmallint, varByte, varOleStr).
    static Variant OfInteger(int64_t v, VarType type);
    static Variant OfFloat(double v, VarType type);
    static Variant OfString(std::string v, VarType type);

    VarType Type() const { return type_; }
    bool IsEmpty() const { return type_ == varEmpty; }
    bool IsNull() const { return type_ == varNull; }
    bool IsNullOrEmpty() const { return type_ == varEmpty || type_ == varNull; }
    bool IsString() const { return type_ == varString || type_ == varUString || type_ == varOleStr; }
    bool IsNumeric() const;  // integer kinds, floats, currency (not dates, not Booleans)
    bool IsOrdinal() const;  // integer kinds and Booleans

    // Conversions follow the runtime: Empty reads as 0 / "" / false; Null raises EConvertError
    // except for ToString (""); strings are parsed with the process-wide format settings.
    int32_t ToInt() const;
    int64_t ToInt64() const;
    double ToDouble() const;
    Currency ToCurrency() const;
    bool ToBool() const;
    TDateTime ToDate() const;
    std::string ToString() const;
    // The zone of a date that came with one (see FromDate).
    bool HasDateOffset() const { return type_ == varDate && i_ != 0; }
    int DateOffsetMinutes() const { return HasDateOffset() ? static_cast<int>(i_ - kComZona) : 0; }

    // Raw payloads (no conversion).
    int64_t RawInt() const { return i_; }
    double RawDouble() const { return d_; }
    const std::string& RawString() const { return s_; }

    // Equality of kind and value; Null equals Null. Numbers of different kinds compare by value.
    friend bool operator==(const Variant& a, const Variant& b);

private:
    // A date's zone is kept in the integer payload, which dates do not use otherwise.
    static constexpr int64_t kComZona = int64_t{1} << 20;
    VarType type_ = varEmpty;
    int64_t i_ = 0;
    double d_ = 0.0;
    std::string s_;
};

// Text and number conversions with the process-wide settings (used by Variant and the formats).
std::string FloatToStr(double v);     // up to 15 significant digits, decimal separator of the settings
double StrToFloat(const std::string& s);  // EConvertError on bad text; accepts the settings' separator
bool TryStrToFloat(const std::string& s, double& out);
int64_t StrToInt64(const std::string& s);
bool TryStrToInt64(const std::string& s, int64_t& out);
int32_t StrToIntDef(const std::string& s, int32_t def);
// "dd/mm/yyyy", followed by " hh:nn:ss" when the time is not midnight.
std::string DateTimeToStr(TDateTime v);
std::string DateToStr(TDateTime v);
// Reads the short date format's order with the date separator, optionally followed by a time.
TDateTime StrToDateTime(const std::string& s);
bool TryStrToDateTime(const std::string& s, TDateTime& out);

}  // namespace rtl
