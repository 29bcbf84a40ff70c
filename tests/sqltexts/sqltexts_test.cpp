// Runs every SQL text of the *.txt case files (not CMakeLists.txt) in this folder on a fresh connection holding a small seeded
// demo database with the ERP's functions installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "platform/db/engine.h"
#include "tests/db/dialect_case_runner.h"

namespace {

// One case file: its bare file name, used in test names and failure messages, and the cases parsed
// from it.
struct Loaded {
    std::string file;
    dbtest::SqlCaseFile cases;
};

const std::vector<Loaded>& Files() {
    // Built once, on the first call; every later call and every index in the parameters refer to
    // this same vector.
    static const std::vector<Loaded> files = [] {
        std::vector<Loaded> out;
        std::vector<std::string> paths;
        for (auto& e : std::filesystem::directory_iterator(RELP_TEST_DATA))
            if (e.path().extension() == ".txt" && e.path().filename() != "CMakeLists.txt") paths.push_back(e.path().string());
        // The directory iterator's order is unspecified, so sorting fixes each file's index and
        // the order of the generated tests.
        std::sort(paths.begin(), paths.end());
        for (auto& p : paths) out.push_back({std::filesystem::path(p).filename().string(), dbtest::LoadSqlCases(p)});
        return out;
    }();
    return files;
}

void SeededSchema(db::Connection& c) {
    erpdb::DemoOptions o;
    o.items = 300;
    erpdb::SeedDemo(c, o);
    erpdb::Install(c);
}

// The parameter is (index into Files(), index into that file's cases).
class SqlText : public ::testing::TestWithParam<std::pair<size_t, size_t>> {};

TEST_P(SqlText, Runs) {
    const Loaded& f = Files()[GetParam().first];
    const dbtest::SqlCase& c = f.cases.cases[GetParam().second];
    // RunSqlCase reports success as an empty string; anything else is shown with the case's file
    // and line.
    EXPECT_EQ(dbtest::RunSqlCase(f.cases, c, SeededSchema), "") << "case " << c.name << " (" << f.file << ":" << c.line << ")";
}

// One pair per case of every file; a file without cases adds none.
std::vector<std::pair<size_t, size_t>> All() {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < Files().size(); ++i)
        for (size_t j = 0; j < Files()[i].cases.cases.size(); ++j) out.emplace_back(i, j);
    return out;
}

std::string Name(const ::testing::TestParamInfo<std::pair<size_t, size_t>>& info) {
    std::string n = Files()[info.param.first].file + "_" + Files()[info.param.first].cases.cases[info.param.second].name;
    // Test names allow only letters, digits and underscores, so "a.txt" with case "x-1" becomes
    // "a_txt_x_1".
    for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Texts, SqlText, ::testing::ValuesIn(All()), Name);

}  // namespace
