// The Oracle dialect written for the server: the same readings of the system's SQL given the
// server's words (names of the ERP's objects, $N binds, SYSDATE and USER of the connection), and
// every dialect case run on the test cluster. A case the server writer carries gives the case's
// rows; one it does not carry is refused with an ORA code and never runs with another meaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <stdexcept>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/dialect/write/postgres/writer.h"
#include "platform/db/errors.h"
#include "platform/db/dialect/write/postgres/routines.h"
#include "platform/db/role_proof.h"
#include "platform/db/query.h"
#include "tests/db/dialect_case_runner.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ProgramDatabase;
namespace pgwrite = db::dialect::write::postgres;

const std::string kSource = std::string(RELP_TEST_DATA) + "/../..";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The ERP's schemas, empty, the dialect's own routines, and the two session functions SYSDATE and
// USER read, taken from the server install's own script: the dialect cases make their own tables.
// Also the role DRAVO_USER with its password check, which the login may take, and the routines the
// cases call (dialect_test_routines.sql, the server's own of the embedded suite's C++ ones).
void PrepareDatabase(db::Engine& e) {
    for (const char* s : {"dravo", "dravo_ven", "dravo_fin", "dravo_fis", "dravo_mat", "dravo_nfe", "dravo_rh", "dravo_ger"})
        e.Exec(std::string("CREATE SCHEMA IF NOT EXISTS ") + s);
    e.Exec(std::string(db::dialect::write::postgres::RoutinesSql()));
    const std::string script = ReadFile(kSource + "/erpdb/server/funcoes.sql");
    for (const char* head : {"CREATE OR REPLACE FUNCTION dravo.usuario()", "CREATE OR REPLACE FUNCTION dravo.sysdate()"}) {
        const size_t at = script.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        const size_t end = script.find("$$;", script.find("$$", at) + 2);
        e.Exec(script.substr(at, end + 3 - at));
    }
    e.Exec(ReadFile(kSource + "/tests/server/dialect_test_routines.sql"));
    e.Exec(ReadFile(kSource + "/erpdb/server/papel.sql"));
    e.Exec("GRANT dravo_user TO " + servertest::Login().user);
}

// The test routines as the connection's registry knows them: on a server their bodies never run,
// the server's functions of the same names do.
void RegisterTestRoutines(db::Connection& c) {
    auto& f = c.Functions();
    const auto onServer = [](const char* name) {
        return [name](auto&&...) -> rtl::Variant { throw std::logic_error(std::string(name) + " runs on the server"); };
    };
    f.AddProcedure("DRAVO.TEST_NLS_DOT", [](db::CallContext&, std::span<rtl::Variant>) { throw std::logic_error("runs on the server"); });
    f.AddProcedure("DRAVO.TEST_PKG.DOBRA", [](db::CallContext&, std::span<rtl::Variant>) { throw std::logic_error("runs on the server"); });
    f.AddProcedure("DRAVO.TEST_PKG.SET_VALOR", [](db::CallContext&, std::span<rtl::Variant>) { throw std::logic_error("runs on the server"); });
    f.AddScalar("DRAVO.TEST_PKG.GET_VALOR", 0, 0, onServer("GET_VALOR"));
    f.AddScalar("DRAVO.TEST_PKG.SOMA", 2, 2, onServer("SOMA"));
    f.AddTable("DRAVO.TEST_PERMITIDAS", {"CODIGO_EMPRESA"}, 0, [](db::CallContext&, db::Args) -> db::TableRows { throw std::logic_error("runs on the server"); });
    f.AddTable("DRAVO_MAT.TEST_SALDO.LINHAS", {"QUANTIDADE NUMBER(9)"}, 1,
               [](db::CallContext&, db::Args) -> db::TableRows { throw std::logic_error("runs on the server"); });
}

