// The engine interface as a connection's callers meet it: opening by a connection string, the
// catalog, and functions installed through the engine-neutral descriptions (values in and out,
// aggregate states in the engine's memory, data kept per call site).
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/fetch_progress.h"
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

// A server's connection string opens the server engine, never a file of that name: a server
// that is not there is refused naming it.
TEST(Engine, ServerConnectionStringsNameAServerAndNoFileIsMade) {
    EngineDir dir;
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path);
    const std::string absent = (dir.path / "sem-servidor").string();
    for (const std::string& s : std::vector<std::string>{"postgresql://erp@%2Fsem-servidor/erp", "postgres://%2Fsem-servidor/erp", "host=" + absent + " dbname=erp"}) {
        EXPECT_TRUE(db::IsServerConnectionString(s)) << s;
        try {
            db::Connection::Open(s);
            ADD_FAILURE() << s << " was opened";
        } catch (const db::DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("não foi possível conectar ao servidor de banco de dados"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("sem-servidor"), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_empty(dir.path)) << "a server string became a file";
    fs::current_path(cwd);
    for (const char* s : {"erp.db", "/tmp/x/erp.db", ":memory:", "C:\\ERP\\dados.db"})
        EXPECT_FALSE(db::IsServerConnectionString(s)) << s;
}

// What a program may check for or create before it opens a connection: the file a string names,
// never one for ":memory:" or a server.
TEST(Engine, DatabaseFileIsTheFileAStringNames) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"erp.db", "erp.db"},
        {"/tmp/x/erp.db", "/tmp/x/erp.db"},
        {":memory:", ""},
        {"host=/tmp/sock dbname=erp", ""},
        {"postgresql://servidor/erp", ""},
    };
    for (const auto& [connection, file] : cases) EXPECT_EQ(db::DatabaseFile(connection), file) << connection;
}

// The few statements written past the dialect (the demo's loader) name a table and a bind as the
// engine's writer spells them, and run so.
TEST(Engine, TableNamesAndBindMarksAreTheWritersWords) {
    auto e = db::OpenEngine(":memory:", {});
    EXPECT_EQ(e->TableName("DRAVO_VEN.NOTA"), "\"DRAVO_VEN.NOTA\"");
    EXPECT_EQ(e->BindMark(2), "?2");
    e->Exec("CREATE TABLE " + e->TableName("DRAVO_VEN.NOTA") + " (NUMERO INTEGER, SERIE TEXT)");
    auto ins = e->Prepare("INSERT INTO " + e->TableName("DRAVO_VEN.NOTA") + " VALUES (" + e->BindMark(1) + ", " + e->BindMark(2) + ")");
    ins->BindInt(1, 7);
    ins->BindText(2, "U");
    ins->Step();
    EXPECT_EQ(Rows(*e, "SELECT NUMERO || SERIE FROM \"DRAVO_VEN.NOTA\""), std::vector<std::string>{"7U"});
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

// Inside the engine a date counts the hours of a day before 30/12/1899 upwards from the day's
// start, so the engine's own comparisons order them; a bound date goes in on that scale and a
// fetched one comes back as the TDateTime it was.
TEST(Engine, DatesBefore1899CountTheirHoursUpwardsInTheEngine) {
    auto c = db::Connection::Open(":memory:");
    db::Engine& e = c->GetEngine();
    const double ten = -36522 - 10.0 / 24, eight_pm = -36522 - 20.0 / 24;  // 01/01/1800 10:00 and 20:00
    auto st = e.Prepare("SELECT ?1 < ?2, ?1, ?2");
    st->Bind(1, rtl::Variant::FromDate(ten));
    st->Bind(2, rtl::Variant::FromDate(eight_pm));
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnInt(0), 1);
    EXPECT_DOUBLE_EQ(st->ColumnFloat(1), -36522 + 10.0 / 24);
    EXPECT_DOUBLE_EQ(st->ColumnFloat(2), -36522 + 20.0 / 24);
    for (double d : {ten, eight_pm, -1.25, -0.0, 0.25, 45884.5, -693593.0 - 0.5, 2958465.999988426})
        EXPECT_DOUBLE_EQ(db::DateFromEngine(db::DateToEngine(d)), d == 0 ? 0 : d) << d;

    c->Execute("CREATE TABLE DRAVO.DATAS (D DATE)");
    db::Query ins(c.get());
    ins.SQL().SetText("INSERT INTO DRAVO.DATAS VALUES (:d)");
    for (double d : {eight_pm, ten}) {
        ins.ParamByName("d").SetAsDateTime(d);
        ins.ExecSQL();
    }
    db::Query q(c.get());
    q.SQL().SetText("SELECT D FROM DRAVO.DATAS ORDER BY D");
    q.Open();
    ASSERT_EQ(q.Fields(0).DataType(), db::FieldType::Date);
    EXPECT_DOUBLE_EQ(q.Fields(0).AsDateTime(), ten);
    q.Next();
    EXPECT_DOUBLE_EQ(q.Fields(0).AsDateTime(), eight_pm);
}

