// SQLite implementation of the engine interface, and the mapping of SQLite error texts to the
// ORA-style messages the error form looks up.
#include "platform/db/sqlite/engine.h"

#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/db/ascii.h"
#include "platform/db/dialect/write/sqlite/writer.h"
#include "platform/db/engine_registry.h"
#include "platform/db/errors.h"
#include "platform/rtl/temp_file.h"

namespace db::sqlite {

namespace {

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

using detail::Upper;

// The engine's own temporary files go to the folder of the system's others (TMPDIR, else /tmp),
// never to a folder the engine picks by itself. The setting is the process's: set under a lock.
void UseTempFolder() {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    const std::string dir = rtl::TempFolder();
    if (sqlite3_temp_directory && dir == sqlite3_temp_directory) return;
    sqlite3_free(sqlite3_temp_directory);
    sqlite3_temp_directory = sqlite3_mprintf("%s", dir.c_str());
}

}  // namespace

class SqliteStatement : public Statement {
public:
    SqliteStatement(SqliteEngine& engine, sqlite3* db, sqlite3_stmt* st) : engine_(engine), db_(db), st_(st) {}
    ~SqliteStatement() override { sqlite3_finalize(st_); }

    int ParamCount() const override { return sqlite3_bind_parameter_count(st_); }
    void Bind(int pos, const rtl::Variant& v) override {
        int rc = SQLITE_OK;
        switch (v.Type()) {
            case rtl::varEmpty:
            case rtl::varNull: rc = sqlite3_bind_null(st_, pos); break;
            case rtl::varSmallint: case rtl::varInteger: case rtl::varShortInt: case rtl::varByte:
            case rtl::varWord: case rtl::varLongWord: case rtl::varInt64:
                rc = sqlite3_bind_int64(st_, pos, v.RawInt()); break;
            case rtl::varBoolean: rc = sqlite3_bind_int(st_, pos, v.RawInt() ? 1 : 0); break;
            case rtl::varSingle: case rtl::varDouble: rc = sqlite3_bind_double(st_, pos, v.RawDouble()); break;
            case rtl::varDate: rc = sqlite3_bind_double(st_, pos, DateToEngine(v.RawDouble())); break;
            case rtl::varCurrency: rc = sqlite3_bind_double(st_, pos, v.ToDouble()); break;
            default: {
                const std::string& s = v.RawString();
                // Oracle reads an empty text as NULL.
                rc = s.empty() ? sqlite3_bind_null(st_, pos)
                               : sqlite3_bind_text(st_, pos, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
            }
        }
        if (rc != SQLITE_OK) ThrowEngineError(sqlite3_errmsg(db_));
    }
    void BindBlob(int pos, const std::string& bytes) override {
        if (sqlite3_bind_blob(st_, pos, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            ThrowEngineError(sqlite3_errmsg(db_));
    }
    void BindNull(int pos) override { Check(sqlite3_bind_null(st_, pos)); }
    void BindInt(int pos, int64_t v) override { Check(sqlite3_bind_int64(st_, pos, v)); }
    void BindFloat(int pos, double v) override { Check(sqlite3_bind_double(st_, pos, v)); }
    void BindText(int pos, std::string_view v) override {
        Check(sqlite3_bind_text(st_, pos, v.data() ? v.data() : "", static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    void ClearBindings() override { sqlite3_clear_bindings(st_); }
    bool Step() override {
        int rc = engine_.Run([this] { return sqlite3_step(st_); });
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        std::string msg = sqlite3_errmsg(db_);
        sqlite3_reset(st_);
        // the statement's own writes were undone: caches over them must look again
        ++engine_.anyChange_;
        engine_.RaiseWorkStop();
        try {
            engine_.Fail(rc, msg);
        } catch (const DatabaseError& e) {
            if (e.Code() == 1400 && IsUpdateText(sqlite3_sql(st_))) throw NullUpdateError(e);
            throw;
        }
    }
    void Reset() override { sqlite3_reset(st_); }
    int ColumnCount() const override { return sqlite3_column_count(st_); }
    std::string ColumnName(int col) const override {
        const char* n = sqlite3_column_name(st_, col);
        return n ? n : "";
    }
    std::string ColumnDeclType(int col) const override {
        const char* t = sqlite3_column_decltype(st_, col);
        return t ? t : "";
    }
    StorageKind ColumnKind(int col) const override {
        switch (sqlite3_column_type(st_, col)) {
            case SQLITE_INTEGER: return StorageKind::Integer;
            case SQLITE_FLOAT: return StorageKind::Float;
            case SQLITE_TEXT: return StorageKind::Text;
            case SQLITE_BLOB: return StorageKind::Blob;
            default: return StorageKind::Null;
        }
    }
    int64_t ColumnInt(int col) const override { return sqlite3_column_int64(st_, col); }
    double ColumnFloat(int col) const override { return sqlite3_column_double(st_, col); }
    std::string ColumnText(int col) const override {
        const void* p = sqlite3_column_type(st_, col) == SQLITE_BLOB ? sqlite3_column_blob(st_, col)
                                                                     : static_cast<const void*>(sqlite3_column_text(st_, col));
        int n = sqlite3_column_bytes(st_, col);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }
    std::string_view ColumnView(int col) const override {
        const void* p = sqlite3_column_type(st_, col) == SQLITE_BLOB ? sqlite3_column_blob(st_, col)
                                                                     : static_cast<const void*>(sqlite3_column_text(st_, col));
        int n = sqlite3_column_bytes(st_, col);
        return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
    }
    Value ColumnValue(int col) const override { return Read(col); }
    void RowValues(Value* out, int count) const override {
        for (int i = 0; i < count; ++i) out[i] = Read(i);
    }
    bool ReadOnly() const override { return sqlite3_stmt_readonly(st_) != 0; }

private:
    // One call for the value's kind and bytes: the value is read on the thread stepping the
    // statement, the only one that uses the connection meanwhile.
    Value Read(int col) const {
        sqlite3_value* v = sqlite3_column_value(st_, col);
        switch (sqlite3_value_type(v)) {
            case SQLITE_INTEGER: return Value::Int(sqlite3_value_int64(v));
            case SQLITE_FLOAT: return Value::Float(sqlite3_value_double(v));
            case SQLITE_TEXT: {
                const unsigned char* p = sqlite3_value_text(v);
                const auto len = static_cast<size_t>(sqlite3_value_bytes(v));
                return Value::Text(p ? std::string_view(reinterpret_cast<const char*>(p), len) : std::string_view());
            }
            case SQLITE_BLOB: {
                const void* p = sqlite3_value_blob(v);
                const auto len = static_cast<size_t>(sqlite3_value_bytes(v));
                return Value::Blob(p ? std::string_view(static_cast<const char*>(p), len) : std::string_view());
            }
            default: return Value();
        }
    }
    void Check(int rc) const {
        if (rc != SQLITE_OK) ThrowEngineError(sqlite3_errmsg(db_));
    }
    SqliteEngine& engine_;
    sqlite3* db_;
    sqlite3_stmt* st_;
};

[[noreturn]] void ThrowEngineError(const std::string& message) {
    if (StartsWith(message, "ORA-") && message.size() >= 9) {
        throw DatabaseError(message, std::atoi(message.c_str() + 4));
    }
    // the file is something else: its opener says so in its own words
    if (message == "file is not a database") throw DatabaseError(message, kNotADatabase);
    struct Known { const char* prefix; int code; const char* text; };
    static const Known known[] = {
        {"UNIQUE constraint failed", 1, "ORA-00001: unique constraint violated"},
        {"PRIMARY KEY must be unique", 1, "ORA-00001: unique constraint violated"},
        {"NOT NULL constraint failed", 1400, "ORA-01400: cannot insert NULL"},
        {"FOREIGN KEY constraint failed", 2291, "ORA-02291: integrity constraint violated - parent key not found"},
        {"CHECK constraint failed", 2290, "ORA-02290: check constraint violated"},
        {"no such table", 942, "ORA-00942: table or view does not exist"},
        {"no such column", 904, "ORA-00904: invalid identifier"},
        {"no such function", 904, "ORA-00904: invalid identifier"},
        {"ambiguous column name", 918, "ORA-00918: column ambiguously defined"},
        {"integer overflow", 1426, "ORA-01426: numeric overflow"},
        {"misuse of aggregate", 934, "ORA-00934: group function is not allowed here"},
        {"aggregate functions are not allowed", 934, "ORA-00934: group function is not allowed here"},
        {"misuse of window function", 30483, "ORA-30483: window functions are not allowed here"},
        {"wrong number of arguments", 909, "ORA-00909: invalid number of arguments"},
        {"unrecognized token", 911, "ORA-00911: invalid character"},
        {"incomplete input", 900, "ORA-00900: invalid SQL statement"},
        {"a GROUP BY clause is required", 979, "ORA-00979: not a GROUP BY expression"},
        {"sub-select returns", 913, "ORA-00913: too many values"},
        {"SELECTs to the left and right", 1789, "ORA-01789: query block has incorrect number of result columns"},
        {"table ", 955, nullptr},
        {"database is locked", 54, "ORA-00054: resource busy and acquire with NOWAIT specified"},
        {"database table is locked", 54, "ORA-00054: resource busy and acquire with NOWAIT specified"},
        {"interrupted", 1013, "ORA-01013: user requested cancel of current operation"},
        {"Expression tree is too large", 1706, "ORA-01706: the statement nests too deep"},
        {"parser stack overflow", 1706, "ORA-01706: the statement nests too deep"},
        {"too many terms", 1706, "ORA-01706: the statement nests too deep"},
    };
    for (const auto& k : known) {
        if (!StartsWith(message, k.prefix)) continue;
        if (!k.text) {
            if (message.find("already exists") == std::string::npos) continue;
            throw DatabaseError("ORA-00955: name is already used by an existing object (" + message + ")", 955);
        }
        throw DatabaseError(std::string(k.text) + " (" + message + ")", k.code);
    }
    // The engine's sorts and temporary tables fill the temporary folder as often as the database's own.
    if (StartsWith(message, "database or disk is full"))
        throw DatabaseError("ORA-01652: " + message + ": a pasta temporária \"" + rtl::TempFolder() +
                                "\" (TMPDIR) ou a pasta do banco de dados está cheia. Libere espaço ou indique em TMPDIR outra pasta.",
                            1652);
    // near "x": syntax error
    if (StartsWith(message, "near ")) {
        if (message.find("near \")\"") != std::string::npos || message.find("near \"(\"") != std::string::npos)
            throw DatabaseError("ORA-00907: missing right parenthesis (" + message + ")", 907);
        throw DatabaseError("ORA-00900: invalid SQL statement (" + message + ")", 900);
    }
    // Any other text of the engine: one fixed code, the engine's words kept as its arguments.
    throw DatabaseError("ORA-00600: internal error code, arguments: [" + message + "]", 600);
}

SqliteEngine::SqliteEngine(const std::string& path, const EngineOptions& options) {
    const int mode = options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &db_, mode | SQLITE_OPEN_URI, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("Não foi possível abrir o banco de dados " + path + ": " + msg);
    }
    // A file that is no database fails here, before the destructor would run: close it on the way out.
    try {
        sqlite3_extended_result_codes(db_, 0);
        UseTempFolder();
        // Double-quoted text is always a name, never a string literal.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        sqlite3_busy_timeout(db_, options.busyTimeoutMs);
        sqlite3_update_hook(db_, &SqliteEngine::OnUpdate, this);
        sqlite3_rollback_hook(db_, &SqliteEngine::OnRollback, this);
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &SqliteEngine::OnStatement, this);
        memory_ = path == ":memory:" || path.empty();
        path_ = path;
        busyTimeoutMs_ = options.busyTimeoutMs;
        // Only a database this open creates (no page yet) is put in WAL mode: an existing file keeps
        // the journal its owner chose, and a read-only one needs none to be read.
        if (options.walMode && !options.readOnly && !memory_ && PageCount() == 0) Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA foreign_keys=ON");
        // Oracle's LIKE tells upper from lower case, and its DUAL is there on every session.
        Exec("PRAGMA case_sensitive_like = ON");
        Exec("CREATE TEMP VIEW IF NOT EXISTS DUAL AS SELECT 'X' AS DUMMY");
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

int64_t SqliteEngine::PageCount() {
    auto st = Prepare("PRAGMA page_count");
    return st->Step() ? st->ColumnInt(0) : 0;
}

namespace {

// A WAL database keeps its log and shared index beside it: byte 18 of its header is 2.
bool IsWalFile(const std::string& path) {
    unsigned char header[20] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const bool read = std::fread(header, 1, sizeof header, f) == sizeof header;
    std::fclose(f);
    return read && header[18] == 2;
}

}  // namespace

namespace {

// Free bytes for an unprivileged writer in a folder; -1 when the folder cannot be asked.
long long FreeBytes(const std::string& folder) {
    struct statvfs fs {};
    if (::statvfs(folder.c_str(), &fs) != 0) return -1;
    return static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize);
}

// The system's reason for a failed read or write, in the system's words.
std::string StorageReason(int sys) {
    switch (sys) {
        case ENOSPC: return "não há espaço livre no disco";
        case EDQUOT: return "a cota de disco do usuário se esgotou";
        case EFBIG: return "o arquivo chegou ao maior tamanho que o sistema permite a este programa";
        case EIO: return "o disco respondeu com um erro de entrada e saída";
        case EROFS: return "o disco está montado só para leitura";
        case EACCES: case EPERM: return "falta permissão de gravação";
        case 0: return "o disco respondeu com um erro";
        default: return std::string(std::strerror(sys)) + " (errno " + std::to_string(sys) + ")";
    }
}

// Whether the process's file size limit stops the file or a file beside it from growing (the
// engine does not always keep the system's EFBIG for the caller).
bool AtFileSizeLimit(const std::string& path) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    for (const char* suffix : {"", "-journal", "-wal"}) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path + suffix, ec);
        if (!ec && size + 65536 >= limit.rlim_cur) return true;
    }
    return false;
}

}  // namespace

void SqliteEngine::FailStorage(int rc) const {
    if (memory_ || (rc != SQLITE_FULL && rc != SQLITE_IOERR)) return;
    const int ext = sqlite3_extended_errcode(db_);
    const int sys = sqlite3_system_errno(db_);
    const std::string folder = std::filesystem::absolute(path_).parent_path().string();
    const long long folderFree = FreeBytes(folder);
    constexpr long long kNearlyFull = 1 << 20;
    // A full temporary folder (a large sort) is the temporary folder's message, given by the caller.
    if (rc == SQLITE_FULL && sys != EFBIG && sys != EDQUOT && folderFree >= kNearlyFull &&
        FreeBytes(rtl::TempFolder()) < kNearlyFull)
        return;
    const bool shm = ext == SQLITE_IOERR_SHMOPEN || ext == SQLITE_IOERR_SHMSIZE || ext == SQLITE_IOERR_SHMMAP ||
                     ext == SQLITE_IOERR_SHMLOCK;
    const std::string what = shm ? "o arquivo \"" + path_ + "-shm\", que o banco de dados \"" + path_ + "\" mantém ao lado dele,"
                                 : "o banco de dados \"" + path_ + "\"";
    const bool capped = sys == EFBIG || AtFileSizeLimit(path_);
    if (capped || sys == EDQUOT || (rc == SQLITE_FULL && sys == 0 && folderFree >= kNearlyFull))
        throw DatabaseError("ORA-01144: " + what + " não pode crescer: " +
                                (capped ? StorageReason(EFBIG)
                                        : sys ? StorageReason(sys) : std::string("chegou ao número máximo de páginas definido nele")) +
                                ". O comando não foi gravado.",
                            kStorageCannotGrow);
    if (sys == ENOSPC || rc == SQLITE_FULL || (folderFree >= 0 && folderFree < kNearlyFull))
        throw DatabaseError("ORA-01653: a pasta \"" + folder + "\" está cheia: " + what + " não pode ser gravado" +
                                (shm ? "" : " (nem os arquivos -journal, -wal e -shm ao lado dele)") +
                                ". Libere espaço nessa pasta ou mova o banco para outra; o comando não foi gravado.",
                            kStorageFull);
    throw DatabaseError("ORA-01114: erro ao ler ou gravar " + what + " na pasta \"" + folder + "\": " + StorageReason(sys) +
                            ". Confira o disco; o comando não foi gravado.",
                        kStorageError);
}

void SqliteEngine::Fail(int rc, const std::string& message) const {
    FailStorage(rc);
    if (rc == SQLITE_BUSY) {
        const int seconds = (busyTimeoutMs_ + 999) / 1000;
        throw DatabaseError("ORA-00054: o banco de dados \"" + path_ + "\" está bloqueado por outro programa que o grava; " +
                                "esperou-se " + std::to_string(seconds) + " s. Tente de novo quando esse programa terminar.",
                            kLocked);
    }
    // A WAL database is read through its log and index beside it: in a folder that cannot be
    // written they cannot be made, and the file cannot be read there.
    if ((rc == SQLITE_CANTOPEN || rc == SQLITE_READONLY) && !memory_ && IsWalFile(path_)) {
        const std::string folder = std::filesystem::absolute(path_).parent_path().string();
        if (::access(folder.c_str(), W_OK) != 0)
            throw DatabaseError("o banco de dados \"" + path_ + "\" está no modo WAL, que precisa criar arquivos ao lado dele, e a pasta \"" +
                                    folder + "\" é só de leitura. Copie o banco para uma pasta gravável ou dê permissão de escrita nessa pasta.",
                                kReadOnlyFolder);
    }
    if (rc == SQLITE_READONLY)
        throw DatabaseError("ORA-16000: o banco de dados \"" + path_ + "\" está aberto só para leitura: o arquivo ou a sua pasta não pode ser gravado.",
                            16000);
    ThrowEngineError(message);
}

std::vector<std::string> SqliteEngine::RelationNames(Relations which) {
    const char* sql = which == Relations::Tables
                          ? "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"
                          : "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                            "ORDER BY name";
    auto st = Prepare(sql);
    std::vector<std::string> names;
    while (st->Step()) names.push_back(st->ColumnText(0));
    return names;
}

SqliteEngine::~SqliteEngine() {
    for (auto* st : versionStmt_) sqlite3_finalize(st);
    sqlite3_finalize(dataVersionStmt_);
    sqlite3_close_v2(db_);
}

std::unique_ptr<Statement> SqliteEngine::Prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &st, &tail);
    if (rc != SQLITE_OK) Fail(rc, sqlite3_errmsg(db_));
    if (!st) throw DatabaseError("ORA-00900: invalid SQL statement", 900);
    return std::make_unique<SqliteStatement>(*this, db_, st);
}

void SqliteEngine::Exec(const std::string& sql) {
    // ROLLBACK TO a savepoint undoes writes without calling the rollback hook.
    size_t word = sql.find_first_not_of(" \t\r\n");
    if (word != std::string::npos && sql.size() - word >= 8 && Upper(sql.substr(word, 8)) == "ROLLBACK") ++anyChange_;
    char* err = nullptr;
    if (int rc = Run([&] { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err); }); rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        RaiseWorkStop();
        Fail(rc, msg);
    }
}

