// The server's names of the built-ins the rare constructs' lowerings call, each installed from
// dialect/write/postgres/sql/50_comandos.sql with the embedded built-in's meaning.
#include "platform/db/dialect/write/postgres/lowered.h"

namespace db::dialect::write::postgres {

const char* PgLoweredRoutine(const std::string& builtin) {
    if (builtin == "ora_rownum_limit") return "dravo.ora_rownum_limit";
    if (builtin == "ora_raise") return "dravo.ora_raise";
    if (builtin == "ora_rec_rows") return "dravo.ora_rec_rows";
    return nullptr;
}

}  // namespace db::dialect::write::postgres
