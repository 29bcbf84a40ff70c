// db::Connection over the embedded engine: opening, settings, clock and user, transactions,
// per-connection state, the translation cache and the runner of statements and blocks.
#include "platform/db/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <mutex>

#include "platform/db/ascii.h"
#include "platform/db/connection_impl.h"
#include "platform/db/errors.h"

namespace db {

namespace {

using detail::Upper;

struct InitializerList {
    std::mutex mutex;
    int next = 1;
    std::vector<std::pair<int, Connection::Initializer>> items;
};
InitializerList& Initializers() {
    static InitializerList list;
    return list;
}

}  // namespace

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::Open(const std::string& path, ConnectionSettings settings) {
    std::unique_ptr<Connection> c(new Connection());
    Impl& im = *c->impl_;
    im.path = path;
    im.user = settings.user;
    im.settings = std::move(settings);
    im.engine = std::make_unique<SqliteEngine>(path, im.settings.walMode, im.settings.busyTimeoutMs);
    im.registry = std::make_unique<Registry>(*c);
    InstallBuiltins(*c, static_cast<sqlite3*>(im.engine->NativeHandle()));
    std::vector<Initializer> inits;
    {
        std::lock_guard<std::mutex> lock(Initializers().mutex);
        for (auto& [h, fn] : Initializers().items) inits.push_back(fn);
    }
    for (auto& fn : inits) fn(*c);
    return c;
}

int Connection::AddInitializer(Initializer fn) {
    std::lock_guard<std::mutex> lock(Initializers().mutex);
    int h = Initializers().next++;
    Initializers().items.emplace_back(h, std::move(fn));
    return h;
}

void Connection::RemoveInitializer(int handle) {
    std::lock_guard<std::mutex> lock(Initializers().mutex);
    auto& v = Initializers().items;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.first == handle; }), v.end());
}

const std::string& Connection::Path() const { return impl_->path; }
ConnectionSettings& Connection::Settings() { return impl_->settings; }

void Connection::SetClock(std::function<rtl::TDateTime()> clock) { impl_->clock = std::move(clock); }
rtl::TDateTime Connection::SysDate() const { return impl_->clock ? impl_->clock() : rtl::Now(); }
void Connection::SetUser(const std::string& user) { impl_->user = user; }
const std::string& Connection::User() const { return impl_->user; }

void Connection::StartTransaction() {
    if (InTransaction()) throw DatabaseError("Uma transação já está ativa nesta conexão");
    impl_->engine->Exec("BEGIN");
}
void Connection::Commit() {
    if (InTransaction()) impl_->engine->Exec("COMMIT");
}
void Connection::Rollback() {
    if (InTransaction()) impl_->engine->Exec("ROLLBACK");
}
bool Connection::InTransaction() const { return impl_->engine->InTransaction(); }

int64_t Connection::Execute(const std::string& sql, const std::map<std::string, rtl::Variant>& binds) {
    TranslationPtr tr = impl_->Translate(*this, sql);
    std::vector<rtl::Variant> values(tr->params.size(), rtl::Variant::Null());
    for (const auto& [name, v] : binds) {
        std::string n = Upper(name);
        if (!n.empty() && n[0] == ':') n.erase(0, 1);
        auto it = std::find(tr->params.begin(), tr->params.end(), n);
        if (it != tr->params.end()) values[static_cast<size_t>(it - tr->params.begin())] = v;
    }
    return impl_->Run(*this, *tr, values, nullptr);
}

FunctionRegistry& Connection::Functions() { return *impl_->registry; }

std::any& Connection::State(const std::string& key) { return impl_->state[key]; }
bool Connection::HasState(const std::string& key) const { return impl_->state.count(key) > 0; }

Engine& Connection::GetEngine() { return *impl_->engine; }

const NlsSettings& GetNls(Connection& c) { return ConnectionAccess::Of(c).nls; }
void SetNls(Connection& c, const NlsSettings& nls) { ConnectionAccess::Of(c).nls = nls; }

const std::string& ValidateIdentifier(const std::string& name) {
    bool ok = !name.empty() && name.size() <= 128;
    bool partStart = true;
    int dots = 0;
    for (char ch : name) {
        unsigned char u = static_cast<unsigned char>(ch);
        if (ch == '.') {
            if (partStart || ++dots > 1) { ok = false; break; }
            partStart = true;
            continue;
        }
        if (partStart ? !(std::isalpha(u) || ch == '_') : !(std::isalnum(u) || ch == '_')) { ok = false; break; }
        partStart = false;
    }
    if (!ok || partStart) throw DatabaseError("ORA-00904: \"" + std::string(name.size() > 40 ? "" : name) + "\": invalid identifier", 904);
    return name;
}