// The role's password as the case gives it ("" none stored, so every SET ROLE is refused): the server
// keeps it in the database, where the embedded engine reads the connection's settings.
void StoreRolePassword(db::Connection& c, const std::string& password) {
    static std::string stored = "\n";  // none known yet
    if (password == stored) return;
    auto& e = c.GetEngine();
    if (password.empty()) {
        e.Exec("DELETE FROM dravo.verificador_papel");
    } else {
        auto st = e.Prepare("SELECT dravo.define_senha_papel($1)");
        st->BindText(1, db::RoleVerifier(password));
        while (st->Step()) {
        }
    }
    stored = password;
}

std::unique_ptr<db::Connection> OpenPrepared() {
    auto c = db::Connection::Open(ProgramDatabase::Get().String());
    static bool prepared = false;
    if (!prepared) {
        PrepareDatabase(c->GetEngine());
        prepared = true;
    }
    RegisterTestRoutines(*c);
    return c;
}

// The login in capitals or in small letters opens the same role, and USER gives it in capitals.
TEST(ServerWriter, LoginIsOneNameWhateverItsLetters) {
    OpenPrepared();
    const db::postgres::ServerLogin login = servertest::Login();
    std::string upper = login.user, lower = login.user;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string& given : {upper, lower}) {
        db::ConnectionSettings s;
        s.user = s.loginUser = given;
        s.loginPassword = login.password;
        auto c = db::Connection::Open(ProgramDatabase::Get().String(), s);
        EXPECT_EQ(servertest::First(c->GetEngine(), "SELECT current_user"), lower) << given;
        db::Query q(c.get());
        q.SQL().SetText("SELECT USER FROM DUAL");
        q.Open();
        EXPECT_EQ(dbtest::RenderField(q.Fields(0)), upper) << given;
    }
}

// Text compares and sorts byte by byte, as Oracle's BINARY and the embedded engine do, whatever
// the server database's default collation (server_dialect_icu_tests runs this on pt-BR's): capitals
// before small letters, an accented letter after every plain one.
TEST(ServerWriter, TextComparesInByteOrderWhateverTheCollation) {
    auto server = OpenPrepared();
    auto embedded = db::Connection::Open(":memory:");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"SELECT COUNT(*) FROM DRAVO_FIS.PALAVRA WHERE W > 'Z'", "4"},
        {"SELECT W FROM DRAVO_FIS.PALAVRA ORDER BY W", "Zebra abacate ovo \xC3\x81gua"},
        {"SELECT W FROM DRAVO_FIS.PALAVRA ORDER BY W DESC", "\xC3\x81gua ovo abacate Zebra"},
        {"SELECT W PALAVRA FROM DRAVO_FIS.PALAVRA ORDER BY PALAVRA", "Zebra abacate ovo \xC3\x81gua"},
        {"SELECT DISTINCT W FROM DRAVO_FIS.PALAVRA ORDER BY 1", "Zebra abacate ovo \xC3\x81gua"},
        {"SELECT UPPER(W) || '!' FROM DRAVO_FIS.PALAVRA GROUP BY UPPER(W) || '!' ORDER BY 1", "ABACATE! OVO! ZEBRA! \xC3\x81GUA!"},
        {"SELECT X FROM (SELECT W X FROM DRAVO_FIS.PALAVRA) WHERE X < 'a' ORDER BY X", "Zebra"},
        {"SELECT W FROM DRAVO_FIS.PALAVRA WHERE W BETWEEN 'Z' AND 'b' ORDER BY W", "Zebra abacate"},
        {"SELECT MIN(W) || ' ' || MAX(W) FROM DRAVO_FIS.PALAVRA", "Zebra \xC3\x81gua"},
        {"SELECT GREATEST('a', 'B') || LEAST('a', 'B') FROM DUAL", "aB"},
        {"SELECT CASE WHEN 'a' > 'B' THEN 'S' ELSE 'N' END FROM DUAL", "S"},
        {"SELECT W FROM DRAVO_FIS.PALAVRA UNION SELECT 'Bola' FROM DUAL ORDER BY 1", "Bola Zebra abacate ovo \xC3\x81gua"},
        {"SELECT W FROM DRAVO_FIS.PALAVRA WHERE W LIKE '_gua'", "\xC3\x81gua"},
        {"SELECT ROW_NUMBER() OVER (ORDER BY W) || W FROM DRAVO_FIS.PALAVRA ORDER BY W", "1Zebra 2abacate 3ovo 4\xC3\x81gua"},
        {"SELECT FIRST_VALUE(W) OVER (PARTITION BY CASE WHEN W > 'Z' THEN 'x' END ORDER BY W DESC) FROM DRAVO_FIS.PALAVRA ORDER BY 1",
         "\xC3\x81gua \xC3\x81gua \xC3\x81gua \xC3\x81gua"},
    };
    for (db::Connection* c : {server.get(), embedded.get()}) {
        c->Execute("CREATE TABLE DRAVO_FIS.PALAVRA (W VARCHAR2(20))");
        for (const char* w : {"abacate", "\xC3\x81gua", "ovo", "Zebra"})
            c->Execute(std::string("INSERT INTO DRAVO_FIS.PALAVRA VALUES ('") + w + "')");
        for (const auto& [sql, want] : cases) {
            db::Query q(c);
            q.SQL().SetText(sql);
            ASSERT_NO_THROW(q.Open()) << sql;
            std::string got;
            for (q.First(); !q.Eof(); q.Next()) got += (got.empty() ? "" : " ") + dbtest::RenderField(q.Fields(0));
            EXPECT_EQ(got, want) << sql << (c == server.get() ? " (server)" : " (embedded)");
        }
        c->Execute("DROP TABLE DRAVO_FIS.PALAVRA");
    }
}

