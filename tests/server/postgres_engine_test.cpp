// The server engine on a real server: binds of every kind sent apart from the text, the values
// read back in the embedded engine's kinds, rows that stream, transactions and savepoints with
// each statement atomic on its own, and the catalog questions.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/errors.h"
#include "platform/db/postgres/engine.h"
#include "platform/db/postgres/values.h"
#include "platform/rtl/variant.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ProgramDatabase;

int64_t Count(db::Engine& e, const std::string& sql) {
    auto st = e.Prepare(sql);
    EXPECT_TRUE(st->Step()) << sql;
    return st->ColumnInt(0);
}

// What a numeric's text must read as: an integer when it is whole and fits 64 bits, else the
// double strtod reads (the same bits).
struct Expected {
    bool whole = false;
    int64_t i = 0;
    double d = 0;
};

Expected ReadAsStrtod(const std::string& text) {
    Expected x;
    const size_t dot = text.find('.');
    const std::string integral = text.substr(0, dot);
    const bool zeros = dot == std::string::npos || text.find_first_not_of('0', dot + 1) == std::string::npos;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(integral.c_str(), &end, 10);
    if (zeros && !integral.empty() && *end == 0 && errno == 0 && integral != "-") {
        x.whole = true;
        x.i = v;
        return x;
    }
    x.d = std::strtod(text.c_str(), nullptr);
    return x;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b)); }

void ExpectReadAsStrtod(const std::string& text) {
    const Expected want = ReadAsStrtod(text);
    int64_t i = 0;
    double d = 0;
    const bool whole = db::postgres::ParseNumeric(text, i, d);
    ASSERT_EQ(whole, want.whole) << text;
    if (whole) EXPECT_EQ(i, want.i) << text;
    else EXPECT_TRUE(SameBits(d, want.d)) << text << ": " << d << " against " << want.d;
}

}  // namespace

// A numeric's text reads as strtod reads it, bit for bit, whatever its digits, decimals, trailing
// zeros and sign, and a whole one as an integer while it fits 64 bits: the shortcut for the common
// forms never gives another double than the general way.
TEST(ServerValues, NumericTextsReadAsStrtodReadsThem) {
    for (const char* t : {"0", "-0", "0.00", "-0.00", "12.", "1234.50", "-1234.5000", "0.1", "0.3", "-0.7", "2.675",
                          "9007199254740992.5", "9007199254740993", "900719925474099.3", "0.9007199254740993",
                          "1.0000000000000000000001", "0.0000000000000000000001", "0.00000000000000000000001",
                          "123456789012345678.25", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
                          "-9223372036854775809", "99999999999999999999999", "5764607523034234879", "5764607523034234880",
                          "NaN", "Infinity", "-Infinity", ""})
        ExpectReadAsStrtod(t);
    // a sweep over digits and decimals on both sides of where the shortcut stops
    uint64_t seed = 0x9e3779b97f4a7c15ULL;
    for (int n = 0; n < 200000; ++n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const int intDigits = static_cast<int>(seed >> 59) % 20;        // 0..19
        const int decimals = static_cast<int>((seed >> 50) & 31) % 26;  // 0..25
        uint64_t r = seed;
        std::string t = (seed & 1) ? "-" : "";
        t += intDigits == 0 ? "0" : std::to_string(1 + (r >> 61) % 9);
        for (int k = 1; k < intDigits; ++k, r = r * 2862933555777941757ULL + 3037000493ULL) t += static_cast<char>('0' + (r >> 60) % 10);
        if (decimals > 0) {
            t += '.';
            for (int k = 0; k < decimals; ++k, r = r * 2862933555777941757ULL + 3037000493ULL)
                t += static_cast<char>('0' + ((seed & 6) == 0 && k >= decimals / 2 ? 0 : (r >> 60) % 10));
        }
        ExpectReadAsStrtod(t);
        if (HasFatalFailure()) return;
    }
    // a float's text: the shortest form, the extremes, and what from_chars leaves to strtod
    for (const char* t : {"0.1", "-2.5e-05", "1.7976931348623157e+308", "2.2250738585072014e-308", "4.9406564584124654e-324",
                          "1e-400", "1e400", "NaN", "Infinity", "-Infinity"})
        EXPECT_TRUE(SameBits(db::postgres::ParseDouble(t), std::strtod(t, nullptr))) << t;
}

