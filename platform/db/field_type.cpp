// Names of the field kinds, for error texts and the display-list dumps, and the kind a declared type gives.
#include "platform/db/field_type.h"

#include <cstdlib>

#include "platform/db/ascii.h"

namespace db {

// Gives each field kind a printable name, and maps a column's declared type text to a kind by
// searching the upper-cased text for keywords in a fixed order, where the first match wins;
// NUMBER, NUMERIC and DECIMAL are split by the precision and scale in their parentheses.
const char* FieldTypeName(FieldType t) {
    switch (t) {
        case FieldType::String: return "String";
        case FieldType::Integer: return "Integer";
        case FieldType::LargeInt: return "LargeInt";
        case FieldType::Float: return "Float";
        case FieldType::Currency: return "Currency";
        case FieldType::Date: return "DateTime";
        case FieldType::Boolean: return "Boolean";
        case FieldType::Blob: return "Blob";
        // Unknown, and any value no case names, reaches the shared "Unknown" return below.
        case FieldType::Unknown: break;
    }
    return "Unknown";
}

FieldType FieldTypeFromDecl(const std::string& decl) {
    std::string u = detail::Upper(decl);
    if (u.empty()) return FieldType::Unknown;
    // The order decides overlaps: "TIMESTAMP" is tested before "INT", and "VARCHAR2(40)" stops at
    // CHAR as String.
    if (u.find("DATE") != std::string::npos || u.find("TIMESTAMP") != std::string::npos) return FieldType::Date;
    if (u.find("CHAR") != std::string::npos || u.find("CLOB") != std::string::npos || u.find("TEXT") != std::string::npos)
        return FieldType::String;
    if (u.find("BLOB") != std::string::npos || u.find("RAW") != std::string::npos) return FieldType::Blob;
    if (u.find("BOOL") != std::string::npos) return FieldType::Boolean;
    if (u.find("FLOAT") != std::string::npos || u.find("REAL") != std::string::npos || u.find("DOUB") != std::string::npos)
        return FieldType::Float;
    // A prefix test: without parentheses the declared type gives Float.
    if (u.rfind("NUMBER", 0) == 0 || u.rfind("NUMERIC", 0) == 0 || u.rfind("DECIMAL", 0) == 0) {
        size_t open = u.find('(');
        if (open == std::string::npos) return FieldType::Float;
        // "NUMBER(15,2)": scale 2 gives Float; "NUMBER(10)": scale 0, precision 10 gives LargeInt;
        // "NUMBER(5)" gives Integer.
        int precision = std::atoi(u.c_str() + open + 1);
        size_t comma = u.find(',', open);
        int scale = comma == std::string::npos ? 0 : std::atoi(u.c_str() + comma + 1);
        if (scale > 0) return FieldType::Float;
        if (precision <= 9) return FieldType::Integer;
        if (precision <= 18) return FieldType::LargeInt;
        return FieldType::Float;
    }
    if (u.find("INT") != std::string::npos) return FieldType::Integer;
    return FieldType::Unknown;
}

}  // namespace db
