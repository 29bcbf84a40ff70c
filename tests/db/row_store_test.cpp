// RowStore and the queries over it: every kind of cell reads back as it was fetched, in memory and
// from the temporary file the rows beyond the memory budget go to, in any order of reading; a
// folder that cannot take the rows is an error that says so, and the query stays closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"
#include "platform/db/row_store.h"
#include "tests/support/scoped_tmpdir.h"

namespace {

// One cell as pushed and as it must read back.
struct Cell {
    enum Push { Null, Int, Int64, Double, Date, Text, Blob } push;
    int64_t i = 0;
    double d = 0;
    std::string s;
    double read = 0;  // a date: the TDateTime its engine day number reads back as
};

void PushCell(db::RowStore& rs, const Cell& c) {
    switch (c.push) {
        case Cell::Null: rs.PushNull(); break;
        case Cell::Int: rs.PushInt(c.i); break;
        case Cell::Int64: rs.PushInt64(c.i); break;
        case Cell::Double: rs.PushDouble(c.d, false); break;
        case Cell::Date: rs.PushDouble(c.d, true); break;
        case Cell::Text: rs.PushText(c.s, false); break;
        case Cell::Blob: rs.PushText(c.s, true); break;
    }
}

void ExpectCell(const db::RowStore& rs, size_t row, size_t col, const Cell& c) {
    SCOPED_TRACE("linha " + std::to_string(row) + ", coluna " + std::to_string(col));
    const rtl::Variant v = rs.Get(row, col);
    EXPECT_EQ(rs.IsNull(row, col), c.push == Cell::Null);
    switch (c.push) {
        case Cell::Null: EXPECT_TRUE(v.IsNull()); break;
        case Cell::Int:
            EXPECT_EQ(v.Type(), c.i >= INT32_MIN && c.i <= INT32_MAX ? rtl::varInteger : rtl::varInt64);
            EXPECT_EQ(v.RawInt(), c.i);
            break;
        case Cell::Int64: EXPECT_EQ(v.Type(), rtl::varInt64); EXPECT_EQ(v.RawInt(), c.i); break;
        case Cell::Double: case Cell::Date:
            EXPECT_EQ(v.Type(), c.push == Cell::Date ? rtl::varDate : rtl::varDouble);
            if (std::isnan(c.d)) {
                EXPECT_TRUE(std::isnan(v.RawDouble()));
            } else {
                const double want = c.push == Cell::Date ? c.read : c.d;
                EXPECT_EQ(v.RawDouble(), want);
                EXPECT_EQ(std::signbit(v.RawDouble()), std::signbit(want));
            }
            break;
        case Cell::Text: EXPECT_EQ(v.Type(), rtl::varUString); EXPECT_EQ(v.RawString(), c.s); break;
        case Cell::Blob: EXPECT_EQ(v.Type(), rtl::varString); EXPECT_EQ(v.RawString(), c.s); break;
    }
}

Cell N() { return {Cell::Null, 0, 0, {}}; }
Cell I(int64_t v) { return {Cell::Int, v, 0, {}}; }
Cell I64(int64_t v) { return {Cell::Int64, v, 0, {}}; }
Cell D(double v) { return {Cell::Double, 0, v, {}}; }
// The engine counts a day before 30/12/1899 upwards through its hours; a TDateTime keeps the
// hours positive after the negative day: 29/12/1899 06:00 is -0.75 in the engine, -1.25 here.
Cell Dt(double engine, double read) { return {Cell::Date, 0, engine, {}, read}; }
Cell Dt(double v) { return Dt(v, v); }
Cell T(std::string v) { return {Cell::Text, 0, 0, std::move(v)}; }
Cell B(std::string v) { return {Cell::Blob, 0, 0, std::move(v)}; }

// The cells of row `r`: the kinds' edges, and figures that change from row to row.
std::vector<Cell> Row(size_t r) {
    const int64_t k = static_cast<int64_t>(r);
    const double x = static_cast<double>(r);
    return {
        I(k), N(), I(INT32_MIN),
        I(INT32_MAX + k),  // 64-bit from the second row on
        I64(7), I64(std::numeric_limits<int64_t>::min() + k),
        D(0.0), D(-0.0), D(1234.56 * x), D(-x * 1000),
        D(9007199254740993.0),  // 2^53 + 1, as a double holds it
        D(3.9e18), D(1e19), D(std::numeric_limits<double>::infinity()), D(std::numeric_limits<double>::quiet_NaN()),
        D(std::numeric_limits<double>::denorm_min()),
        Dt(45658 + static_cast<double>(r % 365)), Dt(45658.75), Dt(-700000.5, -700001.5),
        T(""), T("Cliente " + std::to_string(r) + " — São José"), T(std::string("com\0zero", 8)),
        B(std::string(r % 300, static_cast<char>(0xFF))),
        Dt(-0.75, -1.25), Dt(-36522), Dt(-36521.25 - x, -36522.75 - x),
    };
}

std::shared_ptr<db::RowMemory> Memory(size_t limit) {
    auto m = std::make_shared<db::RowMemory>();
    m->limit = limit;
    return m;
}

db::RowStore Fill(size_t rows, std::shared_ptr<db::RowMemory> memory) {
    db::RowStore rs(Row(0).size(), std::move(memory));
    for (size_t r = 0; r < rows; ++r) {
        rs.NewRow();
        for (const Cell& c : Row(r)) PushCell(rs, c);
    }
    return rs;
}

}  // namespace