// Each bind kind lands in its column as itself (a text full of quotes never becomes SQL), and
// each column reads back as the kind the embedded engine would give.
// A server's connection string opens, through the registry, the server engine of the library this
// program links (one copy of its code in the process), whose names and bind marks are the server
// writer's words and run so.
TEST(ServerEngine, TheRegistryOpensItAndItsNamesAndMarksRun) {
    auto e = db::OpenEngine(ProgramDatabase::Get().String(), {});
    ASSERT_NE(dynamic_cast<db::postgres::PostgresEngine*>(e.get()), nullptr);
    EXPECT_EQ(e->TableName("DRAVO_VEN.NOTA_REGISTRO"), "dravo_ven.nota_registro");
    EXPECT_EQ(e->BindMark(2), "$2");
    e->Exec("CREATE SCHEMA IF NOT EXISTS dravo_ven");
    e->Exec("DROP TABLE IF EXISTS dravo_ven.nota_registro");
    e->Exec("CREATE TABLE " + e->TableName("DRAVO_VEN.NOTA_REGISTRO") + " (numero integer, serie text)");
    auto ins = e->Prepare("INSERT INTO " + e->TableName("DRAVO_VEN.NOTA_REGISTRO") + " VALUES (" + e->BindMark(1) + ", " +
                          e->BindMark(2) + ")");
    ins->BindInt(1, 7);
    ins->BindText(2, "U");
    ins->Step();
    ins->Reset();
    EXPECT_EQ(servertest::First(*e, "SELECT numero || serie FROM dravo_ven.nota_registro"), "7U");
    e->Exec("DROP TABLE dravo_ven.nota_registro");
}

