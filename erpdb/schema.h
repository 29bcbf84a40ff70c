// The ERP schema as SQL data files embedded at build time: tables and views of the DRAVO* schemas,
// their indexes and triggers, the per-connection session tables, and the demo's reference rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {
class Engine;
}

namespace erpdb {

std::string_view SchemaSql();       // tables and views (schema.sql)
std::string_view IndexSql();        // indexes, triggers, counters (indexes.sql); idempotent
std::string_view SessionSql();      // TEMP tables dravo_session and CLAUSULA_IN (session.sql)
std::string_view DemoMastersSql();  // fixed reference rows of the demo database (demo_masters.sql)
std::string_view ErrorMessageRules();  // engine error patterns and their messages (mensagens_erro.tsv)
std::string_view ServerNamesTsv();     // the objects' names on a server (server/nomes.tsv)
std::string_view ServerFunctionsSql(); // the functions as server functions (server/funcoes.sql)
std::string_view ServerRoleSql();      // the role DRAVO_USER and its grants (server/papel.sql)

// The rows of a TAB-separated data file, its columns split; empty lines and '#' comments skipped.
std::vector<std::vector<std::string>> TsvRows(std::string_view text);

// Runs a script of the engine's own statements (no dialect between); throws rtl::Exception with
// the engine's text.
void ExecScript(db::Engine& engine, std::string_view sql);

}  // namespace erpdb
