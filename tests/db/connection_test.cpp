// Connection: files in WAL mode, clock and user, transactions, per-connection state,
// initializers, the function registry and its errors, identifier validation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"

namespace {

// Runs sql through a fresh db::Query on c and returns field 0 of the current row after Open as
// text; tests use it to read one value, and errors raised by Open reach the caller, which is how
// several tests below catch db::DatabaseError.
std::string One(db::Connection& c, const std::string& sql) {
    db::Query q(&c);
    q.SQL().SetText(sql);
    q.Open();
    return q.Fields(0).AsString();
}

// Scratch directory unique to this process and test name, created empty and removed with its
// contents when the object goes out of scope, so file-backed tests do not share databases.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() / ("relp_db_" + std::to_string(::getpid()) +
                                                          "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything already at that path so each test starts from an empty directory.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

}  // namespace

// Rows written by one connection are read by a fresh connection on the same file, and file
// databases run in WAL journal mode.
TEST(Connection, FileIsWalAndKeepsDataAcrossOpens) {
    TempDir dir;
    std::string file = (dir.path / "erp.db").string();
    {
        // The first connection is destroyed at the end of this scope, before the second Open on
        // the same file.
        auto c = db::Connection::Open(file);
        EXPECT_EQ(One(*c, "SELECT journal_mode FROM pragma_journal_mode()"), "wal");
        // The schema-qualified name is used directly; the test creates no schema first.
        c->Execute("CREATE TABLE DRAVO.T (A NUMBER(9))");
        // The named parameter :a is bound from a list of name/value pairs; 41 + 1 is read back as
        // "42" after the reopen.
        c->Execute("INSERT INTO DRAVO.T VALUES (:a)", {{"a", rtl::Variant(int32_t{41})}});
    }
    auto c = db::Connection::Open(file);
    EXPECT_EQ(One(*c, "SELECT A + 1 FROM DRAVO.T"), "42");
    // Path() gives back the file name exactly as it was passed to Open.
    EXPECT_EQ(c->Path(), file);
}

// A missing directory makes Open throw db::DatabaseError rather than another exception type.
TEST(Connection, UnopenablePathIsAClearError) {
    EXPECT_THROW(db::Connection::Open("/nonexistent-dir/x/y.db"), db::DatabaseError);
}

// SetClock replaces the source of both SysDate() and SQL SYSDATE, and SetUser the value of SQL
// USER; SetClock with an empty function goes back to the real clock.
TEST(Connection, ClockAndUserAreInjectable) {
    auto c = db::Connection::Open(":memory:");
    // Adding 0.5 to a whole day puts the time at noon, which the TO_CHAR below renders as 12:00.
    rtl::TDateTime t = rtl::EncodeDate(2026, 3, 4) + 0.5;
    c->SetClock([t] { return t; });
    c->SetUser("MARIA");
    EXPECT_EQ(c->SysDate(), t);
    EXPECT_EQ(One(*c, "SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI') FROM DUAL"), "04/03/2026 12:00");
    EXPECT_EQ(One(*c, "SELECT USER FROM DUAL"), "MARIA");
    c->SetClock({});
    // After the reset SysDate reads the system clock again, so it lies past a fixed earlier year.
    EXPECT_GT(c->SysDate(), rtl::EncodeDate(2020, 1, 1));
}

// An unquoted login is one name whatever its letters, and USER gives it in capitals; a quoted one
// keeps its letters.
TEST(Connection, UserIsSpelledAsTheDatabaseNamesIt) {
    // Each pair is the login given and the USER it must produce: unquoted names fold to capitals,
    // a name in double quotes loses the quotes and keeps its letters. Both paths are checked,
    // settings.user at Open and SetUser on an open connection.
    for (const auto& [given, user] : std::vector<std::pair<std::string, std::string>>{
             {"dravo", "DRAVO"}, {"DRAVO", "DRAVO"}, {"Maria_1", "MARIA_1"}, {"\"Maria\"", "Maria"}}) {
        db::ConnectionSettings s;
        s.user = given;
        auto c = db::Connection::Open(":memory:", s);
        EXPECT_EQ(One(*c, "SELECT USER FROM DUAL"), user) << given;
        c->SetUser(given);
        EXPECT_EQ(c->User(), user) << given;
    }
}

