// Runs every case of the files in dialect_cases/ (one file per topic, sharing their fixtures): one
// Oracle construct per case, over real SQLite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

#include "platform/db/errors.h"
#include "platform/db/oracle/nls.h"
#include "tests/db/case_routines.h"
#include "tests/db/dialect_case_runner.h"

namespace {

// The topic files read as one: every case, the file it stands in, and the fixtures of all files.
struct CaseFiles {
    dbtest::SqlCaseFile all;
    std::vector<std::string> fileOf;  // by case
};

CaseFiles LoadCaseFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".txt") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    CaseFiles out;
    for (const auto& p : paths) {
        dbtest::SqlCaseFile f = dbtest::LoadSqlCases(p.string());
        for (auto& [name, statements] : f.fixtures)
            if (!out.all.fixtures.emplace(name, std::move(statements)).second)
                throw std::runtime_error("fixture " + name + " is defined twice (again in " + p.filename().string() + ")");
        for (auto& c : f.cases) {
            out.all.cases.push_back(std::move(c));
            out.fileOf.push_back(p.filename().string());
        }
    }
    return out;
}

const CaseFiles& Files() {
    static const CaseFiles files = LoadCaseFiles(std::string(RELP_TEST_DATA) + "/dialect_cases");
    return files;
}
const dbtest::SqlCaseFile& Cases() { return Files().all; }

class DialectCase : public ::testing::TestWithParam<size_t> {};

TEST_P(DialectCase, Runs) {
    const auto& c = Cases().cases[GetParam()];
    if (!c.serverOnly.empty()) GTEST_SKIP() << "on a server only: " << c.serverOnly;
    std::string diff = dbtest::RunSqlCase(Cases(), c, dbtest::InstallCaseRoutines);
    EXPECT_EQ(diff, "") << "case " << c.name << " (dialect_cases/" << Files().fileOf[GetParam()] << ":" << c.line << ")";
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
    std::string n = Cases().cases[info.param].name;
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(File, DialectCase, ::testing::Range<size_t>(0, Cases().cases.size()), CaseName);

TEST(DialectCaseFile, HasUniqueNames) {
    std::set<std::string> seen;
    for (const auto& c : Cases().cases) EXPECT_TRUE(seen.insert(c.name).second) << "duplicate case " << c.name;
    EXPECT_GT(Cases().cases.size(), 0u);
}

}  // namespace

namespace {

// SQL lines that start with CASE or END, in any letter case, stay SQL; a case starts at a blank
// line and "end" closes a fixture only between statements.
TEST(DialectCaseFile, CaseAndEndLinesInSqlAreNotKeywords) {
    const char* text =
        "fixture t\n"
        "CREATE TABLE DRAVO.T (A NUMBER(9), B VARCHAR2(5));\n"
        "INSERT INTO DRAVO.T SELECT 1, CASE WHEN 1 = 1 THEN 'x'\n"
        "end FROM DUAL;\n"
        "end\n"
        "\n"
        "case first\n"
        "use t\n"
        "setup\n"
        "INSERT INTO DRAVO.T SELECT 2, case when 1 = 0 then 'y'\n"
        "else 'z'\n"
        "END FROM DUAL;\n"
        "query\n"
        "SELECT A,\n"
        "case B\n"
        "  when 'x' then 'X'\n"
        "end C,\n"
        "\n"
        "case\n"
        "  when 1 = 1 then 'ok'\n"
        "END D\n"
        "FROM DRAVO.T ORDER BY A\n"
        "----\n"
        "1 | X | ok\n"
        "2 | NULL | ok\n"
        "\n"
        "# a comment between the blank line and the case\n"
        "case second\n"
        "query\n"
        "SELECT 1 FROM DUAL\n"
        "----\n"
        "1\n";
    dbtest::SqlCaseFile file = dbtest::ParseSqlCases(text);
    ASSERT_EQ(file.cases.size(), 2u);
    EXPECT_EQ(file.cases[0].name, "first");
    EXPECT_EQ(file.cases[1].name, "second");
    ASSERT_EQ(file.fixtures.at("t").size(), 2u);
    EXPECT_NE(file.fixtures.at("t")[1].find("end FROM DUAL;"), std::string::npos);
    EXPECT_NE(file.cases[0].query.find("END D"), std::string::npos);
    for (const auto& c : file.cases) EXPECT_EQ(dbtest::RunSqlCase(file, c), "") << c.name;
    EXPECT_THROW(dbtest::ParseSqlCases("fixture f\nSELECT 1 FROM DUAL;\n"), std::runtime_error);
}

}  // namespace

