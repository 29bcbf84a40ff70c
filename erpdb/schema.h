// The ERP schema as SQL data files embedded at build time: tables and views of the DRAVO* schemas,
// their indexes and triggers, the per-connection session tables, and the demo's reference rows.
#pragma once

#include <string_view>

namespace db {
class Engine;
}

namespace erpdb {

std::string_view SchemaSql();       // tables and views (schema.sql)
std::string_view IndexSql();        // indexes, triggers, counters (indexes.sql); idempotent
std::string_view SessionSql();      // TEMP tables dravo_session and CLAUSULA_IN (session.sql)
std::string_view DemoMastersSql();  // fixed reference rows of the demo database (demo_masters.sql)

// Runs a script of the engine's own statements (no dialect between); throws rtl::Exception with
// the engine's text.
void ExecScript(db::Engine& engine, std::string_view sql);

}  // namespace erpdb