TEST(RowStoreTest, EveryKindReadsBackInAnyOrderInMemoryAndFromTheFile) {
    const size_t rows = 20000;
    for (size_t budget : {db::RowMemory::kDefaultLimit, size_t{0}, size_t{3} << 20}) {
        SCOPED_TRACE("memória " + std::to_string(budget));
        db::RowStore rs = Fill(rows, Memory(budget));
        ASSERT_EQ(rs.size(), rows);
        const size_t width = rs.Width();
        if (budget == db::RowMemory::kDefaultLimit) {
            EXPECT_EQ(rs.FileBytes(), 0u);
        } else {
            // Only the budget and the segment still being filled stay in memory.
            EXPECT_GT(rs.FileBytes(), 0u);
            EXPECT_LE(rs.MemoryBytes(), budget + std::max<size_t>(budget / 8, 4096));
        }
        for (size_t r = 0; r < rows; r += 7) {
            auto expected = Row(r);
            for (size_t c = 0; c < width; ++c) ExpectCell(rs, r, c, expected[c]);
        }
        // Backwards, and jumping about as a preview does, across every segment read back.
        for (size_t r = rows; r-- > 0;) ExpectCell(rs, r, 20, Row(r)[20]);
        std::mt19937 rnd(5);
        for (int n = 0; n < 2000; ++n) {
            const size_t r = rnd() % rows, c = rnd() % width;
            ExpectCell(rs, r, c, Row(r)[c]);
        }
        EXPECT_TRUE(rs.Get(rows, 0).IsNull());
        EXPECT_TRUE(rs.IsNull(0, width));
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(RowStoreTest, StoresSharingABudgetKeepTogetherNoMoreThanItAndGiveBackWhatTheyHeld) {
    auto memory = Memory(size_t{2} << 20);
    auto first = std::make_unique<db::RowStore>(Fill(20000, memory));
    const size_t held = first->MemoryBytes();
    EXPECT_GT(first->FileBytes(), 0u);
    EXPECT_LE(memory->used, memory->limit);
    EXPECT_GT(memory->used, memory->limit / 2);
    // The second store finds the budget taken: all but the segment it is filling goes to its file.
    db::RowStore second = Fill(20000, memory);
    EXPECT_LE(memory->used, memory->limit);
    EXPECT_LE(second.MemoryBytes(), memory->limit / 8);
    ExpectCell(second, 19999, 20, Row(19999)[20]);
    ExpectCell(*first, 0, 20, Row(0)[20]);
    first.reset();
    EXPECT_LT(memory->used, held);
    db::RowStore third = Fill(20000, memory);
    EXPECT_GT(third.MemoryBytes(), memory->limit / 2);
}

TEST(RowStoreTest, TheBuffersOfAClosedStoreServeTheNextOneWithinTheBudget) {
    for (size_t budget : {db::RowMemory::kDefaultLimit, size_t{3} << 20, size_t{0}}) {
        SCOPED_TRACE("memória " + std::to_string(budget));
        auto memory = Memory(budget);
        auto first = std::make_unique<db::RowStore>(Fill(20000, memory));
        first.reset();
        EXPECT_EQ(memory->used, 0u);
        EXPECT_LE(memory->spareBytes, memory->limit);
        const size_t spares = memory->spareBytes;
        if (budget > 0) {
            EXPECT_GT(spares, 0u);
        }
        // Rows of another shape go into the reused buffers: nothing of the first store shows through.
        db::RowStore second(2, memory);
        for (size_t r = 0; r < 30000; ++r) {
            second.NewRow();
            second.PushText(r % 2 ? std::string(r % 200, 'a' + static_cast<char>(r % 26)) : "", false);
            second.PushInt(static_cast<int64_t>(r));
            EXPECT_LE(memory->used + memory->spareBytes, memory->limit);
        }
        if (budget > 0) {
            EXPECT_LT(memory->spareBytes, spares);
        }
        for (size_t r = 0; r < 30000; r += 3) {
            ASSERT_EQ(second.Get(r, 0).RawString(), r % 2 ? std::string(r % 200, 'a' + static_cast<char>(r % 26)) : "") << r;
            ASSERT_EQ(second.Get(r, 1).RawInt(), static_cast<int64_t>(r));
        }
    }
}

TEST(RowStoreTest, ARowReadWhileRowsAreStillPushedReadsTheSameAfterwards) {
    for (size_t budget : {db::RowMemory::kDefaultLimit, size_t{0}}) {
        db::RowStore rs(2, Memory(budget));
        for (size_t r = 0; r < 50000; ++r) {
            rs.NewRow();
            rs.PushText("linha " + std::to_string(r), false);
            // The first and the latest rows are read between pushes, as the buffers grow and move.
            if (r > 0) {
                ASSERT_EQ(rs.Get(0, 0).RawString(), "linha 0");
            }
            rs.PushInt(static_cast<int64_t>(r));
            ASSERT_EQ(rs.Get(r, 0).RawString(), "linha " + std::to_string(r));
            ASSERT_EQ(rs.Get(r, 1).RawInt(), static_cast<int64_t>(r));
        }
    }
}

TEST(RowStoreTest, ATextLongerThanASegmentAndRowsWithoutColumns) {
    db::RowStore rs(2, Memory(0));
    const std::string longo(3 << 20, 'x');
    for (int r = 0; r < 5; ++r) {
        rs.NewRow();
        rs.PushInt(r);
        rs.PushText(r == 2 ? longo : "curto", false);
    }
    EXPECT_EQ(rs.Get(2, 1).RawString(), longo);
    EXPECT_EQ(rs.Get(3, 1).RawString(), "curto");
    EXPECT_EQ(rs.Get(1, 0).RawInt(), 1);
    EXPECT_EQ(rs.Get(4, 0).RawInt(), 4);

    db::RowStore none(0);
    for (int r = 0; r < 3; ++r) none.NewRow();
    EXPECT_EQ(none.size(), 3u);
}

// Rows of every length in turn, short ones after long ones and the other way round, at every
// place in their segments, with cells that repeat the rows before them on either side of the one
// that varies: each reads back as it was, whether it stays in memory or not.
TEST(RowStoreTest, RowsOfAnyLengthMixedReadBackAtTheEdgesOfTheirSegments) {
    std::mt19937 rnd(11);
    std::vector<size_t> lengths;
    for (int r = 0; r < 6000; ++r) {
        const unsigned pick = rnd() % 100;
        lengths.push_back(pick < 70 ? rnd() % 120 : pick < 95 ? 120 + rnd() % 400 : pick < 99 ? 16000 + rnd() % 2000 : 3000000);
    }
    auto text = [](size_t r, size_t len) { return std::string(len, static_cast<char>('a' + r % 26)); };
    const std::string parametro = "01/01/2025 a 31/12/2025";
    for (size_t budget : {db::RowMemory::kDefaultLimit, size_t{0}, size_t{3} << 20}) {
        SCOPED_TRACE("memória " + std::to_string(budget));
        db::RowStore rs(6, Memory(budget));
        for (size_t r = 0; r < lengths.size(); ++r) {
            rs.NewRow();
            rs.PushInt(static_cast<int64_t>(r));
            rs.PushText(parametro, false);
            rs.PushDouble(1569727.3600000048, false);
            rs.PushText(text(r, lengths[r]), false);
            rs.PushDouble(static_cast<double>(r / 40) + 0.25, false);
            rs.PushText(r % 3 ? parametro : "", false);
        }
        ASSERT_EQ(rs.size(), lengths.size());
        auto same = [&](size_t r) {
            ASSERT_EQ(rs.Get(r, 0).RawInt(), static_cast<int64_t>(r));
            ASSERT_EQ(rs.Get(r, 1).RawString(), parametro) << r;
            ASSERT_EQ(rs.Get(r, 2).RawDouble(), 1569727.3600000048) << r;
            ASSERT_EQ(rs.Get(r, 3).RawString(), text(r, lengths[r])) << r;
            ASSERT_EQ(rs.Get(r, 4).RawDouble(), static_cast<double>(r / 40) + 0.25) << r;
            ASSERT_EQ(rs.Get(r, 5).RawString(), r % 3 ? parametro : "") << r;
        };
        for (size_t r = 0; r < lengths.size(); ++r) same(r);
        for (size_t r = lengths.size(); r-- > 0;) same(r);
        for (int n = 0; n < 3000; ++n) same(rnd() % lengths.size());
    }
}

TEST(RowStoreTest, AWidenedColumnReadsItsIntegersInTheNewKind) {
    db::RowStore rs(3, Memory(0));
    for (int r = 0; r < 40000; ++r) {
        rs.NewRow();
        rs.PushInt(r);
        rs.PushInt(r);
        rs.PushDouble(0.5, false);
    }
    rs.WidenColumn(0, true);
    rs.WidenColumn(1, false);
    EXPECT_EQ(rs.Get(39999, 0).Type(), rtl::varDouble);
    EXPECT_EQ(rs.Get(39999, 0).RawDouble(), 39999.0);
    EXPECT_EQ(rs.Get(12, 1).Type(), rtl::varInt64);
    EXPECT_EQ(rs.Get(12, 1).RawInt(), 12);
    EXPECT_EQ(rs.Get(12, 2).RawDouble(), 0.5);
}

TEST(RowStoreTest, AFolderThatCannotTakeTheRowsIsAnErrorNamingIt) {
    ScopedTmpdir bad("/nao/existe/relp");
    try {
        Fill(5000, Memory(0));
        FAIL() << "os registros foram aceitos sem pasta temporária";
    } catch (const db::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("/nao/existe/relp"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("TMPDIR"), std::string::npos) << e.what();
    }
    // Rows that fit the budget need no folder.
    EXPECT_EQ(Fill(100, nullptr).size(), 100u);
}

namespace {

class QueryRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn = db::Connection::Open(":memory:");
        conn->Execute("CREATE TABLE DRAVO_VEN.ITEM (ID NUMBER(9), CLIENTE VARCHAR2(60), VALOR NUMBER(15,2), "
                      "QUANTIDADE NUMBER(12,3), EMISSAO DATE, OBS VARCHAR2(200))");
        conn->Execute(
            "INSERT INTO DRAVO_VEN.ITEM WITH n(i) AS (SELECT 1 FROM dual UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
            "SELECT i, 'Cliente ' || MOD(i, 97), i * 1.25, CASE WHEN MOD(i, 5) = 0 THEN NULL ELSE i / 8 END, 45658 + MOD(i, 365), "
            "CASE WHEN MOD(i, 3) = 0 THEN NULL ELSE 'observação ' || i END FROM n");
    }
    std::unique_ptr<db::Connection> conn;
};

}  // namespace

