// The dialect's routines on a database server (sql/*.sql beside this file, joined): installed into a
// server database with the ERP's objects, so that the server writer's calls of dravo.ora_* find them.
#pragma once

#include <string_view>

namespace db::dialect::write::postgres {

std::string_view RoutinesSql();

}  // namespace db::dialect::write::postgres