// A view's column is declared by the engine only where it is a table's column; the view's text
// names its other date columns in its first comment, and the catalog reads them as dates.
TEST(Engine, AViewsTextNamesItsDateColumnsForTheCatalog) {
    auto c = db::Connection::Open(":memory:");
    db::Engine& e = c->GetEngine();
    e.Exec("CREATE TABLE \"DRAVO.T\" (D DATE, N NUMBER(5))");
    e.Exec("CREATE VIEW \"DRAVO.V\" AS /*ora_dates 1 3 9*/ SELECT trunc(D, 'DD') DIA, N, D + 0 DEPOIS, N + 1 M FROM \"DRAVO.T\"");
    e.Exec("CREATE VIEW \"DRAVO.W\" AS SELECT trunc(D, 'DD') DIA, '/*ora_dates 1*/' X /*ora_dates 1*/ FROM \"DRAVO.T\"");
    e.Exec("CREATE TEMP VIEW \"DRAVO.S\" AS /*ora_dates 2*/ SELECT N, D + 0 DEPOIS FROM \"DRAVO.T\"");
    EXPECT_EQ(e.TableColumns("DRAVO.V"),
              (db::Engine::ColumnList{{"DIA", "DATE"}, {"N", "NUMBER(5)"}, {"DEPOIS", "DATE"}, {"M", ""}}));
    EXPECT_EQ(e.ColumnDeclType("DRAVO.W", "DIA"), "");
    EXPECT_EQ(e.ColumnDeclType("DRAVO.S", "DEPOIS"), "DATE");
    EXPECT_EQ(e.ColumnDeclType("DRAVO.T", "D"), "DATE");

    c->Execute("INSERT INTO DRAVO.T VALUES (TO_DATE('01/01/1800 10:00', 'DD/MM/YYYY HH24:MI'), 7)");
    db::Query q(c.get());
    q.SQL().SetText("SELECT DIA, DEPOIS, M FROM DRAVO.V");
    q.Open();
    EXPECT_EQ(q.Fields(0).DataType(), db::FieldType::Date);
    EXPECT_EQ(q.Fields(1).DataType(), db::FieldType::Date);
    EXPECT_DOUBLE_EQ(q.Fields(0).AsDateTime(), -36522);
    EXPECT_DOUBLE_EQ(q.Fields(1).AsDateTime(), -36522 - 10.0 / 24);
    EXPECT_EQ(q.Fields(2).AsInteger(), 8);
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
    db::ScalarSpec definition;
    definition.name = "conta";
    definition.args = 2;  // a constant and the row's value, so the engine cannot fold the call away
    definition.body = CallSiteCounter;
    e.CreateFunction(definition);
    e.Exec("CREATE TABLE T (X)");
    e.Exec("INSERT INTO T VALUES (1), (2), (3)");
    const std::vector<std::string> run{"1", "2", "3"};
    EXPECT_EQ(Rows(e, "SELECT conta('k', X) FROM T ORDER BY X"), run);
    EXPECT_EQ(Rows(e, "SELECT conta('k', X) FROM T ORDER BY X"), run);
}

