// Sessions as users share a server: a row lock held by one session and another's wait ending
// in ORA-00054 after its stated time, a login refused or a server not there (named, the password
// never shown), and a session the server ends while a read is under way.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/engine.h"
#include "tests/server/server_db.h"
#include "tests/support/stand_ins.h"

namespace {

using servertest::ProgramDatabase;

}  // namespace

// FOR UPDATE takes a real row lock: another session's FOR UPDATE of that row waits the stated
// time and fails with ORA-00054 in the system's words, while other rows stay free; once the
// holder commits the row is free again.
TEST(ServerSessions, ForUpdateLocksTheRowAndAWaitPastItsTimeGivesOra00054) {
    auto holder = ProgramDatabase::Get().Open();
    auto waiter = ProgramDatabase::Get().Open(400);
    holder->Exec("DROP TABLE IF EXISTS conta; CREATE TABLE conta (id integer PRIMARY KEY, saldo numeric(12,2))");
    holder->Exec("INSERT INTO conta VALUES (1, 100), (2, 200)");
    holder->Begin();
    auto lock = holder->Prepare("SELECT saldo FROM conta WHERE id = $1 FOR UPDATE");
    lock->BindInt(1, 1);
    ASSERT_TRUE(lock->Step());
    lock->Reset();

    auto want = waiter->Prepare("SELECT saldo FROM conta WHERE id = $1 FOR UPDATE");
    want->BindInt(1, 1);
    const auto start = std::chrono::steady_clock::now();
    try {
        want->Step();
        ADD_FAILURE() << "the locked row was taken";
    } catch (const db::DatabaseError& e) {
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(e.Code(), db::kLocked) << e.what();
        const std::string m = e.what();
        EXPECT_EQ(m.rfind("ORA-00054: o registro está bloqueado por outra sessão no servidor ", 0), 0u) << m;
        EXPECT_NE(m.find(ProgramDatabase::Get().Name()), std::string::npos) << m;
        EXPECT_NE(m.find("esperou-se 1 s"), std::string::npos) << m;
        EXPECT_GE(waited, 0.35) << "the wait ended before its stated time";
    }
    // the other row is free, and the waiter's session goes on
    want->Reset();
    want->BindInt(1, 2);
    ASSERT_TRUE(want->Step());
    want->Reset();
    holder->Exec("UPDATE conta SET saldo = saldo - 10 WHERE id = 1");
    holder->Commit();
    want->BindInt(1, 1);
    ASSERT_TRUE(want->Step());
    EXPECT_EQ(want->ColumnInt(0), 90);
}

// A wrong password and a server not there are refused naming the server and database, with a
// code of their own; the password is in no message.
TEST(ServerSessions, RefusedLoginAndAbsentServerNameTheServerNeverThePassword) {
    const std::string good = ProgramDatabase::Get().String();
    const std::string secret = "senha-errada-1234";
    db::postgres::ServerLogin wrong = servertest::Login();
    wrong.password = secret;
    const std::string m = servertest::FailureText([&] { db::postgres::PostgresEngine e(good, {}, wrong); }, 1017, "a wrong password");
    EXPECT_NE(m.find("usuário ou senha inválidos"), std::string::npos) << m;
    EXPECT_NE(m.find(ProgramDatabase::Get().Name()), std::string::npos) << m;
    EXPECT_EQ(m.find(secret), std::string::npos) << m;
    // the same through the layer's opening, with the login of the environment
    {
        standin::ScopedEnv pw("ERPHOST_PASSWORD", secret);
        const std::string env = servertest::FailureText([&] { db::OpenEngine(good, {}); }, 1017, "a wrong password in the environment");
        EXPECT_EQ(env.find(secret), std::string::npos) << env;
    }
    // a server not there is named by its host, port and database
    const std::string absent = "host=/tmp/relp-sem-servidor-aqui port=6543 dbname=erp_vendas";
    const std::string away = servertest::FailureText([&] { db::OpenEngine(absent, {}); }, 12541, "an absent server");
    EXPECT_NE(away.find("não foi possível conectar ao servidor de banco de dados /tmp/relp-sem-servidor-aqui:6543/erp_vendas"),
              std::string::npos)
        << away;
    // a string is shown and logged as it stands: one that holds a password is refused before any
    // connection, in either form, and the password is in no message
    for (const std::string& holding : {good + " password=" + secret, absent + " password='" + secret + "'",
                                       "postgresql://relp:" + secret + "@localhost/erp_vendas"}) {
        try {
            db::OpenEngine(holding, {});
            ADD_FAILURE() << "a string with a password opened";
        } catch (const db::DatabaseError& err) {
            const std::string m = err.what();
            EXPECT_NE(m.find("traz uma senha"), std::string::npos) << m;
            EXPECT_NE(m.find("ERPHOST_PASSWORD"), std::string::npos) << m;
            EXPECT_EQ(m.find(secret), std::string::npos) << m;
        }
    }
    // a login given by the caller wins over the environment's, both ways, and is not kept after
    {
        const db::postgres::ServerLogin right = servertest::Login();
        db::ConnectionSettings given;
        given.loginUser = right.user;
        given.loginPassword = secret;
        const std::string m2 = servertest::FailureText([&] { db::Connection::Open(good, given); }, 1017, "a wrong password given");
        EXPECT_EQ(m2.find(secret), std::string::npos) << m2;
        standin::ScopedEnv pw("ERPHOST_PASSWORD", secret);
        standin::ScopedEnv user("ERPHOST_USER", "ninguem_aqui");
        given.loginPassword = right.password;
        auto c = db::Connection::Open(good, given);
        auto who = c->GetEngine().Prepare("SELECT current_user");
        ASSERT_TRUE(who->Step());
        EXPECT_EQ(who->ColumnText(0), right.user);
        EXPECT_TRUE(c->Settings().loginPassword.empty());
    }
    // the environment's login opens the session
    auto e = db::OpenEngine(good, {});
    auto st = e->Prepare("SELECT current_user");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnText(0), servertest::Login().user);
}

