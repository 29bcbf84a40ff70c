// Private parts of db::Connection shared by the connection, the query, the function registry and
// the Oracle built-ins: the engine, the dialect cache and the statement runner.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/field_type.h"
#include "platform/db/kept_secrets.h"
#include "platform/db/oracle/nls.h"
#include "platform/db/row_store.h"
#include "platform/db/engine.h"

namespace db {

struct Routine {
    std::string name;        // qualified, upper case
    std::string engineName;  // name the engine knows it by
    dialect::Catalog::Kind kind = dialect::Catalog::Kind::None;
    int minArgs = 0, maxArgs = -1;
    ScalarFunction scalar;
    Procedure procedure;
    TableFunction table;
    std::vector<std::string> columns;
    Connection* connection = nullptr;
};

class Registry : public FunctionRegistry {
public:
    explicit Registry(Connection& c) : connection_(c) {}
    void AddScalar(const std::string& name, int minArgs, int maxArgs, ScalarFunction fn, bool deterministic) override;
    void AddProcedure(const std::string& name, Procedure fn) override;
    void AddTable(const std::string& name, std::vector<std::string> columns, int argCount, TableFunction fn) override;
    bool Has(const std::string& name) const override;
    const Routine* Find(const std::string& name) const;

private:
    Routine& Slot(const std::string& name);
    Connection& connection_;
    std::unordered_map<std::string, std::unique_ptr<Routine>> routines_;
};

// Rows fetched by a statement.
struct ResultSet {
    std::vector<std::string> names;
    std::vector<std::string> declTypes;
    std::vector<bool> dateColumns;
    std::vector<bool> quotedNames;
    std::vector<StorageKind> kinds;  // the widest kind seen per column
    std::vector<FieldType> types;    // the field type known before fetching (Unknown: from values)
    std::vector<bool> sawInteger, overflow32, fraction;
    RowStore rows;
    bool hasColumns = false;
};

using TranslationPtr = std::shared_ptr<const dialect::Translation>;

struct Connection::Impl {
    std::string path;
    ConnectionSettings settings;
    std::function<rtl::TDateTime()> clock;
    std::string user;
    std::unique_ptr<Registry> registry;   // outlives the engine, which calls into its routines
    std::unique_ptr<Engine> engine;
    std::map<std::string, std::any> state;
    oracle::NlsSettings nls;
    std::unordered_map<std::string, TranslationPtr> cache;
    int64_t cacheVersion = -1;  // schema version the cached translations were made at
    std::shared_ptr<RowMemory> rowMemory = std::make_shared<RowMemory>();  // shared by the queries' rows
    KeptSecrets secrets;  // read back in place of their stand-ins

    // `dateBinds`: the parameters (by index) bound to dates, which the text is written for; the
    // others are then no dates (null: the binds' types are not known).
    TranslationPtr Translate(Connection& self, const std::string& sql, const std::vector<int>* dateBinds = nullptr);
    // Runs a translated text with values by parameter index; OUT arguments are written back.
    // `rs` receives the rows of a statement that returns them (may be null). Returns the rows the
    // statement changed: a MERGE's or a multi-table INSERT's over all its steps, a block's last one.
    int64_t Run(Connection& self, const dialect::Translation& tr, std::vector<rtl::Variant>& values, ResultSet* rs,
             Statement* prepared = nullptr);
};

struct ConnectionAccess {
    using Impl = Connection::Impl;
    static Impl& Of(Connection& c) { return *c.impl_; }
};

// Installs the Oracle built-ins (SYSDATE, NVL's helpers, TO_CHAR, ...) on a new connection's engine.
namespace oracle {
void InstallBuiltins(Connection& c, Engine& engine);
}  // namespace oracle
// Reads one fetched value of a statement column.
rtl::Variant ReadColumn(const Statement& st, int col, StorageKind& kind);

}  // namespace db