namespace {

// Byte 18 of a database file's header: 1 for a rollback journal, 2 for WAL.
int HeaderJournal(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    return in ? header[18] : -1;
}

std::string JournalMode(db::Connection& c) { return Rows(c.GetEngine(), "PRAGMA journal_mode").at(0); }

// Runs `body` in a child process whose private mount namespace has `folder` bind-mounted read-only
// (root writes anything otherwise). Returns what the body wrote to its pipe, or nullopt when the
// namespace cannot be made here.
std::optional<std::string> InReadOnlyFolder(const fs::path& folder, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::_exit(3);
        }
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exceção: ") + e.what();
        }
        if (::write(fds[1], out.data(), out.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) return std::nullopt;
    return out;
}

}  // namespace

// A file the engine creates is WAL; an existing rollback-journal file is written and read without
// being switched, and a read-only connection changes nothing either.
TEST(Engine, AnExistingFileKeepsItsJournalMode) {
    EngineDir dir;
    const fs::path made = dir.path / "novo.db";
    db::Connection::Open(made.string())->Execute("CREATE TABLE DRAVO.T (A NUMBER)");
    EXPECT_EQ(HeaderJournal(made), 2);

    const fs::path rollback = dir.path / "rollback.db";
    {
        db::ConnectionSettings plain;
        plain.walMode = false;
        auto c = db::Connection::Open(rollback.string(), plain);
        c->Execute("CREATE TABLE DRAVO.T (A NUMBER)");
        EXPECT_EQ(JournalMode(*c), "delete");
    }
    for (bool readOnly : {false, true}) {
        db::ConnectionSettings s;
        s.readOnly = readOnly;
        auto c = db::Connection::Open(rollback.string(), s);
        EXPECT_EQ(JournalMode(*c), "delete") << "read-only " << readOnly;
        if (!readOnly) c->Execute("INSERT INTO DRAVO.T VALUES (1)");
    }
    EXPECT_EQ(HeaderJournal(rollback), 1);
    EXPECT_FALSE(fs::exists(rollback.string() + "-wal"));
}

// A writer of another connection holding the lock: the reader waits its stated time, then is told,
// by the lock's own code, that another program holds the file and that it may try again; it can.
TEST(Engine, ALockedDatabaseSaysSoAndCanBeTriedAgain) {
    EngineDir dir;
    for (bool wal : {false, true}) {
        const fs::path file = dir.path / (wal ? "wal.db" : "rollback.db");
        db::ConnectionSettings made;
        made.walMode = wal;
        auto writer = db::Connection::Open(file.string(), made);
        writer->Execute("CREATE TABLE DRAVO.T (A NUMBER)");
        ASSERT_EQ(HeaderJournal(file), wal ? 2 : 1);
        db::ConnectionSettings s;
        s.busyTimeoutMs = 300;
        auto other = db::Connection::Open(file.string(), s);
        writer->GetEngine().Exec("BEGIN EXCLUSIVE");
        writer->Execute("INSERT INTO DRAVO.T VALUES (1)");
        // A rollback file is closed even to readers; a WAL file only to other writers.
        const std::string blocked = wal ? "INSERT INTO DRAVO.T VALUES (2)" : "SELECT COUNT(*) FROM DRAVO.T";
        try {
            other->Execute(blocked);
            ADD_FAILURE() << "the locked file was used, WAL " << wal;
        } catch (const db::DatabaseError& e) {
            const std::string m = e.what();
            EXPECT_EQ(e.Code(), db::kLocked) << m;
            EXPECT_NE(m.find("\"" + file.string() + "\" está bloqueado por outro programa"), std::string::npos) << m;
            EXPECT_NE(m.find("esperou-se 1 s"), std::string::npos) << m;
            EXPECT_NE(m.find("Tente de novo"), std::string::npos) << m;
            EXPECT_EQ(m.find("database is locked"), std::string::npos) << m;
        }
        writer->GetEngine().Exec("COMMIT");
        other->Execute(blocked);
    }
}