// Transactions are explicit: a second StartTransaction is refused, Rollback undoes inserts, and a
// failing BEGIN...END block undoes only its own statements while the surrounding transaction stays
// open.
TEST(Connection, TransactionsCommitAndRollBack) {
    auto c = db::Connection::Open(":memory:");
    c->Execute("CREATE TABLE T (A NUMBER(9))");
    EXPECT_FALSE(c->InTransaction());
    c->StartTransaction();
    EXPECT_TRUE(c->InTransaction());
    // A nested StartTransaction throws instead of being ignored.
    EXPECT_THROW(c->StartTransaction(), db::DatabaseError);
    c->Execute("INSERT INTO T VALUES (1)");
    c->Rollback();
    EXPECT_FALSE(c->InTransaction());
    EXPECT_EQ(One(*c, "SELECT COUNT(*) FROM T"), "0");
    c->StartTransaction();
    c->Execute("INSERT INTO T VALUES (2)");
    // A failing block inside the transaction undoes only itself.
    EXPECT_THROW(c->Execute("BEGIN INSERT INTO T VALUES (3); INSERT INTO T VALUES (1 / 0); END;"), db::DatabaseError);
    // The block's insert of 3 was undone but the transaction is still open, so after Commit only
    // the 2 remains and SUM(A) is "2".
    EXPECT_TRUE(c->InTransaction());
    c->Commit();
    EXPECT_EQ(One(*c, "SELECT SUM(A) FROM T"), "2");
}

// State(name) gives a reference to a std::any slot the connection owns; assigning through it
// creates the key, and the other connection has no such key.
TEST(Connection, StateIsPerConnection) {
    auto a = db::Connection::Open(":memory:");
    auto b = db::Connection::Open(":memory:");
    a->State("EMPRESA") = 3;
    EXPECT_TRUE(a->HasState("EMPRESA"));
    EXPECT_FALSE(b->HasState("EMPRESA"));
    // any_cast needs the exact stored type; 3 was stored as int.
    EXPECT_EQ(std::any_cast<int>(a->State("EMPRESA")), 3);
}

// AddInitializer is static: each registered initializer runs on every Open, in the order
// registered, until removed by the handle it returned.
TEST(Connection, InitializersRunOnEveryOpenInOrderUntilRemoved) {
    std::vector<std::string> log;
    int h1 = db::Connection::AddInitializer([&](db::Connection& c) {
        log.push_back("schema");
        c.Execute("CREATE TABLE DRAVO.CONFIG_DRAVO (VERSAO NUMBER(4))");
    });
    int h2 = db::Connection::AddInitializer([&](db::Connection& c) {
        log.push_back("seed");
        c.Execute("INSERT INTO DRAVO.CONFIG_DRAVO VALUES (7)");
    });
    auto c = db::Connection::Open(":memory:");
    // The value 7 is only there if "schema" ran before "seed" on this Open.
    EXPECT_EQ(One(*c, "SELECT VERSAO FROM DRAVO.CONFIG_DRAVO"), "7");
    // Both are removed before log goes out of scope, since the lambdas hold it by reference.
    db::Connection::RemoveInitializer(h1);
    db::Connection::RemoveInitializer(h2);
    auto d = db::Connection::Open(":memory:");
    // The Open after both removals added nothing, so the log holds just the two entries from the
    // first Open.
    EXPECT_EQ(log, (std::vector<std::string>{"schema", "seed"}));
}