// A session the server ends in the middle of a read fails with a clear error naming the server,
// and so does every statement after it; nothing of its open transaction was kept.
TEST(ServerSessions, ASessionEndedMidReadFailsClearly) {
    auto victim = ProgramDatabase::Get().Open();
    auto admin = ProgramDatabase::Get().Open();
    victim->Exec("DROP TABLE IF EXISTS meio; CREATE TABLE meio (x integer)");
    victim->Begin();
    victim->Exec("INSERT INTO meio VALUES (1)");
    auto st = victim->Prepare("SELECT generate_series(1, 20000000)");
    ASSERT_TRUE(st->Step());
    auto kill = admin->Prepare("SELECT pg_terminate_backend($1)");
    kill->BindInt(1, victim->BackendPid());
    ASSERT_TRUE(kill->Step());
    ASSERT_EQ(kill->ColumnInt(0), 1);
    kill->Reset();
    const std::string m = servertest::FailureText(
        [&] {
            while (st->Step()) {
            }
        },
        3113, "a read on a session the server ended");
    EXPECT_NE(m.find("foi perdida"), std::string::npos) << m;
    EXPECT_NE(m.find(ProgramDatabase::Get().Name()), std::string::npos) << m;
    servertest::FailureText([&] { victim->Exec("INSERT INTO meio VALUES (2)"); }, 3113, "a statement on a lost session");
    auto count = admin->Prepare("SELECT count(*) FROM meio");
    ASSERT_TRUE(count->Step());
    EXPECT_EQ(count->ColumnInt(0), 0);
}

// A connection of the layer opens on a server string with the environment's login, registers
// its built-in functions against the server's (none of them is shipped), and runs its
// transactions there.
TEST(ServerSessions, ALayerConnectionOpensOnTheServer) {
    auto c = db::Connection::Open(ProgramDatabase::Get().String());
    auto* engine = dynamic_cast<db::postgres::PostgresEngine*>(&c->GetEngine());
    ASSERT_NE(engine, nullptr);
    engine->Exec("DROP TABLE IF EXISTS camada; CREATE TABLE camada (x integer)");
    c->StartTransaction();
    EXPECT_TRUE(c->InTransaction());
    engine->Exec("INSERT INTO camada VALUES (5)");
    c->Rollback();
    c->StartTransaction();
    engine->Exec("INSERT INTO camada VALUES (6)");
    c->Commit();
    EXPECT_FALSE(c->InTransaction());
    auto st = engine->Prepare("SELECT sum(x) FROM camada");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnInt(0), 6);
}