void SqliteEngine::OnUpdate(void* self, int, const char*, const char* table, long long) {
    auto* e = static_cast<SqliteEngine*>(self);
    ++e->hookedChanges_;
    for (auto& w : e->watches_)
        for (const auto& t : w.tables)
            if (sqlite3_stricmp(t.c_str(), table) == 0) {
                ++w.version;
                break;
            }
}

void SqliteEngine::OnRollback(void* self) { ++static_cast<SqliteEngine*>(self)->anyChange_; }

// A statement's reads come from one snapshot of the file, so other connections' commits can only
// appear between statements: counting statement starts lets the watch ask the file once per statement.
int SqliteEngine::OnStatement(unsigned, void* self, void* stmt, void*) {
    auto* e = static_cast<SqliteEngine*>(self);
    if (stmt != e->dataVersionStmt_) ++e->statements_;
    return 0;
}

// Called every kWorkHookOps virtual-machine steps of a statement. An exception cannot cross the
// engine's C frames: it is kept, and a non-zero answer interrupts the statement.
int SqliteEngine::OnProgress(void* self) {
    auto* e = static_cast<SqliteEngine*>(self);
    if (e->inWorkHook_ || !e->workHook_ || e->workStopped_) return e->workStopped_ ? 1 : 0;
    e->inWorkHook_ = true;
    try {
        // A copy: the hook may pump the window loop, where another hook is set and restored.
        const WorkHook hook = e->workHook_;
        hook();
    } catch (...) {
        e->workStopped_ = std::current_exception();
    }
    e->inWorkHook_ = false;
    return e->workStopped_ ? 1 : 0;
}