// A compound of thousands of branches is refused on both engines as the embedded engine refuses it,
// where the server's planner would spend seconds on it; 500 branches still run.
TEST(ServerWriter, ACompoundOfThousandsOfBranchesIsRefusedOnBothEngines) {
    auto server = OpenPrepared();
    auto embedded = db::Connection::Open(":memory:");
    auto compound = [](int n) {
        std::string sql;
        for (int i = 0; i < n; ++i) sql += (i ? " UNION ALL SELECT " : "SELECT ") + std::to_string(i) + " V FROM DUAL";
        return sql + " ORDER BY 1 DESC";
    };
    for (db::Connection* c : {server.get(), embedded.get()}) {
        const char* engine = c == server.get() ? "server" : "embedded";
        servertest::FailureText([&] {
            db::Query q(c);
            q.SQL().SetText(compound(5000));
            q.Open();
        }, 1706, engine);
        db::Query q(c);
        q.SQL().SetText(compound(500));
        q.Open();
        EXPECT_EQ(dbtest::RenderField(q.Fields(0)), "499") << engine;
    }
}

// The names the server install gives the ERP's objects are the ones the writer spells.
TEST(ServerWriter, SpellsTheErpNamesAsTheServerInstallMakesThem) {
    std::istringstream in(ReadFile(kSource + "/erpdb/server/nomes.tsv"));
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream cols(line);
        std::string name, server, kind;
        std::getline(cols, name, '\t');
        std::getline(cols, server, '\t');
        std::getline(cols, kind, '\t');
        EXPECT_EQ(kind == "session" ? pgwrite::PgTableName(name) : pgwrite::PgRoutineName(name), server) << line;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    EXPECT_EQ(pgwrite::PgTableName("DRAVO_VEN.NOTA_SAIDA"), "dravo_ven.nota_saida");
}

