// db::Connection over the engine interface: opening, settings, clock and user, transactions,
// per-connection state, the translation cache, the runner of statements and blocks, and the
// registry of the ERP's functions.
#include "platform/db/connection.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/db/ascii.h"
#include "platform/db/connection_impl.h"
#include "platform/db/dialect/nodes.h"
#include "platform/db/dialect/write/writer.h"
#include "platform/db/errors.h"
#include "platform/db/fetch_progress.h"

namespace db {

namespace {

using detail::Upper;

// Initializers run by every connection opened afterwards; next hands out handles from 1 and never
// reuses one, and the mutex guards both.
struct InitializerList {
    std::mutex mutex;
    int next = 1;
    std::vector<std::pair<int, Connection::Initializer>> items;
};
// A function-local static, so the list is built on first use, whichever file registers first.
InitializerList& Initializers() {
    static InitializerList list;
    return list;
}

}  // namespace

Connection::Connection() : impl_(std::make_unique<Impl>()) {}
Connection::~Connection() = default;

// Order matters: the engine opens with the login, the kept password is cleared, and the registry
// and built-ins are installed before the initializers run, so each initializer sees a connection
// that already has them.
std::unique_ptr<Connection> Connection::Open(const std::string& connection, ConnectionSettings settings) {
    std::unique_ptr<Connection> c(new Connection());
    Impl& im = *c->impl_;
    im.path = connection;
    // The user is folded as a login: "erp" becomes ERP, while "\"Erp\"" keeps its letters as Erp.
    im.user = detail::LoginUser(settings.user);
    im.settings = std::move(settings);
    EngineOptions options;
    options.walMode = im.settings.walMode;
    options.readOnly = im.settings.readOnly;
    options.busyTimeoutMs = im.settings.busyTimeoutMs;
    options.loginUser = im.settings.loginUser;
    options.loginPassword = im.settings.loginPassword;
    im.engine = OpenEngine(connection, options);
    im.settings.loginPassword.clear();  // the engine's session holds the login now
    im.registry = std::make_unique<Registry>(*c);
    oracle::InstallBuiltins(*c, *im.engine);
    // The initializers are copied under the lock and called after it is released, so one that adds
    // or removes an initializer does not block on the same mutex.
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
    // An unknown handle removes nothing.
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.first == handle; }), v.end());
}

const std::string& Connection::Path() const { return impl_->path; }
ConnectionSettings& Connection::Settings() { return impl_->settings; }

void Connection::SetClock(std::function<rtl::TDateTime()> clock) { impl_->clock = std::move(clock); }
// Without a clock set, SYSDATE is the current time.
rtl::TDateTime Connection::SysDate() const { return impl_->clock ? impl_->clock() : rtl::Now(); }
void Connection::SetUser(const std::string& user) { impl_->user = detail::LoginUser(user); }
const std::string& Connection::User() const { return impl_->user; }

void Connection::StartTransaction() {
    // A second StartTransaction is refused, while Commit and Rollback outside a transaction do
    // nothing.
    if (InTransaction()) throw DatabaseError("Uma transação já está ativa nesta conexão");
    impl_->engine->Begin();
}
void Connection::Commit() {
    if (InTransaction()) impl_->engine->Commit();
}
void Connection::Rollback() {
    if (InTransaction()) impl_->engine->Rollback();
}
bool Connection::InTransaction() const { return impl_->engine->InTransaction(); }

// Bind names match the translation's parameters without regard to case and with or without a
// leading colon, so ":name" fills NAME; a bind the text does not use is ignored, and a parameter
// with no bind stays NULL.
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

std::string Connection::KeepSecret(const std::string& secret) { return impl_->secrets.Keep(secret); }

std::any& Connection::State(const std::string& key) { return impl_->state[key]; }
bool Connection::HasState(const std::string& key) const { return impl_->state.count(key) > 0; }