// A session reads and writes its texts by its own conventions, whatever the database's defaults
// say: a backslash in a literal stays one, a blob comes back whole, a date and a fraction read
// back as the values they are.
TEST(ServerSessions, TheDatabasesDefaultsDoNotChangeHowASessionReadsItsValues) {
    const std::string db = ProgramDatabase::Get().Name();
    auto admin = ProgramDatabase::Get().Open();
    const char* defaults[] = {"standard_conforming_strings = off", "bytea_output = 'escape'", "DateStyle = 'SQL, DMY'",
                              "extra_float_digits = 0", "IntervalStyle = 'sql_standard'"};
    for (const char* d : defaults) admin->Exec("ALTER DATABASE " + db + " SET " + d);
    struct Reset {
        db::postgres::PostgresEngine& admin;
        std::string db;
        ~Reset() {
            try {
                admin.Exec("ALTER DATABASE " + db + " RESET ALL");
            } catch (...) {
            }
        }
    } reset{*admin, db};
    auto e = ProgramDatabase::Get().Open();
    auto st = e->Prepare(
        "SELECT length('a\\b'), '\\x00ff41'::bytea, timestamp '2026-01-15 10:30:00', 0.1::float8 * 3, "
        "regexp_replace('0.5', '^(-?)0\\.', '\\1.')");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnInt(0), 3);
    EXPECT_EQ(st->ColumnText(1), std::string("\0\xff" "A", 3));
    EXPECT_DOUBLE_EQ(st->ColumnFloat(2), rtl::EncodeDate(2026, 1, 15) + rtl::EncodeTime(10, 30, 0, 0));
    EXPECT_EQ(st->ColumnFloat(3), 0.1 * 3);
    EXPECT_EQ(st->ColumnText(4), ".5");
}

// A session table of the ERP (DRAVO.CLAUSULA_IN) is the session's own temporary table: its
// columns are found under the ERP's name there, and in no other session; a table the schema
// itself has by a name keeps it.
TEST(ServerSessions, AnErpSessionTableIsTheSessionsOwnTemporaryTable) {
    auto mine = ProgramDatabase::Get().Open();
    auto other = ProgramDatabase::Get().Open();
    mine->Exec("CREATE SCHEMA IF NOT EXISTS dravo; DROP TABLE IF EXISTS dravo.propria; CREATE TABLE dravo.propria (a integer)");
    mine->Exec("CREATE TEMP TABLE clausula_in (chave integer, numero numeric(15,2)); CREATE TEMP TABLE propria (b text)");
    const auto& cols = mine->TableColumns("DRAVO.CLAUSULA_IN");
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].first, "CHAVE");
    EXPECT_EQ(cols[1].first, "NUMERO");
    EXPECT_EQ(mine->ColumnDeclType("dravo.clausula_in", "numero"), "numeric(15,2)");
    EXPECT_TRUE(other->TableColumns("DRAVO.CLAUSULA_IN").empty());
    ASSERT_EQ(mine->TableColumns("DRAVO.PROPRIA").size(), 1u);
    EXPECT_EQ(mine->TableColumns("DRAVO.PROPRIA")[0].first, "A");
    mine->Exec("DROP TABLE dravo.propria");
}

// Inside a transaction the session's own DDL changes the columns it knows at once, and another
// session's committed DDL is known once the transaction ends.
TEST(ServerSessions, SchemaChangesReachTheColumnsInsideAndAfterATransaction) {
    auto mine = ProgramDatabase::Get().Open();
    auto other = ProgramDatabase::Get().Open();
    mine->Exec("DROP TABLE IF EXISTS versao; CREATE TABLE versao (a integer)");
    auto names = [&] {
        std::string s;
        for (const auto& [name, type] : mine->TableColumns("versao")) s += name + " ";
        return s;
    };
    mine->Begin();
    EXPECT_EQ(names(), "A ");
    mine->Exec("ALTER TABLE versao ADD COLUMN b integer");
    EXPECT_EQ(names(), "A B ");
    mine->Exec("ALTER TABLE versao ADD COLUMN c integer");
    EXPECT_EQ(names(), "A B C ");
    mine->Rollback();
    EXPECT_EQ(names(), "A ");
    other->Exec("ALTER TABLE versao ADD COLUMN d integer");
    mine->Begin();
    EXPECT_EQ(names(), "A D ");
    mine->Commit();
    mine->Exec("DROP TABLE versao");
}
