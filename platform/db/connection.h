// db::Connection: one open database session over an engine (engine.h: SQLite embedded; a server
// engine joins behind the same interface). It owns the dialect translation cache, the function
// registry the ERP's packages are registered in, the injectable clock and user, and per-connection state.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/db/engine_functions.h"
#include "platform/db/row_store.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/variant.h"

namespace db {

class Connection;

// Settings of a connection; "role password" is checked by SET ROLE ... IDENTIFIED BY.
struct ConnectionSettings {
    std::string user = "DRAVO";
    std::string rolePassword;  // empty: SET ROLE always fails; never printed or logged
    bool walMode = true;       // ignored for ":memory:"
    bool readOnly = false;     // the database is only read, and never created when missing
    int busyTimeoutMs = 5000;
    // On a server: the login (empty: ERPHOST_USER and ERPHOST_PASSWORD of the environment); the
    // password is never printed or logged. The embedded engine has no login.
    std::string loginUser;
    std::string loginPassword;
    // Encoded rows the open queries of the connection keep in memory together; the rows fetched
    // beyond them wait in a temporary file.
    size_t rowMemoryBytes = RowMemory::kDefaultLimit;
};

// Context handed to a registered function: the connection it runs on (for its own queries and
// per-connection state).
struct CallContext {
    Connection& connection;
};

using Args = std::span<const rtl::Variant>;
using ScalarFunction = std::function<rtl::Variant(CallContext&, Args)>;
// A procedure gets its arguments by reference: OUT parameters are written back to their binds.
using Procedure = std::function<void(CallContext&, std::span<rtl::Variant>)>;
// A table function yields rows of the declared columns (TableRows, engine_functions.h).
using TableFunction = std::function<TableRows(CallContext&, Args)>;

// ERP functions, procedures and table functions by their qualified Oracle names
// ("DRAVO.PKG_DRAVO.GET_EMPRESA", "DRAVO_MAT.CUSTO_MEDIO"), looked up without regard to case.
// An rtl::Exception (or db::DatabaseError) thrown by a callback fails the statement with its text.
class FunctionRegistry {
public:
    virtual ~FunctionRegistry() = default;
    // minArgs..maxArgs (maxArgs = -1: any number). A deterministic function may be cached per row.
    virtual void AddScalar(const std::string& name, int minArgs, int maxArgs, ScalarFunction fn,
                           bool deterministic = false) = 0;
    virtual void AddProcedure(const std::string& name, Procedure fn) = 0;
    virtual void AddTable(const std::string& name, std::vector<std::string> columns, int argCount,
                          TableFunction fn) = 0;
    virtual bool Has(const std::string& name) const = 0;
};

class Engine;  // the engine interface (engine.h)

class Connection {
public:
    // Opens the database a connection string names: a database file's path (created when
    // missing unless read-only) or ":memory:" for the embedded engine (OpenEngine, engine.h).
    static std::unique_ptr<Connection> Open(const std::string& connection, ConnectionSettings settings = {});
    // Code run on every connection that is opened in this process, in registration order (the
    // host and the test programs install the ERP's database objects this way). Returns a handle
    // for RemoveInitializer.
    using Initializer = std::function<void(Connection&)>;
    static int AddInitializer(Initializer fn);
    static void RemoveInitializer(int handle);

    virtual ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const std::string& Path() const;
    ConnectionSettings& Settings();

    // SYSDATE and USER as this connection reads them.
    void SetClock(std::function<rtl::TDateTime()> clock);  // empty: the system clock
    rtl::TDateTime SysDate() const;
    void SetUser(const std::string& user);
    const std::string& User() const;

    // Transactions (statements outside one commit on their own).
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Runs one Oracle-dialect statement with named binds (names without the colon, any case).
    // Returns the rows it changed (a MERGE's rows updated and inserted, a multi-table INSERT's
    // rows inserted into all its tables).
    int64_t Execute(const std::string& sql, const std::map<std::string, rtl::Variant>& binds = {});

    // What of a statement the dialect's typed tree leaves to its token passes ("" when the tree
    // reads all of it, or it is plain DDL); the statement is translated, not run.
    std::string TreeFallback(const std::string& sql);
    // The engine's text of a statement as this connection runs it (its catalog, writer and
    // functions), translated, not run: what a bench runs on the engine beside the layer.
    std::string EngineText(const std::string& sql);

    FunctionRegistry& Functions();

    // A stand-in to write in place of `secret` (a password among the session rows): the database
    // never gets the secret, and every row this connection reads shows it where the stand-in is.
    std::string KeepSecret(const std::string& secret);

    // Per-connection state that Oracle keeps per session (the ERP packages' variables, NLS).
    std::any& State(const std::string& key);
    bool HasState(const std::string& key) const;

    Engine& GetEngine();

protected:
    Connection();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend class Query;
    friend struct ConnectionAccess;
};

// Checks a table or column name that must come from outside the code: letters, digits and '_',
// with an optional schema prefix ("DRAVO_FIS.EMPRESA"). Throws DatabaseError otherwise.
const std::string& ValidateIdentifier(const std::string& name);

}  // namespace db
