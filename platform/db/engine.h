// The engine interface under db::Connection: opening by a connection string, statements with
// binds by position, the rows they step through, transactions, the catalog questions, the
// functions installed on the engine, and what the connection asks of it in its engine's own way
// (its writer, the session, the role, a block's procedures). How an engine joins, and how the
// server engine is loaded, is told in engine_notes.md beside this file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/engine_functions.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"

namespace db::dialect::write {
class Writer;
}  // namespace db::dialect::write

namespace db {

class Statement {
public:
    virtual ~Statement() = default;
    virtual int ParamCount() const = 0;                     // highest bind position
    virtual void Bind(int pos, const rtl::Variant& v) = 0;  // 1-based; Empty/Null bind NULL
    virtual void BindBlob(int pos, const std::string& bytes) = 0;
    // Binds of one kind each, without a variant (bulk loads): an empty text stays a text here.
    virtual void BindNull(int pos) = 0;
    virtual void BindInt(int pos, int64_t v) = 0;
    virtual void BindFloat(int pos, double v) = 0;
    virtual void BindText(int pos, std::string_view v) = 0;
    virtual void ClearBindings() = 0;
    virtual bool Step() = 0;  // true while a row is available; throws DatabaseError
    virtual void Reset() = 0;
    virtual int ColumnCount() const = 0;
    virtual std::string ColumnName(int col) const = 0;      // 0-based
    virtual std::string ColumnDeclType(int col) const = 0;  // "" for expressions
    virtual StorageKind ColumnKind(int col) const = 0;
    virtual int64_t ColumnInt(int col) const = 0;
    virtual double ColumnFloat(int col) const = 0;
    virtual std::string ColumnText(int col) const = 0;  // text or blob bytes
    // The same bytes without a copy; valid until the next Step, Reset or column read.
    virtual std::string_view ColumnView(int col) const = 0;
    // The value of a column of the current row in one call (the row fetch's way); its bytes are
    // valid until the next Step, Reset or read of that column.
    virtual Value ColumnValue(int col) const = 0;
    // The first `count` columns of the current row at once, as ColumnValue reads each.
    virtual void RowValues(Value* out, int count) const = 0;
    virtual bool ReadOnly() const = 0;                  // does not write the database
};

// Rows for one table handed over in bulk, each value in the order of the columns the load names
// and read as its column's type reads it (a number where the column is a date is the day number
// from 30/12/1899); an empty text stays a text. Rows may wait in the sink until Finish, or until the
// next of the engine's own statements; a load failed on the way fails the transaction it runs in.
class BulkSink {
public:
    virtual ~BulkSink() = default;
    virtual void Null() = 0;
    virtual void Int(int64_t v) = 0;
    virtual void Float(double v) = 0;
    virtual void Text(std::string_view v) = 0;
    virtual void Blob(std::string_view bytes) = 0;
    virtual void EndRow() = 0;  // throws DatabaseError for a row the engine refuses
    virtual void Finish() = 0;  // every row written into the table; throws DatabaseError
};

// How a connection string opens an engine.
struct EngineOptions {
    bool walMode = true;  // a file the engine creates keeps its log beside it
    bool readOnly = false;  // the database is never written, nor created when missing
    int busyTimeoutMs = 5000;
    // A server's login, given apart from the connection string; empty: ERPHOST_USER and
    // ERPHOST_PASSWORD of the environment. The password is never shown or logged.
    std::string loginUser;
    std::string loginPassword;
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual std::unique_ptr<Statement> Prepare(const std::string& sql) = 0;
    // Runs statements without binds or rows (schema scripts, transaction control).
    virtual void Exec(const std::string& sql) = 0;
    virtual int64_t Changes() const = 0;       // rows changed by the last statement
    virtual int64_t TotalChanges() const = 0;  // rows changed on this connection since it opened
    virtual bool InTransaction() const = 0;
    // Transactions and the savepoints inside them, in the standard words both kinds of engine take.
    virtual void Begin() { Exec("BEGIN"); }
    virtual void Commit() { Exec("COMMIT"); }
    virtual void Rollback() { Exec("ROLLBACK"); }
    virtual void Savepoint(const std::string& name) { Exec("SAVEPOINT " + name); }
    virtual void Release(const std::string& name) { Exec("RELEASE SAVEPOINT " + name); }
    virtual void RollbackTo(const std::string& name) { Exec("ROLLBACK TO SAVEPOINT " + name); }

    // A bulk load of `table` (a name as RelationNames gives it, "DRAVO_VEN.NOTA_SAIDA") by its
    // `columns`: one prepared INSERT reused for every row, unless the engine has a faster way.
    virtual std::unique_ptr<BulkSink> BulkLoad(const std::string& table, const std::vector<std::string>& columns);

