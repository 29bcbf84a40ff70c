// Query: parameters, fields and their types, navigation, cached updates, re-open, events,
// blobs and statements without rows.
#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"

namespace {

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn = db::Connection::Open(":memory:");
        conn->Execute(
            "CREATE TABLE DRAVO_FIS.EMPRESA (CODIGO_EMPRESA NUMBER(4), RAZAO_SOCIAL VARCHAR2(60), "
            "CAPITAL NUMBER(15,2), INSCRICAO NUMBER(14), FUNDACAO DATE, LOGOTIPO BLOB)");
        conn->Execute("INSERT INTO DRAVO_FIS.EMPRESA VALUES (1, 'Alfa', 1000, 12345678901234, TO_DATE('01/02/2000', 'DD/MM/YYYY'), X'424D00FF')");
        conn->Execute("INSERT INTO DRAVO_FIS.EMPRESA VALUES (2, 'Beta', 2500.75, NULL, TO_DATE('15/06/1990 08:30:00', 'DD/MM/YYYY HH24:MI:SS'), NULL)");
        conn->Execute("INSERT INTO DRAVO_FIS.EMPRESA VALUES (3, 'Gama', NULL, 7, NULL, NULL)");
    }
    std::unique_ptr<db::Connection> conn;
};

}  // namespace

// Parameters come from the SQL text in order of first appearance, one per name regardless of case
// and stored upper-case, so :Empresa and :empresa make the single param EMPRESA, and ':naoparam'
// inside quotes is not one; with EMPRESA = 2 and 1 = 3 the filter keeps rows 2 and 3, giving 2
// records.
TEST_F(QueryTest, ParamsFromTheTextInOrderOnce) {
    db::Query q(conn.get());
    q.SQL().Add("SELECT * FROM DRAVO_FIS.EMPRESA");
    q.SQL().Add(" WHERE CODIGO_EMPRESA = :Empresa OR CODIGO_EMPRESA = :1 OR CODIGO_EMPRESA = :empresa");
    q.SQL().Add(" AND RAZAO_SOCIAL <> ':naoparam'");
    ASSERT_EQ(q.ParamCount(), 2);
    EXPECT_EQ(q.Params(0).Name(), "EMPRESA");
    EXPECT_EQ(q.Params(1).Name(), "1");
    EXPECT_EQ(q.FindParam("naoparam"), nullptr);
    EXPECT_NE(q.FindParam("EMPRESA"), nullptr);
    // ParamByName throws on an unknown name with the name in the message, where FindParam returns
    // nullptr instead.
    try {
        q.ParamByName("FILIAL");
        FAIL();
    } catch (const db::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("FILIAL"), std::string::npos);
    }
    // A float value still matches the NUMBER(4) column, and the lower-case name reaches the same
    // EMPRESA param.
    q.ParamByName("empresa").SetAsFloat(2);
    q.ParamByName("1").SetAsInteger(3);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
}

// A value set before the text changes stays bound when the new text names the same parameter in
// another case, so the upper-cased name of row 2 reads BETA.
TEST_F(QueryTest, ParamValuesSurviveATextChangeThatKeepsTheName) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT RAZAO_SOCIAL FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :EMPRESA");
    q.ParamByName("EMPRESA").SetAsInteger(2);
    q.SQL().SetText("SELECT UPPER(RAZAO_SOCIAL) FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :empresa");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "BETA");
}

