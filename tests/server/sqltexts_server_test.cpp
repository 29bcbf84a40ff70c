// The system's SQL texts (tests/sqltexts) on the server: the same small demo as the embedded
// suite's, loaded into the server by the seeder, and every text run with the embedded suite's
// expected rows. A text the server writer carries gives those rows; one
// it does not is refused with an ORA code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "erpdb/server_install.h"
#include "platform/db/connection.h"
#include "platform/db/dialect/write/postgres/writer.h"
#include "platform/db/engine.h"
#include "platform/db/role_proof.h"
#include "tests/db/dialect_case_runner.h"
#include "tests/server/seeded_server_db.h"

namespace {

// The embedded suite's demo (300 items over the default two years), cloned from the run's template.
// The server checks SET ROLE itself: the clone stores the verifier of the role password the texts' cases give, and
// the login may take the role (a member that inherits, since the run's other suites create tables as
// the databases' owner).
std::unique_ptr<db::Connection> SeededServer(const std::string& rolePassword) {
    const auto& seeded = servertest::SeededDatabase::Get(300, erpdb::DemoOptions{}.days);
    if (!rolePassword.empty()) {
        db::postgres::PostgresEngine admin(seeded.String(), {}, servertest::Login());
        auto st = admin.Prepare("SELECT dravo.define_senha_papel($1)");
        st->BindText(1, db::RoleVerifier(rolePassword));
        while (st->Step()) {
        }
        admin.Exec("GRANT dravo_user TO " + servertest::Login().user);
    }
    auto c = seeded.Connect();
    erpdb::Install(*c);
    return c;
}

TEST(ServerSqlTexts, EachTextCarriedGivesTheEmbeddedRowsAndTheRestAreRefused) {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(std::string(RELP_TEST_DATA) + "/../sqltexts"))
        if (e.path().extension() == ".txt" && e.path().filename() != "CMakeLists.txt") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    std::string rolePassword;
    for (const auto& p : paths)
        for (const auto& k : dbtest::LoadSqlCases(p.string()).cases)
            if (rolePassword.empty()) rolePassword = k.rolePassword;
    auto c = SeededServer(rolePassword);
    int carried = 0, refused = 0, total = 0;
    std::vector<std::string> differ, refusals;
    std::map<std::string, int> reasons;  // the start of each refusal's message
    for (const auto& p : paths) {
        const dbtest::SqlCaseFile file = dbtest::LoadSqlCases(p.string());
        int fileCarried = 0;
        for (const auto& k : file.cases) {
            ++total;
            std::string diff;
            try {
                diff = dbtest::RunSqlCaseOn(*c, file, k);
            } catch (const std::exception& e) {
                diff = std::string("escaped: ") + e.what();
            }
            if (diff.empty()) {
                ++carried;
                ++fileCarried;
            } else if (const size_t at = diff.find(" failed: ORA-"); at != std::string::npos && diff.find("rows differ") == std::string::npos) {
                ++refused;
                ++reasons[diff.substr(at + 9, 70)];
                refusals.push_back(p.filename().string() + " " + k.name + ": " + diff);
            } else {
                differ.push_back(p.filename().string() + " " + k.name + ": " + diff);
            }
        }
        std::printf("  %-22s %3d of %3zu carried\n", p.filename().string().c_str(), fileCarried, file.cases.size());
    }
    std::printf("SQL texts on the server: %d of %d carried, %d refused with an ORA code, %zu differ\n", carried, total,
                refused, differ.size());
    for (const auto& [reason, n] : reasons) std::printf("  %3d refused: %s\n", n, reason.c_str());
    for (const auto& d : differ) ADD_FAILURE() << "ran with another meaning on the server: " << d;
    // every text of the system runs on the server: a refusal is a text the server writer lost
    for (const auto& r : refusals) ADD_FAILURE() << "refused on the server: " << r;
    EXPECT_EQ(carried, total);
    EXPECT_GT(total, 80);
}

}  // namespace
