// Runs every case of dialect_cases.txt: one Oracle construct per case, over real SQLite.
#include <gtest/gtest.h>

#include <set>

#include "tests/db/dialect_case_runner.h"

namespace {

const dbtest::SqlCaseFile& Cases() {
    static const dbtest::SqlCaseFile file = dbtest::LoadSqlCases(std::string(RELP_TEST_DATA) + "/dialect_cases.txt");
    return file;
}

class DialectCase : public ::testing::TestWithParam<size_t> {};

TEST_P(DialectCase, Runs) {
    const auto& c = Cases().cases[GetParam()];
    std::string diff = dbtest::RunSqlCase(Cases(), c);
    EXPECT_EQ(diff, "") << "case " << c.name << " (dialect_cases.txt:" << c.line << ")";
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
