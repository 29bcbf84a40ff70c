// The server engine: one session on a database server reached through libpq. Statements are
// prepared on the server with their binds sent apart from the text, rows stream in one at a time,
// and every statement inside a transaction is atomic on its own (a failed one undoes only itself),
// as the ERP's code expects of its database.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/db/engine.h"

struct pg_conn;
struct pg_result;

namespace db::postgres {

// The login a server connection opens with; an empty field is left to the client library's own
// defaults. Never shown nor logged.
struct ServerLogin {
    std::string user;
    std::string password;
};

// The server and database a connection string names ("servidor banco:5432/erp"), for messages:
// no other field of the string (a password among them) is ever part of it.
std::string ServerDescription(const std::string& connection);

// What an administrator installs once into a database so that every session learns of a
// schema change by a notice instead of asking the catalog before each statement (an event
// trigger needs a superuser). Without it the sessions ask the catalog.
extern const char* const kSchemaNoticeInstall;

class PostgresStatement;

// A server routine's arguments as an Oracle call by position passes them: per argument its mode
// ('i' in, 'o' out, 'b' in and out) and whether it is a date; a procedure runs by CALL, its OUT
// arguments given too, a function by SELECT without them.
struct ServerRoutine {
    bool found = false;
    bool procedure = false;
    std::string modes;
    std::vector<bool> dates;
};

class PostgresEngine : public Engine {
public:
    PostgresEngine(const std::string& connection, const EngineOptions& options, const ServerLogin& login);
    ~PostgresEngine() override;

    std::unique_ptr<Statement> Prepare(const std::string& sql) override;
    void Exec(const std::string& sql) override;
    int64_t Changes() const override { return changes_; }
    int64_t TotalChanges() const override { return totalChanges_; }
    bool InTransaction() const override;
    void Begin() override;
    void Commit() override;
    void Rollback() override;
    void Savepoint(const std::string& name) override;
    void Release(const std::string& name) override;
    void RollbackTo(const std::string& name) override;

    std::vector<std::string> RelationNames(Relations which) override;
    std::string ColumnDeclType(const std::string& table, const std::string& column) override;
    const ColumnList& TableColumns(const std::string& table) override;
    void ForgetSchema() override {
        columnTypes_.clear();
        routines_.clear();
        ++localSchemaChanges_;
        ++anyChange_;
    }
    int64_t SchemaVersion() override;

    // By COPY (postgres/copy.h).
    std::unique_ptr<BulkSink> BulkLoad(const std::string& table, const std::vector<std::string>& columns) override;

    void CreateFunction(const ScalarSpec& definition) override;
    void CreateAggregate(const AggregateSpec& definition) override;
    void CreateTableFunction(const TableFunctionSpec& definition) override;
    int WatchTables(const std::vector<std::string>& tables) override;
    int64_t WatchVersion(int watch) override;

    // The server's text, its session settings, its role and its procedures (postgres/session.cpp).
    const dialect::write::Writer& DialectWriter() const override;
    void PrepareSession(const std::function<rtl::TDateTime()>& clock, const std::string& user) override;
    int64_t TakeRole(const std::string& role, const std::string& password, const std::string& expected) override;
    bool LoginNeedsRole() override;
    void CheckLink() override { Exec("SELECT 1"); }
    std::vector<rtl::Variant> CallProcedure(const ProcedureCall& call) override;

    // The session's own handle, for the benches whose baseline is raw SQL on the same session.
    pg_conn* Handle() const { return conn_; }
    const std::string& Server() const { return server_; }
    // The routine "schema.name" as the server has it, for a call with `args` arguments (of its
    // overloads that take that many, the one with the fewest); not found: the call goes as written.
    // Read once per session, and again after a schema change of the session's own.
    const ServerRoutine& Routine(const std::string& qualified, size_t args);
    // The process id of the session on the server (to end it from another one in a test).
    int BackendPid() const;

    // Raises the error of a failed result in the system's words; the result is freed.
    [[noreturn]] void Fail(pg_result* failed);

private:
    friend class PostgresStatement;
    friend class PostgresCopy;
    // Before a statement: rows another statement still streams are read into it, statements
    // already finalized are deallocated, and inside a transaction the statement's savepoint is set.
    void BeforeStatement(bool atomic);
    void AfterStatement(pg_result* done);  // counts its changes; the result stays the caller's
    void StatementFailed();                // undoes what the failed statement did, nothing more
    void AfterCancel();                    // a read stopped halfway inside a transaction
    pg_result* ExecResult(const std::string& sql);  // a result that succeeded, or Fail
    pg_result* QueryResult(const std::string& sql, const std::vector<std::string>& params);  // rows, or Fail
    void Control(const std::string& sql);  // transaction words, without a statement savepoint
    void RunControl(const std::string& sql);  // ... with the session already made ready
    void Forget(const std::string& preparedName) { toDeallocate_.push_back(preparedName); }
    std::string NewStatementName() { return "relp_s" + std::to_string(++statementCount_); }
    void ReadNotices();  // what the server told meanwhile, read without a query
    void LoadFunctionNames();
    void RequireFunction(const std::string& name);

    pg_conn* conn_ = nullptr;
    // Statements kept past their session (a query object that outlives its connection) see it gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::string server_;
    int lockTimeoutMs_ = 0;
    PostgresStatement* streaming_ = nullptr;  // the statement whose rows are still arriving
    std::vector<std::string> toDeallocate_;
    int64_t statementCount_ = 0;
    bool statementSavepoint_ = false;  // the savepoint before the current statement is set
    bool savepointFresh_ = false;      // ... and no statement ran since
    // The savepoints the system set, and whether the first of them opened the transaction
    // (outside a transaction a savepoint opens one, which its release commits).
    std::vector<std::string> savepoints_;
    bool savepointOpened_ = false;
    mutable bool inTransaction_ = false;  // as the server last told it
    int64_t changes_ = 0, totalChanges_ = 0;

    std::map<std::string, ColumnList> columnTypes_;  // "SCHEMA.TABLE" in upper case
    int64_t typesVersion_ = -1;
    int64_t localSchemaChanges_ = 0;
    // Inside a transaction the catalogs are summed once: other sessions' DDL is seen from its end
    // on, the session's own at once (localSchemaChanges_). -1: not summed in this transaction yet.
    int64_t transactionCatalog_ = -1;

    std::map<std::string, ServerRoutine> routines_;  // "schema.name/args"
    std::set<std::string> functions_;  // server functions by "NAME" and "SCHEMA.NAME", upper case
    bool functionsLoaded_ = false;
    std::set<std::string> missingFunctions_;  // registered, yet not installed in the server

    struct Watch {
        std::set<std::string> tables;  // "SCHEMA.TABLE" in upper case
        bool notified = true;           // the server tells of other sessions' commits to them
        int64_t version = 0;
    };
    std::vector<Watch> watches_;
    bool listening_ = false;
    int schemaNotices_ = -1;  // -1: not asked yet; 0: the database sends none; 1: it does
    int64_t schemaNoticeCount_ = 0;
    int64_t anyChange_ = 0;   // this session wrote, rolled back, failed a statement or changed the schema
    int64_t statements_ = 0;  // statements started: a watch the server cannot notify moves with them
    std::string sessionKey_;  // the clock and user last handed to the session outside a transaction
};

}  // namespace db::postgres