TEST(ServerEngine, BindsOfEveryKindReadBackAsTheLayersKinds) {
    auto e = ProgramDatabase::Get().Open();
    e->Exec("CREATE TABLE valores (id integer, inteiro bigint, valor numeric(12,2), inteiro_num numeric, real_ double precision, "
            "nome varchar(60), dados bytea, quando timestamp(0), dia date, ativo boolean)");
    auto ins = e->Prepare("INSERT INTO valores VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)");
    ASSERT_EQ(ins->ParamCount(), 10);
    const std::string hostile = "O'Brien'); DROP TABLE valores; --";
    const std::string bytes("\0\x01\xff\x7f" "abc", 7);
    ins->BindInt(1, 1);
    ins->BindInt(2, 9007199254740993LL);  // past a double's exact range
    ins->BindFloat(3, 1234.5);
    ins->Bind(4, rtl::Variant(int64_t{42}));
    ins->BindFloat(5, 0.1);
    ins->BindText(6, hostile);
    ins->BindBlob(7, bytes);
    ins->BindText(8, "2024-01-31 12:00:00");
    ins->BindText(9, "1899-12-29");
    ins->Bind(10, rtl::Variant(true));
    EXPECT_FALSE(ins->Step());
    EXPECT_EQ(e->Changes(), 1);
    // the second row: NULL by each way there is to say it, an empty text variant among them
    ins->ClearBindings();
    ins->BindInt(1, 2);
    ins->Bind(6, rtl::Variant(std::string()));
    ins->Bind(3, rtl::Variant::Null());
    EXPECT_FALSE(ins->Step());
    ins->Reset();

    auto st = e->Prepare("SELECT inteiro, valor, inteiro_num, real_, nome, dados, quando, dia, ativo, valor * 2 AS dobro FROM valores ORDER BY id");
    ASSERT_EQ(st->ColumnCount(), 10);
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnKind(0), db::StorageKind::Integer);
    EXPECT_EQ(st->ColumnInt(0), 9007199254740993LL);
    EXPECT_EQ(st->ColumnKind(1), db::StorageKind::Float);
    EXPECT_DOUBLE_EQ(st->ColumnFloat(1), 1234.5);
    // a whole NUMBER is an integer, as the embedded engine stores it
    EXPECT_EQ(st->ColumnKind(2), db::StorageKind::Integer);
    EXPECT_EQ(st->ColumnInt(2), 42);
    EXPECT_EQ(st->ColumnFloat(3), 0.1);
    EXPECT_EQ(st->ColumnKind(4), db::StorageKind::Text);
    EXPECT_EQ(st->ColumnText(4), hostile);
    EXPECT_EQ(st->ColumnKind(5), db::StorageKind::Blob);
    EXPECT_EQ(st->ColumnText(5), bytes);
    // dates as the layer's day number from 30/12/1899: 31/01/2024 is day 45322
    EXPECT_EQ(st->ColumnKind(6), db::StorageKind::Float);
    EXPECT_DOUBLE_EQ(st->ColumnFloat(6), 45322.5);
    EXPECT_DOUBLE_EQ(st->ColumnFloat(7), -1.0);
    EXPECT_EQ(st->ColumnInt(8), 1);
    db::Value row[10];
    st->RowValues(row, 10);
    EXPECT_EQ(row[9].kind, db::StorageKind::Integer);  // 2469.00
    EXPECT_EQ(row[9].i, 2469);
    EXPECT_EQ(row[4].s, hostile);
    // declared types: a table's column has one, an expression none
    EXPECT_EQ(st->ColumnDeclType(1), "numeric(12,2)");
    EXPECT_EQ(st->ColumnDeclType(4), "character varying(60)");
    EXPECT_EQ(st->ColumnDeclType(6), "timestamp without time zone");
    EXPECT_EQ(st->ColumnDeclType(9), "");
    EXPECT_EQ(st->ColumnName(9), "dobro");
    ASSERT_TRUE(st->Step());
    for (int c : {1, 4, 5, 6}) EXPECT_EQ(st->ColumnKind(c), db::StorageKind::Null) << c;
    EXPECT_EQ(st->ColumnValue(4).kind, db::StorageKind::Null);
    EXPECT_FALSE(st->Step());
    EXPECT_EQ(Count(*e, "SELECT count(*) FROM valores"), 2);  // the hostile text dropped nothing
    // the same statement runs again with other binds, and a bind past the count is refused
    auto again = e->Prepare("SELECT $1::int + 1");
    for (int v : {1, 41}) {
        again->BindInt(1, v);
        ASSERT_TRUE(again->Step());
        EXPECT_EQ(again->ColumnInt(0), v + 1);
        again->Reset();
    }
    EXPECT_THROW(again->BindInt(2, 1), db::DatabaseError);

    // a day number bound where the server reads a date lands as that moment, and reads back the same
    auto when = e->Prepare("SELECT $1::timestamp, $2::date, $3::timestamp");
    when->Bind(1, rtl::Variant::FromDate(45322.75));  // 31/01/2024 18:00
    when->BindFloat(2, 45322.0);
    when->BindFloat(3, -1.25);  // 28/12/1899 18:00 on the engine's continuous scale
    ASSERT_TRUE(when->Step());
    EXPECT_EQ(when->ColumnValue(0).kind, db::StorageKind::Float);
    EXPECT_DOUBLE_EQ(when->ColumnFloat(0), 45322.75);
    EXPECT_DOUBLE_EQ(when->ColumnFloat(1), 45322.0);
    EXPECT_DOUBLE_EQ(when->ColumnFloat(2), -1.25);
    when->Reset();
    auto iso = e->Prepare("SELECT to_char($1::timestamp, 'YYYY-MM-DD HH24:MI:SS')");
    iso->BindFloat(1, 45322.0 + 13.0 / 24 + 45.0 / 1440);
    ASSERT_TRUE(iso->Step());
    EXPECT_EQ(iso->ColumnText(0), "2024-01-31 13:45:00");
    e->Exec("DROP TABLE valores");
}

