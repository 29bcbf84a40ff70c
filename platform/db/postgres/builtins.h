// The dialect's routines on a database server (postgres/sql/*.sql joined): installed into a server
// database with the ERP's objects, so that the server writer's calls of dravo.ora_* find them.
#pragma once

#include <string_view>

namespace db::postgres {

std::string_view PostgresBuiltinsSql();

}  // namespace db::postgres
