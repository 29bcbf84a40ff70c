// The demo on the server: the same rows as in a new file for the same options, every value kind
// through the bulk load on both engines, a load that fails half way leaving nothing, the seeder's
// progress, and a database that already holds the demo left as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "erpdb/seed.h"
#include "erpdb/server_ddl.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/copy.h"
#include "platform/db/postgres/engine.h"
#include "platform/rtl/exception.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ClusterString;
using servertest::Login;

// A database of this program's own on the cluster, empty, dropped when the test ends.
class EmptyDatabase {
public:
    explicit EmptyDatabase(const std::string& suffix) : name_("relp_seed_" + std::to_string(::getpid()) + "_" + suffix) {
        db::postgres::PostgresEngine admin(ClusterString(), {}, Login());
        admin.Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        admin.Exec("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
    }
    ~EmptyDatabase() {
        try {
            db::postgres::PostgresEngine admin(ClusterString(), {}, Login());
            admin.Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (...) {
            // the cluster is removed at the end of the run anyway
        }
    }
    const std::string& Name() const { return name_; }
    std::string String() const { return ClusterString() + " dbname=" + name_; }
    std::unique_ptr<db::postgres::PostgresEngine> Open() const { return std::make_unique<db::postgres::PostgresEngine>(String(), db::EngineOptions{}, Login()); }

private:
    std::string name_;
};

// A value as text that tells every kind and every bit of a number apart.
std::string Canonical(const db::Value& v) {
    char buf[40];
    switch (v.kind) {
        case db::StorageKind::Null: return "NULL";
        case db::StorageKind::Integer: return std::to_string(v.i);
        case db::StorageKind::Float:
            if (v.d == std::floor(v.d) && std::fabs(v.d) < 9e15) return std::to_string(static_cast<int64_t>(v.d));
            std::snprintf(buf, sizeof buf, "%.17g", v.d);
            return buf;
        case db::StorageKind::Text: return "'" + std::string(v.s) + "'";
        case db::StorageKind::Blob: {
            std::string hex = "x";
            for (unsigned char c : v.s) {
                std::snprintf(buf, sizeof buf, "%02x", c);
                hex += buf;
            }
            return hex;
        }
    }
    return "?";
}

// Every row of a table, each as one line, in sorted order (the engines keep no common row order).
std::vector<std::string> Rows(db::Engine& e, const std::string& relation) {
    std::vector<std::string> rows;
    auto st = e.Prepare("SELECT * FROM " + relation);
    while (st->Step()) {
        std::string line;
        for (int i = 0; i < st->ColumnCount(); ++i) line += (i ? " | " : "") + Canonical(st->ColumnValue(i));
        rows.push_back(std::move(line));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string PgRelation(const std::string& table) {
    std::string s = table;
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string First(db::Engine& e, const std::string& sql) {
    auto st = e.Prepare(sql);
    return st->Step() ? Canonical(st->ColumnValue(0)) : "(nenhuma)";
}

TEST(ServerSeed, HoldsTheSameRowsAsTheEmbeddedSeedInEveryTable) {
    erpdb::DemoOptions o;
    o.items = 5000;
    o.days = 90;
    o.seed = 7;
    auto embedded = db::Connection::Open(":memory:");
    const erpdb::DemoStats fileStats = erpdb::SeedDemo(*embedded, o);

    EmptyDatabase target("iguais");
    auto server = target.Open();
    std::vector<std::string> progress;
    o.progress = [&](const std::string& line) { progress.push_back(line); };
    const erpdb::DemoStats serverStats = erpdb::SeedServer(*server, target.Name(), o);
    EXPECT_EQ(serverStats.rows, fileStats.rows);
    EXPECT_EQ(serverStats.tables, fileStats.tables);

    db::Engine& file = embedded->GetEngine();
    const auto serverTables = server->RelationNames(db::Engine::Relations::Tables);
    int compared = 0;
    int64_t rows = 0;
    for (const auto& table : file.RelationNames(db::Engine::Relations::Tables)) {
        ASSERT_NE(std::find(serverTables.begin(), serverTables.end(), table), serverTables.end()) << table << " is not on the server";
        const auto want = Rows(file, "\"" + table + "\"");
        const auto got = Rows(*server, PgRelation(table));
        ++compared;
        rows += static_cast<int64_t>(want.size());
        EXPECT_EQ(got.size(), want.size()) << table;
        std::vector<std::string> missing, extra;
        std::set_difference(want.begin(), want.end(), got.begin(), got.end(), std::back_inserter(missing));
        std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
        for (size_t i = 0; i < std::min<size_t>(3, missing.size()); ++i) ADD_FAILURE() << table << " lacks " << missing[i];
        for (size_t i = 0; i < std::min<size_t>(3, extra.size()); ++i) ADD_FAILURE() << table << " has more: " << extra[i];
    }
    std::printf("%d tables, %lld rows equal on both engines\n", compared, static_cast<long long>(rows));
    EXPECT_GT(compared, 40);
    EXPECT_EQ(rows, fileStats.rows + 1);  // + the counter row the index script adds
    // the invoice items are there in the volume asked for, and the logos went in as bytes
    EXPECT_EQ(First(*server, "SELECT count(*) FROM dravo_ven.item_nota_saida"), "5000");
    EXPECT_EQ(First(*server, "SELECT substr(logotipo, 1, 2) FROM dravo_fis.empresa WHERE codigo_empresa = 1"), "x424d");

    // progress: the install, the items in tenths, the indexes after the rows, the statistics last
    auto at = [&](const std::string& start) {
        auto it = std::find_if(progress.begin(), progress.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
        return it == progress.end() ? -1 : static_cast<int>(it - progress.begin());
    };
    EXPECT_EQ(at("instalando os objetos do ERP em " + target.Name()), 0);
    EXPECT_GT(at("itens: 500/5000"), at("objetos do ERP instalados"));
    EXPECT_GT(at("criando índices"), at("itens: 5000/5000"));
    EXPECT_GT(at("calculando as posições de estoque"), at("criando índices"));
    EXPECT_EQ(at("analisando as tabelas"), static_cast<int>(progress.size()) - 1);
    // the stock positions built in one pass, a point per material, scope and day with movements,
    // and the triggers that keep them on again
    EXPECT_EQ(First(*server, "SELECT count(*) FROM (SELECT DISTINCT codigo_material, date_trunc('day', data_movimento) "
                             "FROM dravo_mat.movimento_estoque) d"),
              First(*server, "SELECT count(*) FROM dravo_mat.posicao_estoque_dia WHERE codigo_empresa = -1 AND codigo_almoxarifado = -1"));
    EXPECT_EQ(First(*server, "SELECT count(*) FROM pg_trigger WHERE tgrelid = 'dravo_mat.movimento_estoque'::regclass "
                             "AND tgname LIKE 'posicao_estoque_%' AND tgenabled = 'O'"),
              "4");
    // the indexes exist and the planner has its statistics
    EXPECT_EQ(First(*server, "SELECT count(*) FROM pg_indexes WHERE indexname = 'ix_item_nota_saida_nota'"), "1");
    EXPECT_NE(First(*server, "SELECT count(*) FROM pg_stats WHERE schemaname = 'dravo_ven' AND tablename = 'item_nota_saida'"), "0");
}

// A text of every awkward kind, numbers of every scale the schema keeps, dates with and without a
// time of day, bytes of every value: each read back as it went in, on both engines.
TEST(ServerSeed, BulkLoadKeepsEveryValueOnBothEngines) {
    const std::string ddl =
        "CREATE TABLE \"DRAVO_GER.CARGA_TESTE\" (K NUMBER(6) PRIMARY KEY, T VARCHAR2(200), N NUMBER(16,4), "
        "D DATE, B BLOB, I NUMBER(19))";
    std::string allBytes;
    for (int c = 0; c < 256; ++c) allBytes.push_back(static_cast<char>(c));
    struct Row {
        const char* what;
        std::string text;
        double number;
        double day;
        std::string bytes;
        int64_t whole;
    };
    const std::vector<Row> cases = {
        {"tab, newline, return", "a\tb\nc\rd", 0.1, 45658, "", 0},
        {"backslashes and the null marker as text", "\\N \\ \\\\t \\.", 1234567.8912, 45658.5, "\\", -1},
        {"accents and quotes", "Ação 'x' \"y\" ; |", -0.0001, 45658 + 86399.0 / 86400, std::string("\0\0", 2), 9007199254740993},
        {"empty text stays a text", "", 99999999999.9999, 1, allBytes, 999999999999999999},
        {"first day of the scale", "x", 1e-4, 0, "\n\t", -999999999999999999},
        {"a day of the last century", "y", 5.5, 36525.25, "z", 42},
    };
    auto load = [&](db::Engine& e) {
        auto sink = e.BulkLoad("DRAVO_GER.CARGA_TESTE", {"K", "T", "N", "D", "B", "I"});
        int k = 0;
        for (const auto& r : cases) {
            sink->Int(++k);
            sink->Text(r.text);
            sink->Float(r.number);
            sink->Float(r.day);
            sink->Blob(r.bytes);
            sink->Int(r.whole);
            sink->EndRow();
        }
        sink->Int(++k);  // a row of NULLs but its key
        for (int i = 0; i < 5; ++i) sink->Null();
        sink->EndRow();
        sink->Finish();
    };
    auto embedded = db::Connection::Open(":memory:");
    db::Engine& file = embedded->GetEngine();
    file.Exec(ddl);
    EXPECT_NO_FATAL_FAILURE(load(file));

    EmptyDatabase target("valores");
    auto server = target.Open();
    server->Exec("CREATE SCHEMA dravo_ger; " + erpdb::ServerDdl(ddl));
    EXPECT_NO_FATAL_FAILURE(load(*server));

    const auto want = Rows(file, "\"DRAVO_GER.CARGA_TESTE\"");
    const auto got = Rows(*server, "dravo_ger.carga_teste");
    ASSERT_EQ(want.size(), cases.size() + 1);
    EXPECT_EQ(got, want);
    // and as the values given, not only as each other
    auto st = server->Prepare("SELECT t, n, d, b, i FROM dravo_ger.carga_teste WHERE k <= " + std::to_string(cases.size()) + " ORDER BY k");
    for (const auto& r : cases) {
        ASSERT_TRUE(st->Step());
        EXPECT_EQ(st->ColumnText(0), r.text) << r.what;
        EXPECT_EQ(st->ColumnFloat(1), r.number) << r.what;
        EXPECT_EQ(st->ColumnFloat(2), r.day) << r.what;
        EXPECT_EQ(st->ColumnText(3), r.bytes) << r.what;
        EXPECT_EQ(st->ColumnInt(4), r.whole) << r.what;
    }
}

// A row the server refuses after batches already went, and a row of the wrong width: an error
// naming the place, and after the rollback not one row of the load.
TEST(ServerSeed, RefusedRowFailsTheLoadAndTheTransactionKeepsNothing) {
    EmptyDatabase target("recusa");
    auto server = target.Open();
    server->Exec("CREATE SCHEMA dravo_ger; CREATE TABLE dravo_ger.carga_teste (k numeric(8) PRIMARY KEY, t varchar(80), n numeric(12,2))");
    server->Begin();
    auto sink = server->BulkLoad("DRAVO_GER.CARGA_TESTE", {"K", "T", "N"});
    const int good = 200000;  // several batches' worth
    for (int k = 1; k <= good; ++k) {
        sink->Int(k);
        sink->Text("linha " + std::to_string(k) + " com algum texto para encher o lote");
        sink->Float(k * 0.25);
        sink->EndRow();
    }
    EXPECT_GT(server->TotalChanges(), 0) << "no batch went to the server before the end";
    sink->Int(good + 1);
    sink->Text("não é número");
    sink->Text("doze");
    sink->EndRow();
    try {
        sink->Finish();
        ADD_FAILURE() << "a text in a numeric column was loaded";
    } catch (const db::DatabaseError& e) {
        const std::string what = e.what();
        EXPECT_EQ(e.Code(), 1722) << what;
        EXPECT_NE(what.find("doze"), std::string::npos) << what;
        EXPECT_NE(what.find("carga_teste"), std::string::npos) << "the place of the row: " << what;
    }
    sink.reset();
    server->Rollback();
    EXPECT_EQ(First(*server, "SELECT count(*) FROM dravo_ger.carga_teste"), "0");

    // a value too many or too few: refused before it reaches the server, on either engine
    auto embedded = db::Connection::Open(":memory:");
    embedded->GetEngine().Exec("CREATE TABLE \"DRAVO_GER.CARGA_TESTE\" (K NUMBER(8), T VARCHAR2(40), N NUMBER(12,2))");
    for (db::Engine* e : {static_cast<db::Engine*>(server.get()), &embedded->GetEngine()}) {
        auto wide = e->BulkLoad("DRAVO_GER.CARGA_TESTE", {"K", "T", "N"});
        wide->Int(1);
        wide->Text("a");
        wide->Float(1);
        EXPECT_THROW(wide->Int(2), db::DatabaseError);
        auto narrow = e->BulkLoad("DRAVO_GER.CARGA_TESTE", {"K", "T", "N"});
        narrow->Int(1);
        try {
            narrow->EndRow();
            ADD_FAILURE() << "a row of one value for three columns";
        } catch (const db::DatabaseError& err) {
            EXPECT_EQ(err.Code(), 947) << err.what();
        }
        EXPECT_THROW(e->BulkLoad("DRAVO_GER.NAO_EXISTE", {"K"}), db::DatabaseError);
    }
}

// The session lost half way through the load (its server process ended by another session): the
// seed fails with a message naming the server, and the database holds not one object of the ERP.
TEST(ServerSeed, LoadCutHalfWayLeavesTheDatabaseEmpty) {
    EmptyDatabase target("cortada");
    auto server = target.Open();
    const int pid = server->BackendPid();
    erpdb::DemoOptions o;
    o.items = 3000;
    o.days = 60;
    bool cut = false;
    o.progress = [&](const std::string& line) {
        if (cut || line.rfind("itens: 1500/", 0) != 0) return;
        db::postgres::PostgresEngine other(target.String(), {}, Login());
        auto st = other.Prepare("SELECT pg_terminate_backend($1)");
        st->BindInt(1, pid);
        ASSERT_TRUE(st->Step());
        cut = true;
    };
    try {
        erpdb::SeedServer(*server, target.Name(), o);
        ADD_FAILURE() << "the seed went on after its session was ended";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find(target.Name()), std::string::npos) << e.what();
    }
    EXPECT_TRUE(cut);
    db::postgres::PostgresEngine check(target.String(), {}, Login());
    EXPECT_EQ(First(check, "SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'dravo%'"), "0");
    EXPECT_EQ(First(check, "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                           "WHERE n.nspname LIKE 'dravo%'"),
              "0");
}

std::pair<int, std::string> RunSeeder(const std::string& args) {
    const std::string log = ::testing::TempDir() + "seed_server_" + std::to_string(::getpid()) + ".log";
    const std::string cmd = "'" ERPDB_SEED_BIN "' " + args + " >'" + log + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(log.c_str());
    return {rc, text.str()};
}

// The command line: progress on its way, the rows it reports really there, and a second seed of
// the same database refused with the rows left as they were.
TEST(ServerSeed, CommandLineShowsProgressAndRefusesALoadedDatabase) {
    EmptyDatabase target("cli");
    const std::string out = "--items 400 --days 30 --out '" + target.String() + "'";
    auto [rc, text] = RunSeeder(out);
    ASSERT_EQ(rc, 0) << text;
    for (const char* line : {"erpdb-seed: instalando os objetos do ERP em ", "erpdb-seed: itens: 40/400\n", "erpdb-seed: itens: 400/400\n",
                             "erpdb-seed: criando índices\n", "erpdb-seed: analisando as tabelas\n", " linhas em "})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    const char* password = std::getenv("ERPHOST_PASSWORD");
    ASSERT_TRUE(password && *password);
    EXPECT_EQ(text.find(password), std::string::npos) << text;
    auto server = target.Open();
    const std::string items = First(*server, "SELECT count(*) FROM dravo_ven.item_nota_saida");
    EXPECT_EQ(items, "400");

    auto [again, againText] = RunSeeder(out);
    EXPECT_NE(again, 0) << againText;
    EXPECT_NE(againText.find("já tem dados"), std::string::npos) << againText;
    EXPECT_EQ(First(*server, "SELECT count(*) FROM dravo_ven.item_nota_saida"), items);
}

// A key given by a sequence continues after the keys loaded.
TEST(ServerSeed, SequencesContinueAfterTheLoadedKeys) {
    EmptyDatabase target("sequencia");
    auto server = target.Open();
    server->Exec("CREATE SCHEMA dravo_ger; CREATE TABLE dravo_ger.com_sequencia (id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                 "t text); CREATE TABLE dravo_ger.com_serial (id serial PRIMARY KEY, t text)");
    for (const char* table : {"DRAVO_GER.COM_SEQUENCIA", "DRAVO_GER.COM_SERIAL"}) {
        auto sink = server->BulkLoad(table, {"ID", "T"});
        for (int k : {5, 41, 17}) {
            sink->Int(k);
            sink->Text("carregada");
            sink->EndRow();
        }
        sink->Finish();
    }
    erpdb::AdvanceServerSequences(*server);
    server->Exec("INSERT INTO dravo_ger.com_sequencia (t) VALUES ('nova'); INSERT INTO dravo_ger.com_serial (t) VALUES ('nova')");
    EXPECT_EQ(First(*server, "SELECT id FROM dravo_ger.com_sequencia WHERE t = 'nova'"), "42");
    EXPECT_EQ(First(*server, "SELECT id FROM dravo_ger.com_serial WHERE t = 'nova'"), "42");
}

}  // namespace