// What the server writer writes for the constructs whose meaning the server's own would change,
// each run on the server and read back through the layer.
TEST(ServerWriter, KeepsOraclesMeaningOnTheServer) {
    auto c = OpenPrepared();
    c->SetClock([] { return rtl::EncodeDate(2026, 1, 15) + rtl::EncodeTime(10, 30, 0, 0); });
    c->SetUser("VENDEDOR");
    struct Case {
        const char* sql;
        std::vector<std::string> row;
    };
    const std::vector<Case> cases = {
        // '' is NULL, also as the result of SUBSTR, TRIM and ||; || keeps the other side of a NULL
        {"SELECT NVL('', 'vazio'), 'a' || NULL || 'b', NVL(SUBSTR('abc', 5), 'n'), NVL(TRIM('  '), 't'), "
         "NVL('' || '', 'c') FROM DUAL",
         {"vazio", "ab", "n", "t", "c"}},
        // SUBSTR's positions from 0 and from the end
        {"SELECT SUBSTR('abcdef', 0, 2), SUBSTR('abcdef', -3), SUBSTR('abcdef', -2, 1), NVL(SUBSTR('abc', 2, 0), 'z') FROM DUAL",
         {"ab", "def", "e", "z"}},
        // division never integral, ROUND half away from zero, MOD by zero
        {"SELECT 7 / 2, ROUND(2.5), ROUND(-2.5), ROUND(1.005, 2), TRUNC(-7 / 2), MOD(7, 0) FROM DUAL",
         {"3.5", "3", "-3", "1.01", "-3", "7"}},
        // DECODE matches NULL with NULL; GREATEST of a NULL is NULL
        {"SELECT DECODE(NULL, NULL, 'nulo', 'outro'), DECODE(2, 1, 'um', 2, 'dois'), NVL(TO_CHAR(GREATEST(1, NULL)), 'x'), "
         "GREATEST(3, 7, 5) FROM DUAL",
         {"nulo", "dois", "x", "7"}},
        // SYSDATE and USER of the connection; DATE arithmetic in days
        {"SELECT SYSDATE, SYSDATE - 30, TRUNC(SYSDATE) + 0.99999, TO_DATE('20/01/2026', 'DD/MM/YYYY') - TRUNC(SYSDATE), USER FROM DUAL",
         {"15/01/2026 10:30:00", "16/12/2025 10:30:00", "15/01/2026 23:59:59", "5", "VENDEDOR"}},
        // masks of the system's texts, a number as Oracle writes it with the decimal comma
        {"SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI'), TO_CHAR(SYSDATE, 'MM/YYYY'), 'x' || 0.5, 'n' || 12.50 FROM DUAL",
         {"15/01/2026 10:30", "01/2026", "x,5", "n12,5"}},
        // a number by a mask of digits, and a text with the decimal comma read as a number
        {"SELECT TO_CHAR(1, 'FM00'), TO_CHAR(-7, 'FM000'), TO_CHAR(1234, 'FM00'), TO_CHAR('2,5' + 1) FROM DUAL",
         {"01", "-007", "###", "3,5"}},
    };
    for (const auto& k : cases) {
        db::Query q(c.get());
        q.SQL().SetText(k.sql);
        ASSERT_NO_THROW(q.Open()) << k.sql;
        ASSERT_FALSE(q.Eof()) << k.sql;
        std::vector<std::string> got;
        for (int i = 0; i < q.FieldCount(); ++i) got.push_back(dbtest::RenderField(q.Fields(i)));
        EXPECT_EQ(got, k.row) << k.sql;
    }
}