// In a read-only folder a rollback-journal database is read (its reading needs no journal) and a
// write is refused in the system's words; a WAL database, whose log cannot be made there, says why.
TEST(Engine, AReadOnlyFolderReadsARollbackFileAndNamesTheWalOne) {
    EngineDir dir;
    const fs::path folder = dir.path / "ro";
    fs::create_directories(folder);
    for (bool wal : {false, true}) {
        db::ConnectionSettings made;
        made.walMode = wal;
        auto c = db::Connection::Open((folder / (wal ? "wal.db" : "rollback.db")).string(), made);
        c->Execute("CREATE TABLE DRAVO.T (A NUMBER)");
        c->Execute("INSERT INTO DRAVO.T VALUES (7)");
    }
    const auto out = InReadOnlyFolder(folder, [&] {
        std::string seen;
        for (bool readOnly : {false, true}) {
            db::ConnectionSettings s;
            s.readOnly = readOnly;
            auto c = db::Connection::Open((folder / "rollback.db").string(), s);
            seen += "lido " + Rows(c->GetEngine(), "SELECT A FROM \"DRAVO.T\"").at(0) + "\n";
            try {
                c->Execute("INSERT INTO DRAVO.T VALUES (8)");
                seen += "GRAVOU\n";
            } catch (const db::DatabaseError& e) {
                seen += "gravação: " + std::to_string(e.Code()) + " " + e.what() + "\n";
            }
        }
        try {
            auto c = db::Connection::Open((folder / "wal.db").string());
            seen += "wal lido " + Rows(c->GetEngine(), "SELECT A FROM \"DRAVO.T\"").at(0) + "\n";
        } catch (const db::DatabaseError& e) {
            seen += "wal: " + std::to_string(e.Code()) + " " + e.what() + "\n";
        }
        return seen;
    });
    if (!out) GTEST_SKIP() << "no private mount namespace here (unshare -m needs root): the read-only folder is not made";
    // Both connections, read-write and read-only, read the row and are refused the write.
    const std::string refused = "lido 7\ngravação: 16000 ORA-16000: o banco de dados \"" + (folder / "rollback.db").string() +
                                "\" está aberto só para leitura";
    const size_t first = out->find(refused);
    EXPECT_EQ(first, 0u) << *out;
    EXPECT_NE(out->find(refused, first + 1), std::string::npos) << *out;
    EXPECT_EQ(out->find("GRAVOU"), std::string::npos) << *out;
    EXPECT_EQ(out->find("ORA-00600"), std::string::npos) << *out;
    EXPECT_NE(out->find("wal: " + std::to_string(db::kReadOnlyFolder) + " o banco de dados \"" + (folder / "wal.db").string() +
                        "\" está no modo WAL"),
              std::string::npos)
        << *out;
    EXPECT_NE(out->find("a pasta \"" + folder.string() + "\" é só de leitura"), std::string::npos) << *out;
}

namespace {

// The hook's own exception must come back as it was thrown, not as an engine error made of it.
struct Stopped : std::runtime_error {
    Stopped() : std::runtime_error("parado pelo usuário") {}
};

// 200,000 numbers generated and sorted before the first row comes out.
const char* kSortedWalk =
    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200000) "
    "SELECT x FROM n ORDER BY x DESC";

}  // namespace

