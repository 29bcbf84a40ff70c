// The server's values in the layer's kinds: a column's type by its type number, a date or time as
// the day number from 30/12/1899 the embedded engine keeps, bytea from its hex form, and binds
// written as the text the server reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/engine_functions.h"

namespace db::postgres {

// Type numbers of the server's built-in types the layer reads apart.
enum : unsigned {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700, kFloat8 = 701,
    kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700,
};

// How a column of the type reads back; Text for any type the layer does not know.
StorageKind KindOf(unsigned type);
// The declared type in the words the layer's field kinds read ("NUMBER(12,2)" as "numeric(12,2)",
// bytea as "BLOB"); "" for a type it does not know.
std::string TypeName(unsigned type, int modifier);
// "2024-01-31 13:45:00.25" (a time zone after it ignored) as the day number; false when unreadable.
bool ParseDayNumber(std::string_view text, double& dayNumber);
// A day number as the server's timestamp text ("2024-01-31 12:00:00.000000"), to the microsecond.
std::string DayNumberText(double dayNumber);
bool IsDateType(unsigned type);
inline bool IsNumberType(unsigned type) {
    return type == kNumeric || type == kInt2 || type == kInt4 || type == kInt8 || type == kFloat4 || type == kFloat8;
}
inline bool IsTextType(unsigned type) { return type == kText || type == kVarchar || type == kBpchar; }
// A numeric's text: a whole number that fits 64 bits as an integer, as the embedded engine stores it.
bool WholeNumber(std::string_view text, int64_t& out);
// A number's text (float8, float4 or a numeric with a fraction) as the double strtod reads,
// without needing it ended by a NUL; "NaN" and "Infinity" too.
double ParseDouble(std::string_view text);
// A numeric's text: a whole number that fits 64 bits as an integer (true), else its double.
bool ParseNumeric(std::string_view text, int64_t& whole, double& number);
// The bytes of a bytea's hex text ("\x4142"); Into reuses `out`'s room from row to row.
std::string DecodeBytea(std::string_view text);
void DecodeByteaInto(std::string_view text, std::string& out);
std::string EncodeBytea(std::string_view bytes);
// A float as the shortest text that reads back to it.
std::string FloatText(double v);

}  // namespace db::postgres
