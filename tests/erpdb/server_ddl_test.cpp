// The server's DDL made from the embedded scripts, and the names table the server writer reads.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "erpdb/functions.h"
#include "erpdb/schema.h"
#include "erpdb/server_ddl.h"
#include "erpdb/server_install.h"
#include "platform/db/connection.h"
#include "platform/rtl/exception.h"

namespace {

using erpdb::ServerDdl;

TEST(ServerDdl, RewritesNamesTypesAndForms) {
    struct Case { const char* in; const char* out; };
    // Quoted "SCHEMA.NAME" becomes an unquoted lowercase schema.name. Oracle types map to server
    // types. Tables gain IF NOT EXISTS and views become CREATE OR REPLACE.
    const Case cases[] = {
        {"CREATE TABLE \"DRAVO_FIN.COTACAO_INDICE\" (VALOR NUMBER(15,6) NOT NULL, DATA DATE, N NUMBER, P NUMBER(5))",
         "CREATE TABLE IF NOT EXISTS dravo_fin.cotacao_indice (VALOR numeric(15,6) NOT NULL, DATA timestamp(0), N numeric, "
         "P numeric(5))"},
        {"CREATE TABLE IF NOT EXISTS \"DRAVO.X\" (A VARCHAR2(40), LOGO BLOB)",
         "CREATE TABLE IF NOT EXISTS dravo.x (A varchar(40), LOGO bytea)"},
        {"CREATE VIEW \"DRAVO_MAT.V\" AS SELECT IFNULL(a.X, 0) FROM \"DRAVO_MAT.MATERIAL\" a",
         "CREATE OR REPLACE VIEW dravo_mat.v AS SELECT coalesce(a.X, 0) FROM dravo_mat.material a"},
        // the session tables are each connection's own
        {"CREATE TEMP TABLE IF NOT EXISTS \"DRAVO.DRAVO_SESSION\" (NAME VARCHAR2(100))",
         "CREATE TEMP TABLE IF NOT EXISTS pg_temp.dravo_session (NAME varchar(100))"},
        {"CREATE INDEX IF NOT EXISTS temp.\"IX_C\" ON \"DRAVO.CLAUSULA_IN\" (CHAVE)",
         "CREATE INDEX IF NOT EXISTS ix_c ON pg_temp.clausula_in (CHAVE)"},
        // literals and comments are never rewritten; words that merely contain a type name neither
        {"-- a DATE \"X.Y\" NUMBER\nINSERT INTO \"DRAVO.T\" VALUES ('DATE ''NUMBER'' \"A.B\"', DATA_DATE, NUMBERS)",
         "-- a DATE \"X.Y\" NUMBER\nINSERT INTO dravo.t VALUES ('DATE ''NUMBER'' \"A.B\"', DATA_DATE, NUMBERS)"},
    };
    // Each output must equal its expected text exactly; the input is printed on a mismatch.
    for (const Case& k : cases) EXPECT_EQ(ServerDdl(k.in), k.out) << k.in;
}

TEST(ServerDdl, RefusesWhatTheServerWouldRunWithAnotherMeaning) {
    // Constructs the server would accept with another meaning, plus an unterminated literal and an
    // unterminated quoted name, must all be refused rather than passed through.
    const char* refused[] = {"CREATE TABLE \"A.B\" (ID INTEGER PRIMARY KEY AUTOINCREMENT)",
                             "CREATE TABLE \"A.B\" (ID NUMBER) WITHOUT ROWID",
                             "CREATE TRIGGER T AFTER INSERT ON \"A.B\" BEGIN SELECT 1; END",
                             "CREATE VIEW \"A.V\" AS SELECT strftime('%Y', D) FROM \"A.B\"",
                             "INSERT INTO \"A.B\" VALUES ('sem fim)",
                             "CREATE TABLE \"A.B (X NUMBER)"};
    for (const char* sql : refused) EXPECT_THROW(ServerDdl(sql), rtl::Exception) << sql;
}

// The whole embedded schema goes over: every table and view under its server name, and nothing of
// the embedded words is left outside comments.
TEST(ServerDdl, TheWholeSchemaTranslates) {
    std::string embedded = std::string(erpdb::SchemaSql()) + std::string(erpdb::IndexSql());
    std::string server = ServerDdl(embedded);
    // Comments are carried over verbatim, as the last rewrite case shows, so they are cut before
    // searching for leftover embedded words.
    auto code = [](const std::string& s) { return std::regex_replace(s, std::regex("--[^\n]*"), ""); };
    std::string body = code(server);
    // " DATE" carries its leading space so names such as DATA_DATE do not count as a leftover
    // type.
    for (const char* word : {"\"", "NUMBER", "VARCHAR2", "BLOB", "IFNULL", " DATE"})
        EXPECT_EQ(body.find(word), std::string::npos) << word;
    // The object names are collected from the embedded text. Each lowercased name must appear
    // between spaces in the translation, as in CREATE TABLE IF NOT EXISTS x.y (.
    std::regex created(R"(CREATE (TABLE|VIEW) "([A-Z_]+)\.([A-Z_]+)\")");
    int objects = 0;
    for (std::sregex_iterator it(embedded.begin(), embedded.end(), created), end; it != end; ++it, ++objects) {
        std::string name = (*it)[2].str() + "." + (*it)[3].str();
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(body.find(" " + name + " "), std::string::npos) << name;
    }
    // Guards against the pattern matching nothing, which would make the loop above pass vacuously.
    EXPECT_GT(objects, 50);
    std::string session = erpdb::ServerSessionSql();
    EXPECT_NE(session.find("CREATE TEMP TABLE IF NOT EXISTS pg_temp.clausula_in"), std::string::npos) << session;
    EXPECT_NE(session.find("ON pg_temp.clausula_in (CHAVE, CARACTER)"), std::string::npos) << session;
}

// Records the names erpdb registers on the embedded engine.
class NameRecorder : public db::FunctionRegistry {
public:
    // Each override keeps only the name and discards the function. Has answers from the names
    // recorded so far.
    void AddScalar(const std::string& n, int, int, db::ScalarFunction, bool) override { names.insert(n); }
    void AddProcedure(const std::string& n, db::Procedure) override { names.insert(n); }
    void AddTable(const std::string& n, std::vector<std::string>, int, db::TableFunction) override { names.insert(n); }
    bool Has(const std::string& n) const override { return names.count(n) > 0; }
    std::set<std::string> names;
};

// Every function the embedded engine has is in the names table, and the install script defines
// each under its server name; the table names nothing else.
TEST(ServerNames, CoverEveryRegisteredFunctionAndTheInstallDefinesThem) {
    NameRecorder r;
    erpdb::RegisterSessao(r);
    erpdb::RegisterErro(r);
    erpdb::RegisterContabil(r);
    erpdb::RegisterMoeda(r);
    erpdb::RegisterCusto(r);
    std::set<std::string> listed;
    std::string script = erpdb::ServerInstallSql();
    for (const erpdb::ServerName& n : erpdb::ServerNames()) {
        // Session entries are temporary tables rather than functions: they must live in pg_temp
        // and are left out of the comparison with the registered names.
        if (n.kind == "session") {
            EXPECT_EQ(n.server.rfind("pg_temp.", 0), 0u) << n.name;
            continue;
        }
        listed.insert(n.name);
        EXPECT_TRUE(n.kind == "scalar" || n.kind == "procedure" || n.kind == "table") << n.name << ": " << n.kind;
        // The install script must define each listed function under its server name.
        EXPECT_NE(script.find("CREATE OR REPLACE FUNCTION " + n.server + "("), std::string::npos) << n.server;
    }
    // Set equality means every registered function is listed and no name is listed that nothing
    // registers.
    EXPECT_EQ(listed, r.names);
    EXPECT_EQ(listed.size(), 19u);
}

// The role is created without login. The error-message rules table gets its first row, and no
// password clause appears anywhere in the script.
TEST(ServerInstall, ScriptCarriesNoPasswordAndChecksRoleNames) {
    std::string script = erpdb::ServerInstallSql();
    EXPECT_NE(script.find("CREATE ROLE dravo_user NOLOGIN"), std::string::npos);
    EXPECT_NE(script.find("INSERT INTO dravo.regra_mensagem_erro VALUES (1, 'ORA-00001:"), std::string::npos);
    EXPECT_EQ(script.find("IDENTIFIED BY"), std::string::npos);
}

}  // namespace