// NULLs sort as Oracle sorts them, binds go as $N, and an ERP table is its schema's table.
TEST(ServerWriter, BindsOrderAndTablesOnTheServer) {
    auto c = OpenPrepared();
    c->Execute("CREATE TABLE DRAVO_VEN.NOTA_SERVIDOR (NUMERO NUMBER(9), CLIENTE VARCHAR2(20), EMISSAO DATE)");
    c->Execute("INSERT INTO DRAVO_VEN.NOTA_SERVIDOR VALUES (1, 'ANA', TO_DATE('10/01/2026', 'DD/MM/YYYY'))");
    c->Execute("INSERT INTO DRAVO_VEN.NOTA_SERVIDOR VALUES (2, NULL, TO_DATE('11/01/2026', 'DD/MM/YYYY'))");
    c->Execute("INSERT INTO DRAVO_VEN.NOTA_SERVIDOR VALUES (3, 'BETO', NULL)");
    auto column = [&](const std::string& sql, const std::map<std::string, rtl::Variant>& binds) {
        db::Query q(c.get());
        q.SQL().SetText(sql);
        for (const auto& [n, v] : binds) q.ParamByName(n).SetAsVariant(v);
        q.Open();
        std::string s;
        for (q.First(); !q.Eof(); q.Next()) s += (s.empty() ? "" : " ") + dbtest::RenderField(q.Fields(0));
        return s;
    };
    EXPECT_EQ(column("SELECT NUMERO FROM DRAVO_VEN.NOTA_SERVIDOR ORDER BY CLIENTE", {}), "1 3 2");
    EXPECT_EQ(column("SELECT NUMERO FROM DRAVO_VEN.NOTA_SERVIDOR ORDER BY CLIENTE DESC", {}), "2 3 1");
    EXPECT_EQ(column("SELECT NUMERO FROM DRAVO_VEN.NOTA_SERVIDOR WHERE (:cli IS NULL OR CLIENTE = :cli) ORDER BY 1",
                     {{"cli", rtl::Variant(std::string("ANA"))}}),
              "1");
    EXPECT_EQ(column("SELECT NUMERO FROM DRAVO_VEN.NOTA_SERVIDOR WHERE EMISSAO BETWEEN :ini AND :fim + 0.99999 ORDER BY 1",
                     {{"ini", rtl::Variant::FromDate(rtl::EncodeDate(2026, 1, 10))},
                      {"fim", rtl::Variant::FromDate(rtl::EncodeDate(2026, 1, 11))}}),
              "1 2");
    auto text = db::dialect::Translate("SELECT NUMERO FROM DRAVO_VEN.NOTA_SERVIDOR WHERE NUMERO = :n", {}, pgwrite::PgWriter()).sql;
    EXPECT_NE(text.find("FROM dravo_ven.nota_servidor"), std::string::npos) << text;
    EXPECT_NE(text.find("$1"), std::string::npos) << text;
    c->Execute("DROP TABLE DRAVO_VEN.NOTA_SERVIDOR");
}

// MERGE and INSERT ALL read their rows into a temporary table made from them, of the rows' own types:
// statements of other types follow on the same connection, one refused leaves the next to run, and
// none leaves its table behind.
TEST(ServerWriter, MergeWorkTablesFollowEachStatementsTypes) {
    auto c = OpenPrepared();
    c->Execute("CREATE TABLE DRAVO_VEN.ALVO (CODIGO NUMBER(9), NOME VARCHAR2(10), DIA DATE)");
    c->Execute("INSERT INTO DRAVO_VEN.ALVO VALUES (1, 'ANA', NULL)");
    auto run = [&](const std::string& sql) {
        db::Query q(c.get());
        q.SQL().SetText(sql);
        q.ExecSQL();
        return q.RowsAffected();
    };
    EXPECT_EQ(run("MERGE INTO DRAVO_VEN.ALVO a USING (SELECT 1 CODIGO, 2 OUTRO FROM dual) s ON (a.CODIGO = s.CODIGO) "
                  "WHEN MATCHED THEN UPDATE SET NOME = 'UM'"),
              1);
    // the same shape of source, of a text and a date where numbers were
    EXPECT_EQ(run("MERGE INTO DRAVO_VEN.ALVO a USING (SELECT 'BIA' NOME, TO_DATE('02/01/2026', 'DD/MM/YYYY') DIA FROM dual) s "
                  "ON (a.NOME = s.NOME) WHEN NOT MATCHED THEN INSERT (CODIGO, NOME, DIA) VALUES (2, s.NOME, s.DIA)"),
              1);
    try {
        run("MERGE INTO DRAVO_VEN.ALVO a USING (SELECT 1 CODIGO FROM dual UNION ALL SELECT 1 FROM dual) s "
            "ON (a.CODIGO = s.CODIGO) WHEN MATCHED THEN UPDATE SET NOME = 'DOIS'");
        ADD_FAILURE() << "two source rows updated one target row";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-30926", 0), 0u) << e.what();
    }
    EXPECT_EQ(run("INSERT ALL INTO DRAVO_VEN.ALVO (CODIGO, DIA) VALUES (C, D) SELECT 3 C, TO_DATE('03/01/2026', 'DD/MM/YYYY') D FROM dual"), 1);
    db::Query q(c.get());
    q.SQL().SetText("SELECT CODIGO, NOME, DIA FROM DRAVO_VEN.ALVO ORDER BY CODIGO");
    q.Open();
    std::vector<std::string> rows;
    for (q.First(); !q.Eof(); q.Next())
        rows.push_back(dbtest::RenderField(q.Fields(0)) + " " + dbtest::RenderField(q.Fields(1)) + " " + dbtest::RenderField(q.Fields(2)));
    EXPECT_EQ(rows, (std::vector<std::string>{"1 UM NULL", "2 BIA 02/01/2026", "3 NULL 03/01/2026"}));
    auto left = c->GetEngine().Prepare("SELECT count(*) FROM pg_class WHERE relname LIKE 'ora\\_rows\\_%' AND relpersistence = 't'");
    ASSERT_TRUE(left->Step());
    EXPECT_EQ(left->ColumnInt(0), 0);
    c->Execute("DROP TABLE DRAVO_VEN.ALVO");
}

