// The embedded engine: one SQLite database file (WAL mode) or ":memory:", with double-quoted
// strings off so an unknown quoted name is an error, and engine errors turned into DatabaseError
// texts that carry an ORA-style code where the meaning is known.
#pragma once

#include <map>
#include <string>

#include "platform/db/engine.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class SqliteEngine : public Engine {
public:
    SqliteEngine(const std::string& path, bool walMode, int busyTimeoutMs);
    ~SqliteEngine() override;

    std::unique_ptr<Statement> Prepare(const std::string& sql) override;
    void Exec(const std::string& sql) override;
    int64_t Changes() const override;
    bool InTransaction() const override;
    std::string ColumnDeclType(const std::string& table, const std::string& column) override;
    const ColumnList& TableColumns(const std::string& table) override;
    void ForgetSchema() override { columnTypes_.clear(); }
    int64_t SchemaVersion() override;
    void* NativeHandle() override { return db_; }

private:
    sqlite3* db_ = nullptr;
    std::map<std::string, ColumnList> columnTypes_;  // by table name in upper case
    int64_t typesVersion_ = -1;                      // schema version columnTypes_ was read at
    sqlite3_stmt* versionStmt_[2] = {nullptr, nullptr};
};

// The error an engine message stands for: known SQLite texts get their ORA-style code and text,
// texts that already start with "ORA-nnnnn" keep it.
[[noreturn]] void ThrowEngineError(const std::string& message);

}  // namespace db