// Function names match without regard to case, a package prefix alone is no function, and a call
// with a wrong argument count fails with the function's name in the message.
TEST(Connection, RegistryLooksNamesUpWithoutCaseAndChecksArguments) {
    auto c = db::Connection::Open(":memory:");
    auto& f = c->Functions();
    // With 1 and 2 given after the name, a call with one argument is accepted and one with three
    // is refused below.
    f.AddScalar("DRAVO.PKG_X.Dobro", 1, 2, [](db::CallContext&, db::Args a) { return rtl::Variant(a[0].ToDouble() * 2); }, true);
    EXPECT_TRUE(f.Has("dravo.pkg_x.DOBRO"));
    EXPECT_FALSE(f.Has("DRAVO.PKG_X"));
    // 2.5 doubled is 5.0, which renders as "5".
    EXPECT_EQ(One(*c, "SELECT dravo.pkg_x.dobro(2.5) FROM dual"), "5");
    try {
        One(*c, "SELECT DRAVO.PKG_X.DOBRO(1, 2, 3) FROM dual");
        FAIL();
    } catch (const db::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("DRAVO.PKG_X.DOBRO"), std::string::npos) << e.what();
    }
    // Names are checked on registration: one holding ';' and a space is refused with
    // db::DatabaseError.
    EXPECT_THROW(f.AddScalar("DRAVO.X; DROP", 0, 0, [](db::CallContext&, db::Args) { return rtl::Variant(); }), db::DatabaseError);
}

// An error thrown by a registered function reaches the caller with its text and code unchanged, an
// exception from a procedure keeps its type, and an engine error such as division by zero carries
// code 1476.
TEST(Connection, CallbackErrorsKeepTheirTextAndOraCode) {
    auto c = db::Connection::Open(":memory:");
    c->Functions().AddScalar("DRAVO.FALHA", 0, 0, [](db::CallContext&, db::Args) -> rtl::Variant {
        throw db::DatabaseError("ORA-20001: Empresa não permitida", 20001);
    });
    c->Functions().AddProcedure("DRAVO.PROC_FALHA", [](db::CallContext&, std::span<rtl::Variant>) {
        throw rtl::Exception("falhou no procedimento");
    });
    try {
        One(*c, "SELECT DRAVO.FALHA FROM dual");
        FAIL();
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.Code(), 20001);
        EXPECT_STREQ(e.what(), "ORA-20001: Empresa não permitida");
    }
    // EXPECT_THROW requires rtl::Exception or a type derived from it to come out of Execute.
    EXPECT_THROW(c->Execute("BEGIN DRAVO.PROC_FALHA; END;"), rtl::Exception);
    try {
        One(*c, "SELECT 1 / 0 FROM dual");
        FAIL();
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.Code(), 1476);
    }
}

// SET ROLE with the configured role password succeeds; with any other password it fails with code
// 1979, and the message contains neither the password tried nor the configured one.
TEST(Connection, RolePasswordNeverInErrors) {
    db::ConnectionSettings s;
    s.rolePassword = "ABC123XYZ";
    auto c = db::Connection::Open(":memory:", s);
    c->Execute("SET ROLE DRAVO_USER IDENTIFIED BY ABC123XYZ");
    try {
        c->Execute("SET ROLE DRAVO_USER IDENTIFIED BY TENTATIVA99");
        FAIL();
    } catch (const db::DatabaseError& e) {
        std::string m = e.what();
        EXPECT_EQ(m.find("TENTATIVA99"), std::string::npos);
        EXPECT_EQ(m.find("ABC123XYZ"), std::string::npos);
        EXPECT_EQ(e.Code(), 1979);
    }
}

// Accepted names are one or two dot-separated words of letters, digits and underscores not
// starting with a digit; empty text, a third part, an empty part, spaces, quotes and punctuation
// are refused.
TEST(Connection, ValidateIdentifier) {
    for (const char* ok : {"EMPRESA", "DRAVO_FIS.EMPRESA", "codigo_empresa", "T1", "_X"})
        EXPECT_NO_THROW(db::ValidateIdentifier(ok)) << ok;
    for (const char* bad : {"", "1T", "A.B.C", "A.", ".A", "EMPRESA;DROP", "A B", "X'--", "\"Q\"", "A-B"})
        EXPECT_THROW(db::ValidateIdentifier(bad), db::DatabaseError) << bad;
}

