// Hierarchical queries on the server beside the embedded engine: where Oracle leaves a parent's rows
// in no order of their own, both engines give them in the one order their paths sort in (numbers,
// texts holding the path's marks, dates with a time of day); views and other queries around a
// hierarchy give the same rows; and the stop past a million rows counts each run afresh.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/dialect/write/postgres/routines.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"
#include "tests/db/dialect_case_runner.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ProgramDatabase;

// The program's server database with the schema the tests' tables are made in and the dialect's routines.
std::unique_ptr<db::Connection> OpenServer() {
    auto c = db::Connection::Open(ProgramDatabase::Get().String());
    c->GetEngine().Exec("CREATE SCHEMA IF NOT EXISTS dravo_fis");
    c->GetEngine().Exec(std::string(db::dialect::write::postgres::RoutinesSql()));
    return c;
}

// The rows of a query, values joined with " | "; a date bound as :dia where the text has it.
std::vector<std::string> Rows(db::Connection& c, const std::string& sql) {
    db::Query q(&c);
    q.SQL().SetText(sql);
    if (sql.find(":dia") != std::string::npos) q.ParamByName("dia").SetAsVariant(rtl::Variant::FromDate(rtl::EncodeDate(2026, 1, 2)));
    q.Open();
    std::vector<std::string> rows;
    for (q.First(); !q.Eof(); q.Next()) {
        std::string r;
        for (int i = 0; i < q.FieldCount(); ++i) r += (i ? " | " : "") + dbtest::RenderField(q.Fields(i));
        rows.push_back(r);
    }
    return rows;
}

// Each query gives more than `atLeast` rows on the embedded engine, and the same rows in the same
// order on the server.
template <size_t N>
void ExpectAlike(db::Connection& server, db::Connection& embedded, const char* const (&queries)[N], size_t atLeast) {
    for (const char* sql : queries) {
        std::vector<std::string> onServer, onEmbedded;
        ASSERT_NO_THROW(onServer = Rows(server, sql)) << sql;
        ASSERT_NO_THROW(onEmbedded = Rows(embedded, sql)) << sql;
        EXPECT_GT(onEmbedded.size(), atLeast) << sql;
        EXPECT_EQ(onServer, onEmbedded) << sql;
    }
}

const char* const kTree[] = {
    "CREATE TABLE DRAVO_FIS.ARVORE_H (ID NUMBER(8,3), PAI NUMBER(8,3), COD VARCHAR2(10), COD_PAI VARCHAR2(10), DIA DATE, NOME VARCHAR2(30))",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (10, NULL, 'a', NULL, TO_DATE('01/01/2026 10:30:01', 'DD/MM/YYYY HH24:MI:SS'), 'dez')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (2, NULL, 'a|b', 'a', TO_DATE('01/01/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS'), 'dois')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (1.5, NULL, 'a,b', 'a', TO_DATE('01/01/2026 23:59:59', 'DD/MM/YYYY HH24:MI:SS'), 'um e meio')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (-3, NULL, 'a\\b', 'a', TO_DATE('02/01/2026', 'DD/MM/YYYY'), 'menos tres')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (0.3, NULL, 'b', 'a|b', TO_DATE('01/01/2026 10:30:02', 'DD/MM/YYYY HH24:MI:SS'), 'tres decimos')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (0.31, NULL, 'B', 'a,b', TO_DATE('01/01/2026 12:00:00', 'DD/MM/YYYY HH24:MI:SS'), 'trinta e um')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (20, 2, 'c', 'b', TO_DATE('03/01/2026 00:00:01', 'DD/MM/YYYY HH24:MI:SS'), 'vinte')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (3.25, 2, 'C', 'b', TO_DATE('31/12/2025 18:00:00', 'DD/MM/YYYY HH24:MI:SS'), 'tres e um quarto')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (100, 2, 'a|b|c', 'a|b', TO_DATE('01/01/2026 10:29:59', 'DD/MM/YYYY HH24:MI:SS'), 'cem')",
    "INSERT INTO DRAVO_FIS.ARVORE_H VALUES (0.305, 0.3, 'a,b,c', 'a,b', TO_DATE('01/01/2026 10:30:03', 'DD/MM/YYYY HH24:MI:SS'), 'tres e meio milesimos')",
};

