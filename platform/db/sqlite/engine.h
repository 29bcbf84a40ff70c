// The embedded engine: one SQLite database file (WAL mode when it creates it) or ":memory:", with double-quoted
// strings off so an unknown quoted name is an error, and engine errors turned into DatabaseError
// texts that carry an ORA-style code where the meaning is known.
#pragma once

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/engine.h"
#include "platform/db/engine_registry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db::sqlite {

class SqliteEngine : public Engine {
public:
    SqliteEngine(const std::string& path, const EngineOptions& options);
    ~SqliteEngine() override;

    std::unique_ptr<Statement> Prepare(const std::string& sql) override;
    void Exec(const std::string& sql) override;
    int64_t Changes() const override;
    int64_t TotalChanges() const override;
    bool InTransaction() const override;
    std::string ColumnDeclType(const std::string& table, const std::string& column) override;
    const ColumnList& TableColumns(const std::string& table) override;
    void ForgetSchema() override {
        columnTypes_.clear();
        ++anyChange_;
    }
    int64_t SchemaVersion() override;
    std::vector<std::string> RelationNames(Relations which) override;
    void CreateFunction(const ScalarSpec& definition) override;
    void CreateAggregate(const AggregateSpec& definition) override;
    void CreateTableFunction(const TableFunctionSpec& definition) override;
    int WatchTables(const std::vector<std::string>& tables) override;
    WorkHook SetWorkHook(WorkHook hook) override;
    const dialect::write::Writer& DialectWriter() const override;
    // The role's password is the connection's setting: the embedded engine keeps no roles.
    int64_t TakeRole(const std::string& role, const std::string& password, const std::string& expected) override;
    // The engine's own handle, for the benches whose baseline is raw SQLite on the same connection
    // (its data, temporary tables and installed functions); nothing else of the system reads it.
    sqlite3* Handle() const { return db_; }
    int64_t WatchVersion(int watch) override;
    // Raises the error of a failed call: a lock held past the wait and a WAL file in a read-only
    // folder in the system's words, any other through ThrowEngineError.
    [[noreturn]] void Fail(int rc, const std::string& message) const;

private:
    int64_t PageCount();
    void MarkViewDates(const std::string& view, ColumnList& cols);  // the view's date columns as its text names them
    std::string path_;
    int busyTimeoutMs_ = 0;
    sqlite3* db_ = nullptr;
    std::map<std::string, ColumnList> columnTypes_;  // by table name in upper case
    int64_t typesVersion_ = -1;                      // schema version columnTypes_ was read at
    sqlite3_stmt* versionStmt_[2] = {nullptr, nullptr};

    struct Watch {
        std::vector<std::string> tables;  // upper case
        int64_t version = 0;
    };
    static void OnUpdate(void* self, int op, const char* db, const char* table, long long rowid);
    static void OnRollback(void* self);
    static int OnStatement(unsigned type, void* self, void* stmt, void* sql);
    static int OnProgress(void* self);
    // One engine call that runs statements. The outermost one forgets an earlier stop; a
    // statement run inside it (by an installed function) is stopped with it.
    template <class Call>
    int Run(Call&& call) {
        if (depth_ == 0) workStopped_ = nullptr;
        struct Depth {
            int& depth;
            ~Depth() { --depth; }
        } inside{++depth_};
        return call();
    }
    void RaiseWorkStop();  // rethrows what the work hook threw, if it stopped the statement
    WorkHook workHook_;
    int depth_ = 0;                   // engine calls under way (nested through installed functions)
    bool inWorkHook_ = false;         // a statement the hook itself runs does not call it again
    std::exception_ptr workStopped_;  // what the hook threw: every statement stops until the outer call returns
    std::vector<Watch> watches_;
    int64_t anyChange_ = 0;       // moves every watch: rollbacks, failed statements, DDL, other connections
    int64_t hookedChanges_ = 0;   // row changes the update hook reported
    int64_t unreported_ = 0;      // total changes the hook never saw (truncating deletes), last seen
    int64_t dataVersion_ = -1;    // the file's data version as other connections move it, last seen
    sqlite3_stmt* dataVersionStmt_ = nullptr;
    int64_t statements_ = 0;         // statements started on this connection (not the version check)
    int64_t versionCheckedAt_ = -1;  // statements_ when the data version was last read
    bool memory_ = false;         // ":memory:" has no other connections
    // The descriptions of the functions installed, which the engine's callbacks read, by name and arity.
    std::map<std::pair<std::string, int>, std::unique_ptr<ScalarSpec>> scalars_;
    std::map<std::pair<std::string, int>, std::unique_ptr<AggregateSpec>> aggregates_;
    std::map<std::string, std::unique_ptr<TableFunctionSpec>> tables_;
    friend class SqliteStatement;
};

// The error an engine message stands for: known SQLite texts get their ORA-style code and text,
// texts that already start with "ORA-nnnnn" keep it.
[[noreturn]] void ThrowEngineError(const std::string& message);

// The embedded engine's entry in the registry (engine_registry.h).
const EngineEntry& Entry();

}  // namespace db::sqlite
