// Fixture data for the report tests: an in-memory database of the database layer and queries
// over it, each with the pipeline a report reads it through.
#pragma once

#include <memory>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/pipeline.h"

namespace fixture {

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

}  // namespace fixture