// Numerics as the server writes them (scales 0 to 22, trailing zeros, both signs) read as their
// text reads, and bytea of changing lengths row after row each read as its own bytes.
TEST(ServerEngine, ServerNumericsAndBlobsReadRowByRowAsTheirTexts) {
    auto e = ProgramDatabase::Get().Open();
    auto st = e->Prepare(
        "SELECT v, v::text, b, length(b) FROM (SELECT round((g::numeric * 982451653 % 1000000007) / power(10::numeric, g % 19), "
        "g % 23) * (1 - 2 * (g % 2)) AS v, decode(repeat(lpad(to_hex(g % 256), 2, '0'), (g * 37) % 300), 'hex') AS b "
        "FROM generate_series(1, 20000) g) s");
    int rows = 0, wholes = 0;
    while (st->Step()) {
        ++rows;
        const std::string text = st->ColumnText(1);
        const Expected want = ReadAsStrtod(text);
        const db::Value v = st->ColumnValue(0);
        if (want.whole) {
            ++wholes;
            ASSERT_EQ(v.kind, db::StorageKind::Integer) << text;
            EXPECT_EQ(v.i, want.i) << text;
        } else {
            ASSERT_EQ(v.kind, db::StorageKind::Float) << text;
            EXPECT_TRUE(SameBits(v.d, want.d)) << text;
        }
        db::Value cells[4];
        st->RowValues(cells, 4);
        const int64_t length = cells[3].i;
        ASSERT_EQ(cells[2].kind, db::StorageKind::Blob) << rows;
        ASSERT_EQ(static_cast<int64_t>(cells[2].s.size()), length) << rows;
        const char byte = static_cast<char>(rows % 256);
        EXPECT_EQ(cells[2].s.find_first_not_of(byte), std::string_view::npos) << rows;
    }
    EXPECT_EQ(rows, 20000);
    EXPECT_GT(wholes, 100);
    EXPECT_LT(wholes, 19000);
}

// Rows come as the server sends them, not after the whole result: a fault in a late row is met
// only when the read gets there, and the rows before it were read already.
TEST(ServerEngine, RowsStreamAndAnotherStatementMayRunBetweenThem) {
    auto e = ProgramDatabase::Get().Open();
    auto st = e->Prepare("SELECT g, 1 / (300000 - g) FROM (SELECT generate_series(1, 400000) AS g) s");
    int64_t rows = 0;
    try {
        while (st->Step()) ++rows;
        ADD_FAILURE() << "the division by zero at row 300000 was never met";
    } catch (const db::DatabaseError& err) {
        EXPECT_EQ(err.Code(), 1476) << err.what();
    }
    EXPECT_GE(rows, 200000);  // the single-result read would have thrown on the first step
    EXPECT_LT(rows, 300000);

    // a statement started while another's rows are still arriving sees its own, and the first goes on
    auto outer = e->Prepare("SELECT g FROM generate_series(1, 50000) g");
    auto inner = e->Prepare("SELECT $1::int * 2");
    int64_t sum = 0, checked = 0;
    while (outer->Step()) {
        const int64_t g = outer->ColumnInt(0);
        sum += g;
        if (g % 10000 == 0) {
            inner->BindInt(1, g);
            ASSERT_TRUE(inner->Step());
            EXPECT_EQ(inner->ColumnInt(0), 2 * g);
            inner->Reset();
            ++checked;
        }
    }
    EXPECT_EQ(sum, 50000LL * 50001 / 2);
    EXPECT_EQ(checked, 5);
    // a read stopped halfway leaves the session ready
    outer->Reset();
    ASSERT_TRUE(outer->Step());
    EXPECT_EQ(outer->ColumnInt(0), 1);
    outer->Reset();
    EXPECT_EQ(Count(*e, "SELECT 7"), 7);

    // a long read given up inside a transaction stops there, and the transaction's work stays
    e->Exec("DROP TABLE IF EXISTS fluxo; CREATE TABLE fluxo (x integer)");
    e->Begin();
    e->Exec("INSERT INTO fluxo VALUES (1)");
    auto year = e->Prepare("SELECT generate_series(1, 50000000)");
    ASSERT_TRUE(year->Step());
    year->Reset();
    EXPECT_TRUE(e->InTransaction());
    e->Exec("INSERT INTO fluxo VALUES (2)");
    e->Commit();
    EXPECT_EQ(Count(*e, "SELECT sum(x) FROM fluxo"), 3);

    // a statement kept past its session, halfway through its rows, is dropped without it
    auto late = e->Prepare("SELECT generate_series(1, 1000)");
    ASSERT_TRUE(late->Step());
    e.reset();
    late.reset();
}

