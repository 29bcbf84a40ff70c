// The server's names of the embedded engine's built-ins that the rare constructs' lowerings call
// (ROWNUM's row count, a MERGE step's refusal): routines of dialect/write/postgres/sql/50_comandos.sql.
#pragma once

#include <string>

namespace db::dialect::write::postgres {

// "dravo.ora_rownum_limit" for "ora_rownum_limit"; null where the server has no such routine.
const char* PgLoweredRoutine(const std::string& builtin);

}  // namespace db::dialect::write::postgres
