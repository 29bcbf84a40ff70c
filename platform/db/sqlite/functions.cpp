// The embedded engine's side of registered functions: scalar functions, aggregates and window
// functions over the engine's aggregate memory, and table functions as eponymous virtual tables
// whose arguments are hidden columns. Values cross as db::Value, never as the engine's own type.
#include <sqlite3.h>

#include <cstring>
#include <exception>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/db/errors.h"
#include "platform/db/sqlite/engine.h"

namespace db::sqlite {

namespace {

// Copies the engine's value by its storage class, and SQL NULL becomes an empty Value. Text is
// read before its byte count so the count is of the UTF-8 form. A null pointer, which the engine
// may give for an empty value, becomes an empty view instead of being read.
Value FromNative(sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return Value::Int(sqlite3_value_int64(v));
        case SQLITE_FLOAT: return Value::Float(sqlite3_value_double(v));
        case SQLITE_TEXT: {
            const unsigned char* p = sqlite3_value_text(v);
            const auto n = static_cast<size_t>(sqlite3_value_bytes(v));
            return Value::Text(p ? std::string_view(reinterpret_cast<const char*>(p), n) : std::string_view());
        }
        case SQLITE_BLOB: {
            const void* p = sqlite3_value_blob(v);
            const auto n = static_cast<size_t>(sqlite3_value_bytes(v));
            return Value::Blob(p ? std::string_view(static_cast<const char*>(p), n) : std::string_view());
        }
        default: return Value();
    }
}

// The arguments of one call as values: on the stack for the usual few (built only as many as
// there are), so a call allocates nothing.
class Arguments {
public:
    // Up to kSmall values are built in place in small_. More go to large_, whose default values
    // are then overwritten in place. With argc 0 nothing is built.
    Arguments(int argc, sqlite3_value** argv) {
        Value* out = reinterpret_cast<Value*>(small_);
        if (argc > kSmall) {
            large_.resize(static_cast<size_t>(argc));
            out = large_.data();
        }
        for (int i = 0; i < argc; ++i) new (out + i) Value(FromNative(argv[i]));
        data_ = out;
    }
    const Value* Data() const { return data_; }

private:
    // No destructor is written because the values placed in small_ need none, and this checks that
    // at compile time.
    static_assert(std::is_trivially_destructible_v<Value>);
    static constexpr int kSmall = 12;
    alignas(Value) unsigned char small_[kSmall * sizeof(Value)];
    std::vector<Value> large_;
    const Value* data_ = nullptr;
};

class SqliteCall final : public Call {
public:
    explicit SqliteCall(sqlite3_context* ctx, void* userData) : ctx_(ctx) { data = userData; }
    void ResultNull() override { sqlite3_result_null(ctx_); }
    void ResultInt(int64_t v) override { sqlite3_result_int64(ctx_, v); }
    void ResultFloat(double v) override { sqlite3_result_double(ctx_, v); }
    void ResultText(std::string_view v) override {
        // An empty view may have no data pointer, so an empty literal is passed for it.
        // SQLITE_TRANSIENT makes the engine copy the bytes, so the view need not outlive the call.
        sqlite3_result_text(ctx_, v.data() ? v.data() : "", static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void ResultBlob(std::string_view v) override {
        sqlite3_result_blob(ctx_, v.data() ? v.data() : "", static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void* Aux(int arg) override { return sqlite3_get_auxdata(ctx_, arg); }
    void SetAux(int arg, void* p, void (*release)(void*)) override { sqlite3_set_auxdata(ctx_, arg, p, release); }
    // Length -1 has the engine read the message up to its terminating zero.
    void Fail(const char* message) { sqlite3_result_error(ctx_, message, -1); }

private:
    sqlite3_context* ctx_;
};

// The user data is the ScalarSpec that CreateFunction keeps in scalars_. An exception from the
// body becomes the statement's error with its text, so it never unwinds through the engine's C
// frames.
void ScalarThunk(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto* definition = static_cast<const ScalarSpec*>(sqlite3_user_data(ctx));
    SqliteCall call(ctx, definition->data);
    try {
        Arguments args(argc, argv);
        definition->body(call, args.Data(), argc);
    } catch (const std::exception& e) {
        call.Fail(e.what());
    }
}

// An aggregate's state lives in the engine's aggregate memory, which is aligned for doubles only:
// the state sits at the first address of its own alignment after a word that says it was made.
struct StateSlot {
    uint64_t made;
};
// The size leaves room to round up. With stateAlign 16 and stateSize 24 it asks for 8+16+24 = 48
// bytes; at base 0x1000 the state lands at 0x1010 and ends at 0x1028, inside the block. The engine
// zero-fills a new block, so made reads 0 until make has run. With make false and no block yet,
// asking for 0 bytes gives null. stateAlign must be at least 1.
void* StateOf(sqlite3_context* ctx, const AggregateSpec& definition, bool make) {
    const size_t bytes = sizeof(StateSlot) + definition.stateAlign + definition.stateSize;
    auto* base = static_cast<unsigned char*>(sqlite3_aggregate_context(ctx, make ? static_cast<int>(bytes) : 0));
    if (!base) return nullptr;
    auto at = reinterpret_cast<uintptr_t>(base + sizeof(StateSlot));
    at = (at + definition.stateAlign - 1) / definition.stateAlign * definition.stateAlign;
    void* state = reinterpret_cast<void*>(at);
    auto* slot = reinterpret_cast<StateSlot*>(base);
    if (!slot->made) {
        if (!make) return nullptr;
        definition.make(state);
        slot->made = 1;
    }
    return state;
}

// Step and inverse share one body, and Inverse picks definition->inverse, which the engine calls
// as rows leave a window frame. The state is made on the first row, and a failed allocation
// reports out-of-memory instead of calling the body with no state.
template <bool Inverse>
void AggregateStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const auto* definition = static_cast<const AggregateSpec*>(sqlite3_user_data(ctx));
    SqliteCall call(ctx, definition->data);
    try {
        void* state = StateOf(ctx, *definition, true);
        if (!state) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        Arguments args(argc, argv);
        (Inverse ? definition->inverse : definition->step)(call, state, args.Data(), argc);
    } catch (const std::exception& e) {
        call.Fail(e.what());
    }
}

// Gives the window's current value without ending the state. Before any row the state is null, and
// value receives null.
void AggregateValue(sqlite3_context* ctx) {
    const auto* definition = static_cast<const AggregateSpec*>(sqlite3_user_data(ctx));
    SqliteCall call(ctx, definition->data);
    try {
        definition->value(call, StateOf(ctx, *definition, false));
    } catch (const std::exception& e) {
        call.Fail(e.what());
    }
}

// The group's value, then the state's end: the engine frees its memory after this call, also when
// the statement stops early.
void AggregateFinal(sqlite3_context* ctx) {
    const auto* definition = static_cast<const AggregateSpec*>(sqlite3_user_data(ctx));
    // The state is fetched without making it, so a group that saw no rows passes null to value and
    // skips destroy. destroy still runs when value threw, because the error was caught.
    void* state = StateOf(ctx, *definition, false);
    SqliteCall call(ctx, definition->data);
    try {
        definition->value(call, state);
    } catch (const std::exception& e) {
        call.Fail(e.what());
    }
    if (state) definition->destroy(state);
}

// A table function as an eponymous virtual table: its arguments are hidden columns.
struct TfTable {
    sqlite3_vtab base{};
    const TableFunctionSpec* definition = nullptr;
};
struct TfCursor {
    sqlite3_vtab_cursor base{};
    TableRows rows;
    std::vector<rtl::Variant> args;
    size_t pos = 0;
};

// Declares the columns in order, then one hidden column per argument: columns {a, b} with args 2
// give CREATE TABLE x(a, b, arg0 HIDDEN, arg1 HIDDEN). The error text is copied with
// sqlite3_mprintf because the engine frees it with sqlite3_free.
int TfConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** out, char** err) {
    const auto* definition = static_cast<const TableFunctionSpec*>(aux);
    std::string decl = "CREATE TABLE x(";
    for (size_t i = 0; i < definition->columns.size(); ++i) decl += (i ? ", " : "") + definition->columns[i];
    for (int i = 0; i < definition->args; ++i) decl += ", arg" + std::to_string(i) + " HIDDEN";
    decl += ")";
    int rc = sqlite3_declare_vtab(db, decl.c_str());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return rc;
    }
    // base is the first member, so the engine's sqlite3_vtab pointer casts back to this TfTable in
    // the other callbacks.
    auto* t = new TfTable();
    t->definition = definition;
    *out = &t->base;
    return SQLITE_OK;
}
int TfDisconnect(sqlite3_vtab* v) {
    delete reinterpret_cast<TfTable*>(v);
    return SQLITE_OK;
}
// Hidden argument k is column ncols+k. Each equality on it reaches TfFilter as argv[k] (argvIndex
// k+1) and is left out of the engine's own check. found keeps bit k for each bound argument.
int TfBestIndex(sqlite3_vtab* v, sqlite3_index_info* info) {
    auto* t = reinterpret_cast<TfTable*>(v);
    int ncols = static_cast<int>(t->definition->columns.size());
    int nargs = t->definition->args;
    int found = 0;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn < ncols || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        // An unusable constraint on an argument rejects this plan, so the planner tries an order
        // in which the argument's value is known.
        if (!c.usable) return SQLITE_CONSTRAINT;
        int arg = c.iColumn - ncols;
        info->aConstraintUsage[i].argvIndex = arg + 1;
        info->aConstraintUsage[i].omit = 1;
        found |= 1 << arg;
    }
    // Every argument must be bound. With 2 arguments found must be 3, so a call that gives only
    // the first (found 1) fails with the PLS-306 text. Any earlier message is freed first.
    if (found != (1 << nargs) - 1) {
        sqlite3_free(v->zErrMsg);
        v->zErrMsg = sqlite3_mprintf("ORA-06553: PLS-306: wrong number or types of arguments in call to '%s'",
                                     t->definition->name.c_str());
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
// Keeps the arguments in the cursor because TfColumn returns them for the hidden columns, and
// resets the position so a cursor can be filtered again. The body runs once here and its rows are
// held whole. An exception becomes the table's error text.
int TfFilter(sqlite3_vtab_cursor* cur, int, const char*, int argc, sqlite3_value** argv) {
    auto* c = reinterpret_cast<TfCursor*>(cur);
    auto* t = reinterpret_cast<TfTable*>(cur->pVtab);
    c->args.clear();
    for (int i = 0; i < argc; ++i) c->args.push_back(ToVariant(FromNative(argv[i])));
    c->pos = 0;
    try {
        c->rows = t->definition->body(std::span<const rtl::Variant>(c->args));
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
// Result columns come from the current row, and a row shorter than the declaration gives NULL.
// Hidden columns give back the argument values, and any other index gives NULL.
int TfColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col) {
    auto* c = reinterpret_cast<TfCursor*>(cur);
    auto* t = reinterpret_cast<TfTable*>(cur->pVtab);
    size_t ncols = t->definition->columns.size();
    size_t ucol = static_cast<size_t>(col);
    SqliteCall call(ctx, nullptr);
    if (ucol < ncols) {
        const auto& row = c->rows[c->pos];
        ResultVariant(call, ucol < row.size() ? row[ucol] : rtl::Variant::Null());
    } else if (ucol - ncols < c->args.size()) {
        ResultVariant(call, c->args[ucol - ncols]);
    } else {
        call.ResultNull();
    }
    return SQLITE_OK;
}
// The row's position serves as its rowid.
int TfRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid) {
    *rowid = static_cast<sqlite3_int64>(reinterpret_cast<TfCursor*>(cur)->pos);
    return SQLITE_OK;
}

// Built once and shared by every table function. With xCreate null the module is eponymous only,
// so the table exists under the function's name without CREATE VIRTUAL TABLE. xDestroy reuses the
// disconnect because nothing is stored.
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

}  // namespace

// The spec is copied into scalars_ under its name and arity, because the engine's callbacks read
// it through the user-data pointer while the function stays registered. The copy is registered
// before it takes the slot, so a failed registration throws and leaves the slot as it was.
void SqliteEngine::CreateFunction(const ScalarSpec& definition) {
    auto& slot = scalars_[{definition.name, definition.args}];
    auto kept = std::make_unique<ScalarSpec>(definition);
    int flags = SQLITE_UTF8 | (definition.deterministic ? SQLITE_DETERMINISTIC : 0);
    if (sqlite3_create_function_v2(db_, kept->name.c_str(), kept->args, flags, kept.get(), ScalarThunk, nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        ThrowEngineError(sqlite3_errmsg(db_));
    slot = std::move(kept);  // the engine no longer calls the one it replaced
}

// With an inverse, the aggregate is registered as a window function using step, final, value and
// inverse. Without one it is a plain aggregate, and AggregateValue is not installed.
void SqliteEngine::CreateAggregate(const AggregateSpec& definition) {
    auto& slot = aggregates_[{definition.name, definition.args}];
    auto kept = std::make_unique<AggregateSpec>(definition);
    int flags = SQLITE_UTF8 | (definition.deterministic ? SQLITE_DETERMINISTIC : 0);
    int rc = kept->inverse
                 ? sqlite3_create_window_function(db_, kept->name.c_str(), kept->args, flags, kept.get(), AggregateStep<false>,
                                                  AggregateFinal, AggregateValue, AggregateStep<true>, nullptr)
                 : sqlite3_create_function_v2(db_, kept->name.c_str(), kept->args, flags, kept.get(), nullptr, AggregateStep<false>,
                                              AggregateFinal, nullptr);
    if (rc != SQLITE_OK) ThrowEngineError(sqlite3_errmsg(db_));
    slot = std::move(kept);
}

// A name already registered is refused with a DatabaseError instead of being replaced. The module
// gets no destructor, so tables_ owns the spec that TfConnect receives as aux.
void SqliteEngine::CreateTableFunction(const TableFunctionSpec& definition) {
    if (tables_.count(definition.name)) throw DatabaseError("Função de tabela já registrada: " + definition.name);
    auto kept = std::make_unique<TableFunctionSpec>(definition);
    if (sqlite3_create_module_v2(db_, kept->name.c_str(), &TfModule(), kept.get(), nullptr) != SQLITE_OK)
        ThrowEngineError(sqlite3_errmsg(db_));
    tables_[definition.name] = std::move(kept);
}

}  // namespace db::sqlite