// Dropping and recreating a table through the raw engine, past the connection, must not leave the
// query text bound to the old column type.
TEST(Connection, SchemaChangedOnTheEnginePastTheDialectIsSeen) {
    auto c = db::Connection::Open(":memory:");
    c->Execute("CREATE TABLE T (D NUMBER)");
    db::Query q(c.get());
    q.SQL().SetText("SELECT D FROM T WHERE D = :d");
    q.ParamByName("d").SetAsString("1,5");
    q.Open();  // caches the translation made while D was a number
    // The table has no rows yet, so the result is empty whatever the parameter became.
    EXPECT_TRUE(q.IsEmpty());
    auto& engine = c->GetEngine();
    engine.Exec("DROP TABLE T");
    engine.Exec("CREATE TABLE T (D DATE)");
    engine.Exec("INSERT INTO T VALUES (46000)");
    db::Query q2(c.get());
    q2.SQL().SetText("SELECT D FROM T WHERE D = :d");
    q2.ParamByName("d").SetAsString("09/12/2025");
    q2.Open();
    // The same text now matches one row and reports a Date column, so it was prepared against the
    // new table.
    ASSERT_EQ(q2.RecordCount(), 1);
    EXPECT_EQ(q2.Fields(0).DataType(), db::FieldType::Date);
}

// The change watch a cache relies on: it must move for every way a watched table's rows can
// change, and stay still for unrelated writes and plain reads.
TEST(Connection, TableWatchMovesOnEveryKindOfChange) {
    TempDir dir;
    std::string file = (dir.path / "erp.db").string();
    auto c = db::Connection::Open(file);
    c->Execute("CREATE TABLE DRAVO.W (A NUMBER(9))");
    c->Execute("CREATE TABLE DRAVO.OUTRA (A NUMBER(9))");
    c->Execute("INSERT INTO DRAVO.W VALUES (1)");
    db::Engine& e = c->GetEngine();
    // WatchTables returns a handle whose counter WatchVersion reads; the name is given in lower
    // case though the table was created in capitals.
    int w = e.WatchTables({"dravo.w"});
    // moved() reports whether the version changed since its previous call and remembers the new
    // value, so each check sees only what happened since the last one.
    auto moved = [&, last = e.WatchVersion(w)]() mutable {
        int64_t v = e.WatchVersion(w);
        bool m = v != last;
        last = v;
        return m;
    };
    EXPECT_EQ(One(*c, "SELECT COUNT(*) FROM DRAVO.W"), "1");
    EXPECT_FALSE(moved()) << "a read";
    c->Execute("INSERT INTO DRAVO.OUTRA VALUES (1)");
    EXPECT_FALSE(moved()) << "another table";
    c->Execute("UPDATE DRAVO.W SET A = 2");
    EXPECT_TRUE(moved()) << "update";
    c->Execute("DELETE DRAVO.W");
    // A DELETE with no WHERE must move the version too.
    EXPECT_TRUE(moved()) << "a delete without WHERE (truncation)";
    c->StartTransaction();
    c->Execute("INSERT INTO DRAVO.W VALUES (3)");
    EXPECT_TRUE(moved()) << "insert in a transaction";
    c->Rollback();
    // A rollback moves it again even though it restores the rows.
    EXPECT_TRUE(moved()) << "rollback";
    // The block inserts into W and then fails on a missing table; the count of 0 below shows its
    // insert was undone.
    EXPECT_THROW(c->Execute("BEGIN INSERT INTO DRAVO.W VALUES (4); INSERT INTO DRAVO.NADA VALUES (1); END;"), db::DatabaseError);
    EXPECT_EQ(One(*c, "SELECT COUNT(*) FROM DRAVO.W"), "0");
    // Called only to absorb whatever the failed block did, so the next check sees only the failed
    // statement.
    moved();
    EXPECT_THROW(c->Execute("INSERT INTO DRAVO.W SELECT 1 / 0 FROM DUAL"), db::DatabaseError);
    // A statement that failed partway still moves the version.
    EXPECT_TRUE(moved()) << "a failed statement";
    {
        // A second connection on the same file writes and is closed at the end of this scope; the
        // first then sees the row and a moved version.
        auto other = db::Connection::Open(file);
        other->Execute("INSERT INTO DRAVO.W VALUES (5)");
    }
    EXPECT_EQ(One(*c, "SELECT COUNT(*) FROM DRAVO.W"), "1");
    EXPECT_TRUE(moved()) << "a commit by another connection";
    // An unknown handle throws rather than reading as some version.
    EXPECT_THROW(e.WatchVersion(w + 1), db::DatabaseError);
}

