// A table's ROWID in the server's words: the row's ctid as one number (dialect/write/postgres/sql/50_comandos.sql).
#pragma once

#include <string>

#include "platform/db/dialect/dialect.h"

namespace db::dialect::write::postgres {

// Whether `t` is the pseudo-column ROWID as the reader leaves it (a name, with no fact).
bool IsRowIdWord(const Token& t);
// Appends ROWID's words to `out`, taking the table's qualifier ("T.") already written into them.
void SpellRowId(std::string& out);

}  // namespace db::dialect::write::postgres