// ---- translation and running ----

std::string Connection::TreeFallback(const std::string& sql) { return impl_->Translate(*this, sql)->fallback; }

TranslationPtr Connection::Impl::Translate(Connection& self, const std::string& sql) {
    // Translations read column types, so a schema change (by any path) makes them stale.
    int64_t version = engine->SchemaVersion();
    if (version != cacheVersion) {
        cache.clear();
        cacheVersion = version;
    }
    auto it = cache.find(sql);
    if (it != cache.end()) return it->second;
    dialect::Catalog cat;
    cat.routine = [this](const std::string& name, std::string& engineName) {
        const Routine* r = registry->Find(name);
        if (!r) return dialect::Catalog::Kind::None;
        engineName = r->engineName;
        return r->kind;
    };
    cat.declType = [this](const std::string& table, const std::string& column) {
        return engine->ColumnDeclType(table, column);
    };
    cat.columns = [this](const std::string& table) { return engine->TableColumns(table); };
    auto tr = std::make_shared<const dialect::Translation>(dialect::Translate(sql, cat));
    // Only SET ROLE may carry a password; anything else that does never reaches the engine,
    // whose error texts quote the statement.
    if (tr->kind != dialect::Translation::Kind::SetRole && dialect::CarriesSecret(sql))
        throw DatabaseError("ORA-00900: invalid SQL statement", 900);
    // A text that carries a password is never kept.
    if (tr->kind != dialect::Translation::Kind::SetRole) {
        if (cache.size() > 4096) cache.clear();
        cache.emplace(sql, tr);
    }
    return tr;
}

rtl::Variant ReadColumn(const Statement& st, int col, StorageKind& kind) {
    kind = st.ColumnKind(col);
    switch (kind) {
        case StorageKind::Integer: return rtl::Variant(static_cast<int64_t>(st.ColumnInt(col)));
        case StorageKind::Float: return rtl::Variant(st.ColumnFloat(col));
        case StorageKind::Text: return rtl::Variant(st.ColumnText(col));
        case StorageKind::Blob: return rtl::Variant::OfString(st.ColumnText(col), rtl::varString);
        case StorageKind::Null: break;
    }
    return rtl::Variant::Null();
}