// A text with a second statement after ';' is refused before any of it runs, and a failed write
// (a value too large for its column) leaves the table as it was.
TEST(Connection, RefusedTextsAndOversizedValuesWriteNothing) {
    auto c = db::Connection::Open(":memory:");
    c->Execute("CREATE TABLE DRAVO.T (A NUMBER(3), B VARCHAR2(2))");
    c->Execute("INSERT INTO DRAVO.T VALUES (1, 'X')");
    try {
        // The first DELETE would remove the only row; the final read shows it did not run.
        c->Execute("DELETE FROM DRAVO.T WHERE A = 1; DELETE FROM DRAVO.T /* resto */");
        FAIL() << "two statements in one text ran";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.Code(), 911);
    }
    // A + 1000 is 1001, four digits for NUMBER(3), and 'X' || 'YZ' is three characters for
    // VARCHAR2(2); both fail and leave the single row, so the final read is "1:1X".
    EXPECT_THROW(c->Execute("INSERT INTO DRAVO.T SELECT A + 1000, B FROM DRAVO.T"), db::DatabaseError);
    EXPECT_THROW(c->Execute("UPDATE DRAVO.T SET B = B || 'YZ'"), db::DatabaseError);
    EXPECT_EQ(One(*c, "SELECT COUNT(*) || ':' || MAX(A) || MAX(B) FROM DRAVO.T"), "1:1X");
}

// A MERGE runs as several statements over rows it keeps in a TEMP table: a failure in a late step
// (the insert, after the update ran) undoes the earlier ones, the kept rows never outlive the
// statement, and only the first MERGE of a connection changes its schema (creating that table).
TEST(Connection, MergeIsAllOrNoneAndLeavesNoRowsBehind) {
    auto c = db::Connection::Open(":memory:");
    c->Execute("CREATE TABLE DRAVO.T (ID NUMBER(9), V NUMBER(5,2), N VARCHAR2(3))");
    c->Execute("INSERT INTO DRAVO.T VALUES (1, 1, 'a')");
    // Counts the rows in the TEMP table the MERGE keeps its rows in; it must be 0 after every
    // MERGE, whether it succeeded or failed.
    auto kept = [&] {
        auto st = c->GetEngine().Prepare("SELECT COUNT(*) FROM temp.ora_rows_16");
        st->Step();
        return st->ColumnInt(0);
    };
    // The source has two rows, (:id, :n) and (1, 'b'): row 1 exists and is updated with V + 0.5,
    // the bound id is new and is inserted with V 0, so each MERGE affects 2 rows.
    const std::string merge =
        "MERGE INTO DRAVO.T t USING (SELECT :id ID, :n N FROM dual UNION ALL SELECT 1, 'b' FROM dual) s ON (t.ID = s.ID) "
        "WHEN MATCHED THEN UPDATE SET t.V = t.V + 0.5 WHEN NOT MATCHED THEN INSERT (ID, V, N) VALUES (s.ID, 0, s.N)";
    EXPECT_EQ(c->Execute(merge, {{"id", rtl::Variant(int32_t{2})}, {"n", rtl::Variant("x")}}), 2);
    EXPECT_EQ(kept(), 0);
    // V is 1.5 for row 1 plus 0 for row 2, rendered with a decimal comma as "1,5:2".
    EXPECT_EQ(One(*c, "SELECT SUM(V) || ':' || COUNT(*) FROM DRAVO.T"), "1,5:2");
    const int64_t schema = c->GetEngine().SchemaVersion();
    c->StartTransaction();
    EXPECT_EQ(c->Execute(merge, {{"id", rtl::Variant(int32_t{3})}, {"n", rtl::Variant("y")}}), 2);
    try {
        // 'long' is four characters for N VARCHAR2(3), so the insert step fails with 12899 after
        // the update step already ran.
        c->Execute(merge, {{"id", rtl::Variant(int32_t{4})}, {"n", rtl::Variant("long")}});
        FAIL() << "a value past its column's size was inserted";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.Code(), 12899) << e.what();
    }
    EXPECT_EQ(kept(), 0);
    // the failed MERGE's update of row 1 was undone; the one before it in the transaction stays
    EXPECT_EQ(One(*c, "SELECT SUM(V) || ':' || COUNT(*) || ':' || MAX(ID) FROM DRAVO.T"), "2:3:3");
    c->Rollback();
    EXPECT_EQ(One(*c, "SELECT SUM(V) || ':' || COUNT(*) FROM DRAVO.T"), "1,5:2");
    // The schema version is unchanged across the later MERGEs, since only the first one created
    // the TEMP table.
    EXPECT_EQ(c->GetEngine().SchemaVersion(), schema);
    // the kept rows are nobody's table: caches watching other tables stay valid
    c->Execute("CREATE TABLE DRAVO.OUTRA (A NUMBER(9))");
    const int watch = c->GetEngine().WatchTables({"DRAVO.OUTRA"});
    const int64_t version = c->GetEngine().WatchVersion(watch);
    c->Execute(merge, {{"id", rtl::Variant(int32_t{5})}, {"n", rtl::Variant("z")}});
    // The MERGE's writes to its TEMP table leave a watch on an unrelated table where it was.
    EXPECT_EQ(c->GetEngine().WatchVersion(watch), version);
    // a multi-table INSERT reports the rows of all its tables; a block, as before, its last statement's
    EXPECT_EQ(c->Execute("INSERT ALL INTO DRAVO.T (ID) VALUES (I) INTO DRAVO.T (ID) VALUES (I + 10) SELECT ID I FROM DRAVO.T"), 6);
    // The DELETE removes IDs 11, 12 and 15, but the block reports the UPDATE's count: of the two
    // rows with ID 2 only the original has a non-null V, so 1.
    EXPECT_EQ(c->Execute("BEGIN DELETE FROM DRAVO.T WHERE ID > 10; UPDATE DRAVO.T SET V = 1 WHERE ID = 2 AND V IS NOT NULL; END;"), 1);
}

