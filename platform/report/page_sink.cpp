// The page spool (a temporary file of display lists, field by field), the count fill-in and the print capture.
#include "platform/report/page_sink.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/rtl/exception.h"

namespace report {

void FillPageCount(Page& p, const CountItem& c, int pageNumber, int pageCount) {
    std::string t = c.pageSetDesc ? "Página " + std::to_string(pageNumber) + " de " + std::to_string(pageCount)
                                  : std::to_string(pageCount);
    Item& it = p.items.at(c.item);
    it.a = static_cast<uint32_t>(p.text.size());
    it.b = static_cast<uint32_t>(t.size());
    p.text += t;
}

namespace {
// The spool writes each field by itself: a field added to these structures must be added here too.
static_assert(sizeof(Item) == 44 && sizeof(BandSpan) == 12 && sizeof(CountItem) == 8,
              "the page spool writes every field of Item, BandSpan and CountItem: add the new one");

template <typename T>
void PutRaw(std::string& out, const T& v) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <typename T>
void GetRaw(const char*& p, const char* end, T& v) {
    if (static_cast<size_t>(end - p) < sizeof v) throw rtl::Exception("Arquivo temporário das páginas do relatório corrompido");
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
}

void PutItem(std::string& o, const Item& it) {
    PutRaw(o, it.kind), PutRaw(o, it.align), PutRaw(o, it.flags), PutRaw(o, it.font);
    PutRaw(o, it.x), PutRaw(o, it.y), PutRaw(o, it.w), PutRaw(o, it.h);
    PutRaw(o, it.a), PutRaw(o, it.b), PutRaw(o, it.color), PutRaw(o, it.fill), PutRaw(o, it.pen);
}
void GetItem(const char*& p, const char* e, Item& it) {
    GetRaw(p, e, it.kind), GetRaw(p, e, it.align), GetRaw(p, e, it.flags), GetRaw(p, e, it.font);
    GetRaw(p, e, it.x), GetRaw(p, e, it.y), GetRaw(p, e, it.w), GetRaw(p, e, it.h);
    GetRaw(p, e, it.a), GetRaw(p, e, it.b), GetRaw(p, e, it.color), GetRaw(p, e, it.fill), GetRaw(p, e, it.pen);
}
void PutBand(std::string& o, const BandSpan& b) { PutRaw(o, b.name), PutRaw(o, b.top), PutRaw(o, b.height); }
void GetBand(const char*& p, const char* e, BandSpan& b) { GetRaw(p, e, b.name), GetRaw(p, e, b.top), GetRaw(p, e, b.height); }
void PutCount(std::string& o, const CountItem& c) {
    PutRaw(o, c.item);
    PutRaw(o, static_cast<uint8_t>(c.pageSetDesc));
}
void GetCount(const char*& p, const char* e, CountItem& c) {
    uint8_t desc = 0;
    GetRaw(p, e, c.item), GetRaw(p, e, desc);
    c.pageSetDesc = desc != 0;
}

template <typename T, typename F>
void PutList(std::string& o, const std::vector<T>& v, F put) {
    PutRaw(o, static_cast<uint64_t>(v.size()));
    for (const T& x : v) put(o, x);
}
template <typename T, typename F>
void GetList(const char*& p, const char* e, std::vector<T>& v, F get) {
    uint64_t n = 0;
    GetRaw(p, e, n);
    if (n > static_cast<uint64_t>(e - p)) throw rtl::Exception("Arquivo temporário das páginas do relatório corrompido");
    v.resize(n);
    for (T& x : v) get(p, e, x);
}

constexpr size_t kWriteAt = size_t{1} << 20;  // pages go out in pieces of about a megabyte
}  // namespace

PageSpool::PageSpool() : file_(std::make_unique<rtl::TempFile>("das páginas do relatório")) {}

PageSpool::~PageSpool() = default;

void PageSpool::Flush() {
    if (out_.empty()) return;
    file_->WriteAll(out_.data(), out_.size());
    out_.clear();
}

void PageSpool::Add(const Page& page, const std::vector<CountItem>& counts) {
    // A page's record: its length, then the page; the length lets Replay read it in one piece.
    const size_t at = out_.size();
    PutRaw(out_, uint64_t{0});
    PutRaw(out_, page.width), PutRaw(out_, page.height);
    PutList(out_, page.items, PutItem);
    PutRaw(out_, static_cast<uint64_t>(page.text.size()));
    out_ += page.text;
    PutList(out_, page.bands, PutBand);
    PutList(out_, counts, PutCount);
    const uint64_t len = out_.size() - at - sizeof(uint64_t);
    std::memcpy(out_.data() + at, &len, sizeof len);
    ++count_;
    if (out_.size() >= kWriteAt) Flush();
}

void PageSpool::Replay(const Document& doc, PageSink& sink, int pageCount) {
    Flush();
    std::string().swap(out_);
    file_->Rewind();
    if (pageCount <= 0) pageCount = count_;
    Page p;
    std::vector<CountItem> counts;
    std::string record;
    for (int i = 0; i < count_; ++i) {
        uint64_t len = 0;
        file_->ReadAll(&len, sizeof len);
        record.resize(len);
        file_->ReadAll(record.data(), len);
        const char* q = record.data();
        const char* e = q + record.size();
        GetRaw(q, e, p.width), GetRaw(q, e, p.height);
        GetList(q, e, p.items, GetItem);
        uint64_t n = 0;
        GetRaw(q, e, n);
        if (n > static_cast<uint64_t>(e - q)) throw rtl::Exception("Arquivo temporário das páginas do relatório corrompido");
        p.text.assign(q, n);
        q += n;
        GetList(q, e, p.bands, GetBand);
        GetList(q, e, counts, GetCount);
        for (const CountItem& c : counts) FillPageCount(p, c, i + 1, pageCount);
        sink.Take(doc, p);
    }
}

namespace {
PageSink*& Capture() {
    static PageSink* c = nullptr;
    return c;
}
}  // namespace

PageSink* ActiveCapture() { return Capture(); }

PrintCapture::PrintCapture() {
    if (Capture()) throw rtl::Exception("Já há uma captura de impressão ativa");
    Capture() = this;
}

PrintCapture::~PrintCapture() { Capture() = nullptr; }

void PrintCapture::Take(const Document& doc, const Page& page) {
    // Each print has its own font, picture and band tables: the copy refers to ours.
    if (doc_.pages.empty() && doc_.title.empty()) doc_.title = doc.title;
    Page p = page;
    for (Item& it : p.items) {
        if (it.kind == ItemKind::Text) it.font = doc_.InternFont(doc.FontAt(it.font));
        else if (it.kind == ItemKind::Image) it.a = doc_.AddPicture(doc.PictureRef(it.a));
    }
    for (BandSpan& b : p.bands) b.name = doc_.InternBandName(doc.BandNameAt(b.name));
    doc_.pages.push_back(std::move(p));
}

}  // namespace report