void SqliteEngine::RaiseWorkStop() {
    if (!workStopped_) return;
    // The outermost call takes the stop with it; one inside it leaves it for the calls around.
    if (depth_ == 0) std::rethrow_exception(std::exchange(workStopped_, nullptr));
    std::rethrow_exception(workStopped_);
}

Engine::WorkHook SqliteEngine::SetWorkHook(WorkHook hook) {
    // Often enough for a window to repaint smoothly, seldom enough to cost nothing measurable.
    constexpr int kWorkHookOps = 20000;
    WorkHook previous = std::exchange(workHook_, std::move(hook));
    sqlite3_progress_handler(db_, workHook_ ? kWorkHookOps : 0, workHook_ ? &SqliteEngine::OnProgress : nullptr, this);
    return previous;
}

int SqliteEngine::WatchTables(const std::vector<std::string>& tables) {
    Watch w;
    for (const auto& t : tables) w.tables.push_back(Upper(t));
    watches_.push_back(std::move(w));
    return static_cast<int>(watches_.size()) - 1;
}

int64_t SqliteEngine::WatchVersion(int watch) {
    if (watch < 0 || static_cast<size_t>(watch) >= watches_.size()) throw DatabaseError("Observação de tabelas inválida");
    // Changes the update hook does not see (a DELETE without WHERE truncates the table) still
    // count in the connection's total.
    int64_t unreported = sqlite3_total_changes64(db_) - hookedChanges_;
    if (unreported != unreported_) {
        unreported_ = unreported;
        ++anyChange_;
    }
    // Commits by other connections move the file's data version (this connection's own do not).
    if (!memory_ && statements_ != versionCheckedAt_) {
        versionCheckedAt_ = statements_;
        if (!dataVersionStmt_) {
            const int rc = sqlite3_prepare_v3(db_, "PRAGMA main.data_version", -1, SQLITE_PREPARE_PERSISTENT, &dataVersionStmt_, nullptr);
            if (rc != SQLITE_OK) Fail(rc, sqlite3_errmsg(db_));
        }
        const int rc = sqlite3_step(dataVersionStmt_);
        const int64_t dv = rc == SQLITE_ROW ? sqlite3_column_int64(dataVersionStmt_, 0) : -1;
        sqlite3_reset(dataVersionStmt_);
        if (rc != SQLITE_ROW) {
            versionCheckedAt_ = -1;  // asked again by the next look, once the file answers
            Fail(rc, sqlite3_errmsg(db_));
        }
        if (dv != dataVersion_) {
            dataVersion_ = dv;
            ++anyChange_;
        }
    }
    return anyChange_ + watches_[static_cast<size_t>(watch)].version;
}