// A kept secret reaches the database as a stand-in only, and every read through the connection
// gives the secret back; another connection, or the engine read directly, sees the stand-in alone.
TEST(Connection, KeptSecretIsAStandInInTheDatabaseAndItselfWhenRead) {
    TempDir dir;
    const std::string file = (dir.path / "erp.db").string();
    auto c = db::Connection::Open(file);
    c->Execute("CREATE TABLE DRAVO.SESSAO (NAME VARCHAR2(100), C_VALUE VARCHAR2(4000))");
    const std::string secret = "s3nha-de-teste";
    const std::string standIn = c->KeepSecret(secret);
    // The value KeepSecret returns does not contain the secret's text.
    EXPECT_EQ(standIn.find(secret), std::string::npos);
    EXPECT_NE(c->KeepSecret(secret), standIn) << "each stand-in is new";
    c->Execute("INSERT INTO DRAVO.SESSAO VALUES ('*BDE*PASSWORD', :v)", {{"v", rtl::Variant(standIn)}});
    c->Execute("INSERT INTO DRAVO.SESSAO VALUES ('*BDE*OUTRO', :v)", {{"v", rtl::Variant(standIn + "x")}});
    // A read through the connection turns the stored value back into the secret.
    EXPECT_EQ(One(*c, "SELECT C_VALUE FROM DRAVO.SESSAO WHERE NAME = '*BDE*PASSWORD'"), secret);
    // Only an exact match is turned back: the stored value with one character appended comes back
    // unchanged.
    EXPECT_EQ(One(*c, "SELECT C_VALUE FROM DRAVO.SESSAO WHERE NAME = '*BDE*OUTRO'"), standIn + "x") << "only a whole stand-in";
    // The engine sees the table under the quoted name "DRAVO.SESSAO" and returns the stored text
    // as written.
    auto raw = c->GetEngine().Prepare("SELECT C_VALUE FROM \"DRAVO.SESSAO\" WHERE NAME = '*BDE*PASSWORD'");
    ASSERT_TRUE(raw->Step());
    EXPECT_EQ(raw->ColumnText(0), standIn);
    raw.reset();
    auto other = db::Connection::Open(file);
    // A second connection on the file had nothing kept with KeepSecret, so it reads the stored
    // text as is.
    EXPECT_EQ(One(*other, "SELECT C_VALUE FROM DRAVO.SESSAO WHERE NAME = '*BDE*PASSWORD'"), standIn);
}
