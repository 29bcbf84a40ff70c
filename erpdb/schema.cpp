// Access to the embedded schema scripts, and the script runner the bulk loader and the installer share.
#include "erpdb/schema.h"

#include <string>

#include "platform/db/engine.h"

#include "platform/rtl/exception.h"

extern const unsigned char erpdb_schema_sql[];
extern const unsigned long erpdb_schema_sql_size;
extern const unsigned char erpdb_indexes_sql[];
extern const unsigned long erpdb_indexes_sql_size;
extern const unsigned char erpdb_session_sql[];
extern const unsigned long erpdb_session_sql_size;
extern const unsigned char erpdb_demo_masters_sql[];
extern const unsigned long erpdb_demo_masters_sql_size;

namespace erpdb {
namespace {
std::string_view View(const unsigned char* p, unsigned long n) {
    return {reinterpret_cast<const char*>(p), static_cast<size_t>(n)};
}
}  // namespace

std::string_view SchemaSql() { return View(erpdb_schema_sql, erpdb_schema_sql_size); }
std::string_view IndexSql() { return View(erpdb_indexes_sql, erpdb_indexes_sql_size); }
std::string_view SessionSql() { return View(erpdb_session_sql, erpdb_session_sql_size); }
std::string_view DemoMastersSql() { return View(erpdb_demo_masters_sql, erpdb_demo_masters_sql_size); }

void ExecScript(db::Engine& engine, std::string_view sql) {
    try {
        engine.Exec(std::string(sql));
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("Erro ao criar o esquema do banco: ") + e.what());
    }
}

}  // namespace erpdb
