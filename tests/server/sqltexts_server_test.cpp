// The system's SQL texts (tests/sqltexts) on the server: the ERP's objects installed on the test
// cluster, the same small demo year as the embedded suite's copied into them, and every text run
// with the embedded suite's expected rows. Every text gives those rows there; a text the server
// writer ever stops carrying is refused with an ORA code, and fails here by name.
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
#include "platform/db/dialect_pg_writer.h"
#include "platform/db/engine.h"
#include "tests/db/dialect_case_runner.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ProgramDatabase;

// Every table of a seeded embedded database copied row by row into the server's tables of the
// same names, dates and numbers as the values they are.
void CopyDemo(db::Engine& from, db::Engine& to) {
    to.Begin();
    for (const auto& table : from.RelationNames(db::Engine::Relations::Tables)) {
        const auto columns = from.TableColumns(table);
        if (columns.empty() || to.TableColumns(table).empty()) continue;
        std::string names, marks, select;
        for (size_t i = 0; i < columns.size(); ++i) {
            names += (i ? ", " : "") + columns[i].first;
            marks += (i ? ", $" : "$") + std::to_string(i + 1);
            select += (i ? ", \"" : "\"") + columns[i].first + "\"";
        }
        auto read = from.Prepare("SELECT " + select + " FROM \"" + table + "\"");
        auto write = to.Prepare("INSERT INTO " + db::dialect::tree::PgTableName(table) + " (" + names + ") VALUES (" + marks + ")");
        while (read->Step()) {
            write->Reset();
            write->ClearBindings();
            for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
                switch (read->ColumnKind(i)) {
                    case db::StorageKind::Null: write->BindNull(i + 1); break;
                    case db::StorageKind::Integer: write->BindInt(i + 1, read->ColumnInt(i)); break;
                    case db::StorageKind::Float: write->BindFloat(i + 1, read->ColumnFloat(i)); break;
                    case db::StorageKind::Text: write->BindText(i + 1, read->ColumnView(i)); break;
                    case db::StorageKind::Blob: write->BindBlob(i + 1, read->ColumnText(i)); break;
                }
            }
            write->Step();
        }
    }
    to.Commit();
}

std::unique_ptr<db::Connection> SeededServer() {
    auto admin = ProgramDatabase::Get().Open();
    erpdb::InstallServer(*admin, erpdb::ServerInstallOptionsFromEnvironment());
    auto embedded = db::Connection::Open(":memory:");
    erpdb::DemoOptions o;
    o.items = 300;
    erpdb::SeedDemo(*embedded, o);
    CopyDemo(embedded->GetEngine(), *admin);
    auto c = db::Connection::Open(ProgramDatabase::Get().String());
    erpdb::Install(*c);
    return c;
}

TEST(ServerSqlTexts, EachTextCarriedGivesTheEmbeddedRowsAndTheRestAreRefused) {
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(std::string(RELP_TEST_DATA) + "/../sqltexts"))
        if (e.path().extension() == ".txt" && e.path().filename() != "CMakeLists.txt") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    auto c = SeededServer();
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
