// The ERP functions' table of cases on the embedded engine: the same file the server suite runs.
#include <gtest/gtest.h>

#include "erpdb/install.h"
#include "platform/db/connection.h"
#include "platform/rtl/datetime.h"
#include "tests/erpdb/function_cases.h"

namespace {

TEST(ErpFunctionCases, EveryCaseGivesItsValueOnTheEmbeddedEngine) {
    auto cases = erpdb_test::LoadFunctionCases(std::string(RELP_TEST_DATA) + "/function_cases.txt");
    ASSERT_GT(cases.size(), 100u);
    auto c = db::Connection::Open(":memory:");
    erpdb::CreateSchema(*c);
    erpdb::Install(*c);
    c->SetClock([] { return rtl::EncodeDate(2026, 3, 20) + 0.5; });
    for (const std::string& f : erpdb_test::RunFunctionCases(cases, false, erpdb_test::ConnectionRunner(*c))) ADD_FAILURE() << f;
}

// The comparison the table stands on: exact decimals, rows and columns in order.
TEST(ErpFunctionCases, ResultsCompareAsExactDecimals) {
    using erpdb_test::SameResult;
    EXPECT_TRUE(SameResult("14", "14.0000000000000000"));
    EXPECT_TRUE(SameResult("-0.28 | NULL", "-0.280 | NULL"));
    EXPECT_TRUE(SameResult("1 ; 3", "1.0 ; 3"));
    EXPECT_FALSE(SameResult("13.545454545454545", "13.5454545454545455"));
    EXPECT_FALSE(SameResult("1 ; 3", "3 ; 1"));
    EXPECT_FALSE(SameResult("1 ; 3", "1"));
    EXPECT_FALSE(SameResult("'14'", "14"));
    EXPECT_FALSE(SameResult("0", "NULL"));
}

}  // namespace
