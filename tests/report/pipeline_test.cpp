// Reads by slot: a field found once is read on every record, and still read right when the query
// is opened again with its columns in another order, without the field, or shown through a range.
#include <gtest/gtest.h>

#include "tests/report/fixture.h"

TEST(QueryPipelineSlots, FollowTheColumnByNameAcrossReopens) {
    fixture::Db db;
    db.Exec("CREATE TABLE t(a TEXT, b REAL, c INTEGER)");
    db.Exec("INSERT INTO t VALUES('x', 1.5, 7), ('y', 2.5, 8)");
    fixture::QueryFixture q(db, "SELECT a, b FROM t ORDER BY a");
    const int b = q.Slot("b");  // names are matched without regard to case
    EXPECT_EQ(q.Slot("b"), b);
    EXPECT_NE(q.Slot("A"), b);
    EXPECT_TRUE(q.ValueAt(b).IsNull()) << "closed";

    q.Open(false);
    EXPECT_EQ(q.ValueAt(b).ToDouble(), 1.5);
    q.MoveTo(2);
    EXPECT_EQ(q.ValueAt(b).ToDouble(), 2.5);
    EXPECT_EQ(q.TextAt(q.Slot("A")), "y");

    q.SetSql("SELECT c, b, a FROM t ORDER BY a");  // the same column, elsewhere
    q.Reopen();
    q.MoveTo(1);
    EXPECT_EQ(q.ValueAt(b).ToDouble(), 1.5);
    EXPECT_EQ(q.ValueAt(q.Slot("C")).ToInt(), 7);

    q.SetSql("SELECT c AS b, a FROM t ORDER BY a");  // another column under the name
    q.Reopen();
    EXPECT_EQ(q.ValueAt(b).ToInt(), 7);

    q.SetSql("SELECT a, c FROM t ORDER BY a");  // no longer there
    q.Reopen();
    EXPECT_TRUE(q.ValueAt(b).IsNull());
    EXPECT_EQ(q.TextAt(b), "");

    q.SetSql("SELECT a, b FROM t WHERE 0");  // no rows
    q.Reopen();
    EXPECT_TRUE(q.ValueAt(b).IsNull());
}

TEST(QueryPipelineSlots, ARangeReadsItsRecordsThroughTheSameSlots) {
    fixture::Db db;
    db.Exec("CREATE TABLE t(dia INTEGER, v REAL)");
    db.Exec("INSERT INTO t VALUES(1, 10), (2, 20), (2, 21), (3, 30)");
    fixture::QueryFixture q(db, "SELECT dia, v FROM t ORDER BY dia, v");
    q.Open(false);
    report::RangePipeline day(q);
    const int v = day.Slot("V");
    day.SetRange(2, 2);
    day.MoveTo(2);
    EXPECT_EQ(day.ValueAt(v).ToDouble(), 21);
    EXPECT_EQ(day.TextAt(day.Slot("DIA")), "2");
    day.SetRange(5, 0);  // an empty day reads nothing
    EXPECT_TRUE(day.ValueAt(v).IsNull());
    EXPECT_EQ(day.TextAt(v), "");
}
