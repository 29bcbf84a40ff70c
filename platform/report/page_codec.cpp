// Pages as bytes: a small header, then each field of the items as a column (bytes, variable-length
// integers, floats as their four bytes), the page's text, its bands and count items.
#include "platform/report/page_codec.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "platform/rtl/exception.h"

namespace report {

// The new text is appended to the page's text, and the item's `a` and `b` are pointed at it as
// offset and byte length, leaving the old text where it was. With pageSetDesc it reads "Página 2
// de 5" for page 2 of 5; otherwise only the count is written. A bad item index throws from at().
void FillPageCount(Page& p, const CountItem& c, int pageNumber, int pageCount) {
    std::string t = c.pageSetDesc ? "Página " + std::to_string(pageNumber) + " de " + std::to_string(pageCount)
                                  : std::to_string(pageCount);
    Item& it = p.items.at(c.item);
    it.a = static_cast<uint32_t>(p.text.size());
    it.b = static_cast<uint32_t>(t.size());
    p.text += t;
}

namespace {

// Every field is written by itself: a field added to these structures must be added here too.
static_assert(sizeof(Item) == 44 && sizeof(BandSpan) == 12 && sizeof(CountItem) == 8,
              "the page encoding writes every field of Item, BandSpan and CountItem: add the new one");

[[noreturn]] void Corrupt() { throw rtl::Exception("Arquivo temporário das páginas do relatório corrompido"); }

// LEB128: seven bits per byte, lowest first, with the high bit set on every byte but the last. For
// example, 300 is written as 0xAC 0x02. Ten bytes hold any 64-bit value.
void PutVar(std::string& o, uint64_t v) {
    char buf[10];
    size_t n = 0;
    while (v >= 0x80) {
        buf[n++] = static_cast<char>(v | 0x80);
        v >>= 7;
    }
    buf[n++] = static_cast<char>(v);
    o.append(buf, n);
}
template <typename T>
void PutRaw(std::string& o, T v) {
    static_assert(std::is_arithmetic_v<T>);
    o.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Maps signed to unsigned so that small negatives stay short: 0→0, -1→1, 1→2, -3→5, 3→6.
uint64_t Zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t Unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// A cursor over the encoded bytes. Every read checks it against `end` and reports a short or
// malformed input through Corrupt.
struct Reader {
    const char* p;
    const char* end;
    // Accepts at most ten bytes. A value still unfinished after them, or bytes ending mid-value,
    // is corrupt.
    uint64_t Var() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p == end) Corrupt();
            const auto b = static_cast<unsigned char>(*p++);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        Corrupt();
    }
    template <typename T>
    T Small(uint64_t limit = std::numeric_limits<T>::max()) {
        const uint64_t v = Var();
        if (v > limit) Corrupt();
        return static_cast<T>(v);
    }
    template <typename T>
    T Raw() {
        T v;
        if (static_cast<size_t>(end - p) < sizeof v) Corrupt();
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    // A count of elements each of at least `minBytes` bytes: no more than the bytes left allow.
    size_t Count(size_t minBytes) {
        // Bounds a count before anything is resized to it: with 100 bytes left and 29 bytes per
        // element, at most 3 elements are allowed.
        const uint64_t n = Var();
        if (n > static_cast<uint64_t>(end - p) / minBytes) Corrupt();
        return static_cast<size_t>(n);
    }
};

}  // namespace

// Columns must be written in exactly the order DecodePage reads them. The count items come from
// the argument, not from the page.
void EncodePage(std::string& o, const Page& page, const std::vector<CountItem>& counts) {
    const std::vector<Item>& items = page.items;
    PutRaw(o, page.width), PutRaw(o, page.height);
    PutVar(o, items.size());
    for (const Item& it : items) o += static_cast<char>(it.kind);
    for (const Item& it : items) o += static_cast<char>(it.align);
    for (const Item& it : items) o += static_cast<char>(it.flags);
    for (const Item& it : items) PutVar(o, it.font);
    for (const Item& it : items) PutRaw(o, it.x);
    for (const Item& it : items) PutRaw(o, it.y);
    for (const Item& it : items) PutRaw(o, it.w);
    for (const Item& it : items) PutRaw(o, it.h);
    // A page's texts lie back to back in the order of their items: each offset is written as its
    // distance from where the text before it ended.
    for (const Item& it : items) PutVar(o, it.b);
    // An offset that lands before the previous text's end gives a negative difference. Zigzag
    // keeps that difference short, for example text that FillPageCount appended at the page's end.
    // Only Text items move `next`.
    int64_t next = 0;
    for (const Item& it : items) {
        PutVar(o, Zigzag(static_cast<int64_t>(it.a) - next));
        if (it.kind == ItemKind::Text) next = static_cast<int64_t>(it.a) + it.b;
    }
    for (const Item& it : items) PutVar(o, it.color);
    for (const Item& it : items) PutVar(o, it.fill);
    for (const Item& it : items) PutRaw(o, it.pen);
    PutVar(o, page.text.size());
    o += page.text;
    PutVar(o, page.bands.size());
    for (const BandSpan& b : page.bands) PutVar(o, b.name), PutRaw(o, b.top), PutRaw(o, b.height);
    PutVar(o, counts.size());
    for (const CountItem& c : counts) PutVar(o, c.item), o += static_cast<char>(c.pageSetDesc);
}

// Fills `page` and `counts` in place; on corrupt input it throws with them partly filled.
void DecodePage(std::string_view in, Page& page, std::vector<CountItem>& counts) {
    Reader r{in.data(), in.data() + in.size()};
    page.width = r.Raw<double>();
    page.height = r.Raw<double>();
    // An item takes at least 29 bytes: three bytes, five one-byte integers and five floats.
    std::vector<Item>& items = page.items;
    items.resize(r.Count(29));
    for (Item& it : items) {
        it.kind = static_cast<ItemKind>(r.Raw<uint8_t>());
        // Relies on the enum values being in order: anything past the last kind or alignment is
        // rejected.
        if (it.kind > ItemKind::Image) Corrupt();
    }
    for (Item& it : items) {
        it.align = static_cast<Align>(r.Raw<uint8_t>());
        if (it.align > Align::Justify) Corrupt();
    }
    for (Item& it : items) it.flags = r.Raw<uint8_t>();
    for (Item& it : items) it.font = r.Small<uint16_t>();
    for (Item& it : items) it.x = r.Raw<float>();
    for (Item& it : items) it.y = r.Raw<float>();
    for (Item& it : items) it.w = r.Raw<float>();
    for (Item& it : items) it.h = r.Raw<float>();
    for (Item& it : items) it.b = r.Small<uint32_t>();
    int64_t next = 0;
    for (Item& it : items) {
        const int64_t a = next + Unzigzag(r.Var());
        // Each text offset must fit in 32 bits and must not be negative once its difference is
        // added back.
        if (a < 0 || a > std::numeric_limits<uint32_t>::max()) Corrupt();
        it.a = static_cast<uint32_t>(a);
        if (it.kind == ItemKind::Text) next = a + it.b;
    }
    for (Item& it : items) it.color = r.Small<uint32_t>();
    for (Item& it : items) it.fill = r.Small<uint32_t>();
    for (Item& it : items) it.pen = r.Raw<float>();
    const size_t textSize = r.Count(1);
    page.text.assign(r.p, textSize);
    r.p += textSize;
    // Every text item must lie within the page's text, checked only once that text is known.
    for (const Item& it : items)
        if (it.kind == ItemKind::Text && static_cast<uint64_t>(it.a) + it.b > textSize) Corrupt();
    // A band takes at least a one-byte name and two floats, 9 bytes; a count item takes at least
    // an index byte and a flag byte.
    page.bands.resize(r.Count(9));
    for (BandSpan& b : page.bands) {
        b.name = r.Small<uint16_t>();
        b.top = r.Raw<float>();
        b.height = r.Raw<float>();
    }
    counts.resize(r.Count(2));
    for (CountItem& c : counts) {
        c.item = r.Small<uint32_t>();
        c.pageSetDesc = r.Raw<uint8_t>() != 0;
        if (c.item >= items.size()) Corrupt();
    }
    // Trailing bytes are rejected as well, so a page must end exactly where its encoding does.
    if (r.p != r.end) Corrupt();
}

}  // namespace report