TEST_F(QueryRowsTest, RowsBeyondTheMemoryBudgetReadAsTheRowsKeptInMemory) {
    const char* sql = "SELECT ID, CLIENTE, VALOR, QUANTIDADE, EMISSAO, OBS, VALOR * QUANTIDADE TOTAL FROM DRAVO_VEN.ITEM ORDER BY ID";
    db::Query memoria(conn.get());
    memoria.SQL().SetText(sql);
    memoria.Open();
    conn->Settings().rowMemoryBytes = 16 * 1024;
    db::Query arquivo(conn.get());
    arquivo.SQL().SetText(sql);
    arquivo.Open();
    ASSERT_EQ(arquivo.RecordCount(), 6000);
    ASSERT_EQ(arquivo.FieldCount(), memoria.FieldCount());
    auto same = [&](int rec) {
        memoria.MoveTo(rec);
        arquivo.MoveTo(rec);
        for (int c = 0; c < memoria.FieldCount(); ++c) {
            db::Field& a = arquivo.Fields(c);
            db::Field& m = memoria.Fields(c);
            ASSERT_EQ(a.DataType(), m.DataType()) << a.FieldName();
            ASSERT_EQ(a.IsNull(), m.IsNull()) << a.FieldName() << " registro " << rec;
            ASSERT_EQ(a.AsVariant().Type(), m.AsVariant().Type()) << a.FieldName() << " registro " << rec;
            ASSERT_EQ(a.AsString(), m.AsString()) << a.FieldName() << " registro " << rec;
        }
    };
    for (int rec = 1; rec <= 6000; ++rec) same(rec);
    for (int rec = 6000; rec >= 1; rec -= 13) same(rec);
    arquivo.Last();
    EXPECT_EQ(arquivo.FieldByName("ID").AsInteger(), 6000);
    EXPECT_EQ(arquivo.FieldByName("EMISSAO").AsDateTime(), 45658 + 6000 % 365);
}

