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
// already fetched. A cell is 16 bytes (numbers inline, texts by pointer into blocks of text that
// copies of the store share and never change), so a large report's rows cost little to write.
class RowStore {
public:
    size_t width = 0;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void NewRow() {
        if (chunks_.empty() || chunks_.back().size() >= (size_t{1} << shift_) * width) {
            if (chunks_.empty()) {
                // rows per chunk: a power of two that keeps a chunk near 64 KB, so the heap
                // reuses chunks from one opening to the next instead of mapping fresh pages
                shift_ = 0;
                while (shift_ < 12 && (size_t{2} << shift_) * std::max<size_t>(width, 1) * sizeof(Cell) <= 64 * 1024) ++shift_;
            }
            chunks_.emplace_back();
            chunks_.back().reserve((size_t{1} << shift_) * width);
        }
        ++count_;
    }
    // Appends a cell to the row started last.
    void Push(const rtl::Variant& v) { chunks_.back().push_back(Encode(v)); }
    void PushNull() { chunks_.back().push_back(Cell{{0}, 0, kNull}); }
    void PushInt(int64_t v) {
        Cell c{{v}, 0, v >= INT32_MIN && v <= INT32_MAX ? kInt32 : kInt64};
        chunks_.back().push_back(c);
    }
    void PushInt64(int64_t v) { chunks_.back().push_back(Cell{{v}, 0, kInt64}); }
    void PushDouble(double v, bool date) {
        Cell c{{0}, 0, date ? kDate : kDouble};
        c.d = v;
        chunks_.back().push_back(c);
    }
    void PushText(std::string_view text, bool blob) { chunks_.back().push_back(TextCell(text, blob ? kBlob : kText)); }
    rtl::Variant Get(size_t row, size_t col) const {
        const Cell& c = At(row, col);
        switch (c.kind) {
            case kInt32: return rtl::Variant(static_cast<int32_t>(c.i));
            case kInt64: return rtl::Variant(c.i);
            case kDouble: return rtl::Variant(c.d);
            case kDate: return rtl::Variant::FromDate(c.d);
            case kText: return rtl::Variant(std::string(c.p, c.len));
            case kBlob: return rtl::Variant::OfString(std::string(c.p, c.len), rtl::varString);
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
            const char* p;
        };
        uint32_t len;
        Kind kind;
    };
    static constexpr size_t kTextBlock = 64 * 1024;
    Cell& At(size_t row, size_t col) { return chunks_[row >> shift_][(row & ((size_t{1} << shift_) - 1)) * width + col]; }
    const Cell& At(size_t row, size_t col) const {
        return chunks_[row >> shift_][(row & ((size_t{1} << shift_) - 1)) * width + col];
    }
    Cell TextCell(std::string_view text, Kind kind) {
        if (text.size() > UINT32_MAX) throw std::length_error("texto longo demais para uma coluna");
        Cell c{{0}, static_cast<uint32_t>(text.size()), kind};
        if (text.size() > blockLeft_) {
            size_t n = std::max(kTextBlock, text.size());
            blocks_.push_back(std::shared_ptr<char[]>(new char[n]));
            blockAt_ = blocks_.back().get();
            blockLeft_ = n;
        }
        if (!text.empty()) std::memcpy(blockAt_, text.data(), text.size());
        c.p = blockAt_;
        blockAt_ += text.size();
        blockLeft_ -= text.size();
        return c;
    }
    Cell Encode(const rtl::Variant& v) {
        Cell c{{0}, 0, kNull};
        switch (v.Type()) {
            case rtl::varEmpty: case rtl::varNull: break;
            case rtl::varInteger: c.i = v.RawInt(); c.kind = kInt32; break;
            case rtl::varInt64: c.i = v.RawInt(); c.kind = kInt64; break;
            case rtl::varDouble: c.d = v.RawDouble(); c.kind = kDouble; break;
            case rtl::varDate: c.d = v.RawDouble(); c.kind = kDate; break;
            case rtl::varUString: return TextCell(v.RawString(), kText);
            case rtl::varString: return TextCell(v.RawString(), kBlob);
            default: others_.push_back(v); c.i = static_cast<int64_t>(others_.size() - 1); c.kind = kOther; break;
        }
        return c;
    }
    size_t count_ = 0;
    unsigned shift_ = 12;  // log2 of the rows per chunk
    std::vector<std::vector<Cell>> chunks_;
    // Text bytes; a copy of the store shares the blocks and starts a block of its own for new texts.
    std::vector<std::shared_ptr<char[]>> blocks_;
    char* blockAt_ = nullptr;
    size_t blockLeft_ = 0;
    std::vector<rtl::Variant> others_;

    void Take(RowStore& o) noexcept {
        width = o.width;
        count_ = std::exchange(o.count_, 0);
        shift_ = o.shift_;
        chunks_ = std::move(o.chunks_);
        blocks_ = std::move(o.blocks_);
        blockAt_ = std::exchange(o.blockAt_, nullptr);
        blockLeft_ = std::exchange(o.blockLeft_, 0);
        others_ = std::move(o.others_);
        o.chunks_.clear();
        o.blocks_.clear();
        o.others_.clear();
    }

public:
    RowStore() = default;
    // A moved-from store is empty and owns no block to write into.
    RowStore(RowStore&& o) noexcept { Take(o); }
    RowStore& operator=(RowStore&& o) noexcept {
        if (this != &o) Take(o);
        return *this;
    }
    RowStore(const RowStore& o)
        : width(o.width), count_(o.count_), shift_(o.shift_), chunks_(o.chunks_), blocks_(o.blocks_), others_(o.others_) {}
    RowStore& operator=(const RowStore& o) {
        if (this != &o) {
            RowStore copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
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