namespace {

void BindAll(Statement& st, const std::vector<rtl::Variant>& values) {
    st.Reset();
    st.ClearBindings();
    int n = st.ParamCount();
    for (int i = 1; i <= n && static_cast<size_t>(i) <= values.size(); ++i) st.Bind(i, values[static_cast<size_t>(i - 1)]);
}

// The values by position, then the binds the text reads as text: a date there is its NLS text.
void BindValues(Statement& st, const std::vector<rtl::Variant>& values, const std::vector<int>& textBinds, const NlsSettings& nls) {
    if (textBinds.empty()) {
        BindAll(st, values);
        return;
    }
    std::vector<rtl::Variant> all = values;
    for (int p : textBinds) {
        const rtl::Variant& v = values[static_cast<size_t>(p)];
        all.push_back(v.Type() == rtl::varDate ? rtl::Variant(nls::FormatDate(v.RawDouble(), nls.dateFormat)) : v);
    }
    BindAll(st, all);
}

rtl::Variant SingleValue(Engine& engine, const std::string& sql, const std::vector<rtl::Variant>& values) {
    auto st = engine.Prepare(sql);
    BindAll(*st, values);
    if (!st->Step()) return rtl::Variant::Null();
    StorageKind k;
    return ReadColumn(*st, 0, k);
}

// Steps `st` to its end, each value read from the engine straight into the row store in the kind
// of its field; the column's flags say what Query::Open must fix up after.
void FetchRows(Statement& st, ResultSet& rs) {
    auto* native = static_cast<sqlite3_stmt*>(st.NativeHandle());
    const size_t n = rs.types.size();
    RowStore& rows = rs.rows;
    const FieldType* types = rs.types.data();
    StorageKind* kinds = rs.kinds.data();
    std::vector<uint8_t> sawInteger(n), overflow32(n), fraction(n);
    using V = RowStore::Value;
    std::vector<V> row(n);
    while (st.Step()) {
        for (size_t i = 0; i < n; ++i) {
            const FieldType t = types[i];
            V& cell = row[i];
            // One call into the statement per value: the value is read on the thread stepping
            // it, the only one that uses the connection meanwhile.
            sqlite3_value* v = sqlite3_column_value(native, static_cast<int>(i));
            switch (sqlite3_value_type(v)) {
                case SQLITE_INTEGER: {
                    if (kinds[i] < StorageKind::Integer) kinds[i] = StorageKind::Integer;
                    const int64_t x = sqlite3_value_int64(v);
                    if (t == FieldType::Date || t == FieldType::Float) {
                        cell.kind = t == FieldType::Date ? V::kDate : V::kDouble;
                        cell.d = static_cast<double>(x);
                    } else if (t == FieldType::LargeInt) {
                        cell.kind = V::kInt64;
                        cell.i = x;
                    } else {
                        sawInteger[i] = 1;
                        if (x < INT32_MIN || x > INT32_MAX) overflow32[i] = 1;
                        cell.kind = V::kInt;
                        cell.i = x;
                    }
                    break;
                }
                case SQLITE_FLOAT: {
                    if (kinds[i] < StorageKind::Float) kinds[i] = StorageKind::Float;
                    const double d = sqlite3_value_double(v);
                    const bool whole = t == FieldType::Integer || t == FieldType::LargeInt;
                    if (t == FieldType::Date) {
                        cell.kind = V::kDate;
                        cell.d = d;
                    } else if (whole && std::floor(d) == d && std::fabs(d) < 9e18) {
                        if (t == FieldType::Integer && (d < INT32_MIN || d > INT32_MAX)) overflow32[i] = 1;
                        cell.kind = t == FieldType::Integer && d >= INT32_MIN && d <= INT32_MAX ? V::kInt : V::kInt64;
                        cell.i = static_cast<int64_t>(d);
                        sawInteger[i] = 1;
                    } else {
                        if (whole) fraction[i] = 1;
                        cell.kind = V::kDouble;
                        cell.d = d;
                    }
                    break;
                }
                case SQLITE_TEXT: {
                    if (kinds[i] < StorageKind::Text) kinds[i] = StorageKind::Text;
                    const unsigned char* p = sqlite3_value_text(v);
                    const auto len = static_cast<size_t>(sqlite3_value_bytes(v));
                    cell.kind = V::kText;
                    cell.s = p ? std::string_view(reinterpret_cast<const char*>(p), len) : std::string_view();
                    break;
                }
                case SQLITE_BLOB: {
                    kinds[i] = StorageKind::Blob;
                    const void* p = sqlite3_value_blob(v);
                    const auto len = static_cast<size_t>(sqlite3_value_bytes(v));
                    cell.kind = V::kBlob;
                    cell.s = p ? std::string_view(static_cast<const char*>(p), len) : std::string_view();
                    break;
                }
                default: cell.kind = V::kNull; break;
            }
        }
        rows.PushRow(row.data());
    }
    for (size_t i = 0; i < n; ++i) {
        rs.sawInteger[i] = sawInteger[i] != 0;
        rs.overflow32[i] = overflow32[i] != 0;
        rs.fraction[i] = fraction[i] != 0;
    }
}

}  // namespace