// A column whose values change kind from row to row (as an expression's may) reads back each
// value as the engine gave it, and a whole-number column that turns out to hold fractions reads
// all its values as numbers with fractions: checked against the same text stepped on the engine.
TEST_F(QueryRowsTest, AColumnWhoseKindChangesFromRowToRowReadsBackEachValueAsFetched) {
    // Oracle gives a column one type, so the mixed one comes from a view the engine itself reads.
    const std::string colunas =
        "ID, CASE ID % 5 WHEN 0 THEN 'texto ' || ID WHEN 1 THEN ID * 1000003 WHEN 2 THEN ID / 8.0 WHEN 3 THEN NULL "
        "ELSE 4000000000 + ID END MISTO, CASE WHEN ID = 4000 THEN 2.5 ELSE ID END INTEIRO FROM ";
    conn->GetEngine().Exec("CREATE TEMP VIEW MISTO AS SELECT " + colunas + "\"DRAVO_VEN.ITEM\"");
    const std::string sql = "SELECT ID, MISTO, CASE WHEN ID = 4000 THEN 2.5 ELSE ID END INTEIRO FROM MISTO ORDER BY ID";
    const std::string bruto = "SELECT " + colunas + "\"DRAVO_VEN.ITEM\" ORDER BY ID";
    for (size_t budget : {db::RowMemory::kDefaultLimit, size_t{0}}) {
        SCOPED_TRACE("memória " + std::to_string(budget));
        conn->Settings().rowMemoryBytes = budget;
        db::Query q(conn.get());
        q.SQL().SetText(sql);
        q.Open();
        ASSERT_EQ(q.RecordCount(), 6000);
        EXPECT_EQ(q.FieldByName("INTEIRO").DataType(), db::FieldType::Float);
        auto st = conn->GetEngine().Prepare(bruto);
        int rec = 0;
        while (st->Step()) {
            q.MoveTo(++rec);
            db::Field& misto = q.FieldByName("MISTO");
            const rtl::Variant v = misto.AsVariant();
            switch (st->ColumnKind(1)) {
                case db::StorageKind::Null: EXPECT_TRUE(misto.IsNull()) << rec; break;
                case db::StorageKind::Integer: EXPECT_EQ(v.RawInt(), st->ColumnInt(1)) << rec; break;
                case db::StorageKind::Float: EXPECT_EQ(v.RawDouble(), st->ColumnFloat(1)) << rec; break;
                default: EXPECT_EQ(v.RawString(), st->ColumnText(1)) << rec; break;
            }
            const rtl::Variant inteiro = q.FieldByName("INTEIRO").AsVariant();
            EXPECT_EQ(inteiro.Type(), rtl::varDouble) << rec;
            EXPECT_EQ(inteiro.RawDouble(), st->ColumnFloat(2)) << rec;
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_EQ(rec, 6000);
    }
}

TEST_F(QueryRowsTest, CachedUpdatesOfRowsReadFromTheFileAreUndone) {
    conn->Settings().rowMemoryBytes = 0;
    db::Query q(conn.get());
    q.CachedUpdates = true;
    q.SQL().SetText("SELECT ID, OBS FROM DRAVO_VEN.ITEM ORDER BY ID");
    q.Open();
    q.MoveTo(5999);
    q.FieldByName("OBS").SetValue("marcado");
    q.Next();
    q.MoveTo(2);
    q.FieldByName("OBS").SetValue(rtl::Variant::Null());
    q.First();
    q.MoveTo(5999);
    EXPECT_EQ(q.FieldByName("OBS").AsString(), "marcado");
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), 5999);
    q.MoveTo(2);
    EXPECT_TRUE(q.FieldByName("OBS").IsNull());
    q.MoveTo(5998);
    EXPECT_EQ(q.FieldByName("OBS").AsString(), "observação 5998");
    q.CancelUpdates();
    q.MoveTo(5999);
    EXPECT_EQ(q.FieldByName("OBS").AsString(), "observação 5999");
    q.MoveTo(2);
    EXPECT_EQ(q.FieldByName("OBS").AsString(), "observação 2");
}