namespace {

// Deep or long texts are refused with an ORA code before any pass over them can overflow the
// stack; texts just inside the limits still run.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A statement the typed tree leaves to the token passes fails its case, in the setup as in the
// query, unless the case names that very reason; the engine's own % operator is such a statement.
TEST(DialectCaseFile, AStatementLeftToTheTokenPassesFailsUnlessTheCaseNamesWhy) {
    auto run = [](const std::string& text) {
        dbtest::SqlCaseFile f = dbtest::ParseSqlCases(text);
        return dbtest::RunSqlCase(f, f.cases.at(0));
    };
    const std::string query = "query\nSELECT 7 % 4 R FROM dual\n----\n3\n";
    EXPECT_NE(run("case q\n" + query).find("left to the token passes (operador %)"), std::string::npos);
    EXPECT_EQ(run("case q\nfallback operador %\n" + query), "");
    EXPECT_NE(run("case q\nfallback outro motivo\n" + query).find("operador %"), std::string::npos);
    const std::string setup =
        "case s\nsetup\nCREATE TABLE T (A NUMBER(9));\nINSERT INTO T SELECT 7 % 4 FROM dual;\nquery\nSELECT A FROM T\n----\n3\n";
    EXPECT_NE(run(setup).find("left to the token passes (operador %): INSERT"), std::string::npos);
    // plain DDL and statements the tree reads are not named
    EXPECT_EQ(run("case d\nsetup\nCREATE TABLE T (A NUMBER(9));\nDROP TABLE T;\nquery\nSELECT MOD(7, 4) FROM dual\n----\n3\n"), "");
}

TEST(DialectLimits, DeepAndLongTextsAreRefusedWithAnOraCode) {
    auto conn = db::Connection::Open(":memory:");
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"6000 parentheses", "SELECT " + Repeat("(", 6000) + "1" + Repeat(")", 6000) + " FROM DUAL"},
        {"20000 CASEs", "SELECT " + Repeat("CASE WHEN 1 = 1 THEN ", 20000) + "1" + Repeat(" END", 20000) + " FROM DUAL"},
        {"5000 inline views", "SELECT * FROM " + Repeat("(SELECT * FROM ", 5000) + "DUAL" + Repeat(")", 5000)},
        {"30000 ORs", "SELECT 1 FROM DUAL WHERE 1 = 0" + Repeat(" OR 1 = 0", 29999)},
        {"30000 sums", "SELECT 0" + Repeat(" + 1", 29999) + " FROM DUAL"},
        {"20000 NOTs", "SELECT 1 FROM DUAL WHERE " + Repeat("NOT ", 20000) + "1 = 1"},
        {"20000 minus signs", "SELECT " + Repeat("- ", 20000) + "1 FROM DUAL"},
    };
    for (const auto& [what, sql] : texts) {
        db::Query q(conn.get());
        q.SQL().SetText(sql);
        try {
            q.Open();
            ADD_FAILURE() << what << " ran";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("ORA-", 0), 0u) << what << ": " << e.what();
            EXPECT_NE(e.Code(), 0) << what;
        }
    }
    // within the limits
    db::Query q(conn.get());
    q.SQL().SetText("SELECT COUNT(*) FROM DUAL WHERE 1 = 0" + Repeat(" OR 1 = 0", 200) + " OR 1 = 1");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    q.Close();
    q.SQL().SetText("SELECT " + Repeat("(", 40) + "2" + Repeat(")", 40) + " FROM DUAL");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
}


// A list of 20,000 distinct binds (one of them written twice, in another case): every bind reads
// its own value, in the select as in an update, and the repeated name is one parameter.
TEST(DialectLimits, TwentyThousandDistinctBindsEachReadTheirOwnValue) {
    constexpr int kBinds = 20000;
    auto conn = db::Connection::Open(":memory:");
    conn->Execute("CREATE TABLE DRAVO_VEN.NOTA (NUMERO NUMBER(9), SITUACAO VARCHAR2(1))");
    {
        conn->StartTransaction();
        db::Query ins(conn.get());
        ins.SQL().SetText("INSERT INTO DRAVO_VEN.NOTA VALUES (:n, 'A')");
        for (int n = 1; n <= 2 * kBinds; ++n) {
            ins.ParamByName("n").SetAsInteger(n);
            ins.ExecSQL();
        }
        conn->Commit();
    }
    std::string list;
    for (int i = 0; i < kBinds; ++i) list += (i ? ", :nota_" : ":nota_") + std::to_string(i);
    db::Query q(conn.get());
    q.SQL().SetText("SELECT SUM(NUMERO), COUNT(*), MIN(NUMERO), MAX(NUMERO) FROM DRAVO_VEN.NOTA WHERE NUMERO IN (" + list +
                    ") AND NUMERO <> :NOTA_7");
    ASSERT_EQ(q.ParamCount(), kBinds);
    EXPECT_EQ(q.Params(kBinds - 1).Name(), "NOTA_" + std::to_string(kBinds - 1));
    // the odd numbers 1 .. 39999, each bound to its own name
    for (int i = 0; i < kBinds; ++i) q.ParamByName("nota_" + std::to_string(i)).SetAsInteger(2 * i + 1);
    q.Open();
    const int64_t all = int64_t{kBinds} * kBinds;  // 1 + 3 + ... + (2k - 1)
    EXPECT_EQ(q.Fields(0).AsVariant().ToInt64(), all - 15);
    EXPECT_EQ(q.Fields(1).AsInteger(), kBinds - 1);
    EXPECT_EQ(q.Fields(2).AsInteger(), 1);
    EXPECT_EQ(q.Fields(3).AsInteger(), 2 * kBinds - 1);
    db::Query upd(conn.get());
    upd.SQL().SetText("UPDATE DRAVO_VEN.NOTA SET SITUACAO = :situacao WHERE NUMERO IN (" + list + ")");
    upd.ParamByName("situacao").SetAsString("C");
    for (int i = 0; i < kBinds; ++i) upd.ParamByName("NOTA_" + std::to_string(i)).SetAsInteger(2 * (i + 1));
    upd.ExecSQL();
    EXPECT_EQ(upd.RowsAffected(), kBinds);
    q.Close();
    q.SQL().SetText("SELECT COUNT(*) FROM DRAVO_VEN.NOTA WHERE SITUACAO = 'C' AND MOD(NUMERO, 2) = 0");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), kBinds);
}

}  // namespace
