// The engine-neutral side of registered functions: reading a value as a number or a text the way
// the embedded engine reads it, answering with a value, and the conversions to and from variants.
#include "platform/db/engine_functions.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace db {

namespace {

// A text's leading number, 0 when it has none.
double LeadingNumber(std::string_view s) {
    // The view is copied into a zero-terminated buffer because strtod needs one; at most 63 bytes
    // are read. A text with no leading number gives 0, so "12abc" reads as 12 and "abc" as 0.
    char buf[64];
    const size_t n = std::min(s.size(), sizeof buf - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = 0;
    return std::strtod(buf, nullptr);
}

// NaN becomes 0, and values past the int64 range stop at its ends instead of converting out of
// range. Anything else truncates toward zero, so 2.9 gives 2 and -2.9 gives -2.
int64_t Clamped(double d) {
    if (std::isnan(d)) return 0;
    if (d <= static_cast<double>(INT64_MIN)) return INT64_MIN;
    if (d >= static_cast<double>(INT64_MAX)) return INT64_MAX;
    return static_cast<int64_t>(d);
}

// A REAL written with 15 significant digits and always a decimal point or an exponent with one
// ("1.0", "1.0e+20"), as the embedded engine writes it.
std::string FloatText(double d) {
    // Zero, including -0.0, is answered before formatting so that it always reads "0.0".
    if (d == 0) return "0.0";
    if (std::isinf(d)) return d > 0 ? "Inf" : "-Inf";
    char buf[40];
    // %.15g drops a bare trailing point, so 1 prints "1" and 1e20 prints "1e+20". Inserting ".0"
    // at the end or before the 'e' makes "1.0" and "1.0e+20", while "2.5" is left as it is.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s = buf;
    const size_t e = s.find('e');
    const std::string mantissa = s.substr(0, e);
    if (mantissa.find('.') == std::string::npos) s.insert(e == std::string::npos ? s.size() : e, ".0");
    return s;
}

}  // namespace

// NULL reads as 0 here and in AsInt.
double Value::AsDouble() const {
    switch (kind) {
        case StorageKind::Integer: return static_cast<double>(i);
        case StorageKind::Float: return d;
        case StorageKind::Text: case StorageKind::Blob: return LeadingNumber(s);
        case StorageKind::Null: break;
    }
    return 0;
}

int64_t Value::AsInt() const {
    switch (kind) {
        case StorageKind::Integer: return i;
        case StorageKind::Float: return Clamped(d);
        // Text goes through the double reading and is then truncated, so "3.7" gives 3.
        case StorageKind::Text: case StorageKind::Blob: return Clamped(LeadingNumber(s));
        case StorageKind::Null: break;
    }
    return 0;
}

std::string Value::AsText() const {
    switch (kind) {
        case StorageKind::Integer: return std::to_string(i);
        case StorageKind::Float: return FloatText(d);
        case StorageKind::Text: case StorageKind::Blob: return std::string(s);
        case StorageKind::Null: break;
    }
    return std::string();
}

void Call::Result(const Value& v) {
    switch (v.kind) {
        case StorageKind::Null: ResultNull(); break;
        case StorageKind::Integer: ResultInt(v.i); break;
        case StorageKind::Float: ResultFloat(v.d); break;
        case StorageKind::Text: ResultText(v.s); break;
        case StorageKind::Blob: ResultBlob(v.s); break;
    }
}

// A NULL value falls through to the Null variant at the end. Blob bytes become a varString
// variant, so past this point they read like text.
rtl::Variant ToVariant(const Value& v) {
    switch (v.kind) {
        case StorageKind::Integer:
            if (v.i >= INT32_MIN && v.i <= INT32_MAX) return rtl::Variant(static_cast<int32_t>(v.i));
            return rtl::Variant(v.i);
        case StorageKind::Float: return rtl::Variant(v.d);
        case StorageKind::Text: return rtl::Variant(std::string(v.s));
        case StorageKind::Blob: return rtl::Variant::OfString(std::string(v.s), rtl::varString);
        case StorageKind::Null: break;
    }
    return rtl::Variant::Null();
}

// A date variant is moved onto the engine's scale, so -1.25 is answered as -0.75. Types not listed
// are read as their raw string, and an empty one answers NULL, matching ToVariant's '' as NULL.
void ResultVariant(Call& call, const rtl::Variant& r) {
    switch (r.Type()) {
        case rtl::varEmpty: case rtl::varNull: call.ResultNull(); break;
        case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
        case rtl::varWord: case rtl::varLongWord: case rtl::varInt64: call.ResultInt(r.RawInt()); break;
        case rtl::varBoolean: call.ResultInt(r.RawInt() ? 1 : 0); break;
        case rtl::varSingle: case rtl::varDouble: call.ResultFloat(r.RawDouble()); break;
        case rtl::varDate: call.ResultFloat(DateToEngine(r.RawDouble())); break;
        case rtl::varCurrency: call.ResultFloat(r.ToDouble()); break;
        default: {
            const std::string& s = r.RawString();
            if (s.empty()) call.ResultNull();  // '' is NULL
            else call.ResultText(s);
        }
    }
}

}  // namespace db