// Inside a transaction a failed statement undoes itself alone and the transaction goes on; a
// savepoint outside one opens it and its release commits, as on the embedded engine.
TEST(ServerEngine, TransactionsSavepointsAndAtomicStatements) {
    auto e = ProgramDatabase::Get().Open();
    auto other = ProgramDatabase::Get().Open();
    e->Exec("DROP TABLE IF EXISTS mov; CREATE TABLE mov (id integer PRIMARY KEY, v integer)");
    EXPECT_FALSE(e->InTransaction());
    e->Begin();
    EXPECT_TRUE(e->InTransaction());
    e->Exec("INSERT INTO mov VALUES (1, 10)");
    EXPECT_THROW(e->Exec("INSERT INTO mov VALUES (1, 11)"), db::DatabaseError);
    auto dup = e->Prepare("INSERT INTO mov VALUES ($1, $2)");
    dup->BindInt(1, 1);
    dup->BindInt(2, 12);
    EXPECT_THROW(dup->Step(), db::DatabaseError);
    EXPECT_THROW(e->Prepare("SELECT nada FROM mov"), db::DatabaseError);
    e->Exec("INSERT INTO mov VALUES (2, 20)");
    EXPECT_EQ(e->Changes(), 1);
    EXPECT_EQ(Count(*other, "SELECT count(*) FROM mov"), 0);  // not committed yet
    e->Commit();
    EXPECT_FALSE(e->InTransaction());
    EXPECT_EQ(Count(*other, "SELECT count(*) FROM mov"), 2);

    e->Begin();
    e->Exec("UPDATE mov SET v = v + 1");
    EXPECT_EQ(e->Changes(), 2);
    e->Rollback();
    EXPECT_EQ(Count(*e, "SELECT sum(v) FROM mov"), 30);

    // savepoints, nested, with statements between them
    e->Begin();
    e->Exec("INSERT INTO mov VALUES (3, 30)");
    e->Savepoint("a");
    e->Exec("INSERT INTO mov VALUES (4, 40)");
    e->Savepoint("b");
    e->Exec("INSERT INTO mov VALUES (5, 50)");
    e->RollbackTo("b");
    e->Exec("INSERT INTO mov VALUES (6, 60)");
    e->Release("b");
    e->RollbackTo("a");
    e->Release("a");
    e->Exec("INSERT INTO mov VALUES (7, 70)");
    e->Commit();
    auto ids = e->Prepare("SELECT string_agg(id::text, ',' ORDER BY id) FROM mov");
    ASSERT_TRUE(ids->Step());
    EXPECT_EQ(ids->ColumnText(0), "1,2,3,7");
    ids->Reset();

    // outside a transaction: the savepoint opens one, and its release commits it
    e->Savepoint("ora_block");
    EXPECT_TRUE(e->InTransaction());
    e->Exec("INSERT INTO mov VALUES (8, 80)");
    e->Release("ora_block");
    EXPECT_FALSE(e->InTransaction());
    EXPECT_EQ(Count(*other, "SELECT count(*) FROM mov WHERE id = 8"), 1);
    e->Savepoint("ora_block");
    e->Exec("INSERT INTO mov VALUES (9, 90)");
    e->RollbackTo("ora_block");
    e->Release("ora_block");
    EXPECT_FALSE(e->InTransaction());
    EXPECT_EQ(Count(*other, "SELECT count(*) FROM mov WHERE id = 9"), 0);
    // every row a statement changed, undone later or not (the failed ones changed none): 2 + 2 + 5 + 1 + 1
    EXPECT_EQ(e->TotalChanges(), 11);
}

