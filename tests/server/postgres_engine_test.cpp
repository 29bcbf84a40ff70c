// The server engine on a real server: binds of every kind sent apart from the text, the values
// read back in the embedded engine's kinds, rows that stream, transactions and savepoints with
// each statement atomic on its own, and the catalog questions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/db/errors.h"
#include "platform/db/postgres_engine.h"
#include "platform/rtl/variant.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ProgramDatabase;

int64_t Count(db::Engine& e, const std::string& sql) {
    auto st = e.Prepare(sql);
    EXPECT_TRUE(st->Step()) << sql;
    return st->ColumnInt(0);
}

}  // namespace

// Each bind kind lands in its column as itself (a text full of quotes never becomes SQL), and
// each column reads back as the kind the embedded engine would give.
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
    e->Exec("DROP TABLE valores");
}
