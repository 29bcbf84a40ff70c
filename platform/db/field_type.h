// Kinds of fields and parameters, as the forms and the report engine read them.
#pragma once

#include <string>

namespace db {

enum class FieldType {
    Unknown,
    String,
    Integer,   // 32-bit
    LargeInt,  // 64-bit
    Float,
    Currency,
    Date,      // date and time (TDateTime)
    Boolean,
    Blob,      // bytes in a std::string (the company logo)
};

const char* FieldTypeName(FieldType t);

// Field type from a column's declared type ("" or unknown: FieldType::Unknown).
FieldType FieldTypeFromDecl(const std::string& decl);

}  // namespace db
