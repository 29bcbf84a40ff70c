// Private parts of db::Connection shared by the connection, the query, the function registry and
// the Oracle built-ins: the engine, the dialect cache and the statement runner.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/field_type.h"
#include "platform/db/nls.h"
#include "platform/db/sqlite_engine.h"

struct sqlite3;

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

// Fetched rows, `width` cells per row, in chunks of whole rows: growing never moves the rows
// already fetched. A cell is 16 bytes (numbers inline, texts in a pool), so a large report's rows
// cost little memory to write.
class RowStore {
public:
    static constexpr size_t kRowsPerChunk = 4096;
    size_t width = 0;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void NewRow() {
        if (chunks_.empty() || chunks_.back().size() >= kRowsPerChunk * width) {
            chunks_.emplace_back();
            chunks_.back().reserve(kRowsPerChunk * width);
        }
        ++count_;
    }
    // Appends a cell to the row started last.
    void Push(const rtl::Variant& v) { chunks_.back().push_back(Encode(v)); }
    void PushText(std::string text, bool blob) {
        texts_.push_back(std::move(text));
        chunks_.back().push_back(Cell{{static_cast<int64_t>(texts_.size() - 1)}, blob ? kBlob : kText});
    }
    rtl::Variant Get(size_t row, size_t col) const {
        const Cell& c = At(row, col);
        switch (c.kind) {
            case kInt32: return rtl::Variant(static_cast<int32_t>(c.i));
            case kInt64: return rtl::Variant(c.i);
            case kDouble: return rtl::Variant(c.d);
            case kDate: return rtl::Variant::FromDate(c.d);
            case kText: return rtl::Variant(texts_[static_cast<size_t>(c.i)]);
            case kBlob: return rtl::Variant::OfString(texts_[static_cast<size_t>(c.i)], rtl::varString);
            case kOther: return others_[static_cast<size_t>(c.i)];
            default: return rtl::Variant::Null();
        }
    }
    void Set(size_t row, size_t col, const rtl::Variant& v) { At(row, col) = Encode(v); }
    bool IsNull(size_t row, size_t col) const { return At(row, col).kind == kNull; }
    // A column read as integers becomes 64-bit or floating point after all.
    void WidenColumn(size_t col, bool toFloat) {
        for (size_t r = 0; r < count_; ++r) {
            Cell& c = At(r, col);
            if (c.kind != kInt32 && c.kind != kInt64) continue;
            if (toFloat) { c.d = static_cast<double>(c.i); c.kind = kDouble; }
            else c.kind = kInt64;
        }
    }

private:
    enum Kind : uint8_t { kNull, kInt32, kInt64, kDouble, kDate, kText, kBlob, kOther };
    struct Cell {
        union {
            int64_t i;
            double d;
        };
        Kind kind;
    };
    Cell& At(size_t row, size_t col) { return chunks_[row / kRowsPerChunk][(row % kRowsPerChunk) * width + col]; }
    const Cell& At(size_t row, size_t col) const { return chunks_[row / kRowsPerChunk][(row % kRowsPerChunk) * width + col]; }
    Cell Encode(const rtl::Variant& v) {
        Cell c{{0}, kNull};
        switch (v.Type()) {
            case rtl::varEmpty: case rtl::varNull: break;
            case rtl::varInteger: c.i = v.RawInt(); c.kind = kInt32; break;
            case rtl::varInt64: c.i = v.RawInt(); c.kind = kInt64; break;
            case rtl::varDouble: c.d = v.RawDouble(); c.kind = kDouble; break;
            case rtl::varDate: c.d = v.RawDouble(); c.kind = kDate; break;
            case rtl::varUString: texts_.push_back(v.RawString()); c.i = static_cast<int64_t>(texts_.size() - 1); c.kind = kText; break;
            case rtl::varString: texts_.push_back(v.RawString()); c.i = static_cast<int64_t>(texts_.size() - 1); c.kind = kBlob; break;
            default: others_.push_back(v); c.i = static_cast<int64_t>(others_.size() - 1); c.kind = kOther; break;
        }
        return c;
    }
    size_t count_ = 0;
    std::vector<std::vector<Cell>> chunks_;
    std::vector<std::string> texts_;
    std::vector<rtl::Variant> others_;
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
    std::unique_ptr<SqliteEngine> engine;
    std::map<std::string, std::any> state;
    NlsSettings nls;
    std::unordered_map<std::string, TranslationPtr> cache;
    int64_t cacheVersion = -1;  // schema version the cached translations were made at

    TranslationPtr Translate(Connection& self, const std::string& sql);
    // Runs a translated text with values by parameter index; OUT arguments are written back.
    // `rs` receives the rows of a statement that returns them (may be null).
    void Run(Connection& self, const dialect::Translation& tr, std::vector<rtl::Variant>& values, ResultSet* rs,
             Statement* prepared = nullptr);
};

struct ConnectionAccess {
    using Impl = Connection::Impl;
    static Impl& Of(Connection& c) { return *c.impl_; }
};

// Field type from a column's declared type ("" or unknown: FieldType::Unknown).
FieldType FieldTypeFromDecl(const std::string& decl);

// Installs the Oracle built-ins (SYSDATE, NVL's helpers, TO_CHAR, ...) on a new connection.
void InstallBuiltins(Connection& c, sqlite3* db);
// Reads one fetched value of a statement column.
rtl::Variant ReadColumn(const Statement& st, int col, StorageKind& kind);

}  // namespace db