// Types come from declared precision for table columns and from the values for expressions:
// NUMBER(4) reads as Integer, NUMBER(14) as LargeInt and NUMBER(15,2) as Float; CODIGO_EMPRESA * 2
// stays Integer, CAPITAL / 2 is Float, and 3000000000, beyond 32 bits, is LargeInt.
TEST_F(QueryTest, FieldTypesFromDeclaredTypesAndValues) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT e.*, CODIGO_EMPRESA * 2 DOBRO, CAPITAL / 2 METADE, 'x' TXT, 3000000000 GRANDE FROM DRAVO_FIS.EMPRESA e ORDER BY 1");
    q.Open();
    std::vector<std::pair<const char*, db::FieldType>> want = {
        {"CODIGO_EMPRESA", db::FieldType::Integer}, {"RAZAO_SOCIAL", db::FieldType::String},
        {"CAPITAL", db::FieldType::Float},          {"INSCRICAO", db::FieldType::LargeInt},
        {"FUNDACAO", db::FieldType::Date},          {"LOGOTIPO", db::FieldType::Blob},
        {"DOBRO", db::FieldType::Integer},          {"METADE", db::FieldType::Float},
        {"TXT", db::FieldType::String},             {"GRANDE", db::FieldType::LargeInt}};
    ASSERT_EQ(q.FieldCount(), static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(q.Fields(static_cast<int>(i)).FieldName(), want[i].first);
        EXPECT_EQ(q.Fields(static_cast<int>(i)).DataType(), want[i].second) << want[i].first;
    }
    // FieldByName ignores case.
    EXPECT_EQ(q.FieldByName("fundacao").AsVariant().Type(), rtl::varDate);
    EXPECT_EQ(q.FieldByName("Fundacao").AsDateTime(), rtl::EncodeDate(2000, 2, 1));
    EXPECT_EQ(q.FieldByName("codigo_empresa").AsVariant().Type(), rtl::varInteger);
    EXPECT_EQ(q.FieldByName("INSCRICAO").AsLargeInt(), 12345678901234LL);
    EXPECT_EQ(q.FieldByName("CAPITAL").AsFloat(), 1000.0);
    // A float with no fraction converts to text without decimals: 1000.0 reads as "1000".
    EXPECT_EQ(q.FieldByName("CAPITAL").AsString(), "1000");
    // The blob holds a zero byte, so it must read back with all 4 bytes, not stop at the zero.
    EXPECT_EQ(q.FieldByName("LOGOTIPO").AsBlob(), std::string("BM\0\xFF", 4));
    EXPECT_THROW(q.FieldByName("NAO_EXISTE"), db::DatabaseError);
    EXPECT_EQ(q.FindField("NAO_EXISTE"), nullptr);
    // With ORDER BY 1, Last lands on row 3, whose NULLs read as an empty string, 0.0 and an empty
    // blob rather than throwing.
    q.Last();
    EXPECT_TRUE(q.FieldByName("FUNDACAO").IsNull());
    EXPECT_EQ(q.FieldByName("FUNDACAO").AsString(), "");
    EXPECT_EQ(q.FieldByName("CAPITAL").AsFloat(), 0.0);
    EXPECT_EQ(q.FieldByName("LOGOTIPO").AsBlob(), "");
}

// Row 2 was founded at 08:30, which is 0.354 of a day, so :ini at midnight alone would miss it as
// an end bound; adding 0.99999 to :fim stretches the range to almost midnight and row 2 matches,
// while row 1 is out of range and row 3's NULL date never matches.
TEST_F(QueryTest, DateParamsCompareWithDateColumns) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT CODIGO_EMPRESA FROM DRAVO_FIS.EMPRESA WHERE FUNDACAO BETWEEN :ini AND :fim + 0.99999");
    q.ParamByName("ini").SetAsDateTime(rtl::EncodeDate(1990, 6, 15));
    q.ParamByName("fim").SetAsDateTime(rtl::EncodeDate(1990, 6, 15));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
}

