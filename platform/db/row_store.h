// RowStore: the rows a query fetched, each encoded in a few bytes per cell (a kind byte, numbers
// as variable-length integers where they are whole, texts inline, a single byte for a cell that
// repeats its column in the first row of its block) in segments of up to 2 MB. The first segments
// stay in memory while a budget shared by the stores of a connection lasts; the segments after it
// go to an unlinked temporary file and are read back through a small cache, so a year's report
// keeps a bounded window of its rows in memory however many its queries fetched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/variant.h"

namespace db {

// The bytes of a segment. Grown without clearing what it will overwrite; a buffer of whole huge
// pages is asked of the system as such, so filling it costs a page fault per 2 MB instead of per 4 KB.
class RowBuffer {
public:
    static constexpr size_t kHugePage = size_t{2} << 20;
    RowBuffer() = default;
    ~RowBuffer() { Free(); }
    RowBuffer(RowBuffer&& o) noexcept { Take(o); }
    RowBuffer& operator=(RowBuffer&& o) noexcept {
        if (this != &o) {
            Free();
            Take(o);
        }
        return *this;
    }
    RowBuffer(const RowBuffer&) = delete;
    RowBuffer& operator=(const RowBuffer&) = delete;

    char* data() { return p_; }
    const char* data() const { return p_; }
    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }
    void reserve(size_t n);  // keeps the bytes so far
    void resize(size_t n) {  // bytes beyond the old size are left as they were
        if (n > cap_) reserve(n);
        size_ = n;
    }
    void clear() { size_ = 0; }
    void assign(const char* p, size_t n) {
        size_ = 0;
        append(p, n);
    }
    void append(const char* p, size_t n);
    void Free();  // gives the memory back

private:
    void Take(RowBuffer& o) noexcept {
        p_ = std::exchange(o.p_, nullptr);
        size_ = std::exchange(o.size_, 0);
        cap_ = std::exchange(o.cap_, 0);
        mapped_ = std::exchange(o.mapped_, false);
    }
    char* p_ = nullptr;
    size_t size_ = 0, cap_ = 0;
    bool mapped_ = false;  // whole huge pages of its own, else from the heap
};

// Bytes of rows that the stores sharing it keep in memory, and how many they may keep. The
// buffers of stores that closed stay here, within the same limit, for the next stores to fill:
// a query opened again reuses warm memory instead of faulting fresh pages in.
struct RowMemory {
    static constexpr size_t kDefaultLimit = size_t{32} << 20;
    size_t limit = kDefaultLimit;
    size_t used = 0;
    std::vector<RowBuffer> spare;  // empty buffers, by capacity
    size_t spareBytes = 0;

    RowBuffer TakeSpare(size_t atLeast);  // the smallest spare that holds `atLeast` (else empty)
    void GiveSpare(RowBuffer&& buffer);   // kept while the limit allows, else freed
    void MakeRoom(size_t bytes);          // frees spares until `bytes` more fit under the limit
};

class RowStore {
public:
    // `width` cells make a row; rows beyond what `memory` allows go to a temporary file in the
    // system's temporary folder (TMPDIR). Without `memory` the store has a budget of its own.
    explicit RowStore(size_t width = 0, std::shared_ptr<RowMemory> memory = nullptr);
    ~RowStore();
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    size_t Width() const { return width_; }
    size_t size() const;  // complete rows
    bool empty() const { return size() == 0; }

    // Starts a row; it is complete when Width() cells were pushed.
    void NewRow();
    void PushNull();
    void PushInt(int64_t v);    // a 32-bit integer when it fits, else 64-bit
    void PushInt64(int64_t v);  // always 64-bit
    void PushDouble(double v, bool date);  // a date as the engine's day number; it reads back as a TDateTime
    void PushText(std::string_view text, bool blob);
    // A cell of a row pushed whole, as the Push call of its kind takes it.
    struct Value {
        enum Kind : uint8_t { kNull, kInt, kInt64, kDouble, kDate, kText, kBlob };
        Kind kind = kNull;
        int64_t i = 0;
        double d = 0;
        std::string_view s;
    };
    void PushRow(const Value* values);  // a new row of Width() cells

    rtl::Variant Get(size_t row, size_t col) const;
    // A text cell's characters where they lie (valid until the store is next read or written);
    // false for any other kind of cell.
    bool TextView(size_t row, size_t col, std::string_view& out) const;
    bool IsNull(size_t row, size_t col) const;
    // A column read as integers becomes 64-bit or floating point after all (applied as it is read).
    void WidenColumn(size_t col, bool toFloat);

    // Bytes of this store's rows in memory and in the temporary file (for tests and measurements).
    size_t MemoryBytes() const;
    size_t FileBytes() const;

private:
    struct State;
    template <class Put>
    void Push(size_t most, Put&& put);  // `most`: bytes the cell may take
    std::unique_ptr<State> s_;
    size_t width_ = 0;
};

}  // namespace db