Engine& Connection::GetEngine() { return *impl_->engine; }

const oracle::NlsSettings& oracle::GetNls(Connection& c) { return ConnectionAccess::Of(c).nls; }
void oracle::SetNls(Connection& c, const oracle::NlsSettings& nls) { ConnectionAccess::Of(c).nls = nls; }

// Accepts one name or schema.name of at most 128 characters: each part starts with a letter or
// underscore and goes on with letters, digits or underscores; "dravo.x_1" passes, while "a..b",
// "1a", ".a" and "a." are refused.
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
    // A name longer than 40 characters is left out of the message.
    if (!ok || partStart) throw DatabaseError("ORA-00904: \"" + std::string(name.size() > 40 ? "" : name) + "\": invalid identifier", 904);
    return name;
}

// ---- translation and running ----

std::string Connection::TreeFallback(const std::string& sql) { return impl_->Translate(*this, sql)->fallback; }
std::string Connection::EngineText(const std::string& sql) { return impl_->Translate(*this, sql)->sql; }

TranslationPtr Connection::Impl::Translate(Connection& self, const std::string& sql, const std::vector<int>* dateBinds) {
    // The key is the text plus, when date binds are given, a marker and each bind's position, so
    // one text translated under different date binds gets separate entries.
    std::string key = sql;
    if (dateBinds) key += '\x02';
    for (int b : dateBinds ? *dateBinds : std::vector<int>()) key += "\x01" + std::to_string(b);
    // Translations read column types, so a schema change (by any path) makes them stale.
    int64_t version = engine->SchemaVersion();
    // A moved schema version drops the whole cache before the lookup.
    if (version != cacheVersion) {
        cache.clear();
        cacheVersion = version;
    }
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    dialect::Catalog cat;
    // Routine names are answered from the ERP registry, which also supplies the name the engine
    // knows the function by.
    cat.routine = [this](const std::string& name, std::string& engineName) {
        const Routine* r = registry->Find(name);
        if (!r) return dialect::Catalog::Kind::None;
        engineName = r->engineName;
        return r->kind;
    };
    // One statement's text asks for a table's columns as often as it names the table (a compound of
    // thousands of branches over DUAL); the engine is asked once per table, as a server's catalog
    // costs a round trip each time.
    auto known = std::make_shared<std::map<std::string, Engine::ColumnList>>();
    // The memo is shared, so the copies of this lambda inside declType and columns fill one map;
    // table names are upper-cased, so dravo.t and DRAVO.T cost one engine call.
    auto columns = [this, known](const std::string& table) -> const Engine::ColumnList& {
        const std::string key = Upper(table);
        auto at = known->find(key);
        if (at == known->end()) at = known->emplace(key, engine->TableColumns(table)).first;
        return at->second;
    };
    // Column names are compared without case; an unknown column yields an empty type.
    cat.declType = [columns](const std::string& table, const std::string& column) {
        const std::string c = Upper(column);
        for (const auto& [name, type] : columns(table))
            if (Upper(name) == c) return type;
        return std::string();
    };
    cat.columns = [columns](const std::string& table) { return columns(table); };
    // each engine's text is written by its own writer, over the ERP's objects installed there
    const auto& writer = engine->DialectWriter();
    // The translator's global date binds hold this call's list for the length of Translate and are
    // cleared on every exit, a throw included.
    struct BoundDates {
        explicit BoundDates(const std::vector<int>* d) { dialect::g_boundDates = d; }
        ~BoundDates() { dialect::g_boundDates = nullptr; }
    } bound(dateBinds);
    auto tr = std::make_shared<const dialect::Translation>(dialect::Translate(sql, cat, writer));
    // a text the typed tree did not read would reach an engine whose built-ins do not carry
    // Oracle's meaning through the token passes without it
    if (!writer.TakesTokenText() && tr->fallback.rfind("operador ", 0) == 0)
        // an operator Oracle has no word for (the embedded engine's own %, a colon left after ::) is Oracle's refusal
        throw DatabaseError("ORA-00911: invalid character \"" + tr->fallback.substr(9) + "\"", 911);
    if (!writer.TakesTokenText() && !tr->fallback.empty())
        throw DatabaseError("ORA-03001: unimplemented feature: " + tr->fallback + " no servidor de banco de dados", 3001);
    // Only SET ROLE may carry a password; anything else that does never reaches the engine,
    // whose error texts quote the statement.
    if (tr->kind != dialect::Translation::Kind::SetRole && dialect::CarriesSecret(sql))
        throw DatabaseError("ORA-00900: invalid SQL statement", 900);
    // A text that carries a password is never kept.
    if (tr->kind != dialect::Translation::Kind::SetRole) {
        // Past 4096 entries the whole cache is dropped rather than single entries.
        if (cache.size() > 4096) cache.clear();
        cache.emplace(key, tr);
    }
    return tr;
}

