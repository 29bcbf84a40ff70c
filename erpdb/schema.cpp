// Access to the embedded schema scripts, and the raw runner the bulk loader and the installer share.
#include "erpdb/schema.h"

#include <sqlite3.h>

#include <string>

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

void ExecScript(sqlite3* db, std::string_view sql) {
    std::string text(sql);
    char* err = nullptr;
    if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        throw rtl::Exception("Erro ao criar o esquema do banco: " + msg);
    }
}

void CreateSchema(sqlite3* db) {
    ExecScript(db, SchemaSql());
    ExecScript(db, IndexSql());
}

}  // namespace erpdb