int64_t Connection::Impl::Run(Connection& self, const dialect::Translation& tr, std::vector<rtl::Variant>& values,
                              ResultSet* rs, Statement* prepared) {
    using K = dialect::Translation::Kind;
    if (tr.kind == K::SetRole) {
        ValidateIdentifier(tr.role);
        if (settings.rolePassword.empty() || tr.password != settings.rolePassword)
            throw DatabaseError("ORA-01979: missing or invalid password for role '" + tr.role + "'", 1979);
        state["ROLE"] = tr.role;
        return engine->Changes();
    }
    if (tr.kind == K::Block) {
        // The block's statements run in order, all or none.
        engine->Exec("SAVEPOINT ora_block");
        bool counting = false;
        int64_t counted = 0;
        try {
            for (const auto& step : tr.steps) {
                if (step.assignTo >= 0) {
                    values[static_cast<size_t>(step.assignTo)] = SingleValue(*engine, step.sql, values);
                } else if (!step.call.name.empty()) {
                    const Routine* r = registry->Find(step.call.name);
                    if (!r || !r->procedure) throw DatabaseError("ORA-06550: PLS-00201: identifier '" + step.call.name + "' must be declared", 6550);
                    std::vector<rtl::Variant> args;
                    for (const auto& a : step.call.argSql) args.push_back(SingleValue(*engine, a, values));
                    CallContext ctx{self};
                    r->procedure(ctx, std::span<rtl::Variant>(args));
                    for (size_t k = 0; k < args.size(); ++k)
                        if (step.call.outParam[k] >= 0) values[static_cast<size_t>(step.call.outParam[k])] = args[k];
                } else {
                    auto st = engine->Prepare(step.sql);
                    BindValues(*st, values, step.textBinds, nls);
                    while (st->Step()) {
                    }
                    if (step.counts) {
                        counting = true;
                        counted += engine->Changes();
                    }
                }
            }
            engine->Exec("RELEASE ora_block");
        } catch (...) {
            try {
                engine->Exec("ROLLBACK TO ora_block");
                engine->Exec("RELEASE ora_block");
            } catch (...) {
            }
            throw;
        }
        return counting ? counted : engine->Changes();
    }
    std::unique_ptr<Statement> own;
    Statement* st = prepared;
    if (!st) {
        own = engine->Prepare(tr.sql);
        st = own.get();
    }
    BindValues(*st, values, tr.textBinds, nls);
    if (rs) {
        int n = st->ColumnCount();
        rs->hasColumns = n > 0;
        rs->names.clear();
        rs->declTypes.clear();
        rowMemory->limit = settings.rowMemoryBytes;
        rowMemory->MakeRoom(0);  // a lowered limit frees the spare buffers it no longer holds
        rs->rows = RowStore(static_cast<size_t>(n), rowMemory);
        for (int i = 0; i < n; ++i) {
            rs->names.push_back(st->ColumnName(i));
            rs->declTypes.push_back(st->ColumnDeclType(i));
        }
        size_t un = static_cast<size_t>(n);
        rs->kinds.assign(un, StorageKind::Null);
        rs->dateColumns = tr.dateColumns;
        rs->dateColumns.resize(un, false);
        for (size_t i = 0; i < un && i < tr.dateIfParams.size(); ++i) {
            uint32_t mask = 0;
            for (size_t k = 0; k < tr.dateIfParams[i].size(); ++k) {
                size_t p = static_cast<size_t>(tr.dateIfParams[i][k]);
                if (p < values.size() && values[p].Type() == rtl::varDate) mask |= 1u << k;
            }
            const auto& masks = tr.dateIfMasks[i];
            if (mask && std::find(masks.begin(), masks.end(), mask) != masks.end()) rs->dateColumns[i] = true;
        }
        rs->types.resize(un);
        // a column's declared type, else its expression's; the values decide only where neither is known
        for (size_t i = 0; i < un; ++i) {
            rs->types[i] = rs->dateColumns[i] ? FieldType::Date : FieldTypeFromDecl(rs->declTypes[i]);
            if (rs->types[i] == FieldType::Unknown && i < tr.fieldTypes.size()) rs->types[i] = tr.fieldTypes[i];
        }
        rs->sawInteger.assign(un, false);
        rs->overflow32.assign(un, false);
        rs->fraction.assign(un, false);
        FetchRows(*st, *rs);
    } else {
        while (st->Step()) {
        }
    }
    st->Reset();
    if (tr.ddl) {
        engine->ForgetSchema();
        cache.clear();
    }
    return engine->Changes();
}

// ---- the function registry ----

namespace {

rtl::Variant FromValue(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: {
            int64_t i = sqlite3_value_int64(v);
            if (i >= INT32_MIN && i <= INT32_MAX) return rtl::Variant(static_cast<int32_t>(i));
            return rtl::Variant(i);
        }
        case SQLITE_FLOAT: return rtl::Variant(sqlite3_value_double(v));
        case SQLITE_TEXT:
            return rtl::Variant(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                            static_cast<size_t>(sqlite3_value_bytes(v))));
        case SQLITE_BLOB: {
            const void* p = sqlite3_value_blob(v);
            return rtl::Variant::OfString(p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))) : "",
                                          rtl::varString);
        }
        default: return rtl::Variant::Null();
    }
}

