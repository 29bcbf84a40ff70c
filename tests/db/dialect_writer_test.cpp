// The writer seam of the dialect: one reading of a statement, written by two writers. The second one
// spells every engine word its own way, as a server engine's writer would, so any place that still
// writes the embedded engine's words itself (a `?N` bind, a quoted ERP table, `temp.`, `rowid`, the
// clock's built-in) shows up in its text.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/dialect/write/sqlite/writer.h"
#include "platform/db/dialect/write/writer.h"
#include "platform/db/engine.h"

namespace {

namespace dialect = db::dialect;
using db::dialect::Fact;
using db::dialect::Token;
using db::dialect::TokKind;

// The SQLite writer's typed text with a server's words for the neutral facts and Oracle's own order
// of NULLs (the server's default, so nothing is added).
class ServerWords final : public dialect::write::Writer {
public:
    db::dialect::detail::Toks Value(const dialect::Node& n) const override { return base().Value(n); }
    db::dialect::detail::Toks Written(const dialect::Node& n, const std::string& decl, const std::string& column) const override {
        return base().Written(n, decl, column);
    }
    db::dialect::detail::Toks Select(const dialect::SelectBlock& b) const override { return base().Select(b); }
    db::dialect::detail::Toks Query(const dialect::QueryTree& q) const override { return base().Query(q); }
    db::dialect::detail::Toks Text(const dialect::Pieces& p) const override { return base().Text(p); }
    db::dialect::detail::Toks StoredView(db::dialect::detail::Toks query, const std::vector<size_t>&) const override { return query; }
    db::dialect::detail::Toks Ordered(const db::dialect::detail::Toks& t) const override { return t; }
    const char* Name() const override { return "server_words"; }
    void Spell(const Token& t, std::string& out) const override {
        if (t.kind == TokKind::Bind) {
            out += "$" + std::to_string(t.bind + 1);
            return;
        }
        switch (t.fact) {
            case Fact::Table: out += t.text.substr(1, t.text.size() - 2); return;
            case Fact::Sysdate: out += "dravo.sysdate"; return;
            case Fact::User: out += "dravo.login_user"; return;
            case Fact::Greatest: out += "GREATEST"; return;
            case Fact::Least: out += "LEAST"; return;
            case Fact::Scratch: out += "pg_temp." + t.text; return;
            case Fact::RowId: out += (t.text.empty() ? "" : t.text + ".") + "ctid"; return;
            case Fact::RecursiveWith: out += "WITH RECURSIVE"; return;
            case Fact::NoLimit: out += "ALL"; return;
            case Fact::None: break;
        }
        out += t.text;
    }

private:
    static const dialect::write::Writer& base() { return dialect::write::sqlite::SqliteWriter(); }
};

struct Written {
    std::string sqlite, server;
};

class DialectWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn_ = db::Connection::Open(":memory:");
        for (const char* ddl : {"CREATE TABLE DRAVO_FIS.EMPRESA (CODIGO NUMBER(4), NOME VARCHAR2(40), ABERTURA DATE, MATRIZ NUMBER(4))",
                                "CREATE TABLE DRAVO_VEN.SALDO (CODIGO NUMBER(9), VALOR NUMBER(15,2))",
                                "CREATE TABLE DRAVO_VEN.MOVTO (CODIGO NUMBER(9), VALOR NUMBER(15,2))"})
            conn_->Execute(ddl);
        cat_.declType = [this](const std::string& t, const std::string& c) { return conn_->GetEngine().ColumnDeclType(t, c); };
        cat_.columns = [this](const std::string& t) { return conn_->GetEngine().TableColumns(t); };
    }

    // The statement's texts (a block's steps joined by "; ") as each writer writes them.
    Written Both(const std::string& sql) const {
        auto text = [](const db::dialect::Translation& tr) {
            std::string s = tr.sql;
            for (const auto& st : tr.steps) s += (s.empty() ? "" : "; ") + st.sql;
            return s;
        };
        return {text(db::dialect::Translate(sql, cat_)), text(db::dialect::Translate(sql, cat_, server_))};
    }

    std::unique_ptr<db::Connection> conn_;
    db::dialect::Catalog cat_;
    ServerWords server_;
};

bool NameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether `word` stands in `text` with no name character just before it (nor just after, where it
// ends in one).
bool HasWord(const std::string& text, const std::string& word) {
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || !NameChar(text[at - 1])) && (!NameChar(word.back()) || end == text.size() || !NameChar(text[end])))
            return true;
    }
    return false;
}

// No word of the embedded engine's own is left in a text the server's writer wrote.
void ExpectNoEmbeddedWords(const std::string& sql, const std::string& server) {
    for (size_t at = server.find('?'); at != std::string::npos; at = server.find('?', at + 1))
        EXPECT_FALSE(at + 1 < server.size() && std::isdigit(static_cast<unsigned char>(server[at + 1])))
            << "?N in " << server << "\n  from " << sql;
    for (const char* word : {"\"DRAVO_", "temp.", "rowid", "ora_sysdate", "ora_user", "LIMIT -1", "max(", "min("})
        EXPECT_FALSE(HasWord(server, word)) << word << " in " << server << "\n  from " << sql;
}

