// The demo generator: deterministic output, the volume asked for, atomic replacement of the file,
// and every data branch the report SQL distinguishes (seed_branches.txt: one query per branch).
#include <gtest/gtest.h>


#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>
#include <algorithm>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "erpdb/sql_util.h"
#include "platform/db/engine.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"

namespace {

// ctest runs each test in its own process, in parallel: names carry the process id.
std::string TempPath(const std::string& name) { return ::testing::TempDir() + std::to_string(getpid()) + "_" + name; }

void RemoveDatabaseFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm", ".tmp"}) std::filesystem::remove(path + suffix);
}

// Every row of every table, in key order, as text: equal digests mean equal contents.
std::string Digest(const std::string& path) {
    db::ConnectionSettings settings;
    settings.readOnly = true;
    auto c = db::Connection::Open(path, settings);
    db::Engine& e = c->GetEngine();
    std::ostringstream out;
    for (auto& t : e.RelationNames(db::Engine::Relations::Tables)) {
        out << "#" << t << "\n";
        auto st = e.Prepare("SELECT * FROM \"" + t + "\" ORDER BY rowid");
        while (st->Step()) {
            for (int i = 0; i < st->ColumnCount(); ++i) out << st->ColumnText(i) << "|";
            out << "\n";
        }
    }
    return out.str();
}

class DemoDatabase : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        path_ = new std::string(TempPath("erpdb_demo.db"));
        erpdb::DemoOptions o;
        o.items = 6000;
        stats_ = new erpdb::DemoStats(erpdb::CreateDemoDatabase(*path_, o));
    }
    static void TearDownTestSuite() {
        std::remove(path_->c_str());
        delete path_;
        delete stats_;
    }
    static std::string* path_;
    static erpdb::DemoStats* stats_;
};
std::string* DemoDatabase::path_ = nullptr;
erpdb::DemoStats* DemoDatabase::stats_ = nullptr;

TEST_F(DemoDatabase, SameSeedSameFileOtherSeedOtherData) {
    erpdb::DemoOptions o;
    o.items = 6000;
    std::string again = TempPath("erpdb_demo_again.db"), other = TempPath("erpdb_demo_other.db");
    erpdb::CreateDemoDatabase(again, o);
    o.seed = 2;
    erpdb::CreateDemoDatabase(other, o);
    std::string a = Digest(*path_);
    EXPECT_GT(a.size(), 100000u);
    EXPECT_TRUE(a == Digest(again));
    EXPECT_FALSE(a == Digest(other));
    RemoveDatabaseFiles(again);
    RemoveDatabaseFiles(other);
}

TEST_F(DemoDatabase, WritesTheItemsAskedForAndCountsEveryRow) {
    EXPECT_EQ(stats_->tables.at("DRAVO_VEN.ITEM_NOTA_SAIDA"), 6000);
    int64_t sum = 0;
    for (auto& [t, n] : stats_->tables) sum += n;
    EXPECT_EQ(sum, stats_->rows);
    auto c = db::Connection::Open(*path_);
    EXPECT_EQ(erpdb::Num(erpdb::Scalar(*c, "SELECT COUNT(*) FROM DRAVO_VEN.ITEM_NOTA_SAIDA")), 6000.0);
}

