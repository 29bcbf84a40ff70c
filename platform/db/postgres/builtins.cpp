// The joined postgres/sql/*.sql, embedded at build time.
#include "platform/db/postgres/builtins.h"

extern const unsigned char db_postgres_builtins_sql[];
extern const unsigned long db_postgres_builtins_sql_size;

namespace db::postgres {

std::string_view PostgresBuiltinsSql() {
    return {reinterpret_cast<const char*>(db_postgres_builtins_sql), db_postgres_builtins_sql_size};
}

}  // namespace db::postgres