// The text a report appends for a field is its DisplayText whatever the cell: stored texts read
// where they lie, in memory and in the file, edited rows, NULLs, numbers and dates with and
// without a display format.
TEST_F(QueryRowsTest, AppendedDisplayTextIsTheFieldsDisplayText) {
    for (size_t budget : {db::RowMemory::kDefaultLimit, size_t{0}}) {
        SCOPED_TRACE("memória " + std::to_string(budget));
        conn->Settings().rowMemoryBytes = budget;
        db::Query q(conn.get());
        q.CachedUpdates = true;
        q.SQL().SetText("SELECT ID, CLIENTE, VALOR, QUANTIDADE, EMISSAO, OBS FROM DRAVO_VEN.ITEM ORDER BY ID");
        q.Open();
        q.FieldByName("VALOR").DisplayFormat = "#,##0.00";
        q.FieldByName("EMISSAO").DisplayFormat = "dd/mm/yyyy";
        q.MoveTo(17);
        q.FieldByName("OBS").SetValue("editado à mão");
        q.MoveTo(18);
        q.FieldByName("CLIENTE").SetValue(rtl::Variant::Null());
        for (int rec : {1, 3, 17, 18, 2999, 6000}) {
            q.MoveTo(rec);
            for (int c = 0; c < q.FieldCount(); ++c) {
                db::Field& f = q.Fields(c);
                std::string out = "antes|";
                f.AppendDisplayText(out);
                EXPECT_EQ(out, "antes|" + f.DisplayText()) << f.FieldName() << " registro " << rec;
            }
        }
        q.MoveTo(17);
        std::string editado;
        q.FieldByName("OBS").AppendDisplayText(editado);
        EXPECT_EQ(editado, "editado à mão");
    }
}

TEST_F(QueryRowsTest, AQueryWhoseRowsFindNoFolderStaysClosedWithTheReason) {
    conn->Settings().rowMemoryBytes = 0;
    db::Query q(conn.get());
    q.Name = "Q_Itens";
    q.SQL().SetText("SELECT * FROM DRAVO_VEN.ITEM");
    {
        ScopedTmpdir bad("/nao/existe/relp");
        try {
            q.Open();
            FAIL() << "a consulta abriu sem pasta temporária";
        } catch (const db::DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("TMPDIR"), std::string::npos) << e.what();
        }
        EXPECT_FALSE(q.Active());
    }
    q.Open();
    EXPECT_EQ(q.RecordCount(), 6000);
}