// The catalog answers by the names the layer uses ("SCHEMA.TABLE"), and the schema version
// moves on DDL by any session, not on a write of rows.
TEST(ServerEngine, CatalogNamesColumnsAndSchemaVersion) {
    auto e = ProgramDatabase::Get().Open();
    auto other = ProgramDatabase::Get().Open();
    e->Exec("CREATE SCHEMA \"DRAVO_VEN\"; CREATE SCHEMA dravo_fis; CREATE SCHEMA outro");
    e->Exec("CREATE TABLE \"DRAVO_VEN\".\"NOTA\" (\"NUMERO\" numeric(9), \"EMISSAO\" timestamp(0), \"VALOR\" numeric(15,2), \"OBS\" varchar(200))");
    e->Exec("CREATE TABLE dravo_fis.empresa (id integer, nome text, logo bytea)");
    e->Exec("CREATE VIEW \"DRAVO_VEN\".\"V_NOTA\" AS SELECT \"NUMERO\", \"EMISSAO\" FROM \"DRAVO_VEN\".\"NOTA\"");
    e->Exec("CREATE TABLE outro.fora (x integer)");
    EXPECT_EQ(e->RelationNames(db::Engine::Relations::Tables), (std::vector<std::string>{"DRAVO_FIS.EMPRESA", "DRAVO_VEN.NOTA"}));
    EXPECT_EQ(e->RelationNames(db::Engine::Relations::TablesAndViews),
              (std::vector<std::string>{"DRAVO_FIS.EMPRESA", "DRAVO_VEN.NOTA", "DRAVO_VEN.V_NOTA"}));
    EXPECT_EQ(e->TableColumns("dravo_ven.nota"),
              (db::Engine::ColumnList{{"NUMERO", "numeric(9,0)"}, {"EMISSAO", "timestamp without time zone"},
                                      {"VALOR", "numeric(15,2)"}, {"OBS", "character varying(200)"}}));
    EXPECT_EQ(e->TableColumns("DRAVO_FIS.EMPRESA"), (db::Engine::ColumnList{{"ID", "integer"}, {"NOME", "text"}, {"LOGO", "BLOB"}}));
    EXPECT_EQ(e->ColumnDeclType("DRAVO_VEN.V_NOTA", "emissao"), "timestamp without time zone");
    EXPECT_EQ(e->ColumnDeclType("DRAVO_VEN.NOTA", "NADA"), "");
    EXPECT_TRUE(e->TableColumns("DRAVO_VEN.NADA").empty());

    const int64_t v0 = e->SchemaVersion();
    e->Exec("INSERT INTO dravo_fis.empresa VALUES (1, 'x', NULL)");
    EXPECT_EQ(e->SchemaVersion(), v0) << "a row write is no schema change";
    other->Exec("ALTER TABLE dravo_fis.empresa ADD COLUMN cnpj varchar(14)");
    const int64_t v1 = e->SchemaVersion();
    EXPECT_NE(v1, v0);
    EXPECT_EQ(e->TableColumns("DRAVO_FIS.EMPRESA").back(), (std::pair<std::string, std::string>{"CNPJ", "character varying(14)"}));
    other->Exec("ALTER TABLE dravo_fis.empresa RENAME COLUMN cnpj TO cgc");
    EXPECT_NE(e->SchemaVersion(), v1);
    EXPECT_EQ(e->TableColumns("DRAVO_FIS.EMPRESA").back().first, "CGC");
    e->Exec("DROP SCHEMA \"DRAVO_VEN\" CASCADE; DROP SCHEMA dravo_fis CASCADE; DROP SCHEMA outro CASCADE");
    EXPECT_TRUE(e->RelationNames(db::Engine::Relations::TablesAndViews).empty());
}