void SetResult(sqlite3_context* ctx, const rtl::Variant& r) {
    switch (r.Type()) {
        case rtl::varEmpty: case rtl::varNull: sqlite3_result_null(ctx); break;
        case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
        case rtl::varWord: case rtl::varLongWord: case rtl::varInt64: sqlite3_result_int64(ctx, r.RawInt()); break;
        case rtl::varBoolean: sqlite3_result_int(ctx, r.RawInt() ? 1 : 0); break;
        case rtl::varSingle: case rtl::varDouble: case rtl::varDate: sqlite3_result_double(ctx, r.RawDouble()); break;
        case rtl::varCurrency: sqlite3_result_double(ctx, r.ToDouble()); break;
        default: {
            const std::string& s = r.RawString();
            if (s.empty()) sqlite3_result_null(ctx);
            else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        }
    }
}

void ScalarThunk(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* r = static_cast<Routine*>(sqlite3_user_data(ctx));
    if (argc < r->minArgs || (r->maxArgs >= 0 && argc > r->maxArgs)) {
        std::string m = "ORA-06553: PLS-306: wrong number or types of arguments in call to '" + r->name + "'";
        sqlite3_result_error(ctx, m.c_str(), -1);
        return;
    }
    try {
        std::vector<rtl::Variant> args;
        args.reserve(static_cast<size_t>(argc));
        for (int i = 0; i < argc; ++i) args.push_back(FromValue(argv[i]));
        CallContext cc{*r->connection};
        SetResult(ctx, r->scalar(cc, Args(args)));
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// A table function as an eponymous virtual table: its arguments are hidden columns.
struct TfTable {
    sqlite3_vtab base{};
    Routine* routine = nullptr;
};
struct TfCursor {
    sqlite3_vtab_cursor base{};
    TableRows rows;
    std::vector<rtl::Variant> args;
    size_t pos = 0;
};

int TfConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
    auto* r = static_cast<Routine*>(aux);
    std::string decl = "CREATE TABLE x(";
    for (size_t i = 0; i < r->columns.size(); ++i) decl += (i ? ", " : "") + r->columns[i];
    for (int i = 0; i < r->maxArgs; ++i) decl += ", arg" + std::to_string(i) + " HIDDEN";
    decl += ")";
    int rc = sqlite3_declare_vtab(db, decl.c_str());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return rc;
    }
    auto* t = new TfTable();
    t->routine = r;
    *out = &t->base;
    return SQLITE_OK;
}
int TfDisconnect(sqlite3_vtab* v) {
    delete reinterpret_cast<TfTable*>(v);
    return SQLITE_OK;
}
int TfBestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
    auto* t = reinterpret_cast<TfTable*>(v);
    int ncols = static_cast<int>(t->routine->columns.size());
    int nargs = t->routine->maxArgs;
    int found = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn < ncols || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        if (!c.usable) return SQLITE_CONSTRAINT;
        int arg = c.iColumn - ncols;
        info->aConstraintUsage[i].argvIndex = arg + 1;
        info->aConstraintUsage[i].omit = 1;
        found |= 1 << arg;
    }
    if (found != (1 << nargs) - 1) {
        sqlite3_free(v->zErrMsg);
        v->zErrMsg = sqlite3_mprintf("ORA-06553: PLS-306: wrong number or types of arguments in call to '%s'",
                                     t->routine->name.c_str());
        return SQLITE_ERROR;
    }
    info->estimatedCost = 1000;
    info->estimatedRows = 100;
    return SQLITE_OK;
}
int TfOpen(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* c = new TfCursor();
    *out = &c->base;
    return SQLITE_OK;
}
int TfClose(sqlite3_vtab_cursor* c) {
    delete reinterpret_cast<TfCursor*>(c);
    return SQLITE_OK;
}
int TfFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<TfCursor*>(cur);
    auto* t = reinterpret_cast<TfTable*>(cur->pVtab);
    c->args.clear();
    for (int i = 0; i < argc; ++i) c->args.push_back(FromValue(argv[i]));
    c->pos = 0;
    try {
        CallContext cc{*t->routine->connection};
        c->rows = t->routine->table(cc, Args(c->args));
    } catch (const std::exception& e) {
        sqlite3_free(t->base.zErrMsg);
        t->base.zErrMsg = sqlite3_mprintf("%s", e.what());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}