    // The catalog: the tables (and views, when asked) of the database by the names the engine
    // knows them, in name order, without the engine's own bookkeeping tables.
    enum class Relations { Tables, TablesAndViews };
    virtual std::vector<std::string> RelationNames(Relations which) = 0;
    // Declared type of a table or view column ("" when the engine does not know the column).
    virtual std::string ColumnDeclType(const std::string& table, const std::string& column) = 0;
    using ColumnList = std::vector<std::pair<std::string, std::string>>;  // name, declared type
    virtual const ColumnList& TableColumns(const std::string& table) = 0;  // empty when unknown
    virtual void ForgetSchema() = 0;  // after DDL: column types may have changed
    // Changes whenever the schema does (also by DDL run on the engine past the dialect).
    virtual int64_t SchemaVersion() = 0;

    // Functions the engine's text can call: their bodies run in this process, on the values the
    // engine hands over. The engine keeps the descriptions; registering a name again replaces it.
    virtual void CreateFunction(const ScalarSpec& definition) = 0;
    virtual void CreateAggregate(const AggregateSpec& definition) = 0;
    virtual void CreateTableFunction(const TableFunctionSpec& definition) = 0;

    // Change tracking for caches kept over table contents (the ERP's cost timelines): a watch
    // over some tables (names as the engine knows them, any case) whose version moves whenever
    // one of them may have changed: a row written on this connection, a rollback, a failed
    // statement, a schema change or a commit by another connection. Reading it costs no query.
    virtual int WatchTables(const std::vector<std::string>& tables) = 0;
    virtual int64_t WatchVersion(int watch) = 0;

    // Long work inside one statement (a sort or a hierarchy walk before its first row): the hook
    // is called now and then while Step or Exec works. A hook that throws interrupts the statement:
    // it is reset, usable again, and the exception reaches the caller of Step or Exec. Returns
    // the hook it replaces (empty: none). An engine that cannot call back keeps no hook.
    using WorkHook = std::function<void()>;
    virtual WorkHook SetWorkHook(WorkHook) { return {}; }

    // ---- what the connection asks of its engine, so that it never asks which engine it has ----

    // The dialect's writer of this engine's text.
    virtual const dialect::write::Writer& DialectWriter() const = 0;
    // An ERP table's name (as RelationNames gives it) and the mark of bind `pos` (from 1) in this
    // engine's text, as the writer spells them: for the few statements written past the dialect.
    std::string TableName(const std::string& table) const;
    std::string BindMark(int pos) const;

    // Called before each statement the connection runs, with the connection's clock and login user,
    // which SYSDATE and USER read (a server's session keeps them as its settings).
    virtual void PrepareSession(const std::function<rtl::TDateTime()>& clock, const std::string& user) {
        (void)clock;
        (void)user;
    }

    // SET ROLE role IDENTIFIED BY password. The embedded engine checks the password against
    // `expected`, the connection's setting; a server against what its install stored (never in a
    // text). ORA-01979 when it is wrong. Returns the rows the statement counts as changed.
    virtual int64_t TakeRole(const std::string& role, const std::string& password, const std::string& expected) = 0;
    // Whether the session's login reaches the ERP's objects only through a role it must take (a
    // server's member of DRAVO_USER that does not inherit its grants).
    virtual bool LoginNeedsRole() { return false; }
    // Throws the DatabaseError of a link to the database that was lost (ORA-03113); an engine with
    // no link to lose does nothing.
    virtual void CheckLink() {}

    // An ERP procedure called from a block: its arguments are worked out over the statement's bind
    // values, the procedure runs, and the arguments come back with the OUT and IN OUT ones written.
    struct ProcedureCall {
        const std::string& name;                 // the registered qualified name
        const std::vector<std::string>& argSql;  // each argument as "SELECT expr" over the binds
        const std::vector<int>& bareBind;        // per argument: the bind it is alone, or -1
        const std::vector<rtl::Variant>& values; // the statement's bind values by position
        // the procedure's body registered in this process
        const std::function<void(std::span<rtl::Variant>)>& local;
    };
    // The embedded engine runs the registered body on the arguments' values as it reads them; a
    // server runs its own install of the procedure, where its state lives.
    virtual std::vector<rtl::Variant> CallProcedure(const ProcedureCall& call);
    // The first value of a statement's first row over the bind values by position (NULL: no row).
    rtl::Variant SingleValue(const std::string& sql, const std::vector<rtl::Variant>& values);
};

// Binds the values by position, from 1, after clearing what the statement held.
void BindAll(Statement& st, const std::vector<rtl::Variant>& values);

// Opens the engine a connection string names (engine_registry.h). A file path (or ":memory:") is
// the embedded engine's database; a server's connection string (one that starts with
// "postgresql://" or "postgres://", or holds '=') names the server engine.
std::unique_ptr<Engine> OpenEngine(const std::string& connection, const EngineOptions& options);
bool IsServerConnectionString(const std::string& connection);
// The database file a connection string names, "" for ":memory:" and a server: what a program may
// check for, or create, before it opens the connection.
std::string DatabaseFile(const std::string& connection);
// The connection as messages and logs show it: a file's path as it stands, a server as its host,
// port and database only, so nothing else a string may carry is ever printed.
std::string ShownConnection(const std::string& connection);

}  // namespace db