// With the database's schema notices installed a session learns of another's DDL without asking
// the catalog; its own DDL shows at once.
TEST(ServerEngine, SchemaNoticesTellOfAnotherSessionsDdl) {
    auto admin = ProgramDatabase::Get().OpenAdmin();
    admin->Exec(db::postgres::kSchemaNoticeInstall);
    auto e = ProgramDatabase::Get().Open();
    auto other = ProgramDatabase::Get().Open();
    e->Exec("CREATE SCHEMA \"DRAVO_GER\"; CREATE TABLE \"DRAVO_GER\".\"PARAM\" (\"NOME\" varchar(10))");
    const int64_t v0 = e->SchemaVersion();
    EXPECT_EQ(e->TableColumns("DRAVO_GER.PARAM").size(), 1u);
    EXPECT_EQ(e->SchemaVersion(), v0);
    other->Exec("ALTER TABLE \"DRAVO_GER\".\"PARAM\" ALTER COLUMN \"NOME\" TYPE varchar(40)");
    int64_t v1 = v0;
    for (int i = 0; i < 100 && v1 == v0; ++i) {
        usleep(10000);
        v1 = e->SchemaVersion();
    }
    EXPECT_NE(v1, v0) << "another session's DDL was never told";
    EXPECT_EQ(e->ColumnDeclType("DRAVO_GER.PARAM", "NOME"), "character varying(40)");
    e->Exec("ALTER TABLE \"DRAVO_GER\".\"PARAM\" RENAME COLUMN \"NOME\" TO \"CHAVE\"");
    EXPECT_NE(e->SchemaVersion(), v1);
    EXPECT_EQ(e->TableColumns("DRAVO_GER.PARAM").front().first, "CHAVE");
    e->Exec("DROP SCHEMA \"DRAVO_GER\" CASCADE");
    admin->Exec("DROP EVENT TRIGGER relp_esquema; DROP SCHEMA relp_ddl CASCADE");
}

// A watch moves when a watched table may have changed: this session's writes, its rollbacks and
// failed statements, and another session's commit to that table, which reaches it without a query.
TEST(ServerEngine, WatchesMoveOnChangesOfTheirTablesByAnySession) {
    auto e = ProgramDatabase::Get().Open();
    auto other = ProgramDatabase::Get().Open();
    e->Exec("CREATE SCHEMA IF NOT EXISTS \"DRAVO_MAT\"; CREATE TABLE \"DRAVO_MAT\".\"CUSTO\" (v integer); "
            "CREATE TABLE \"DRAVO_MAT\".\"OUTRA\" (v integer)");
    const int w = e->WatchTables({"dravo_mat.custo"});
    int64_t v = e->WatchVersion(w);
    EXPECT_EQ(Count(*e, "SELECT count(*) FROM \"DRAVO_MAT\".\"CUSTO\""), 0);
    EXPECT_EQ(e->WatchVersion(w), v) << "a read moved the watch";

    other->Exec("INSERT INTO \"DRAVO_MAT\".\"OUTRA\" VALUES (1)");
    // the notice of a commit comes on its own: wait for it a little (it is no query of ours)
    auto settle = [&] {
        for (int i = 0; i < 25; ++i) {
            const int64_t now = e->WatchVersion(w);
            if (now != v) return now;
            usleep(20000);
        }
        return e->WatchVersion(w);
    };
    EXPECT_EQ(settle(), v) << "a write to a table not watched moved the watch";
    other->Exec("INSERT INTO \"DRAVO_MAT\".\"CUSTO\" VALUES (1)");
    const int64_t afterOther = settle();
    EXPECT_NE(afterOther, v) << "another session's commit to the watched table was missed";
    v = afterOther;

    e->Exec("UPDATE \"DRAVO_MAT\".\"CUSTO\" SET v = 2");
    EXPECT_NE(e->WatchVersion(w), v);
    v = e->WatchVersion(w);
    EXPECT_THROW(e->Exec("INSERT INTO \"DRAVO_MAT\".\"CUSTO\" VALUES ('x')"), db::DatabaseError);
    EXPECT_NE(e->WatchVersion(w), v);
    v = e->WatchVersion(w);
    e->Begin();
    e->Exec("DELETE FROM \"DRAVO_MAT\".\"CUSTO\"");
    e->Rollback();
    EXPECT_NE(e->WatchVersion(w), v);
    e->Exec("DROP SCHEMA \"DRAVO_MAT\" CASCADE");
}