// A Blob column is read through ColumnText into a string variant; a Null column yields a Null
// variant.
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

// The values by position, then the binds the text reads as text: a date or a number there is its
// NLS text ("2,5", "-,5"), as Oracle converts it, on every engine.
void BindValues(Statement& st, const std::vector<rtl::Variant>& values, const std::vector<int>& textBinds, const oracle::NlsSettings& nls) {
    // Text binds are appended after every positional value, in textBinds order, so the statement's
    // extra parameters read them there; a whole number becomes its plain digits, any other number
    // its NLS text, and anything else is repeated as it is.
    if (textBinds.empty()) {
        BindAll(st, values);
        return;
    }
    std::vector<rtl::Variant> all = values;
    for (int p : textBinds) {
        const rtl::Variant& v = values[static_cast<size_t>(p)];
        if (v.Type() == rtl::varDate) all.push_back(rtl::Variant(oracle::FormatDate(v.RawDouble(), nls.dateFormat)));
        else if (v.IsNumeric() && v.IsOrdinal()) all.push_back(rtl::Variant(std::to_string(v.RawInt())));
        else if (v.IsNumeric()) all.push_back(rtl::Variant(oracle::NumberText(v.ToDouble(), nls)));
        else all.push_back(v);
    }
    BindAll(st, all);
}

// Steps `st` to its end, each value read from the engine straight into the row store in the kind
// of its field; the column's flags say what Query::Open must fix up after.
FetchProgressHook& ProgressHook() {
    static FetchProgressHook hook;
    return hook;
}

