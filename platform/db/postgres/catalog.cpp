// What the server session knows of its database: the ERP's tables and views, their columns and
// declared types, a schema version that moves on any DDL, the server functions the layer's
// registrations stand for, and the change watches the ERP's caches read.
#include "platform/db/postgres/engine.h"

#include <libpq-fe.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "platform/db/ascii.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/values.h"

namespace db::postgres {

namespace {

using detail::Upper;

// Other sessions' writes to a watched table reach this one as a notice on this channel, sent by a
// statement trigger the watch puts on the table: reading the version then costs no query.
constexpr const char* kChannel = "relp_alteracoes";
constexpr const char* kTrigger = "relp_aviso";
constexpr const char* kSchemaChannel = "relp_esquema";

// "SCHEMA.TABLE" as its two parts; a name without a schema is looked up where the session finds it.
std::pair<std::string, std::string> Split(const std::string& table) {
    const size_t dot = table.find('.');
    if (dot == std::string::npos) return {"", table};
    return {table.substr(0, dot), table.substr(dot + 1)};
}

// A relation by its two parts in any case, a schema-less name as the session's search finds it.
constexpr const char* kRelationMatch =
    "upper(c.relname) = upper($2) AND (($1 = '' AND pg_catalog.pg_table_is_visible(c.oid)) OR upper(n.nspname) = upper($1))";

}  // namespace

const char* const kSchemaNoticeInstall =
    "CREATE SCHEMA IF NOT EXISTS relp_ddl; "
    "CREATE OR REPLACE FUNCTION relp_ddl.avisa_esquema() RETURNS event_trigger LANGUAGE plpgsql AS "
    "$$BEGIN PERFORM pg_catalog.pg_notify('relp_esquema', ''); END$$; "
    "DROP EVENT TRIGGER IF EXISTS relp_esquema; "
    "CREATE EVENT TRIGGER relp_esquema ON ddl_command_end EXECUTE FUNCTION relp_ddl.avisa_esquema()";

void PostgresEngine::ReadNotices() {
    if (!listening_ && schemaNotices_ != 1) return;
    PQconsumeInput(conn_);
    while (PGnotify* n = PQnotifies(conn_)) {
        if (std::string(n->relname) == kSchemaChannel) ++schemaNoticeCount_;
        else
            for (auto& w : watches_)
                if (w.tables.count(n->extra)) ++w.version;
        PQfreemem(n);
    }
}

std::vector<std::string> PostgresEngine::RelationNames(Relations which) {
    const std::string kinds = which == Relations::Tables ? "'r', 'p'" : "'r', 'p', 'v', 'm'";
    PGresult* r = QueryResult(
        "SELECT upper(n.nspname) || '.' || upper(c.relname) AS name FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE upper(n.nspname) LIKE 'DRAVO%' AND c.relkind IN (" + kinds + ") ORDER BY (upper(n.nspname) || '.' || upper(c.relname)) COLLATE \"C\"",
        {});
    std::vector<std::string> names;
    for (int i = 0; i < PQntuples(r); ++i) names.emplace_back(PQgetvalue(r, i, 0));
    PQclear(r);
    return names;
}

int64_t PostgresEngine::SchemaVersion() {
    if (schemaNotices_ < 0 && !InTransaction()) {
        PGresult* t = QueryResult(std::string("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_event_trigger WHERE evtname = '") +
                                      kSchemaChannel + "' AND evtenabled <> 'D')",
                                  {});
        schemaNotices_ = PQgetvalue(t, 0, 0)[0] == 't' ? 1 : 0;
        PQclear(t);
        if (schemaNotices_ == 1) PQclear(ExecResult(std::string("LISTEN ") + kSchemaChannel));
    }
    // With the database's notices, outside a transaction (a notice waits for its end): no query.
    if (schemaNotices_ == 1 && !InTransaction()) {
        ReadNotices();
        return -(schemaNoticeCount_ * 31 + localSchemaChanges_) - 1;
    }
    const bool inTransaction = InTransaction();
    if (!inTransaction) transactionCatalog_ = -1;
    else if (transactionCatalog_ >= 0) return transactionCatalog_ * 31 + localSchemaChanges_;
    // Every DDL writes a catalog row of the objects it touches (a new row version, a new xmin):
    // the user objects' rows of the two catalogs that hold names and column types sum it up.
    PGresult* r = QueryResult(
        "SELECT (SELECT count(*) * 1000003 + coalesce(sum(xmin::text::int8), 0) FROM pg_catalog.pg_class WHERE oid >= 16384) "
        "+ (SELECT count(*) * 7919 + coalesce(sum(xmin::text::int8), 0) FROM pg_catalog.pg_attribute WHERE attrelid >= 16384)",
        {});
    const int64_t v = std::atoll(PQgetvalue(r, 0, 0));
    PQclear(r);
    if (inTransaction) transactionCatalog_ = v;
    return v * 31 + localSchemaChanges_;
}

const Engine::ColumnList& PostgresEngine::TableColumns(const std::string& table) {
    const int64_t version = SchemaVersion();
    if (version != typesVersion_) {
        columnTypes_.clear();
        typesVersion_ = version;
    }
    const std::string key = Upper(table);
    if (auto it = columnTypes_.find(key); it != columnTypes_.end()) return it->second;
    auto [schema, name] = Split(table);
    // A name of the ERP's session tables is this session's temporary table of that name, where the
    // schema has no table of its own by it.
    PGresult* r = QueryResult(
        std::string("SELECT upper(a.attname), a.atttypid, a.atttypmod, pg_catalog.format_type(a.atttypid, a.atttypmod) "
                    "FROM pg_catalog.pg_attribute a WHERE a.attrelid = (SELECT c.oid FROM pg_catalog.pg_class c "
                    "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE (") +
            kRelationMatch +
            ") OR (upper(c.relname) = upper($2) AND c.relnamespace = pg_catalog.pg_my_temp_schema()) "
            "ORDER BY c.relnamespace = pg_catalog.pg_my_temp_schema(), c.oid LIMIT 1) "
            "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
        {schema, name});
    ColumnList cols;
    for (int i = 0; i < PQntuples(r); ++i) {
        std::string type = TypeName(static_cast<unsigned>(std::atol(PQgetvalue(r, i, 1))), std::atoi(PQgetvalue(r, i, 2)));
        cols.emplace_back(PQgetvalue(r, i, 0), type.empty() ? PQgetvalue(r, i, 3) : type);
    }
    PQclear(r);
    return columnTypes_.emplace(key, std::move(cols)).first->second;
}

std::string PostgresEngine::ColumnDeclType(const std::string& table, const std::string& column) {
    const std::string c = Upper(column);
    for (const auto& [name, type] : TableColumns(table))
        if (name == c) return type;
    return "";
}

// ---- functions: the server's own, installed with the ERP's objects ----

void PostgresEngine::LoadFunctionNames() {
    if (functionsLoaded_) return;
    PGresult* r = QueryResult(
        "SELECT upper(n.nspname), upper(p.proname) FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace", {});
    for (int i = 0; i < PQntuples(r); ++i) {
        functions_.insert(PQgetvalue(r, i, 1));
        functions_.insert(std::string(PQgetvalue(r, i, 0)) + "." + PQgetvalue(r, i, 1));
    }
    PQclear(r);
    functionsLoaded_ = true;
}

// The body in this process cannot run in the server: the function must be there already. One
// that is not is remembered, and a statement that calls it fails saying what to install.
void PostgresEngine::RequireFunction(const std::string& name) {
    LoadFunctionNames();
    const std::string n = Upper(name);
    if (!functions_.count(n)) missingFunctions_.insert(n);
    else missingFunctions_.erase(n);
}

void PostgresEngine::CreateFunction(const ScalarSpec& definition) { RequireFunction(definition.name); }
void PostgresEngine::CreateAggregate(const AggregateSpec& definition) { RequireFunction(definition.name); }
void PostgresEngine::CreateTableFunction(const TableFunctionSpec& definition) { RequireFunction(definition.name); }

const ServerRoutine& PostgresEngine::Routine(const std::string& qualified, size_t args) {
    const std::string key = qualified + "/" + std::to_string(args);
    if (auto it = routines_.find(key); it != routines_.end()) return it->second;
    auto [schema, name] = Split(qualified);
    // every argument in order with its mode and type; a routine of IN arguments only has no modes
    PGresult* r = QueryResult(
        "SELECT p.prokind, coalesce(array_to_string(p.proargmodes, ''), ''), "
        "array_to_string(coalesce(p.proallargtypes, p.proargtypes::oid[]), ','), p.pronargdefaults "
        "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
        "WHERE n.nspname = $1 AND p.proname = $2 AND p.prokind IN ('f', 'p') ORDER BY p.oid",
        {schema, name});
    ServerRoutine found;
    size_t fewest = SIZE_MAX;
    for (int i = 0; i < PQntuples(r); ++i) {
        ServerRoutine candidate;
        candidate.found = true;
        candidate.procedure = PQgetvalue(r, i, 0)[0] == 'p';
        std::vector<unsigned> types;
        for (const char* t = PQgetvalue(r, i, 2); *t;) {
            char* end = nullptr;
            types.push_back(static_cast<unsigned>(std::strtoul(t, &end, 10)));
            t = *end == ',' ? end + 1 : end;
        }
        candidate.modes = PQgetvalue(r, i, 1);
        if (candidate.modes.empty()) candidate.modes.assign(types.size(), 'i');
        if (candidate.modes.size() != types.size() || candidate.modes.find_first_of("vt") != std::string::npos) continue;
        for (unsigned t : types) candidate.dates.push_back(IsDateType(t));
        // the arguments left out of the call must be IN ones with defaults (or a function's OUT ones)
        size_t inputs = 0, required = 0;
        for (char m : candidate.modes) inputs += m != 'o';
        const size_t defaults = static_cast<size_t>(std::atoi(PQgetvalue(r, i, 3)));
        size_t seenInputs = 0;
        for (size_t k = 0; k < candidate.modes.size(); ++k) {
            if (candidate.modes[k] != 'o') ++seenInputs;
            const bool optional = candidate.modes[k] == 'o' ? !candidate.procedure : seenInputs > inputs - defaults;
            if (!optional) required = k + 1;
        }
        if (args < required || args > candidate.modes.size()) continue;
        if (candidate.modes.size() < fewest) {
            fewest = candidate.modes.size();
            found = std::move(candidate);
        }
    }
    PQclear(r);
    return routines_.emplace(key, std::move(found)).first->second;
}

// ---- change watches ----

int PostgresEngine::WatchTables(const std::vector<std::string>& tables) {
    Watch w;
    for (const auto& t : tables) w.tables.insert(Upper(t));
    try {
        if (!listening_) {
            PQclear(ExecResult(std::string("LISTEN ") + kChannel));
            listening_ = true;
        }
        PGresult* f = QueryResult("SELECT pg_catalog.to_regprocedure('relp_watch.avisa_alteracao()') IS NOT NULL", {});
        const bool haveFunction = PQgetvalue(f, 0, 0)[0] == 't';
        PQclear(f);
        if (!haveFunction) {
            try {
                PQclear(ExecResult(std::string(
                    "CREATE SCHEMA IF NOT EXISTS relp_watch; "
                    "CREATE OR REPLACE FUNCTION relp_watch.avisa_alteracao() RETURNS trigger LANGUAGE plpgsql AS "
                    "$$BEGIN PERFORM pg_catalog.pg_notify('") + kChannel +
                    "', upper(TG_TABLE_SCHEMA) || '.' || upper(TG_TABLE_NAME)); RETURN NULL; END$$"));
            } catch (const DatabaseError&) {
                // another session made it at the same moment: it is there now, or the watch says so below
            }
        }
        for (const auto& t : w.tables) {
            auto [schema, name] = Split(t);
            PGresult* r = QueryResult(
                std::string("SELECT pg_catalog.format('%I.%I', n.nspname, c.relname), c.relkind, "
                            "EXISTS (SELECT 1 FROM pg_catalog.pg_trigger g WHERE g.tgrelid = c.oid AND g.tgname = '") +
                    kTrigger + "') FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace WHERE " +
                    kRelationMatch,
                {schema, name});
            const bool table = PQntuples(r) == 1 && (PQgetvalue(r, 0, 1)[0] == 'r' || PQgetvalue(r, 0, 1)[0] == 'p');
            const bool hasTrigger = table && PQgetvalue(r, 0, 2)[0] == 't';
            const std::string qualified = table ? PQgetvalue(r, 0, 0) : "";
            PQclear(r);
            // a view (or a name not there yet) has no trigger of its own: the watch moves with every statement
            if (!table) {
                w.notified = false;
                continue;
            }
            if (hasTrigger) continue;
            try {
                PQclear(ExecResult(std::string("CREATE TRIGGER ") + kTrigger + " AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON " +
                                   qualified + " FOR EACH STATEMENT EXECUTE FUNCTION relp_watch.avisa_alteracao()"));
            } catch (const DatabaseError& e) {
                if (e.Code() != 955) throw;  // made by another session meanwhile
            }
        }
    } catch (const DatabaseError&) {
        // no right to put the trigger there: correct still, only dearer
        w.notified = false;
    }
    watches_.push_back(std::move(w));
    return static_cast<int>(watches_.size()) - 1;
}

int64_t PostgresEngine::WatchVersion(int watch) {
    if (watch < 0 || static_cast<size_t>(watch) >= watches_.size()) throw DatabaseError("Observação de tabelas inválida");
    ReadNotices();
    const Watch& w = watches_[static_cast<size_t>(watch)];
    // Notices reach a session between its transactions only; inside one, another session's
    // commit can show from any statement on.
    const bool everyStatement = !w.notified || InTransaction();
    return anyChange_ + w.version + (everyStatement ? statements_ : 0);
}

}  // namespace db::postgres