// The bodies in this process do not run in the server: a registered function the server lacks
// is noted, and a statement that calls it says what to install.
TEST(ServerEngine, RegisteredFunctionsMustBeServerFunctions) {
    auto e = ProgramDatabase::Get().Open();
    e->Exec("CREATE OR REPLACE FUNCTION public.ora_teste_dobro(x numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS 'SELECT x * 2'");
    db::ScalarSpec present;
    present.name = "ora_teste_dobro";
    db::ScalarSpec absent;
    absent.name = "ora_teste_ausente";
    e->CreateFunction(present);
    e->CreateFunction(absent);
    EXPECT_EQ(Count(*e, "SELECT ora_teste_dobro(21)"), 42);
    try {
        Count(*e, "SELECT ora_teste_ausente(1)");
        ADD_FAILURE() << "a function the server lacks ran";
    } catch (const db::DatabaseError& err) {
        EXPECT_EQ(err.Code(), 904);
        EXPECT_NE(std::string(err.what()).find("não está instalada no servidor"), std::string::npos) << err.what();
    }
    // one the server has, called with arguments it does not take
    servertest::ExpectOra([&] { Count(*e, "SELECT ora_teste_dobro(1, 2)"); }, 6553,
                          "ORA-06553: PLS-306: wrong number or types of arguments in call to 'ORA_TESTE_DOBRO'", "too many arguments");
    e->Exec("DROP FUNCTION public.ora_teste_dobro(numeric)");
}

// A statement run in several engine statements binds all its values to each: a parameter a text
// never reads is prepared as text (a $N inside a literal, a quoted name, a comment or a
// dollar-quoted body is not read), and the ones it reads keep the types the server gives them.
TEST(ServerEngine, ParametersATextNeverReadsAreText) {
    auto e = ProgramDatabase::Get().Open();
    auto st = e->Prepare("SELECT $3::integer + 1, '$1' AS \"$2\" /* $1 */ -- $2\n");
    st->BindInt(1, 10);
    st->BindText(2, "nada");
    st->BindInt(3, 41);
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnInt(0), 42);
    EXPECT_EQ(st->ColumnText(1), "$1");
    e->Exec("CREATE OR REPLACE FUNCTION public.ora_teste_par(a numeric, b numeric) RETURNS numeric LANGUAGE sql IMMUTABLE AS $f$ SELECT $1 + $2 $f$");
    auto body = e->Prepare("SELECT public.ora_teste_par($2, $2) FROM (SELECT $$ $1 $$ AS x) s");
    body->BindText(1, "lido como texto");
    body->BindInt(2, 4);
    ASSERT_TRUE(body->Step());
    EXPECT_EQ(body->ColumnInt(0), 8);
    e->Exec("DROP FUNCTION public.ora_teste_par(numeric, numeric)");
}

// A session opened only to read refuses a write in the system's words.
TEST(ServerEngine, ReadOnlySessionRefusesWrites) {
    db::EngineOptions ro;
    ro.readOnly = true;
    db::postgres::PostgresEngine e(ProgramDatabase::Get().String(), ro, servertest::Login());
    try {
        e.Exec("CREATE TABLE escrita (x integer)");
        ADD_FAILURE() << "a read-only session wrote";
    } catch (const db::DatabaseError& err) {
        EXPECT_EQ(err.Code(), 16000) << err.what();
    }
    EXPECT_EQ(Count(e, "SELECT 1"), 1);
}