// Records are numbered from 1: Next on the last row sets Eof and leaves RecNo at 3, Prior clears
// Eof, Prior on the first row sets Bof and stays, and MoveTo beyond RecordCount throws.
TEST_F(QueryTest, NavigationAndSecondPass) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT CODIGO_EMPRESA FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA >= :min ORDER BY 1");
    q.ParamByName("min").SetAsInteger(1);
    EXPECT_FALSE(q.Active());
    q.Open();
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.RecNo(), 1);
    std::vector<int> seen;
    for (; !q.Eof(); q.Next()) seen.push_back(q.Fields(0).AsInteger());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(q.RecNo(), 3);
    q.Prior();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    EXPECT_FALSE(q.Eof());
    q.First();
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    q.Last();
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    q.MoveTo(2);
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    EXPECT_THROW(q.MoveTo(4), db::DatabaseError);
    // Closing empties the record count; reopening runs the statement again with the current
    // parameter values, so min = 3 leaves one record.
    q.Close();
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.RecordCount(), 0);
    q.ParamByName("min").SetAsInteger(3);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    q.Close();
    // On an empty result, Bof and Eof are both true, RecNo is 0 and every field reads as NULL.
    conn->Execute("DELETE DRAVO_FIS.EMPRESA");
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_TRUE(q.Fields(0).IsNull());
}

// Without CachedUpdates the query is read-only, so Edit and SetValue both throw; with it, changes
// stay in the query and never reach the table, which is why the second query counts 0 rows with
// the new names.
TEST_F(QueryTest, CachedUpdatesStayInMemory) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT CODIGO_EMPRESA, RAZAO_SOCIAL FROM DRAVO_FIS.EMPRESA ORDER BY 1");
    q.Open();
    EXPECT_THROW(q.Edit(), db::DatabaseError);
    EXPECT_THROW(q.FieldByName("RAZAO_SOCIAL").SetValue("X"), db::DatabaseError);
    q.Close();
    // CachedUpdates is set while the query is closed and takes hold at the next Open.
    q.CachedUpdates = true;
    q.Open();
    q.Edit();
    q.FieldByName("RAZAO_SOCIAL").SetValue("Marcado");
    EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL").AsString(), "Marcado");
    // Cancel restores the fetched value; Post keeps the edit, and CancelUpdates later drops every
    // posted change.
    q.Cancel();
    EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL").AsString(), "Alfa");
    q.Edit();
    q.FieldByName("RAZAO_SOCIAL").SetValue("Marcado");
    q.Post();
    q.Next();
    q.FieldByName("RAZAO_SOCIAL").SetValue("Auto");  // editing starts by itself and posts on scroll
    q.First();
    EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL").AsString(), "Marcado");
    q.Next();
    EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL").AsString(), "Auto");
    db::Query check(conn.get());
    check.SQL().SetText("SELECT COUNT(*) FROM DRAVO_FIS.EMPRESA WHERE RAZAO_SOCIAL IN ('Marcado', 'Auto')");
    check.Open();
    EXPECT_EQ(check.Fields(0).AsInteger(), 0);
    q.CancelUpdates();
    q.First();
    EXPECT_EQ(q.FieldByName("RAZAO_SOCIAL").AsString(), "Alfa");
}

// Open fires BeforeOpen, then AfterOpen once the 3 rows are counted, then AfterScroll for record
// 1; each move that changes the record fires AfterScroll, a Next already at the end fires nothing,
// and Close fires AfterClose.
TEST_F(QueryTest, EventsInOrder) {
    db::Query q(conn.get());
    std::vector<std::string> log;
    q.BeforeOpen = [&](db::Query&) { log.push_back("before-open"); };
    q.AfterOpen = [&](db::Query& self) { log.push_back("after-open " + std::to_string(self.RecordCount())); };
    q.AfterScroll = [&](db::Query& self) { log.push_back("scroll " + std::to_string(self.RecNo())); };
    q.AfterClose = [&](db::Query&) { log.push_back("after-close"); };
    q.SQL().SetText("SELECT CODIGO_EMPRESA FROM DRAVO_FIS.EMPRESA ORDER BY 1");
    q.Open();
    q.Next();
    q.Last();
    q.Next();  // already at the end: no scroll
    q.Close();
    EXPECT_EQ(log, (std::vector<std::string>{"before-open", "after-open 3", "scroll 1", "scroll 2", "scroll 3", "after-close"}));
}

