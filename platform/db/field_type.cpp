// Names of the field kinds, for error texts and the display-list dumps.
#include "platform/db/field_type.h"

namespace db {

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
        case FieldType::Unknown: break;
    }
    return "Unknown";
}

}  // namespace db