// The engine calls the work hook while a statement works before its first row; a hook that
// throws stops the statement (Step and Exec alike) with that very exception, and the statement,
// the engine and later statements are usable at once; SetWorkHook hands back the hook it replaces.
TEST(Engine, TheWorkHookRunsBeforeTheFirstRowAndItsThrowStopsOnlyThatStatement) {
    auto c = db::Connection::Open(":memory:");
    db::Engine& e = c->GetEngine();
    int calls = 0;
    bool stop = false;
    EXPECT_FALSE(e.SetWorkHook([&] {
        ++calls;
        if (stop && calls >= 3) throw Stopped{};
    }));
    auto st = e.Prepare(kSortedWalk);
    ASSERT_TRUE(st->Step());
    const int beforeFirstRow = calls;
    EXPECT_GT(beforeFirstRow, 2);
    EXPECT_EQ(st->ColumnInt(0), 200000);
    st->Reset();

    calls = 0;
    stop = true;
    EXPECT_THROW(st->Step(), Stopped);
    EXPECT_EQ(calls, 3);  // no call after the one that threw
    EXPECT_THROW(e.Exec(kSortedWalk), Stopped);
    EXPECT_FALSE(e.InTransaction());

    // The same statement runs again to its end; the hook may go on throwing for others.
    stop = false;
    std::vector<int64_t> firstTwo;
    while (st->Step())
        if (firstTwo.size() < 2) firstTwo.push_back(st->ColumnInt(0));
    EXPECT_EQ(firstTwo, (std::vector<int64_t>{200000, 199999}));
    EXPECT_EQ(Rows(e, "SELECT COUNT(*) FROM (SELECT 1 UNION ALL SELECT 2)"), std::vector<std::string>{"2"});

    // Removing the hook returns it, and then nothing calls it.
    EXPECT_TRUE(e.SetWorkHook({}));
    calls = 0;
    e.Exec(kSortedWalk);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(e.SetWorkHook({}));
}

// A statement that an installed function runs inside a stopped one is stopped with it, and the
// outer statement reports the hook's exception, not an engine error made of it.
TEST(Engine, AStatementRunInsideAStoppedOneStopsWithIt) {
    auto c = db::Connection::Open(":memory:");
    db::Engine& e = c->GetEngine();
    db::ScalarSpec inner;
    inner.name = "INNER_WALK";
    inner.args = 0;
    inner.data = &e;
    inner.body = [](db::Call& call, const db::Value*, int) {
        auto st = static_cast<db::Engine*>(call.data)->Prepare(kSortedWalk);
        st->Step();
        call.ResultInt(st->ColumnInt(0));
    };
    e.CreateFunction(inner);
    e.SetWorkHook([] { throw Stopped{}; });
    auto st = e.Prepare("SELECT INNER_WALK()");
    EXPECT_THROW(st->Step(), Stopped);
    e.SetWorkHook({});
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnInt(0), 200000);
}

// A fetch reports through the fetch hook while the engine sorts before the first row (rows read
// 0), then by rows; a throwing fetch hook stops the read there, the query opens again at once and
// the hook of the engine is the one it had before the fetch.
TEST(Engine, AFetchReportsTheWorkBeforeItsFirstRowAndCanBeStoppedThere) {
    auto c = db::Connection::Open(":memory:");
    const std::string sql = "SELECT LEVEL N FROM DUAL CONNECT BY LEVEL <= 200000 ORDER BY 1 DESC";
    std::vector<int64_t> seen;
    auto previous = db::SetFetchProgressHook([&](int64_t rows) { seen.push_back(rows); });
    {
        db::Query q(c.get());
        q.SQL().SetText(sql);
        q.Open();
        EXPECT_EQ(q.RecordCount(), 200000);
        EXPECT_EQ(q.FieldByName("N").AsInteger(), 200000);
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.back(), db::kFetchProgressRows);

    db::SetFetchProgressHook([](int64_t rows) {
        if (rows == 0) throw Stopped{};
    });
    db::Query q(c.get());
    q.SQL().SetText(sql);
    EXPECT_THROW(q.Open(), Stopped);
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(c->GetEngine().SetWorkHook({}));
    db::SetFetchProgressHook(std::move(previous));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 200000);
}