// The same tree on both engines, the same rows in the same order.
TEST(ServerHierarchies, ComeInTheEmbeddedEnginesOrder) {
    auto server = OpenServer();
    auto embedded = db::Connection::Open(":memory:");
    for (db::Connection* c : {server.get(), embedded.get()})
        for (const char* sql : kTree) c->Execute(sql);
    const char* const queries[] = {
        // siblings by number: whole ones, decimals close to each other, a negative one
        "SELECT NOME, LEVEL FROM DRAVO_FIS.ARVORE_H START WITH PAI IS NULL CONNECT BY PRIOR ID = PAI",
        // by texts that hold the path's own marks
        "SELECT NOME, LEVEL, SYS_CONNECT_BY_PATH(COD, '>') FROM DRAVO_FIS.ARVORE_H START WITH COD_PAI IS NULL CONNECT BY PRIOR COD = COD_PAI",
        // by dates a second apart, and over two PRIOR values
        "SELECT NOME, LEVEL FROM DRAVO_FIS.ARVORE_H START WITH ID = 3.25 CONNECT BY PRIOR DIA < DIA AND LEVEL <= 2",
        "SELECT NOME, LEVEL FROM DRAVO_FIS.ARVORE_H START WITH PAI IS NULL CONNECT BY PRIOR ID = PAI AND PRIOR DIA < DIA + 2",
        // a loop through texts with the marks, found and marked alike
        ("SELECT NOME, CONNECT_BY_ISCYCLE, CONNECT_BY_ISLEAF FROM DRAVO_FIS.ARVORE_H START WITH COD = 'a,b' "
         "CONNECT BY NOCYCLE PRIOR COD = COD_PAI OR (PRIOR COD = 'a,b,c' AND COD = 'a,b')"),
    };
    ExpectAlike(*server, *embedded, queries, 2);
    server->Execute("DROP TABLE DRAVO_FIS.ARVORE_H");
}

// The sources a hierarchy reads and the places it is read in, alike on both engines: an inline view,
// a stored view, a hierarchy in a subquery and in a compound, a date bound in START WITH.
TEST(ServerHierarchies, OverViewsAndInsideOtherQueries) {
    auto server = OpenServer();
    auto embedded = db::Connection::Open(":memory:");
    for (db::Connection* c : {server.get(), embedded.get()}) {
        for (const char* sql : kTree) c->Execute(sql);
        c->Execute("CREATE VIEW DRAVO_FIS.ARVORE_V AS SELECT ID, PAI, NOME, DIA, ID * 2 DOBRO FROM DRAVO_FIS.ARVORE_H WHERE ID <> 20");
    }
    const char* const queries[] = {
        ("SELECT x.NOME, LEVEL, x.DOBRO + 0.1 FROM (SELECT ID, PAI, NOME, ID * 2 DOBRO FROM DRAVO_FIS.ARVORE_H) x "
         "START WITH x.PAI IS NULL CONNECT BY PRIOR x.ID = x.PAI ORDER SIBLINGS BY x.NOME"),
        "SELECT NOME, LEVEL, CONNECT_BY_ROOT DIA, DOBRO FROM DRAVO_FIS.ARVORE_V START WITH PAI IS NULL CONNECT BY PRIOR ID = PAI",
        ("SELECT NOME FROM DRAVO_FIS.ARVORE_H WHERE ID IN (SELECT ID FROM DRAVO_FIS.ARVORE_H WHERE LEVEL = 2 "
         "START WITH PAI IS NULL CONNECT BY PRIOR ID = PAI) ORDER BY NOME"),
        ("SELECT LEVEL, 'g' FROM DUAL CONNECT BY LEVEL <= 3 UNION ALL SELECT LEVEL, NOME FROM DRAVO_FIS.ARVORE_H "
         "START WITH ID = 2 CONNECT BY PRIOR ID = PAI"),
        "SELECT NOME, LEVEL FROM DRAVO_FIS.ARVORE_H START WITH DIA >= :dia CONNECT BY PRIOR ID = PAI",
    };
    ExpectAlike(*server, *embedded, queries, 1);
    server->Execute("DROP VIEW DRAVO_FIS.ARVORE_V");
    server->Execute("DROP TABLE DRAVO_FIS.ARVORE_H");
}

// A million rows past the roots is the most a run builds (the case files show the stop past it);
// the count starts again with each run, so the next statement on the session builds its rows.
TEST(ServerHierarchies, EachRunCountsItsOwnRows) {
    auto server = OpenServer();
    EXPECT_EQ(Rows(*server, "SELECT COUNT(*) FROM DUAL CONNECT BY LEVEL <= 1000001"), std::vector<std::string>{"1000001"});
    EXPECT_EQ(Rows(*server, "SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= 2"), (std::vector<std::string>{"1", "2"}));
}

// What the stop counts is the rows built: CONNECT_BY_ISCYCLE's test on the built rows (one per row
// and child) counts none, so a tree of 520,000 rows runs with it, as on the embedded engine.
TEST(ServerHierarchies, TheLoopMarkCountsNoRowBuilt) {
    auto server = OpenServer();
    server->Execute("CREATE TABLE DRAVO_FIS.ARVORE_G (ID NUMBER(7), PAI NUMBER(7))");
    server->Execute("INSERT INTO DRAVO_FIS.ARVORE_G SELECT LEVEL, TRUNC(LEVEL / 2) FROM DUAL CONNECT BY LEVEL <= 520000");
    server->Execute("CREATE INDEX ARVORE_G_PAI ON DRAVO_FIS.ARVORE_G (PAI)");
    EXPECT_EQ(Rows(*server, "SELECT COUNT(*), SUM(CONNECT_BY_ISCYCLE), MAX(LEVEL) FROM DRAVO_FIS.ARVORE_G START WITH PAI = 0 "
                            "CONNECT BY NOCYCLE PRIOR ID = PAI"),
              std::vector<std::string>{"520000 | 0 | 19"});
    server->Execute("DROP TABLE DRAVO_FIS.ARVORE_G");
}

}  // namespace