TEST_F(DialectWriterTest, EachWriterSpellsTheSameReadingInItsOwnWords) {
    struct Case {
        std::string sql;
        std::vector<std::string> sqlite, server;  // each found in that writer's text
    };
    const std::vector<Case> cases = {
        // a bind is a position, the same name the same one; an ERP table its qualified name
        {"SELECT E.NOME FROM DRAVO_FIS.EMPRESA E WHERE E.CODIGO = :cod OR (:nome = E.NOME AND :cod IS NULL)",
         {"\"DRAVO_FIS.EMPRESA\" E", "ora_num( ?1 )", "?2 =", "?1 IS NULL"},
         {"FROM DRAVO_FIS.EMPRESA E", "ora_num( $1 )", "$2 =", "$1 IS NULL"}},
        // SYSDATE and USER are the connection's, also inside date arithmetic the tree types
        {"SELECT NOME, USER FROM DRAVO_FIS.EMPRESA WHERE ABERTURA > SYSDATE - 30",
         {"ora_user( ) \"USER\"", "ora_sysdate( )"}, {"dravo.login_user( ) \"USER\"", "dravo.sysdate( )"}},
        {"SELECT GREATEST(CODIGO, 2), LEAST(CODIGO, MATRIZ) FROM DRAVO_FIS.EMPRESA",
         {"max(", "min("}, {"GREATEST(", "LEAST("}},
        // the NULL order is said where the engine's own differs from Oracle's
        {"SELECT NOME FROM DRAVO_FIS.EMPRESA ORDER BY MATRIZ DESC, NOME",
         {"MATRIZ DESC NULLS FIRST", "NOME NULLS LAST"}, {"ORDER BY MATRIZ DESC, NOME"}},
        {"SELECT NOME FROM DRAVO_FIS.EMPRESA ORDER BY NOME OFFSET 2 ROWS", {"LIMIT -1 OFFSET"}, {"LIMIT ALL OFFSET"}},
        // a hierarchy and a named query that reads itself need a recursive WITH
        {"SELECT LEVEL, NOME FROM DRAVO_FIS.EMPRESA START WITH MATRIZ IS NULL CONNECT BY PRIOR CODIGO = MATRIZ",
         {"( WITH ora_h AS"}, {"( WITH RECURSIVE ora_h AS"}},
        {"WITH R (N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM R WHERE N < 3) SELECT N FROM R",
         {"WITH R"}, {"WITH RECURSIVE R"}},
        // MERGE's snapshot is a work table of the connection's, its rows found by row id
        {"MERGE INTO DRAVO_VEN.SALDO s USING DRAVO_VEN.MOVTO m ON (s.CODIGO = m.CODIGO) "
         "WHEN MATCHED THEN UPDATE SET s.VALOR = s.VALOR + m.VALOR WHEN NOT MATCHED THEN INSERT (CODIGO, VALOR) VALUES (m.CODIGO, m.VALOR)",
         {"temp.ora_rows_16", "\"S\".rowid", "WHERE rowid IS NOT NULL"},
         {"pg_temp.ora_rows_16", "\"S\".ctid", "WHERE ctid IS NOT NULL", "UPDATE DRAVO_VEN.SALDO AS"}},
        // a block's binds are numbered once for all its statements
        {"BEGIN :total := :base + 1; UPDATE DRAVO_VEN.SALDO SET VALOR = :base WHERE CODIGO = :cod; END;",
         {"ora_num( ?2 ) , 1", "ora_fit( ?2 ,", "ora_num( ?3 )"}, {"ora_num( $2 ) , 1", "ora_fit( $2 ,", "ora_num( $3 )"}},
    };
    for (const auto& c : cases) {
        const Written w = Both(c.sql);
        for (const auto& s : c.sqlite) EXPECT_NE(w.sqlite.find(s), std::string::npos) << s << " not in " << w.sqlite;
        for (const auto& s : c.server) EXPECT_NE(w.server.find(s), std::string::npos) << s << " not in " << w.server;
        ExpectNoEmbeddedWords(c.sql, w.server);
    }
}

// A named query that does not read itself keeps the plain WITH, so that a table of its name is
// still the table.
TEST_F(DialectWriterTest, APlainNamedQueryKeepsThePlainWith) {
    const Written w = Both("WITH X AS (SELECT CODIGO FROM DRAVO_FIS.EMPRESA) SELECT CODIGO FROM X");
    EXPECT_EQ(w.server.rfind("WITH X AS", 0), 0u) << w.server;
    ExpectNoEmbeddedWords("WITH X", w.server);
}

}  // namespace