void FetchRows(Engine& engine, Statement& st, ResultSet& rs, const KeptSecrets& secrets) {
    // A copy: the hook may pump the window loop, where another hook can be set and restored.
    const FetchProgressHook progress = ProgressHook();
    int64_t read = 0;
    // The engine's work before the first row (a big sort) and between two rows reports too. Only
    // for reads: an engine may undo a whole transaction when it stops a write halfway.
    struct WorkReport {
        Engine* engine = nullptr;
        Engine::WorkHook previous;
        // Puts the engine's previous work hook back on every exit, a throw in the middle of a
        // fetch included.
        ~WorkReport() {
            if (engine) engine->SetWorkHook(std::move(previous));
        }
    } work;
    if (progress && st.ReadOnly()) {
        work.previous = engine.SetWorkHook([&progress, &read] { progress(read); });
        work.engine = &engine;
    }
    const size_t n = rs.types.size();
    RowStore& rows = rs.rows;
    const FieldType* types = rs.types.data();
    StorageKind* kinds = rs.kinds.data();
    std::vector<uint8_t> sawInteger(n), overflow32(n), fraction(n);
    using V = RowStore::Value;
    std::vector<V> row(n);
    std::vector<Value> values(n);
    while (st.Step()) {
        // Progress is reported every kFetchProgressRows rows, counted from 1.
        if (progress && ++read % kFetchProgressRows == 0) progress(read);
        // One call into the statement per row, the bytes not copied until the row store's.
        st.RowValues(values.data(), static_cast<int>(n));
        for (size_t i = 0; i < n; ++i) {
            const FieldType t = types[i];
            V& cell = row[i];
            const Value& v = values[i];
            switch (v.kind) {
                // An integer into a Date or Float field is stored as a double, into LargeInt as 64
                // bits, and otherwise as an int, with the column flagged when the value is outside
                // 32 bits, such as 3000000000.
                case StorageKind::Integer: {
                    // kinds[i] only moves up the enum's order as values arrive, so it holds the
                    // widest storage seen in the column; a Blob sets it outright.
                    if (kinds[i] < StorageKind::Integer) kinds[i] = StorageKind::Integer;
                    const int64_t x = v.i;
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
                case StorageKind::Float: {
                    if (kinds[i] < StorageKind::Float) kinds[i] = StorageKind::Float;
                    const double d = v.d;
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
                case StorageKind::Text: {
                    if (kinds[i] < StorageKind::Text) kinds[i] = StorageKind::Text;
                    cell.kind = V::kText;
                    // Restore turns text that KeepSecret returned back into the kept text, so the
                    // reader never sees the kept form.
                    cell.s = secrets.Restore(v.s);
                    break;
                }
                case StorageKind::Blob: {
                    kinds[i] = StorageKind::Blob;
                    cell.kind = V::kBlob;
                    cell.s = v.s;
                    break;
                }
                default: cell.kind = V::kNull; break;
            }
        }
        rows.PushRow(row.data());
    }
    // The column flags reach the result only after the last row; a throw midway leaves them as Run
    // reset them.
    for (size_t i = 0; i < n; ++i) {
        rs.sawInteger[i] = sawInteger[i] != 0;
        rs.overflow32[i] = overflow32[i] != 0;
        rs.fraction[i] = fraction[i] != 0;
    }
}

}  // namespace

// Returns the hook it replaces, so a caller can put it back afterwards.
FetchProgressHook SetFetchProgressHook(FetchProgressHook hook) {
    FetchProgressHook previous = std::move(ProgressHook());
    ProgressHook() = std::move(hook);
    return previous;
}

int64_t Connection::Impl::Run(Connection& self, const dialect::Translation& tr, std::vector<rtl::Variant>& values,
                              ResultSet* rs, Statement* prepared) {
    using K = dialect::Translation::Kind;
    // Every run first hands the engine the connection's clock and user.
    engine->PrepareSession([&self] { return self.SysDate(); }, user);
    // SET ROLE goes to the engine with its own password and the settings' role password, and the
    // role taken is recorded in the state under ROLE.
    if (tr.kind == K::SetRole) {
        ValidateIdentifier(tr.role);
        const int64_t changes = engine->TakeRole(tr.role, tr.password, settings.rolePassword);
        state["ROLE"] = tr.role;
        return changes;
    }
    if (tr.kind == K::Block) {
        // The block's statements run in order, all or none.
        engine->Savepoint("ora_block");
        bool counting = false;
        int64_t counted = 0;
        try {
            for (const auto& step : tr.steps) {
                // A step with assignTo stores one value into that bind slot, so later steps of the
                // block read it as a bind.
                if (step.assignTo >= 0) {
                    values[static_cast<size_t>(step.assignTo)] = engine->SingleValue(step.sql, values);
                } else if (!step.call.name.empty()) {
                    const Routine* r = registry->Find(step.call.name);
                    // A name not registered, or registered without a procedure, is refused with
                    // PLS-00201.
                    if (!r || !r->procedure) throw DatabaseError("ORA-06550: PLS-00201: identifier '" + step.call.name + "' must be declared", 6550);
                    CallContext ctx{self};
                    const std::function<void(std::span<rtl::Variant>)> local = [&](std::span<rtl::Variant> a) { r->procedure(ctx, a); };
                    std::vector<rtl::Variant> args =
                        engine->CallProcedure({step.call.name, step.call.argSql, step.call.outParam, values, local});
                    // Out arguments are copied back into their bind slots; a negative slot marks
                    // an argument that is only read.
                    for (size_t k = 0; k < args.size(); ++k)
                        if (step.call.outParam[k] >= 0) values[static_cast<size_t>(step.call.outParam[k])] = args[k];
                } else {
                    auto st = engine->Prepare(step.sql);
                    BindValues(*st, values, step.textBinds, nls);
                    while (st->Step()) {
                    }
                    // With any step marked counts, the result is the sum of those steps' changes;
                    // otherwise it is what engine->Changes() reports after the block.
                    if (step.counts) {
                        counting = true;
                        counted += engine->Changes();
                    }
                }
            }
            engine->Release("ora_block");
        } catch (...) {
            // The rollback's own failure is swallowed, so the error rethrown is the one the block
            // raised.
            try {
                engine->RollbackTo("ora_block");
                engine->Release("ora_block");
            } catch (...) {
            }
            throw;
        }
        return counting ? counted : engine->Changes();
    }
    std::unique_ptr<Statement> own;
    // A statement the caller prepared is reused as given; otherwise one is prepared here and freed
    // on return.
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
        // The row memory limit follows the current settings at every read.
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
        std::vector<bool> floatColumns(un, false);
        // Bit k of mask is set when the column's k-th listed bind holds a date now, and the column
        // is a date only when that exact mask is listed; with listed binds {3,5}, a date in 3 and
        // a number in 5 give mask 1.
        for (size_t i = 0; i < un && i < tr.dateIfParams.size(); ++i) {
            uint32_t mask = 0;
            for (size_t k = 0; k < tr.dateIfParams[i].size(); ++k) {
                size_t p = static_cast<size_t>(tr.dateIfParams[i][k]);
                if (p < values.size() && values[p].Type() == rtl::varDate) mask |= 1u << k;
            }
            const auto& masks = tr.dateIfMasks[i];
            if (mask && std::find(masks.begin(), masks.end(), mask) != masks.end()) rs->dateColumns[i] = true;
            // a count of days between bound dates is a Float, whole or not, on every engine
            const auto& floats = tr.floatIfMasks[i];
            if (mask && std::find(floats.begin(), floats.end(), mask) != floats.end()) floatColumns[i] = true;
        }
        rs->types.resize(un);
        // a column's declared type, else its expression's; the values decide only where neither is known
        for (size_t i = 0; i < un; ++i) {
            rs->types[i] = rs->dateColumns[i] ? FieldType::Date : FieldTypeFromDecl(rs->declTypes[i]);
            if (rs->types[i] == FieldType::Unknown && i < tr.fieldTypes.size()) rs->types[i] = tr.fieldTypes[i];
            if (rs->types[i] == FieldType::Unknown && floatColumns[i]) rs->types[i] = FieldType::Float;
        }
        rs->sawInteger.assign(un, false);
        rs->overflow32.assign(un, false);
        rs->fraction.assign(un, false);
        try {
            FetchRows(*engine, *st, *rs, secrets);
        } catch (...) {
            // A read stopped halfway (the user cancelled it) leaves the statement ready to run again.
            st->Reset();
            throw;
        }
    } else {
        while (st->Step()) {
        }
    }
    st->Reset();
    // A DDL statement drops the engine's schema knowledge and every cached translation, as column
    // types may have changed.
    if (tr.ddl) {
        engine->ForgetSchema();
        cache.clear();
    }
    return engine->Changes();
}

