// The joined sql/*.sql, embedded at build time.
#include "platform/db/dialect/write/postgres/routines.h"

extern const unsigned char db_postgres_routines_sql[];
extern const unsigned long db_postgres_routines_sql_size;

namespace db::dialect::write::postgres {

std::string_view RoutinesSql() {
    return {reinterpret_cast<const char*>(db_postgres_routines_sql), db_postgres_routines_sql_size};
}

}  // namespace db::dialect::write::postgres
