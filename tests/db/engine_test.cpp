// The engine interface as a connection's callers meet it: opening by a connection string, the
// catalog, and functions installed through the engine-neutral descriptions (values in and out,
// aggregate states in the engine's memory, data kept per call site).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"

namespace {

namespace fs = std::filesystem;

struct EngineDir {
    fs::path path;
    EngineDir() {
        path = fs::temp_directory_path() / ("relp_engine_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~EngineDir() { fs::remove_all(path); }
};

std::vector<std::string> Rows(db::Engine& e, const std::string& sql) {
    std::vector<std::string> out;
    auto st = e.Prepare(sql);
    while (st->Step()) out.push_back(st->ColumnText(0));
    return out;
}

}  // namespace

// A server's connection string is refused with what to do, and never taken for a file name.
TEST(Engine, ServerConnectionStringsAreRefusedAndNoFileIsMade) {
    EngineDir dir;
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path);
    for (const char* s : {"postgresql://erp@servidor/erp", "postgres://servidor/erp", "host=servidor dbname=erp"}) {
        EXPECT_TRUE(db::IsServerConnectionString(s)) << s;
        try {
            db::Connection::Open(s);
            ADD_FAILURE() << s << " was opened";
        } catch (const db::DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("caminho de um arquivo"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_empty(dir.path)) << "a server string became a file";
    fs::current_path(cwd);
    for (const char* s : {"erp.db", "/tmp/x/erp.db", ":memory:", "C:\\ERP\\dados.db"})
        EXPECT_FALSE(db::IsServerConnectionString(s)) << s;
}

// A read-only connection neither creates a missing file nor writes an existing one.
TEST(Engine, ReadOnlyNeverCreatesNorWrites) {
    EngineDir dir;
    const std::string missing = (dir.path / "nada.db").string();
    db::ConnectionSettings ro;
    ro.readOnly = true;
    EXPECT_THROW(db::Connection::Open(missing, ro), db::DatabaseError);
    EXPECT_FALSE(fs::exists(missing));

    const std::string file = (dir.path / "erp.db").string();
    db::Connection::Open(file)->Execute("CREATE TABLE DRAVO.T (A NUMBER)");
    auto c = db::Connection::Open(file, ro);
    EXPECT_THROW(c->Execute("INSERT INTO DRAVO.T VALUES (1)"), db::DatabaseError);
    c->Execute("SELECT COUNT(*) FROM DRAVO.T");  // reading works
}

// A file that is no database says so by its own code, whoever opens it.
TEST(Engine, AFileThatIsNoDatabaseIsNamedSo) {
    EngineDir dir;
    const fs::path file = dir.path / "texto.db";
    { std::ofstream(file) << std::string(4096, 'x'); }
    db::ConnectionSettings ro;
    ro.readOnly = true;
    try {
        db::Connection::Open(file.string(), ro);
        ADD_FAILURE() << "a text file opened as a database";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.Code(), db::kNotADatabase) << e.what();
    }
}

// The catalog lists the database's tables (and views when asked) in name order, without the
// engine's own bookkeeping tables or the session's temporary objects.
TEST(Engine, RelationNamesAreTheDatabasesOwn) {
    auto c = db::Connection::Open(":memory:");
    c->Execute("CREATE TABLE DRAVO_VEN.NOTA (N NUMBER)");
    c->Execute("CREATE TABLE DRAVO.ABC (A NUMBER)");
    c->Execute("CREATE VIEW DRAVO.V_ABC AS SELECT A FROM DRAVO.ABC");
    db::Engine& e = c->GetEngine();
    e.Exec("ANALYZE");  // makes the engine's statistics table
    e.Exec("CREATE TEMP TABLE SESSAO (X)");
    EXPECT_EQ(e.RelationNames(db::Engine::Relations::Tables), (std::vector<std::string>{"DRAVO.ABC", "DRAVO_VEN.NOTA"}));
    EXPECT_EQ(e.RelationNames(db::Engine::Relations::TablesAndViews),
              (std::vector<std::string>{"DRAVO.ABC", "DRAVO.V_ABC", "DRAVO_VEN.NOTA"}));
}

// A REAL read as text is written as the engine writes it, so a body that reads a number as text
// sees what a text column holding the same value would.
TEST(Engine, AFloatReadAsTextIsTheEnginesText) {
    auto c = db::Connection::Open(":memory:");
    db::Engine& e = c->GetEngine();
    for (double d : {0.1 + 0.2, 1.0, -2.5, 1e20, 123456789012345678.0, 1.5e-7, 2.0 / 3, -0.0, 1e15, 12345.678}) {
        auto st = e.Prepare("SELECT CAST(?1 AS TEXT)");
        st->BindFloat(1, d);
        ASSERT_TRUE(st->Step());
        EXPECT_EQ(db::Value::Float(d).AsText(), st->ColumnText(0)) << d;
    }
    EXPECT_EQ(db::Value::Int(-42).AsText(), "-42");
    EXPECT_EQ(db::Value::Text("12,5x").AsDouble(), 12);
    EXPECT_EQ(db::Value().AsText(), "");
}

namespace {

// A state that must sit at its own alignment and be made and destroyed once per group.
struct TallyState {
    alignas(16) long double sum = 0;
    int64_t rows = 0;
    static inline int made = 0, destroyed = 0;
    TallyState() { ++made; }
    ~TallyState() { ++destroyed; }
};
void TallyStep(db::Call&, TallyState& t, const db::Value* argv, int) {
    if (reinterpret_cast<uintptr_t>(&t) % alignof(TallyState) != 0) throw std::runtime_error("estado desalinhado");
    if (argv[0].IsNull()) return;
    if (argv[0].AsDouble() < 0) throw db::DatabaseError("ORA-20001: negativo");
    t.sum += argv[0].AsDouble();
    ++t.rows;
}
void TallyUndo(db::Call&, TallyState& t, const db::Value* argv, int) {
    if (argv[0].IsNull()) return;
    t.sum -= argv[0].AsDouble();
    --t.rows;
}
void TallyValue(db::Call& call, const TallyState* t) {
    if (!t) call.ResultNull();
    else call.ResultText(std::to_string(t->rows) + ":" + std::to_string(static_cast<int64_t>(t->sum)));
}

// Counts the calls at one call site with a constant first argument through the engine's per-call-site data.
void CallSiteCounter(db::Call& call, const db::Value*, int) {
    auto* n = static_cast<int64_t*>(call.Aux(0));
    if (!n) {
        n = new int64_t(0);
        call.SetAux(0, n, [](void* p) { delete static_cast<int64_t*>(p); });
        n = static_cast<int64_t*>(call.Aux(0));
        if (!n) { call.ResultInt(-1); return; }  // the engine kept nothing
    }
    call.ResultInt(++*n);
}

}  // namespace

// Aggregates registered through the engine: one state per group, aligned and destroyed also when
// the statement fails half way; as a window function, rows leave the frame through the inverse.
TEST(Engine, AggregatesKeepOneStatePerGroup) {
    auto c = db::Connection::Open(":memory:");
    db::Engine& e = c->GetEngine();
    e.CreateAggregate(db::AggregateOf<TallyState, TallyStep, TallyUndo, TallyValue>("tally", 1, nullptr));
    e.Exec("CREATE TABLE T (G, X)");
    e.Exec("INSERT INTO T VALUES (1, 10), (1, 20), (2, 5), (2, NULL), (3, NULL)");
    TallyState::made = TallyState::destroyed = 0;
    EXPECT_EQ(Rows(e, "SELECT tally(X) FROM T GROUP BY G ORDER BY G"), (std::vector<std::string>{"2:30", "1:5", "0:0"}));
    EXPECT_EQ(TallyState::made, 3);
    EXPECT_EQ(TallyState::destroyed, 3);
    EXPECT_EQ(Rows(e, "SELECT tally(X) FROM T WHERE G = 9"), (std::vector<std::string>{""}));  // no rows: no state

    e.Exec("INSERT INTO T VALUES (4, 1), (4, -1), (4, 2)");
    TallyState::made = TallyState::destroyed = 0;
    try {
        Rows(e, "SELECT tally(X) FROM T GROUP BY G");
        ADD_FAILURE() << "the body's error did not fail the statement";
    } catch (const db::DatabaseError& err) {
        EXPECT_EQ(err.Code(), 20001) << err.what();
    }
    EXPECT_EQ(TallyState::made, TallyState::destroyed) << "a state outlived its failed statement";

    EXPECT_EQ(Rows(e, "SELECT tally(X) OVER (ORDER BY X ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM T "
                        "WHERE G < 3 AND X IS NOT NULL ORDER BY X"),
              (std::vector<std::string>{"1:5", "2:15", "2:30"}));
    EXPECT_EQ(TallyState::made, TallyState::destroyed);
}

// Data a body keeps for a constant argument lasts the statement's run, and starts again with the next.
TEST(Engine, DataKeptPerCallSiteLastsOneRun) {
    auto c = db::Connection::Open(":memory:");
    db::Engine& e = c->GetEngine();
    db::ScalarSpec spec;
    spec.name = "conta";
    spec.args = 2;  // a constant and the row's value, so the engine cannot fold the call away
    spec.body = CallSiteCounter;
    e.CreateFunction(spec);
    e.Exec("CREATE TABLE T (X)");
    e.Exec("INSERT INTO T VALUES (1), (2), (3)");
    const std::vector<std::string> run{"1", "2", "3"};
    EXPECT_EQ(Rows(e, "SELECT conta('k', X) FROM T ORDER BY X"), run);
    EXPECT_EQ(Rows(e, "SELECT conta('k', X) FROM T ORDER BY X"), run);
}