// ---- the function registry ----

namespace {

// An ERP function as the engine calls it: its arguments as variants, its count checked here
// (the engine takes any number under one name).
void RoutineScalar(Call& call, const Value* argv, int argc) {
    const auto* r = static_cast<const Routine*>(call.data);
    // A negative maxArgs sets no upper bound; with minArgs 1 and maxArgs 2, calls with 0 or 3
    // arguments are refused.
    if (argc < r->minArgs || (r->maxArgs >= 0 && argc > r->maxArgs))
        throw DatabaseError("ORA-06553: PLS-306: wrong number or types of arguments in call to '" + r->name + "'", 6553);
    std::vector<rtl::Variant> args;
    args.reserve(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) args.push_back(ToVariant(argv[i]));
    CallContext cc{*r->connection};
    ResultVariant(call, r->scalar(cc, Args(args)));
}

// Prefixes ora_ and turns each dot into two underscores: PKG.F becomes ora_PKG__F.
std::string EngineName(const std::string& upper) {
    std::string s = "ora_";
    for (char ch : upper) s += ch == '.' ? std::string("__") : std::string(1, ch);
    return s;
}

}  // namespace

// Names are upper-cased and limited to letters, digits, _, ., $ and #; registering a name again
// reuses its Routine, whose address, held by unique_ptr, is the one the engine was handed.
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