// A table's ROWID is the row's place, bare or qualified: read back, it finds the same row.
TEST(ServerWriter, RowIdFindsItsRowAgain) {
    auto c = OpenPrepared();
    c->Execute("CREATE TABLE DRAVO_VEN.LUGAR (NUMERO NUMBER(9))");
    c->Execute("INSERT INTO DRAVO_VEN.LUGAR VALUES (7)");
    c->Execute("INSERT INTO DRAVO_VEN.LUGAR VALUES (8)");
    db::Query q(c.get());
    q.SQL().SetText("SELECT ROWID FROM DRAVO_VEN.LUGAR WHERE NUMERO = 8");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.Fields(0).FieldName(), "ROWID");
    const rtl::Variant place = q.Fields(0).AsVariant();
    db::Query again(c.get());
    again.SQL().SetText("SELECT l.NUMERO FROM DRAVO_VEN.LUGAR l WHERE l.ROWID = :r");
    again.ParamByName("r").SetAsVariant(place);
    again.Open();
    ASSERT_FALSE(again.Eof());
    EXPECT_EQ(dbtest::RenderField(again.Fields(0)), "8");
    again.Next();
    EXPECT_TRUE(again.Eof());
    c->Execute("DROP TABLE DRAVO_VEN.LUGAR");
}

