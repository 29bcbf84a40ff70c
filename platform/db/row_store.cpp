// RowStore: encoded rows in segments, the first ones in memory, the rest in an unlinked temporary
// file read back a segment at a time.
#include "platform/db/row_store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "platform/db/engine_functions.h"
#include "platform/db/errors.h"
#include "platform/rtl/temp_file.h"

namespace db {

namespace {

// Cell kinds as the first byte of each encoded cell.
// kSame: the cell is the one of the same column in the first row of its block (kMarkEvery rows),
// as window totals and repeated parameters are from row to row.
enum Tag : uint8_t { kNull, kInt32, kInt64, kDouble, kWholeDouble, kDate, kWholeDate, kText, kBlob, kSame };

// A segment is an eighth of the memory budget, from 4 KB to a huge page: a small budget still keeps
// whole segments under it.
constexpr size_t kMinSegmentBytes = size_t{4} << 10, kMaxSegmentBytes = RowBuffer::kHugePage;
constexpr size_t kCachedSegments = 2;  // segments read back from the file and kept (a read steps back a row at most)
constexpr size_t kMarkEvery = 16;     // rows between two positions kept of a segment
// Buffers from this size on are reused through the connection's spares (smaller ones the heap
// recycles well by itself); at most kMaxSpares wait there.
constexpr size_t kSpareFrom = size_t{64} << 10, kMaxSpares = 8;

uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

char* PutVarint(char* p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<char>(v);
    return p;
}

size_t VarintSize(uint64_t v) {
    size_t n = 1;
    for (; v >= 0x80; v >>= 7) ++n;
    return n;
}

// `v` in exactly `width` bytes (continuation bits on the leading ones): a row's length written
// before its cells are known, in the room kept for it.
void PutVarintWide(char* p, uint64_t v, size_t width) {
    for (size_t i = 0; i + 1 < width; ++i, v >>= 7) *p++ = static_cast<char>((v & 0x7f) | 0x80);
    *p = static_cast<char>(v);
}

uint64_t GetVarint(const char*& p) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        const auto b = static_cast<uint8_t>(*p++);
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
}

// Whether `n` bytes at `a` and `b` are the same: most cells are a few bytes, compared in one or
// two loads instead of a call.
[[gnu::always_inline]] inline bool SameBytes(const char* a, const char* b, size_t n) {
    if (n > 16) return std::memcmp(a, b, n) == 0;
    uint64_t x = 0, y = 0;
    if (n >= 8) {
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        uint64_t u = 0, v = 0;
        std::memcpy(&u, a + n - 8, 8);
        std::memcpy(&v, b + n - 8, 8);
        return x == y && u == v;
    }
    if (n >= 4) {
        uint32_t i = 0, j = 0, k = 0, l = 0;
        std::memcpy(&i, a, 4);
        std::memcpy(&j, b, 4);
        std::memcpy(&k, a + n - 4, 4);
        std::memcpy(&l, b + n - 4, 4);
        return i == j && k == l;
    }
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Where the encoded cell at `p` ends.
const char* SkipCell(const char* p) {
    switch (static_cast<Tag>(static_cast<uint8_t>(*p++))) {
        case kInt32: case kInt64: case kWholeDouble: case kWholeDate: GetVarint(p); return p;
        case kDouble: case kDate: return p + sizeof(double);
        case kText: case kBlob: {
            const uint64_t len = GetVarint(p);
            return p + len;
        }
        default: return p;
    }
}

// A whole number a double holds exactly, written as an integer (most money columns are 0, and
// day numbers are whole); -0 keeps its raw form so it reads back as it was.
bool WholeDouble(double d, int64_t& out) {
    if (!(std::fabs(d) < 4.0e18) || (d == 0 && std::signbit(d))) return false;
    // in range, the conversion truncates: it holds the number when nothing was cut off
    out = static_cast<int64_t>(d);
    return static_cast<double>(out) == d;
}

constexpr const char* kOtherFolder = "Indique em TMPDIR uma pasta existente, gravável e com espaço livre.";

[[noreturn]] void FileError(const std::string& what, const std::string& where, int err, const char* advice = kOtherFolder) {
    throw DatabaseError(what + " (" + where + "): " + std::strerror(err) + ". " + advice);
}

// An unlinked file in the temporary folder: its space is freed when it is closed, whatever ends
// the process. The descriptor is the caller's.
int OpenSpillFile(std::string& where) {
    where = rtl::TempFolder();
    try {
        return rtl::TempFile("dos registros da consulta").Release();
    } catch (const rtl::Exception& e) {
        throw DatabaseError(e.what());
    }
}

}  // namespace

void RowBuffer::reserve(size_t n) {
    if (n <= cap_) return;
    if (n >= kHugePage) {
        // Aligned to a huge page, so the system can back it by whole ones where it allows.
        const size_t len = (n + kHugePage - 1) / kHugePage * kHugePage;
        void* m = ::mmap(nullptr, len + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        const auto at = reinterpret_cast<uintptr_t>(m);
        const uintptr_t aligned = (at + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
        if (aligned > at) ::munmap(m, aligned - at);
        if (const size_t tail = at + len + kHugePage - (aligned + len); tail > 0) ::munmap(reinterpret_cast<void*>(aligned + len), tail);
        char* p = reinterpret_cast<char*>(aligned);
#ifdef MADV_HUGEPAGE
        ::madvise(p, len, MADV_HUGEPAGE);
#endif
        if (size_ > 0) std::memcpy(p, p_, size_);
        const size_t keep = size_;
        Free();
        p_ = p;
        size_ = keep;
        cap_ = len;
        mapped_ = true;
        return;
    }
    void* q = mapped_ ? std::malloc(n) : std::realloc(p_, n);
    if (!q) throw std::bad_alloc();
    if (mapped_) {
        std::memcpy(q, p_, size_);
        const size_t keep = size_;
        Free();
        size_ = keep;
    }
    p_ = static_cast<char*>(q);
    cap_ = n;
}

void RowBuffer::append(const char* p, size_t n) {
    const size_t at = size_;
    resize(size_ + n);
    if (n > 0) std::memcpy(p_ + at, p, n);
}

void RowBuffer::Free() {
    if (p_) {
        if (mapped_) ::munmap(p_, cap_);
        else std::free(p_);
    }
    p_ = nullptr;
    size_ = cap_ = 0;
    mapped_ = false;
}

RowBuffer RowMemory::TakeSpare(size_t atLeast) {
    auto best = spare.end();
    for (auto it = spare.begin(); it != spare.end(); ++it)
        if (it->capacity() >= atLeast && (best == spare.end() || it->capacity() < best->capacity())) best = it;
    if (best == spare.end()) return {};
    RowBuffer out = std::move(*best);
    spare.erase(best);
    spareBytes -= std::min(spareBytes, out.capacity());
    return out;
}

void RowMemory::GiveSpare(RowBuffer&& buffer) {
    const size_t cap = buffer.capacity();
    if (cap < kSpareFrom || spare.size() >= kMaxSpares || used + spareBytes + cap > limit) {
        buffer.Free();
        return;
    }
    buffer.clear();
    spareBytes += cap;
    spare.push_back(std::move(buffer));
}

void RowMemory::MakeRoom(size_t bytes) {
    while (!spare.empty() && used + spareBytes + bytes > limit) {
        spareBytes -= std::min(spareBytes, spare.back().capacity());
        spare.pop_back();
    }
}

struct RowStore::State {
    struct Segment {
        size_t firstRow = 0;
        size_t count = 0;             // rows; each is its length and its cells
        std::vector<uint32_t> marks;  // where every kMarkEvery-th row starts
        RowBuffer data;               // empty once written to the file
        uint64_t fileOffset = 0;
        size_t bytes = 0;
        bool spilled = false;
    };
    struct Cell {
        Tag tag = kNull;
        uint32_t len = 0;
        union {
            int64_t i;
            double d;
            const char* p;
        };
    };
    // One row being read: its cells decoded as far as they were asked for, whose texts point
    // into the segment kept in memory, or into `bytes` for a row read back from the file.
    struct Decoded {
        size_t row = SIZE_MAX;
        std::string bytes;
        std::vector<Cell> cells;
        size_t done = 0;             // cells decoded
        const char* next = nullptr;  // where the next one starts
        // The first row of the block, whole, for the cells that repeat it.
        size_t markRow = SIZE_MAX;
        std::string markBytes;
        std::vector<Cell> markCells;
    };
    struct Cached {
        size_t segment = SIZE_MAX;
        uint64_t used = 0;
        RowBuffer data;
    };

    std::shared_ptr<RowMemory> memory;  // shared by the stores of a connection
    size_t segmentBytes;
    size_t resident = 0;  // bytes of closed segments kept in memory
    std::vector<Segment> segments;
    size_t rows = 0;      // complete rows
    size_t rowStart = 0;  // where the row being pushed starts in the last segment
    size_t lenBytes = 1;  // room kept before a row for its length: as much as the longest row so far took
    size_t pushed = 0;    // its cells so far
    bool markRow = false;  // it is the first of its block: every cell written out
    std::vector<size_t> markOff, markLen;  // where the cells of the block's first row are in the last segment
    RowBuffer recycled;   // the buffer of the last segment written to the file, for the next one
    bool open = false;
    std::vector<uint8_t> widen;  // per column: 0 as read, 1 to 64-bit, 2 to floating point

    int fd = -1;
    std::string fileDir;
    uint64_t fileSize = 0;

    mutable Decoded decoded[2];
    mutable unsigned nextDecoded = 0;
    mutable Cached cache[kCachedSegments];
    mutable uint64_t useClock = 0;
    mutable size_t lastSegment = 0;

    explicit State(std::shared_ptr<RowMemory> m)
        : memory(std::move(m)), segmentBytes(std::clamp(memory->limit / 8, kMinSegmentBytes, kMaxSegmentBytes)) {}
    ~State() {
        memory->used -= std::min(memory->used, resident);
        for (auto& s : segments)
            if (!s.spilled) memory->GiveSpare(std::move(s.data));
        memory->GiveSpare(std::move(recycled));
        for (auto& c : cache) memory->GiveSpare(std::move(c.data));
        if (fd >= 0) ::close(fd);
    }

    // A store past its first segment gets each next one whole at once: no growing copies, and
    // a buffer of the segment's size may be a spare or the one just written to the file.
    void StartSegment() {
        const bool whole = !segments.empty();
        if (whole) Close(segments.back());
        segments.emplace_back();
        segments.back().firstRow = rows;
        RowBuffer& d = segments.back().data;
        if (recycled.capacity() > 0) {
            d = std::move(recycled);
            d.clear();
        }
        if (whole && d.capacity() < segmentBytes) {
            RowBuffer spare = segmentBytes >= kSpareFrom ? memory->TakeSpare(segmentBytes) : RowBuffer();
            if (spare.capacity() >= segmentBytes) {
                memory->GiveSpare(std::move(d));
                d = std::move(spare);
            } else {
                d.reserve(segmentBytes);
            }
        }
    }

    // Makes room for `n` more bytes in the last segment: its buffer doubles up to the segment's
    // size (beyond it only for a row alone in its segment), taking a spare of the connection
    // where one is large enough.
    void Room(size_t n) {
        RowBuffer& d = segments.back().data;
        const size_t need = d.size() + n;
        if (d.capacity() >= need) return;
        const size_t cap = need > segmentBytes ? std::max(need, d.capacity() * 2)
                                               : std::max(need, std::min(segmentBytes, std::max<size_t>(4096, d.capacity() * 2)));
        Forget();
        if (cap >= kSpareFrom) {
            RowBuffer spare = memory->TakeSpare(cap);
            if (spare.capacity() >= cap) {
                spare.assign(d.data(), d.size());
                memory->GiveSpare(std::move(d));
                d = std::move(spare);
                return;
            }
        }
        d.reserve(cap);
    }

    // A row is written straight into the last segment after the room kept for its length; a new
    // segment starts when the last one is full.
    void BeginRow() {
        if (segments.empty() || segments.back().data.size() + lenBytes > segmentBytes) StartSegment();
        Room(lenBytes);
        RowBuffer& d = segments.back().data;
        rowStart = d.size();
        d.resize(rowStart + lenBytes);
        markRow = segments.back().count % kMarkEvery == 0;
    }

    // The row pushed so far with each repeated cell written out, for a segment of its own.
    std::string Expanded() const {
        const RowBuffer& d = segments.back().data;
        std::string out(d.data() + rowStart, lenBytes);
        const char* p = d.data() + rowStart + lenBytes;
        for (size_t c = 0; c < pushed; ++c) {
            const char* cell = p;
            p = SkipCell(p);
            if (static_cast<Tag>(static_cast<uint8_t>(*cell)) == kSame) out.append(d.data() + markOff[c], markLen[c]);
            else out.append(cell, static_cast<size_t>(p - cell));
        }
        return out;
    }

    // The row being pushed becomes the first of its block: its cells so far are the ones to repeat.
    void Remark() {
        markRow = true;
        const RowBuffer& d = segments.back().data;
        const char* p = d.data() + rowStart + lenBytes;
        for (size_t c = 0; c < pushed; ++c) {
            const char* end = SkipCell(p);
            markOff[c] = static_cast<size_t>(p - d.data());
            markLen[c] = static_cast<size_t>(end - p);
            p = end;
        }
    }

    // Room for `n` more bytes of the row being pushed: a row that would overflow a segment
    // holding other rows moves, as far as it got, to the next segment.
    void Fit(size_t n) {
        Segment& s = segments.back();
        if (s.count > 0 && s.data.size() + n > segmentBytes) {
            const std::string moved = Expanded();
            s.data.resize(rowStart);
            StartSegment();
            Room(moved.size() + n);
            rowStart = segments.back().data.size();
            segments.back().data.append(moved.data(), moved.size());
            Remark();
        }
        Room(n);
    }

    // The pushed row gets its length, in the room kept for it; a row longer than any before
    // widens that room, for itself and the rows after it.
    void Commit() {
        size_t len = segments.back().data.size() - rowStart - lenBytes;
        const size_t need = VarintSize(len);
        if (need > lenBytes) {
            const size_t more = need - lenBytes;
            Fit(more);
            RowBuffer& d = segments.back().data;
            const size_t end = d.size();
            d.resize(end + more);
            std::memmove(d.data() + rowStart + need, d.data() + rowStart + lenBytes, end - rowStart - lenBytes);
            if (markRow)
                for (size_t c = 0; c < pushed; ++c) markOff[c] += more;
            lenBytes = need;
        }
        PutVarintWide(segments.back().data.data() + rowStart, len, lenBytes);
        Segment* s = &segments.back();
        if (rowStart > UINT32_MAX) throw std::length_error("registro longo demais para a consulta");
        if (s->count % kMarkEvery == 0) s->marks.push_back(static_cast<uint32_t>(rowStart));
        ++s->count;
        s->bytes = s->data.size();
        pushed = 0;
        open = false;
        ++rows;
    }

    // A full segment stays in memory while the budget lasts, else it goes to the file.
    void Close(Segment& s) {
        s.bytes = s.data.size();
        s.marks.shrink_to_fit();
        memory->MakeRoom(s.bytes);
        if (memory->used + s.bytes <= memory->limit) {
            resident += s.bytes;
            memory->used += s.bytes;
            return;
        }
        if (fd < 0) fd = OpenSpillFile(fileDir);
        const char* p = s.data.data();
        size_t left = s.bytes;
        uint64_t at = fileSize;
        while (left > 0) {
            ssize_t n = ::pwrite(fd, p, left, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) FileError("Não foi possível gravar os registros da consulta no arquivo temporário", fileDir, n < 0 ? errno : ENOSPC,
                                    "Libere espaço na pasta temporária ou indique outra em TMPDIR.");
            p += n;
            left -= static_cast<size_t>(n);
            at += static_cast<uint64_t>(n);
        }
        s.fileOffset = fileSize;
        fileSize = at;
        s.spilled = true;
        Forget();
        recycled = std::move(s.data);
    }

    // Decoded rows point into segment buffers: a buffer that moves takes them with it.
    void Forget() const {
        for (auto& d : decoded) d.row = d.markRow = SIZE_MAX;
    }

    size_t SegmentOf(size_t r) const {
        if (lastSegment < segments.size()) {
            const Segment& s = segments[lastSegment];
            if (r >= s.firstRow && r < s.firstRow + s.count) return lastSegment;
            if (lastSegment + 1 < segments.size() && r >= segments[lastSegment + 1].firstRow &&
                r < segments[lastSegment + 1].firstRow + segments[lastSegment + 1].count)
                return lastSegment = lastSegment + 1;
        }
        auto it = std::upper_bound(segments.begin(), segments.end(), r, [](size_t v, const Segment& s) { return v < s.firstRow; });
        return lastSegment = static_cast<size_t>(it - segments.begin()) - 1;
    }

    const char* Bytes(size_t si) const {
        const Segment& s = segments[si];
        if (!s.spilled) return s.data.data();
        Cached* slot = &cache[0];
        for (auto& c : cache) {
            if (c.segment == si) {
                c.used = ++useClock;
                return c.data.data();
            }
            if (c.used < slot->used) slot = &c;
        }
        slot->segment = SIZE_MAX;
        if (slot->data.capacity() < s.bytes) {
            RowBuffer spare = memory->TakeSpare(s.bytes);
            if (spare.capacity() >= s.bytes) slot->data = std::move(spare);
        }
        slot->data.resize(s.bytes);
        size_t done = 0;
        while (done < s.bytes) {
            ssize_t n = ::pread(fd, slot->data.data() + done, s.bytes - done, static_cast<off_t>(s.fileOffset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) FileError("Não foi possível ler os registros da consulta do arquivo temporário", fileDir, n < 0 ? errno : EIO);
            done += static_cast<size_t>(n);
        }
        slot->segment = si;
        slot->used = ++useClock;
        return slot->data.data();
    }

    // The cell at `p` into `cell`; where the next one starts.
    [[gnu::always_inline]] static const char* Decode(const char* p, Cell& cell) {
        cell.tag = static_cast<Tag>(static_cast<uint8_t>(*p++));
        cell.len = 0;
        cell.i = 0;
        switch (cell.tag) {
            case kInt32: case kInt64: cell.i = UnZigZag(GetVarint(p)); break;
            case kWholeDouble: case kWholeDate: cell.d = static_cast<double>(UnZigZag(GetVarint(p))); break;
            case kDouble: case kDate:
                std::memcpy(&cell.d, p, sizeof(double));
                p += sizeof(double);
                break;
            case kText: case kBlob:
                cell.len = static_cast<uint32_t>(GetVarint(p));
                cell.p = p;
                p += cell.len;
                break;
            default: break;
        }
        return p;
    }

    // The row `r`, positioned at its first cell.
    [[gnu::noinline]] Decoded& Row(size_t r, size_t width) const {
        if (decoded[0].row == r) return decoded[0];
        if (decoded[1].row == r) return decoded[1];
        Decoded& d = decoded[nextDecoded];
        nextDecoded ^= 1;
        d.row = SIZE_MAX;
        const size_t si = SegmentOf(r);
        const Segment& s = segments[si];
        const char* bytes = Bytes(si);
        const size_t k = r - s.firstRow;
        const char* at = bytes + s.marks[k / kMarkEvery];
        if (k % kMarkEvery != 0 && d.markRow != r - k % kMarkEvery) {
            const char* p = at;
            const uint64_t len = GetVarint(p);
            if (s.spilled) {
                d.markBytes.assign(p, len);
                p = d.markBytes.data();
            }
            d.markCells.resize(width);
            for (Cell& cell : d.markCells) p = Decode(p, cell);
            d.markRow = r - k % kMarkEvery;
        }
        for (size_t skip = k % kMarkEvery; skip > 0; --skip) {
            const uint64_t len = GetVarint(at);
            at += len;
        }
        const uint64_t len = GetVarint(at);
        if (s.spilled) {
            // the cached copy of the segment may be replaced by the next read
            d.bytes.assign(at, len);
            at = d.bytes.data();
        }
        d.cells.resize(width);
        d.done = 0;
        d.next = at;
        d.row = r;
        return d;
    }

    // Cell `c` of row `r`: a report reads some columns of each row, so a row's cells are decoded
    // only as far as the last one asked for.
    // Inlined into each reader: the library's own calls go through its symbol table otherwise.
    [[gnu::always_inline]] const Cell& CellOf(size_t r, size_t c, size_t width) const {
        Decoded& d = decoded[0].row == r ? decoded[0] : decoded[1].row == r ? decoded[1] : Row(r, width);
        if (c < d.done) return d.cells[c];
        if (c == d.done) {
            // the next cell, as a report reads a row from left to right
            Cell& cell = d.cells[c];
            d.next = Decode(d.next, cell);
            if (cell.tag == kSame) cell = d.markCells[c];
            ++d.done;
            return cell;
        }
        return DecodeTo(d, c);
    }

    // The cells of `d` decoded up to `c`.
    [[gnu::noinline]] const Cell& DecodeTo(Decoded& d, size_t c) const {
        const char* p = d.next;
        for (; d.done <= c; ++d.done) {
            Cell& cell = d.cells[d.done];
            p = Decode(p, cell);
            if (cell.tag == kSame) cell = d.markCells[d.done];
        }
        d.next = p;
        return d.cells[c];
    }
};

RowStore::RowStore(size_t width, std::shared_ptr<RowMemory> memory)
    : s_(std::make_unique<State>(memory ? std::move(memory) : std::make_shared<RowMemory>())), width_(width) {
    s_->widen.assign(width, 0);
    s_->markOff.assign(width, 0);
    s_->markLen.assign(width, 0);
}
RowStore::~RowStore() = default;
RowStore::RowStore(RowStore&& o) noexcept : s_(std::exchange(o.s_, nullptr)), width_(std::exchange(o.width_, 0)) {}
RowStore& RowStore::operator=(RowStore&& o) noexcept {
    if (this != &o) {
        s_ = std::exchange(o.s_, nullptr);
        width_ = std::exchange(o.width_, 0);
    }
    return *this;
}

size_t RowStore::size() const { return s_ ? s_->rows : 0; }

void RowStore::NewRow() {
    if (!s_) s_ = std::make_unique<State>(std::make_shared<RowMemory>());
    if (s_->open) throw std::logic_error("RowStore: registro anterior incompleto");
    s_->BeginRow();
    s_->open = true;
    if (width_ == 0) s_->Commit();
}

// A cell is encoded in place: `put` writes at most `most` bytes at the pointer it gets and returns
// where it stopped.
template <class Put>
void RowStore::Push(size_t most, Put&& put) {
    State* s = s_.get();
    if (!s || !s->open || s->pushed >= width_) throw std::logic_error("RowStore: célula fora de um registro");
    RowBuffer* d = &s->segments.back().data;
    if (d->size() + most > std::min(d->capacity(), s->segmentBytes)) {
        s->Fit(most);
        d = &s->segments.back().data;
    }
    char* at = d->data() + d->size();
    char* end = put(at);
    const size_t col = s->pushed, len = static_cast<size_t>(end - at);
    if (s->markRow) {
        s->markOff[col] = static_cast<size_t>(at - d->data());
        s->markLen[col] = len;
    } else if (len > 1 && len == s->markLen[col] && SameBytes(at, d->data() + s->markOff[col], len)) {
        *at = static_cast<char>(kSame);
        end = at + 1;
    }
    d->resize(static_cast<size_t>(end - d->data()));
    if (++s->pushed == width_) s->Commit();
}

namespace {

// Each kind of cell written at `p`; where it ends.
char* PutNullCell(char* p) {
    *p++ = static_cast<char>(kNull);
    return p;
}

char* PutIntCell(char* p, int64_t v, bool wide) {
    *p++ = static_cast<char>(wide || v < INT32_MIN || v > INT32_MAX ? kInt64 : kInt32);
    return PutVarint(p, ZigZag(v));
}

char* PutDoubleCell(char* p, double v, bool date) {
    if (date) v = DateFromEngine(v);
    int64_t whole = 0;
    if (WholeDouble(v, whole)) {
        *p++ = static_cast<char>(date ? kWholeDate : kWholeDouble);
        return PutVarint(p, ZigZag(whole));
    }
    *p++ = static_cast<char>(date ? kDate : kDouble);
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

char* PutTextCell(char* p, std::string_view text, bool blob) {
    *p++ = static_cast<char>(blob ? kBlob : kText);
    p = PutVarint(p, text.size());
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

void CheckText(std::string_view text) {
    if (text.size() > UINT32_MAX) throw std::length_error("texto longo demais para uma coluna");
}

}  // namespace

void RowStore::PushNull() {
    Push(1, [](char* p) { return PutNullCell(p); });
}

void RowStore::PushInt(int64_t v) {
    Push(11, [v](char* p) { return PutIntCell(p, v, false); });
}

void RowStore::PushInt64(int64_t v) {
    Push(11, [v](char* p) { return PutIntCell(p, v, true); });
}

void RowStore::PushDouble(double v, bool date) {
    Push(11, [v, date](char* p) { return PutDoubleCell(p, v, date); });
}

void RowStore::PushText(std::string_view text, bool blob) {
    CheckText(text);
    Push(6 + text.size(), [text, blob](char* p) { return PutTextCell(p, text, blob); });
}

// The cells of a row in one call: a query's rows are pushed without a call per cell.
void RowStore::PushRow(const Value* values) {
    NewRow();
    for (size_t c = 0; c < width_; ++c) {
        const Value& v = values[c];
        switch (v.kind) {
            case Value::kNull: Push(1, [](char* p) { return PutNullCell(p); }); break;
            case Value::kInt: case Value::kInt64:
                Push(11, [&v](char* p) { return PutIntCell(p, v.i, v.kind == Value::kInt64); });
                break;
            case Value::kDouble: case Value::kDate:
                Push(11, [&v](char* p) { return PutDoubleCell(p, v.d, v.kind == Value::kDate); });
                break;
            case Value::kText: case Value::kBlob:
                CheckText(v.s);
                Push(6 + v.s.size(), [&v](char* p) { return PutTextCell(p, v.s, v.kind == Value::kBlob); });
                break;
        }
    }
}

rtl::Variant RowStore::Get(size_t row, size_t col) const {
    if (!s_ || row >= s_->rows || col >= width_) return rtl::Variant::Null();
    const State::Cell& c = s_->CellOf(row, col, width_);
    const uint8_t widen = s_->widen[col];
    switch (c.tag) {
        case kInt32:
            if (widen == 2) return rtl::Variant(static_cast<double>(c.i));
            if (widen == 1) return rtl::Variant(c.i);
            return rtl::Variant(static_cast<int32_t>(c.i));
        case kInt64: return widen == 2 ? rtl::Variant(static_cast<double>(c.i)) : rtl::Variant(c.i);
        case kDouble: case kWholeDouble: return rtl::Variant(c.d);
        case kDate: case kWholeDate: return rtl::Variant::FromDate(c.d);
        case kText: return rtl::Variant(std::string(c.p, c.len));
        case kBlob: return rtl::Variant::OfString(std::string(c.p, c.len), rtl::varString);
        default: return rtl::Variant::Null();
    }
}

bool RowStore::TextView(size_t row, size_t col, std::string_view& out) const {
    if (!s_ || row >= s_->rows || col >= width_) return false;
    const State::Cell& c = s_->CellOf(row, col, width_);
    if (c.tag != kText) return false;
    out = std::string_view(c.p, c.len);
    return true;
}

bool RowStore::IsNull(size_t row, size_t col) const {
    if (!s_ || row >= s_->rows || col >= width_) return true;
    return s_->CellOf(row, col, width_).tag == kNull;
}

void RowStore::WidenColumn(size_t col, bool toFloat) {
    if (col >= width_) return;
    uint8_t& w = s_->widen[col];
    w = std::max<uint8_t>(w, toFloat ? 2 : 1);
}

size_t RowStore::MemoryBytes() const {
    if (!s_) return 0;
    size_t n = s_->resident;
    if (!s_->segments.empty() && !s_->segments.back().spilled) n += s_->segments.back().data.size();
    return n;
}

size_t RowStore::FileBytes() const { return s_ ? static_cast<size_t>(s_->fileSize) : 0; }

}  // namespace db
