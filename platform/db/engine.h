// The engine interface under db::Connection: prepare a statement, bind by position, step through
// rows and read typed column values. SQLite is the embedded engine; a server engine would
// implement the same two classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/variant.h"

namespace db {

// How the engine stored a column value of the current row.
enum class StorageKind { Null, Integer, Float, Text, Blob };

class Statement {
public:
    virtual ~Statement() = default;
    virtual int ParamCount() const = 0;                     // highest bind position
    virtual void Bind(int pos, const rtl::Variant& v) = 0;  // 1-based; Empty/Null bind NULL
    virtual void BindBlob(int pos, const std::string& bytes) = 0;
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
    virtual bool ReadOnly() const = 0;                  // does not write the database
    virtual void* NativeHandle() const = 0;             // sqlite3_stmt* for the embedded engine
};

class Engine {
public:
    virtual ~Engine() = default;
    virtual std::unique_ptr<Statement> Prepare(const std::string& sql) = 0;
    // Runs statements without binds or rows (schema scripts, transaction control).
    virtual void Exec(const std::string& sql) = 0;
    virtual int64_t Changes() const = 0;  // rows changed by the last statement
    virtual bool InTransaction() const = 0;
    // Declared type of a table or view column ("" when the engine does not know the column).
    virtual std::string ColumnDeclType(const std::string& table, const std::string& column) = 0;
    using ColumnList = std::vector<std::pair<std::string, std::string>>;  // name, declared type
    virtual const ColumnList& TableColumns(const std::string& table) = 0;  // empty when unknown
    virtual void ForgetSchema() = 0;  // after DDL: column types may have changed
    // Changes whenever the schema does (also by DDL run past this layer, on the native handle).
    virtual int64_t SchemaVersion() = 0;
    virtual void* NativeHandle() = 0;  // sqlite3* for the embedded engine

    // Change tracking for caches kept over table contents (the ERP's cost timelines): a watch
    // over some tables (names as the engine knows them, any case) whose version moves whenever
    // one of them may have changed: a row written on this connection, a rollback, a failed
    // statement, a schema change or a commit by another connection. Reading it costs no query.
    virtual int WatchTables(const std::vector<std::string>& tables) = 0;
    virtual int64_t WatchVersion(int watch) = 0;
};

}  // namespace db