// A query's grand totals over a named query, joined to every row, are a named query the server
// computes once; an inline view that groups, or one inside an expression, stays where it is.
TEST(ServerWriter, GrandTotalsOverANamedQueryAreComputedOnce) {
    auto c = OpenPrepared();
    c->Execute("CREATE TABLE DRAVO_VEN.TOTAIS_SERVIDOR (K NUMBER(4), V NUMBER(9,2))");
    c->Execute("INSERT INTO DRAVO_VEN.TOTAIS_SERVIDOR VALUES (1, 10.5)");
    c->Execute("INSERT INTO DRAVO_VEN.TOTAIS_SERVIDOR VALUES (2, 4.25)");
    c->Execute("INSERT INTO DRAVO_VEN.TOTAIS_SERVIDOR VALUES (2, 0.25)");
    const std::string totals =
        "WITH g AS (SELECT K, SUM(V) V FROM DRAVO_VEN.TOTAIS_SERVIDOR GROUP BY K) "
        "SELECT w.K, w.V, w.TOTAL FROM (SELECT g.*, t.* FROM g CROSS JOIN (SELECT SUM(g.V) TOTAL FROM g) t) w ORDER BY w.K";
    const std::string grouped =
        "WITH g AS (SELECT K, V FROM DRAVO_VEN.TOTAIS_SERVIDOR) "
        "SELECT g.K, t.S FROM g CROSS JOIN (SELECT g.K, SUM(g.V) S FROM g GROUP BY g.K) t WHERE t.K = g.K ORDER BY 1, 2";
    const std::string inExpression =
        "WITH g AS (SELECT K, V FROM DRAVO_VEN.TOTAIS_SERVIDOR) "
        "SELECT g.K, (SELECT MAX(x.S) FROM DUAL CROSS JOIN (SELECT SUM(g.V) S FROM g) x) M FROM g ORDER BY 1";
    auto text = [&](const std::string& sql) { return db::dialect::Translate(sql, {}, pgwrite::PgWriter()).sql; };
    EXPECT_NE(text(totals).find("ora_totais_1 AS MATERIALIZED"), std::string::npos) << text(totals);
    EXPECT_EQ(text(grouped).find("MATERIALIZED"), std::string::npos) << text(grouped);
    EXPECT_EQ(text(inExpression).find("MATERIALIZED"), std::string::npos) << text(inExpression);
    auto rows = [&](const std::string& sql) {
        db::Query q(c.get());
        q.SQL().SetText(sql);
        q.Open();
        std::string s;
        for (q.First(); !q.Eof(); q.Next()) {
            for (int i = 0; i < q.FieldCount(); ++i) s += (i ? " | " : "") + dbtest::RenderField(q.Fields(i));
            s += "; ";
        }
        return s;
    };
    EXPECT_EQ(rows(totals), "1 | 10.5 | 15; 2 | 4.5 | 15; ");
    EXPECT_EQ(rows(grouped), "1 | 10.5; 2 | 4.5; 2 | 4.5; ");
    EXPECT_EQ(rows(inExpression), "1 | 15; 2 | 15; 2 | 15; ");
    c->Execute("DROP TABLE DRAVO_VEN.TOTAIS_SERVIDOR");
}

// A construct the writer does not carry is refused with an ORA code before it reaches the server.
TEST(ServerWriter, RefusesWhatItDoesNotCarry) {
    auto c = OpenPrepared();
    for (const char* sql : {"SELECT EXTRACT(HOUR FROM SYSDATE) FROM DUAL", "SELECT CAST('abc' AS VARCHAR2(2)) FROM DUAL",
                            "SELECT SOUNDEX('a') FROM DUAL", "SELECT REGEXP_COUNT('a b', '\\bb') FROM DUAL",
                            "SELECT SYS_CONNECT_BY_PATH(DUMMY, DUMMY) FROM DUAL CONNECT BY LEVEL <= 3"}) {
        try {
            db::Query q(c.get());
            q.SQL().SetText(sql);
            q.Open();
            ADD_FAILURE() << "ran: " << sql;
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("ORA-", 0), 0u) << sql << ": " << e.what();
        }
    }
}

// ---- the dialect cases on the server ----

struct CaseFiles {
    dbtest::SqlCaseFile all;
    std::vector<std::string> fileOf;
};

CaseFiles LoadCaseFiles() {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(kSource + "/tests/db/dialect_cases"))
        if (e.path().extension() == ".txt") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    CaseFiles out;
    for (const auto& p : paths) {
        dbtest::SqlCaseFile f = dbtest::LoadSqlCases(p.string());
        for (auto& [name, statements] : f.fixtures) out.all.fixtures.emplace(name, std::move(statements));
        for (auto& c : f.cases) {
            out.all.cases.push_back(std::move(c));
            out.fileOf.push_back(p.filename().string());
        }
    }
    return out;
}

// The outcome of a case on the server: "" carried (the case's rows or its error), "refused" when a
// statement failed with an ORA code where the case expected rows or another error, else what differed.
std::string Outcome(const std::string& diff) {
    if (diff.empty()) return "";
    for (const char* stage : {"setup failed: ORA-", "exec failed: ORA-", "query failed: ORA-"})
        if (diff.rfind(stage, 0) == 0) return "refused";
    return diff;
}