// ExecSQL runs a statement that returns no rows and counts rows 1 and 2; "10,5" is read with a
// comma decimal, so each gets 10.5 and the sum is 21, with row 3's NULL left out.
TEST_F(QueryTest, ExecSqlCountsRowsAndOpenNeedsRows) {
    db::Query q(conn.get());
    q.SQL().SetText("UPDATE DRAVO_FIS.EMPRESA SET CAPITAL = :v WHERE CODIGO_EMPRESA < 3");
    q.ParamByName("v").SetAsString("10,5");
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 2);
    // Open needs a statement that returns rows.
    EXPECT_THROW(q.Open(), db::DatabaseError);
    db::Query s(conn.get());
    s.SQL().SetText("SELECT SUM(CAPITAL) FROM DRAVO_FIS.EMPRESA");
    s.Open();
    EXPECT_DOUBLE_EQ(s.Fields(0).AsFloat(), 21.0);
    // A query built without a connection cannot open.
    db::Query none;
    none.SQL().SetText("SELECT 1 FROM DUAL");
    EXPECT_THROW(none.Open(), db::DatabaseError);
}

// Setting new text on an open query closes it, so the next Open runs the new statement.
TEST_F(QueryTest, ChangingTheTextClosesTheQuery) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT 1 FROM DUAL");
    q.Open();
    q.SQL().SetText("SELECT 2 X FROM DUAL");
    EXPECT_FALSE(q.Active());
    q.Open();
    EXPECT_EQ(q.FieldByName("X").AsInteger(), 2);
}

// Without a format, CAPITAL shows a comma decimal, "2500,75"; "#,##0.00" adds "." between
// thousands, the date mask shows the time as 08:30, and a numeric mask leaves the text field as
// "Beta".
TEST_F(QueryTest, DisplayTextAppliesTheFieldFormat) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT CAPITAL, FUNDACAO, RAZAO_SOCIAL FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 2");
    q.Open();
    EXPECT_EQ(q.Fields(0).DisplayText(), "2500,75");
    q.Fields(0).DisplayFormat = "#,##0.00";
    q.Fields(1).DisplayFormat = "dd/mm/yyyy hh:nn";
    q.Fields(2).DisplayFormat = "#,##0.00";
    EXPECT_EQ(q.Fields(0).DisplayText(), "2.500,75");
    EXPECT_EQ(q.Fields(1).DisplayText(), "15/06/1990 08:30");
    EXPECT_EQ(q.Fields(2).DisplayText(), "Beta");
}

// A doubled colon is a literal colon and never starts a parameter, so the only param is :y,
// upper-cased to Y.
TEST_F(QueryTest, DoubleColonIsAColonNotAParameter) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT CODIGO_EMPRESA FROM DRAVO_FIS.EMPRESA WHERE RAZAO_SOCIAL <> '::x' AND 1 = :y -- ::z");
    ASSERT_EQ(q.ParamCount(), 1);
    EXPECT_EQ(q.Params(0).Name(), "Y");
    q.SQL().SetText("SELECT 1 FROM DUAL WHERE ::a = 1");
    EXPECT_EQ(q.ParamCount(), 0);
}

// The cap on a hierarchy's built rows counts one run of the statement: a row generator of more
// than half the cap opens again on the same query (and its prepared statement) without ORA-30009.
TEST_F(QueryTest, HierarchyRowCapCountsEachRunAlone) {
    db::Query q(conn.get());
    q.SQL().SetText("SELECT COUNT(*) N FROM (SELECT LEVEL FROM DUAL CONNECT BY LEVEL <= :n)");
    // Both runs use the same query and statement; the Close before the first run acts on a query
    // that is not yet open.
    for (int run = 0; run < 2; ++run) {
        q.Close();
        q.ParamByName("n").SetAsInteger(600000);
        q.Open();
        EXPECT_EQ(q.FieldByName("N").AsInteger(), 600000) << "run " << run;
    }
}
