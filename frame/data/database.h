// Database1's class and the per-library alias resolver. Every query of the library names the alias
// "Data_Base"; the resolver hands it the connection that Database1 is attached to (the host's
// handle after DBSync) or one Database1 opened itself from its parameter list.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace db {
class Connection;
class Query;
}  // namespace db

namespace frame {

// A database component: an alias, a parameter list of "KEY=VALUE" lines, and either the host's
// connection handle (attached, never closed or freed here) or a connection of its own.
class TDatabase {
public:
    TDatabase();
    ~TDatabase();
    TDatabase(const TDatabase&) = delete;
    TDatabase& operator=(const TDatabase&) = delete;

    std::string DatabaseName = "Data_Base";
    std::string DriverName = "ORACLE";
    std::string SessionName = "Default";
    bool LoginPrompt = false;
    // Runs only after Open() made a connection of its own, never on SetHandle.
    std::function<void(TDatabase&)> AfterConnect;

    // The parameter list: the whole text is replaced, never merged.
    void SetParamsText(const std::string& text);
    std::string ParamsText() const;
    const std::vector<std::string>& Params() const { return params_; }
    // Value of the first line whose key matches without regard to case; "" when absent.
    std::string ParamValue(const std::string& key) const;
    bool HasParam(const std::string& key) const;

    // Attaches to an open connection the host owns (nullptr detaches). Does not run AfterConnect.
    void SetHandle(db::Connection* handle);
    db::Connection* Handle() const { return handle_; }

    // Opens a connection of its own from the parameter list ("SERVER NAME" is the database file or
    // a server's connection string, "USER NAME" and "PASSWORD" the login) and runs AfterConnect; a
    // failure there closes it again.
    void Open();
    // Closes the open datasets, drops a connection of its own and detaches from the host's.
    void Close();
    bool Connected() const { return handle_ != nullptr; }

    // The connection queries run on; opens from the parameter list when not connected.
    db::Connection& Connection();

    // Long-lived query objects bound to this database, closed by CloseDataSets.
    void AddDataSet(db::Query* query);
    void RemoveDataSet(db::Query* query);
    void CloseDataSets();

private:
    std::vector<std::string> params_;
    db::Connection* handle_ = nullptr;
    std::unique_ptr<db::Connection> own_;
    std::vector<db::Query*> dataSets_;
};

// The library's connection for a database name ("Data_Base" in any letter case), also installed as
// the resolver of the queries forms declare. nullptr for another name or when nothing is bound; a
// registered Database1 that is not connected opens from its parameter list (and may throw).
db::Connection* ResolveDatabase(const std::string& name);
// Binds the name to a plain connection (nullptr unbinds), used while no Database1 is registered.
void SetDatabaseConnection(db::Connection* connection);
// The data module registers its Database1 here; nullptr unregisters.
void RegisterDatabase(TDatabase* database);
TDatabase* RegisteredDatabase();

// Binds a query to the library's database (DatabaseName "Data_Base" unless set); db::DatabaseError
// when the name resolves to nothing.
void PrepareQuery(db::Query& query);

}  // namespace frame
