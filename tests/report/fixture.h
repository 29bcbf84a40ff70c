// Fixture data for the report tests: an in-memory database of the database layer and queries
// over it, each with the pipeline a report reads it through.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/pipeline.h"
#include "platform/report/printer.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"

namespace fixture {

// A fresh folder under /tmp, removed with what it holds.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        char tmpl[] = "/tmp/relp-report-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path, ec);
    }
    size_t Files() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator()));
    }
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// A tool's standard output (pdfinfo, pdftotext), expecting it to succeed.
inline std::string Tool(const std::vector<std::string>& argv) {
    std::string out;
    EXPECT_EQ(report::RunProgram(argv, &out), 0) << argv[0];
    return out;
}

class Db {
public:
    Db() : conn_(db::Connection::Open(":memory:")) {}
    void Exec(const std::string& sql) { conn_->Execute(sql); }
    db::Connection& Connection() { return *conn_; }

private:
    std::unique_ptr<db::Connection> conn_;
};

struct QueryHolder {
    db::Query q;
};

// A query and its pipeline in one object.
class QueryFixture : private QueryHolder, public report::QueryPipeline {
public:
    QueryFixture(Db& db, const std::string& sql) : QueryPipeline(QueryHolder::q) {
        q.SetConnection(&db.Connection());
        q.SQL().SetText(sql);
    }
    db::Query& Q() { return q; }
    void SetSql(const std::string& sql) {
        q.Close();
        q.SQL().SetText(sql);
    }
    void Close() { q.Close(); }
    void Reopen() {
        q.Close();
        q.Open();
    }
};

// Three A4 pages of one line each.
inline std::unique_ptr<report::Report> ThreePages() {
    return report::Report::FromJson(R"({
      "name": "tres", "page": {"paper": "A4"},
      "title": {"name": "t", "height": 280, "elements": [{"type": "label", "name": "a", "caption": "um", "left": 0, "top": 0, "width": 20, "height": 5}]},
      "subDetails": [{"name": "s", "height": 280, "elements": [{"type": "label", "name": "b", "caption": "dois", "left": 0, "top": 0, "width": 20, "height": 5}]}],
      "summary": {"name": "z", "height": 280, "elements": [{"type": "label", "name": "c", "caption": "três", "left": 0, "top": 0, "width": 20, "height": 5}]}
    })");
}

// A run of the grouped listing (layouts/grupos.json) over a table of sales, with one pass or two
// as the test's parameter; `fill` is the INSERT that gives the rows, at a clock fixed for the page
// footers.
class GroupedRun : public ::testing::TestWithParam<bool> {
protected:
    explicit GroupedRun(std::string fill) : fill_(std::move(fill)) {}
    void SetUp() override {
        rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 9) + rtl::EncodeTime(14, 5, 0, 0); });
        db.Exec("CREATE TABLE vendas(cliente TEXT, produto TEXT, valor REAL, qtde INTEGER)");
        db.Exec(fill_);
        r = report::Report::FromJson(ReadFile(std::string(RELP_TEST_DATA) + "/layouts/grupos.json"));
        r->settings.twoPass = GetParam();
        r->BindPipeline("pp", pp);
    }
    void TearDown() override { rtl::SetLocalClock({}); }
    Db db;
    QueryFixture pp{db, "SELECT cliente, produto, valor, qtde FROM vendas ORDER BY cliente, qtde"};
    std::unique_ptr<report::Report> r;

private:
    std::string fill_;
};

}  // namespace fixture