int64_t SqliteEngine::Changes() const { return sqlite3_changes64(db_); }
int64_t SqliteEngine::TotalChanges() const { return sqlite3_total_changes64(db_); }

bool SqliteEngine::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int64_t SqliteEngine::SchemaVersion() {
    int64_t v = 0;
    const char* sqls[2] = {"PRAGMA main.schema_version", "PRAGMA temp.schema_version"};
    for (int i = 0; i < 2; ++i) {
        if (!versionStmt_[i]) {
            const int rc = sqlite3_prepare_v3(db_, sqls[i], -1, SQLITE_PREPARE_PERSISTENT, &versionStmt_[i], nullptr);
            if (rc != SQLITE_OK) Fail(rc, sqlite3_errmsg(db_));
        }
        const int rc = sqlite3_step(versionStmt_[i]);
        if (rc == SQLITE_ROW) v = v * 1000003 + sqlite3_column_int64(versionStmt_[i], 0);
        sqlite3_reset(versionStmt_[i]);
        // A locked or failing file gives no version: no cache may be kept or dropped by a guess.
        if (rc != SQLITE_ROW) Fail(rc, sqlite3_errmsg(db_));
    }
    return v;
}

const Engine::ColumnList& SqliteEngine::TableColumns(const std::string& table) {
    int64_t version = SchemaVersion();
    if (version != typesVersion_) {
        columnTypes_.clear();
        typesVersion_ = version;
    }
    std::string t = Upper(table);
    auto it = columnTypes_.find(t);
    if (it != columnTypes_.end()) return it->second;
    ColumnList cols;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "SELECT name, type FROM pragma_table_info(?1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const char* n = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const char* ty = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            if (n) cols.emplace_back(n, ty ? ty : "");
        }
    }
    sqlite3_finalize(st);
    // A table asked about while the file is locked is not a table without columns: nothing is kept.
    if (rc != SQLITE_DONE) Fail(rc, sqlite3_errmsg(db_));
    MarkViewDates(table, cols);
    return columnTypes_.emplace(t, std::move(cols)).first->second;
}