// Each line of seed_branches.txt: a name, a TAB, and a query counting the rows of that branch.
TEST_F(DemoDatabase, EveryBranchOfTheReportSqlHasData) {
    auto c = db::Connection::Open(*path_);
    erpdb::Install(*c);
    std::ifstream in(std::string(RELP_TEST_DATA) + "/seed_branches.txt");
    ASSERT_TRUE(in);
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        std::string name = line.substr(0, tab), sql = line.substr(tab + 1);
        try {
            EXPECT_GT(erpdb::Num(erpdb::Scalar(*c, sql)).value_or(0), 0) << name << ": " << sql;
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": " << e.what();
        }
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

// No warehouse's stock goes below zero, after any movement in their order, nor in the closing
// positions; company 1's second warehouse passes its purchases on by transfers.
TEST_F(DemoDatabase, EveryStockPositionStaysAtZeroOrAbove) {
    db::ConnectionSettings settings;
    settings.readOnly = true;
    auto c = db::Connection::Open(*path_, settings);
    // The engine's own text: the sums run in the engine's arithmetic, past the dialect.
    auto numero = [&](const char* sql) {
        auto st = c->GetEngine().Prepare(sql);
        return st->Step() ? st->ColumnFloat(0) : std::nan("");
    };
    const char* saldos =
        "SELECT %s FROM (SELECT SUM(CASE WHEN TIPO_MOVIMENTO = 'E' THEN QUANTIDADE ELSE -QUANTIDADE END) "
        "OVER (PARTITION BY CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, CODIGO_MATERIAL ORDER BY SEQUENCIAL_MOVIMENTO) saldo "
        "FROM \"DRAVO_MAT.MOVIMENTO_ESTOQUE\")";
    char sql[512];
    std::snprintf(sql, sizeof sql, saldos, "COUNT(*)");
    EXPECT_GT(numero(sql), 1000);
    std::snprintf(sql, sizeof sql, saldos, "MIN(saldo)");
    EXPECT_GE(numero(sql), -1e-6);
    EXPECT_GE(numero("SELECT MIN(QUANTIDADE) FROM \"DRAVO_MAT.ESTOQUE\""), -1e-6);
    EXPECT_GE(numero("SELECT MIN(PESO) FROM \"DRAVO_MAT.ESTOQUE\""), -1e-3);
    EXPECT_GT(numero("SELECT COUNT(*) FROM \"DRAVO_MAT.MOVIMENTO_ESTOQUE\" WHERE ORIGEM = 'TRF' AND CODIGO_ALMOXARIFADO = 6 "
                     "AND TIPO_MOVIMENTO = 'S'"), 0);
    // Shipping is done from the main warehouse only.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM \"DRAVO_MAT.MOVIMENTO_ESTOQUE\" WHERE ORIGEM = 'NFS' AND CODIGO_ALMOXARIFADO <> CODIGO_EMPRESA"), 0);
}

TEST_F(DemoDatabase, LogosAreABitmapANullAndSomethingElse) {
    auto c = db::Connection::Open(*path_);
    db::Query q(c.get());
    q.SQL().SetText("SELECT CODIGO_EMPRESA, LOGOTIPO FROM DRAVO_FIS.EMPRESA ORDER BY CODIGO_EMPRESA");
    q.Open();
    std::vector<std::string> kinds;
    for (; !q.Eof(); q.Next()) {
        db::Field& f = q.FieldByName("LOGOTIPO");
        std::string b = f.IsNull() ? "" : f.AsBlob();
        kinds.push_back(f.IsNull() ? "null" : b.rfind("BM", 0) == 0 && b.size() > 54 ? "bmp" : "other");
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"bmp", "null", "other", "bmp"}));
}

TEST(DemoDatabaseFile, AFailedRunLeavesThePreviousFileAlone) {
    std::string path = TempPath("erpdb_keep.db");
    // a reused pid must not meet the log files of an earlier run's database under this name
    RemoveDatabaseFiles(path);
    {
        std::ofstream(path) << "previous";
    }
    erpdb::DemoOptions bad;
    bad.days = 5;
    EXPECT_THROW(erpdb::CreateDemoDatabase(path, bad), rtl::Exception);
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "previous");
    erpdb::DemoOptions small;
    small.items = 50;
    erpdb::CreateDemoDatabase(path, small);  // replaces it with a database
    {
        // A WAL database (byte 18 of the header), with no log left beside it once written.
        std::ifstream file(path, std::ios::binary);
        char header[20] = {};
        file.read(header, sizeof header);
        EXPECT_EQ(header[18], 2);
        EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    }
    {
        auto c = db::Connection::Open(path);
        EXPECT_EQ(erpdb::Num(erpdb::Scalar(*c, "SELECT COUNT(*) FROM DRAVO_VEN.ITEM_NOTA_SAIDA")), 50.0);
    }
    // closed first: removing an open WAL database leaves its -wal and -shm behind
    RemoveDatabaseFiles(path);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

// The file is written beside the target under a name of its own and renamed over it: a target that
// is not a file is refused and says why, and neither it nor a second seed of the same file at once
// leaves a stray file.
TEST(DemoDatabaseFile, TemporaryFileIsItsOwnAndATargetThatIsNoFileSaysWhy) {
    namespace fs = std::filesystem;
    const fs::path dir = TempPath("erpdb_tmpdir");
    fs::remove_all(dir);
    fs::create_directories(dir / "ocupado");
    std::ofstream(dir / "ocupado" / "arquivo") << "x";  // a non-empty folder cannot be renamed over
    erpdb::DemoOptions small;
    small.items = 20;
    try {
        erpdb::CreateDemoDatabase((dir / "ocupado").string(), small);
        ADD_FAILURE() << "a seed over a folder reported success";
    } catch (const rtl::Exception& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("Não foi possível criar a base"), std::string::npos) << m;
        EXPECT_NE(m.find("não é um arquivo comum (é uma pasta)"), std::string::npos) << m;
        EXPECT_EQ(m.find("Success"), std::string::npos) << m;
    }
    std::vector<std::thread> seeds;
    for (int i = 0; i < 2; ++i)
        seeds.emplace_back([&] { EXPECT_NO_THROW(erpdb::CreateDemoDatabase((dir / "demo.db").string(), small)); });
    for (auto& t : seeds) t.join();
    {
        auto c = db::Connection::Open((dir / "demo.db").string());
        EXPECT_EQ(erpdb::Num(erpdb::Scalar(*c, "SELECT COUNT(*) FROM DRAVO_VEN.ITEM_NOTA_SAIDA")), 20.0);
    }
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"demo.db", "ocupado"}));
    fs::remove_all(dir);
}

}  // namespace
