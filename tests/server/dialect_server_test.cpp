// The Oracle dialect written for the server: the same readings of the system's SQL given the
// server's words (names of the ERP's objects, $N binds, SYSDATE and USER of the connection), and
// every dialect case run on the test cluster. A case the server writer carries gives the case's
// rows; one it does not carry is refused with an ORA code and never runs with another meaning.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/dialect_pg_writer.h"
#include "platform/db/errors.h"
#include "platform/db/postgres_builtins.h"
#include "platform/db/query.h"
#include "tests/db/dialect_case_runner.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ProgramDatabase;
namespace tree = db::dialect::tree;

const std::string kSource = std::string(RELP_TEST_DATA) + "/../..";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The ERP's schemas, empty, the dialect's own routines, and the two session functions SYSDATE and
// USER read, taken from the server install's own script: the dialect cases make their own tables.
void PrepareDatabase(db::Engine& e) {
    for (const char* s : {"dravo", "dravo_ven", "dravo_fin", "dravo_fis", "dravo_mat", "dravo_nfe", "dravo_rh", "dravo_ger"})
        e.Exec(std::string("CREATE SCHEMA IF NOT EXISTS ") + s);
    e.Exec(std::string(db::PostgresBuiltinsSql()));
    const std::string script = ReadFile(kSource + "/erpdb/server/funcoes.sql");
    for (const char* head : {"CREATE OR REPLACE FUNCTION dravo.usuario()", "CREATE OR REPLACE FUNCTION dravo.sysdate()"}) {
        const size_t at = script.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        const size_t end = script.find("$$;", script.find("$$", at) + 2);
        e.Exec(script.substr(at, end + 3 - at));
    }
}

std::unique_ptr<db::Connection> OpenPrepared() {
    auto c = db::Connection::Open(ProgramDatabase::Get().String());
    static bool prepared = false;
    if (!prepared) {
        PrepareDatabase(c->GetEngine());
        prepared = true;
    }
    return c;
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
        EXPECT_EQ(kind == "session" ? tree::PgTableName(name) : tree::PgRoutineName(name), server) << line;
        ++checked;
    }
    EXPECT_GT(checked, 10);
    EXPECT_EQ(tree::PgTableName("DRAVO_VEN.NOTA_SAIDA"), "dravo_ven.nota_saida");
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
    auto text = db::dialect::Translate("SELECT NUMERO FROM DRAVO_VEN.NOTA_SERVIDOR WHERE NUMERO = :n", {}, tree::PgWriter()).sql;
    EXPECT_NE(text.find("FROM dravo_ven.nota_servidor"), std::string::npos) << text;
    EXPECT_NE(text.find("$1"), std::string::npos) << text;
    c->Execute("DROP TABLE DRAVO_VEN.NOTA_SERVIDOR");
}

// A construct the writer does not carry is refused with an ORA code before it reaches the server.
TEST(ServerWriter, RefusesWhatItDoesNotCarry) {
    auto c = OpenPrepared();
    for (const char* sql : {"SELECT EXTRACT(HOUR FROM SYSDATE) FROM DUAL", "SELECT CAST('abc' AS VARCHAR2(2)) FROM DUAL",
                            "SELECT SOUNDEX('a') FROM DUAL", "SELECT INITCAP('ação') FROM DUAL",
                            "SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 3"}) {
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

// Where the server still differs from the case and the writer cannot yet tell statically: each
// must still differ (a case that starts to pass leaves this list), and is counted apart.
const std::map<std::string, std::string>& KnownDepartures() {
    static const std::map<std::string, std::string> known = {
        {"arithmetic_past_the_range_overflows", "numeric holds 1e600, past NUMBER's range"},
        {"types_through_named_queries_stars_and_unions", "a numeric column of whole values is read as Integer"},
        {"bound_date_arithmetic_types", "a day count of whole days is read as Integer"},
    };
    return known;
}

TEST(ServerDialectCases, EachCaseCarriedGivesItsRowsAndTheRestAreRefused) {
    const CaseFiles files = LoadCaseFiles();
    auto c = OpenPrepared();
    int carried = 0, refused = 0, departures = 0;
    std::map<std::string, std::pair<int, int>> byFile;
    std::map<std::string, int> reasons;  // the start of each refusal's message
    for (size_t i = 0; i < files.all.cases.size(); ++i) {
        const auto& k = files.all.cases[i];
        std::string outcome;
        dbtest::SqlCase server = k;
        if (auto it = ServerRows().find(k.name); it != ServerRows().end()) server.expected = it->second;
        std::string diff;
        try {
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
        else if (KnownDepartures().count(k.name)) {
            EXPECT_NE(outcome, "") << "case " << k.name << " now passes on the server: take it off the known departures";
            ++departures;
        } else if (outcome.empty()) {
            ++carried;
            ++f.first;
        } else if (outcome == "refused") {
            ++refused;
            const size_t at = diff.find("ORA-");
            ++reasons[diff.substr(at, std::min<size_t>(60, diff.find('\n', at) - at))];
        } else {
            ADD_FAILURE() << "case " << k.name << " (dialect_cases/" << files.fileOf[i] << ":" << k.line
                          << ") ran with another meaning on the server:\n"
                          << outcome;
        }
    }
    for (const auto& [file, n] : byFile) std::printf("  %-28s %3d of %3d carried\n", file.c_str(), n.first, n.second);
    std::printf("dialect cases on the server: %d of %zu carried, %d refused with an ORA code, %d known departures\n",
                carried, files.all.cases.size(), refused, departures);
    for (const auto& [reason, n] : reasons) std::printf("  %3d refused: %s\n", n, reason.c_str());
    // what the writer carries today: a change that loses a case fails here, one that gains raises it
    EXPECT_GE(carried, 299);
}

}  // namespace
