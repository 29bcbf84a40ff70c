// The demo database on a server: the ERP's objects installed and the demo rows loaded by the
// server's bulk load, the indexes and the kept stock positions made after the rows, all in one
// transaction, then ANALYZE.
#include <set>
#include <string>

#include "erpdb/schema.h"
#include "erpdb/seed.h"
#include "erpdb/seed_rows.h"
#include "erpdb/server_install.h"
#include "platform/db/ascii.h"
#include "platform/db/engine.h"
#include "platform/rtl/exception.h"

namespace erpdb {
namespace {

// The tables a script names after `lead` ("CREATE TABLE \"", "INSERT INTO \""), as the catalog names
// them ("DRAVO_VEN.NOTA_SAIDA").
std::set<std::string> NamedTables(std::string_view sql, std::string_view lead) {
    std::set<std::string> names;
    for (size_t at = sql.find(lead); at != std::string_view::npos; at = sql.find(lead, at + 1)) {
        const size_t from = at + lead.size(), to = sql.find('"', from);
        if (to != std::string_view::npos) names.insert(db::detail::Upper(std::string(sql.substr(from, to - from))));
    }
    return names;
}

// The demo's tables but those the install itself fills: an install by hand leaves rows there, and
// they are no data.
std::set<std::string> DemoTables() {
    std::set<std::string> names = NamedTables(SchemaSql(), "CREATE TABLE \"");
    for (std::string_view script : {SchemaSql(), IndexSql()})
        for (const std::string& filled : NamedTables(script, "INSERT INTO \"")) names.erase(filled);
    return names;
}

// A database that already holds rows of the demo's tables is left as it is: a second load would
// fail on its keys half way, or double its figures.
void RefuseLoaded(db::Engine& engine, const std::string& shown) {
    const std::set<std::string> demo = DemoTables();
    std::string probe;
    for (const std::string& table : engine.RelationNames(db::Engine::Relations::Tables)) {
        if (!demo.count(table)) continue;
        probe += (probe.empty() ? "" : " UNION ALL ") + std::string("(SELECT '") + table + "' FROM " +
                 engine.TableName(table) + " LIMIT 1)";
    }
    if (probe.empty()) return;
    auto st = engine.Prepare("SELECT * FROM (" + probe + ") t LIMIT 1");
    if (st->Step())
        throw rtl::Exception("O banco " + shown + " já tem dados (tabela " + st->ColumnText(0) +
                             "): a base de demonstração é carregada num banco vazio.");
}

// Sequences that give the demo tables' keys continue after the loaded ones.
const char* const kAdvanceSequences = R"(DO $$
DECLARE
  r record;
  m numeric;
BEGIN
  FOR r IN
    SELECT s.oid::regclass AS seq, t.oid::regclass AS tab, a.attname AS col
      FROM pg_catalog.pg_class s
      JOIN pg_catalog.pg_depend d ON d.objid = s.oid AND d.classid = 'pg_catalog.pg_class'::regclass AND d.deptype IN ('a', 'i')
      JOIN pg_catalog.pg_class t ON t.oid = d.refobjid
      JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid AND a.attnum = d.refobjsubid
      JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace
     WHERE s.relkind = 'S' AND n.nspname LIKE 'dravo%'
  LOOP
    EXECUTE format('SELECT max(%I) FROM %s', r.col, r.tab) INTO m;
    IF m IS NOT NULL THEN
      PERFORM pg_catalog.setval(r.seq, m::bigint, true);
    END IF;
  END LOOP;
END $$)";

}  // namespace

void AdvanceServerSequences(db::Engine& engine) { engine.Exec(kAdvanceSequences); }

DemoStats SeedServer(db::Engine& engine, const std::string& shown, const DemoOptions& options,
                     const ServerInstallOptions& install) {
    CheckDemoOptions(options);
    auto progress = [&](const std::string& line) {
        if (options.progress) options.progress(line);
    };
    DemoStats stats;
    progress("instalando os objetos do ERP em " + shown);
    engine.Begin();
    try {
        InstallServerObjects(engine, install);
        engine.ForgetSchema();
        RefuseLoaded(engine, shown);
        progress("objetos do ERP instalados em " + shown + "; carregando os dados de demonstração");
        // the stock positions are built in one pass after the load, where the trigger would redo
        // the materials of every batch the load sends
        engine.Exec("ALTER TABLE dravo_mat.movimento_estoque DISABLE TRIGGER posicao_estoque_inserido");
        LoadDemoRows(engine, options, stats);
        progress("criando índices");
        // the sorts of a year's indexes in memory rather than in runs on disk, for this transaction only
        engine.Exec("SET LOCAL maintenance_work_mem = '256MB'");
        ExecScript(engine, ServerIndexSql());
        progress("calculando as posições de estoque");
        // a year's movements sorted in memory by parallel workers: the planner would not pay for
        // moving the rows to the leader, which the one pass still wins by
        engine.Exec("SET LOCAL work_mem = '512MB'; SET LOCAL max_parallel_workers_per_gather = 3; "
                    "SET LOCAL parallel_setup_cost = 0; SET LOCAL parallel_tuple_cost = 0");
        engine.Exec("SELECT dravo_mat.constroi_posicao_estoque()");
        engine.Exec("ALTER TABLE dravo_mat.movimento_estoque ENABLE TRIGGER posicao_estoque_inserido");
        AdvanceServerSequences(engine);
        engine.Commit();
    } catch (...) {
        try {
            engine.Rollback();
        } catch (...) {
            // a session lost on the way has nothing left to undo: the server dropped its transaction
        }
        engine.ForgetSchema();
        throw;
    }
    engine.ForgetSchema();
    progress("analisando as tabelas");
    engine.Exec("ANALYZE");
    return stats;
}

}  // namespace erpdb