// The engine declares a view's column only where it is a plain column of a table, so the dialect
// writes into the view's text which of its columns are dates, as the first comment after
// CREATE VIEW name AS: "/*ora_dates 1 3*/" (positions from 1).
void SqliteEngine::MarkViewDates(const std::string& view, ColumnList& cols) {
    if (cols.empty()) return;
    sqlite3_stmt* st = nullptr;
    const char* sql = "SELECT sql FROM sqlite_master WHERE type = 'view' AND name = ?1 "
                      "UNION ALL SELECT sql FROM sqlite_temp_master WHERE type = 'view' AND name = ?1";
    std::string text;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, view.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            if (const unsigned char* v = sqlite3_column_text(st, 0)) text = reinterpret_cast<const char*>(v);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(rc, sqlite3_errmsg(db_));
    // the words up to the AS that ends the head, a quoted name read whole
    size_t at = 0;
    for (;;) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at >= text.size()) return;
        size_t start = at;
        if (text[at] == '"') {
            at = text.find('"', at + 1);
            if (at == std::string::npos) return;
            ++at;
            continue;
        }
        while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_' || text[at] == '.')) ++at;
        if (at == start) return;  // anything else before AS: no mark to read
        if (Upper(text.substr(start, at - start)) == "AS") break;
    }
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    static const std::string mark = "/*ora_dates ";
    if (text.compare(at, mark.size(), mark) != 0) return;
    size_t end = text.find("*/", at);
    if (end == std::string::npos) return;
    const char* p = text.c_str() + at + mark.size();
    const char* stop = text.c_str() + end;
    while (p < stop) {
        char* next = nullptr;
        long position = std::strtol(p, &next, 10);
        if (next == p) break;
        p = next;
        if (position >= 1 && static_cast<size_t>(position) <= cols.size()) {
            std::string& type = cols[static_cast<size_t>(position) - 1].second;
            std::string u = Upper(type);
            if (u != "DATE" && u.rfind("TIMESTAMP", 0) != 0) type = "DATE";
        }
    }
}

std::string SqliteEngine::ColumnDeclType(const std::string& table, const std::string& column) {
    std::string c = Upper(column);
    for (const auto& [name, type] : TableColumns(table))
        if (Upper(name) == c) return type;
    return "";
}

const dialect::write::Writer& SqliteEngine::DialectWriter() const { return dialect::write::sqlite::SqliteWriter(); }

int64_t SqliteEngine::TakeRole(const std::string& role, const std::string& password, const std::string& expected) {
    if (expected.empty() || password != expected)
        throw DatabaseError("ORA-01979: missing or invalid password for role '" + role + "'", 1979);
    return Changes();
}

const EngineEntry& Entry() {
    static const EngineEntry entry{
        [](const std::string& path, const EngineOptions& options) -> std::unique_ptr<Engine> {
            return std::make_unique<SqliteEngine>(path, options);
        },
        [](const std::string& path) { return path; },
    };
    return entry;
}

}  // namespace db::sqlite