int TfNext(sqlite3_vtab_cursor* cur) {
    ++reinterpret_cast<TfCursor*>(cur)->pos;
    return SQLITE_OK;
}
int TfEof(sqlite3_vtab_cursor* cur) {
    auto* c = reinterpret_cast<TfCursor*>(cur);
    return c->pos >= c->rows.size();
}
int TfColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
    auto* c = reinterpret_cast<TfCursor*>(cur);
    auto* t = reinterpret_cast<TfTable*>(cur->pVtab);
    size_t ncols = t->routine->columns.size();
    size_t ucol = static_cast<size_t>(col);
    if (ucol < ncols) {
        const auto& row = c->rows[c->pos];
        SetResult(ctx, ucol < row.size() ? row[ucol] : rtl::Variant::Null());
    } else if (ucol - ncols < c->args.size()) {
        SetResult(ctx, c->args[ucol - ncols]);
    } else {
        sqlite3_result_null(ctx);
    }
    return SQLITE_OK;
}
int TfRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = static_cast<sqlite3_int64>(reinterpret_cast<TfCursor*>(cur)->pos);
    return SQLITE_OK;
}

sqlite3_module& TfModule() {
    static sqlite3_module m = [] {
        sqlite3_module x{};
        x.iVersion = 0;
        x.xCreate = nullptr;  // eponymous only
        x.xConnect = TfConnect;
        x.xBestIndex = TfBestIndex;
        x.xDisconnect = TfDisconnect;
        x.xDestroy = TfDisconnect;
        x.xOpen = TfOpen;
        x.xClose = TfClose;
        x.xFilter = TfFilter;
        x.xNext = TfNext;
        x.xEof = TfEof;
        x.xColumn = TfColumn;
        x.xRowid = TfRowid;
        return x;
    }();
    return m;
}

std::string EngineName(const std::string& upper) {
    std::string s = "ora_";
    for (char ch : upper) s += ch == '.' ? std::string("__") : std::string(1, ch);
    return s;
}

}  // namespace

Routine& Registry::Slot(const std::string& name) {
    std::string u = Upper(name);
    if (u.empty()) throw DatabaseError("ORA-00904: invalid identifier", 904);
    for (char ch : u)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '$' || ch == '#'))
            throw DatabaseError("ORA-00904: \"" + u + "\": invalid identifier", 904);
    auto& p = routines_[u];
    if (!p) p = std::make_unique<Routine>();
    p->name = u;
    p->engineName = EngineName(u);
    p->connection = &connection_;
    return *p;
}

void Registry::AddScalar(const std::string& name, int minArgs, int maxArgs, ScalarFunction fn, bool deterministic) {
    Routine& r = Slot(name);
    r.kind = dialect::Catalog::Kind::Scalar;
    r.minArgs = minArgs;
    r.maxArgs = maxArgs;
    r.scalar = std::move(fn);
    auto* db = static_cast<sqlite3*>(ConnectionAccess::Of(connection_).engine->NativeHandle());
    int flags = SQLITE_UTF8 | (deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db, r.engineName.c_str(), -1, flags, &r, ScalarThunk, nullptr, nullptr, nullptr) != SQLITE_OK)
        ThrowEngineError(sqlite3_errmsg(db));
    ConnectionAccess::Of(connection_).cache.clear();
}

void Registry::AddProcedure(const std::string& name, Procedure fn) {
    Routine& r = Slot(name);
    r.kind = dialect::Catalog::Kind::Procedure;
    r.procedure = std::move(fn);
    ConnectionAccess::Of(connection_).cache.clear();
}

void Registry::AddTable(const std::string& name, std::vector<std::string> columns, int argCount, TableFunction fn) {
    if (argCount < 0 || argCount > 30) throw DatabaseError("Número de argumentos inválido para " + name);
    if (columns.empty()) throw DatabaseError("Função de tabela sem colunas: " + name);
    Routine& r = Slot(name);
    if (r.kind == dialect::Catalog::Kind::Table) throw DatabaseError("Função de tabela já registrada: " + r.name);
    r.kind = dialect::Catalog::Kind::Table;
    r.minArgs = r.maxArgs = argCount;
    r.columns = std::move(columns);
    r.table = std::move(fn);
    auto* db = static_cast<sqlite3*>(ConnectionAccess::Of(connection_).engine->NativeHandle());
    if (sqlite3_create_module_v2(db, r.engineName.c_str(), &TfModule(), &r, nullptr) != SQLITE_OK)
        ThrowEngineError(sqlite3_errmsg(db));
    ConnectionAccess::Of(connection_).cache.clear();
}

bool Registry::Has(const std::string& name) const { return Find(name) != nullptr; }

const Routine* Registry::Find(const std::string& name) const {
    auto it = routines_.find(Upper(name));
    return it == routines_.end() ? nullptr : it->second.get();
}

}  // namespace db
