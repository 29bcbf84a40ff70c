// The writer of the embedded SQLite engine's text, where the ERP's functions are registered
// built-ins and the ERP's tables are names quoted whole ("DRAVO_VEN.NOTA").
#pragma once

#include "platform/db/dialect/write/writer.h"

namespace db::dialect::write::sqlite {

const Writer& SqliteWriter();

}  // namespace db::dialect::write::sqlite