// Cases whose figure is the server's own: the exact numeric keeps digits the embedded engine's
// fifteen do not. The rows the server gives, one exact value per engine.
const std::map<std::string, std::vector<std::string>>& ServerRows() {
    static const std::map<std::string, std::vector<std::string>> rows = {
        {"decimal_half_at_the_fifteenth_digit_rounds_away_from_zero", {"1.5e-14 | -1.5e-14 | 0"}},
    };
    return rows;
}

// The cases the server writer refuses today, by name (dialect_refusals.txt: a name and the
// refusal's start on a line): a change that loses a case or carries one more names it.
std::map<std::string, std::string> ExpectedRefusals() {
    std::map<std::string, std::string> names;
    std::istringstream in(ReadFile(kSource + "/tests/server/dialect_refusals.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        names.emplace(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return names;
}

TEST(ServerDialectCases, EachCaseCarriedGivesItsRowsAndTheRestAreRefused) {
    const CaseFiles files = LoadCaseFiles();
    std::map<std::string, std::string> expectedRefusals = ExpectedRefusals();
    ASSERT_FALSE(expectedRefusals.empty());
    auto c = OpenPrepared();
    int carried = 0, refused = 0;
    std::map<std::string, std::pair<int, int>> byFile;
    std::map<std::string, int> reasons;  // the start of each refusal's message
    for (size_t i = 0; i < files.all.cases.size(); ++i) {
        const auto& k = files.all.cases[i];
        std::string outcome;
        dbtest::SqlCase server = k;
        if (auto it = ServerRows().find(k.name); it != ServerRows().end()) server.expected = it->second;
        std::string diff;
        try {
            StoreRolePassword(*c, k.rolePassword);
            diff = dbtest::RunSqlCaseOn(*c, files.all, server);
            outcome = Outcome(diff);
        } catch (const std::exception& e) {
            outcome = std::string("escaped: ") + e.what();
        }
        auto& f = byFile[files.fileOf[i]];
        ++f.second;
        // a case over two sessions shows what a server shares between users: it is never refused
        if (k.TwoSessions() && !outcome.empty())
            ADD_FAILURE() << "case " << k.name << " (dialect_cases/" << files.fileOf[i] << ":" << k.line << ") over two sessions:\n"
                          << outcome;
        else if (outcome.empty()) {
            ++carried;
            ++f.first;
            EXPECT_EQ(expectedRefusals.count(k.name), 0u)
                << "case " << k.name << " is now carried on the server: take it off tests/server/dialect_refusals.txt";
        } else if (outcome == "refused") {
            ++refused;
            const size_t at = diff.find("ORA-");
            const std::string reason = diff.substr(at, std::min<size_t>(60, diff.find('\n', at) - at));
            ++reasons[reason];
            EXPECT_EQ(expectedRefusals.count(k.name), 1u)
                << "case " << k.name << " (dialect_cases/" << files.fileOf[i] << ":" << k.line
                << ") is refused on the server, and tests/server/dialect_refusals.txt does not expect it:\n"
                << k.name << "\t" << reason;
        } else {
            ADD_FAILURE() << "case " << k.name << " (dialect_cases/" << files.fileOf[i] << ":" << k.line
                          << ") ran with another meaning on the server:\n"
                          << outcome;
        }
    }
    for (const auto& [file, n] : byFile) std::printf("  %-28s %3d of %3d carried\n", file.c_str(), n.first, n.second);
    std::printf("dialect cases on the server: %d of %zu carried, %d refused with an ORA code\n", carried,
                files.all.cases.size(), refused);
    for (const auto& [reason, n] : reasons) std::printf("  %3d refused: %s\n", n, reason.c_str());
    // every name of the list is a case of the files
    for (const auto& k : files.all.cases) expectedRefusals.erase(k.name);
    for (const auto& [name, why] : expectedRefusals)
        ADD_FAILURE() << "tests/server/dialect_refusals.txt names " << name << ", which is no dialect case";
}

}  // namespace