// The engine takes any count (args -1) and RoutineScalar checks the range; the cache is cleared
// because translations resolve names through the registry.
void Registry::AddScalar(const std::string& name, int minArgs, int maxArgs, ScalarFunction fn, bool deterministic) {
    Routine& r = Slot(name);
    r.kind = dialect::Catalog::Kind::Scalar;
    r.minArgs = minArgs;
    r.maxArgs = maxArgs;
    r.scalar = std::move(fn);
    ScalarSpec definition;
    definition.name = r.engineName;
    definition.args = -1;
    definition.deterministic = deterministic;
    definition.body = RoutineScalar;
    definition.data = &r;
    ConnectionAccess::Of(connection_).engine->CreateFunction(definition);
    ConnectionAccess::Of(connection_).cache.clear();
}

// A procedure is only recorded here, with nothing created in the engine; block steps reach it
// through CallProcedure.
void Registry::AddProcedure(const std::string& name, Procedure fn) {
    Routine& r = Slot(name);
    r.kind = dialect::Catalog::Kind::Procedure;
    r.procedure = std::move(fn);
    ConnectionAccess::Of(connection_).cache.clear();
}

void Registry::AddTable(const std::string& name, std::vector<std::string> columns, int argCount, TableFunction fn) {
    // A table function takes 0 to 30 arguments and at least one column, and a name can be
    // registered as a table function only once.
    if (argCount < 0 || argCount > 30) throw DatabaseError("Número de argumentos inválido para " + name);
    if (columns.empty()) throw DatabaseError("Função de tabela sem colunas: " + name);
    Routine& r = Slot(name);
    if (r.kind == dialect::Catalog::Kind::Table) throw DatabaseError("Função de tabela já registrada: " + r.name);
    r.kind = dialect::Catalog::Kind::Table;
    r.minArgs = r.maxArgs = argCount;
    r.columns = std::move(columns);
    r.table = std::move(fn);
    TableFunctionSpec definition;
    definition.name = r.engineName;
    definition.columns = r.columns;
    definition.args = argCount;
    Routine* routine = &r;
    // The body captures the Routine's address, which the registry's map keeps in place for the
    // registry's life.
    definition.body = [routine](std::span<const rtl::Variant> args) {
        CallContext cc{*routine->connection};
        return routine->table(cc, Args(args));
    };
    ConnectionAccess::Of(connection_).engine->CreateTableFunction(definition);
    ConnectionAccess::Of(connection_).cache.clear();
}

bool Registry::Has(const std::string& name) const { return Find(name) != nullptr; }

const Routine* Registry::Find(const std::string& name) const {
    // Lookup is by the upper-cased name, so case never matters; an unknown name gives nullptr.
    auto it = routines_.find(Upper(name));
    return it == routines_.end() ? nullptr : it->second.get();
}

}  // namespace db
