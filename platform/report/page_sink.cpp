// The page spool (a temporary file of display lists), the count fill-in and the print capture.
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
static_assert(std::is_trivially_copyable_v<Item> && std::is_trivially_copyable_v<BandSpan> &&
              std::is_trivially_copyable_v<CountItem>);

[[noreturn]] void SpoolError() {
    throw rtl::Exception(std::string("Erro ao guardar as páginas do relatório em arquivo temporário: ") +
                         std::strerror(errno));
}

template <typename T>
void Put(std::FILE* f, const std::vector<T>& v) {
    uint64_t n = v.size();
    if (std::fwrite(&n, sizeof n, 1, f) != 1 || (n && std::fwrite(v.data(), sizeof(T), n, f) != n)) SpoolError();
}
template <typename T>
void Get(std::FILE* f, std::vector<T>& v) {
    uint64_t n = 0;
    if (std::fread(&n, sizeof n, 1, f) != 1) SpoolError();
    v.resize(n);
    if (n && std::fread(v.data(), sizeof(T), n, f) != n) SpoolError();
}
}  // namespace

PageSpool::PageSpool() : buffer_(new char[kBuffer]) {
    f_ = std::tmpfile();
    if (!f_) SpoolError();
    // Pages go out and come back in large pieces: a page is some tens of kilobytes.
    std::setvbuf(f_, buffer_.get(), _IOFBF, kBuffer);
}

PageSpool::~PageSpool() {
    if (f_) std::fclose(f_);
}

void PageSpool::Add(const Page& page, const std::vector<CountItem>& counts) {
    const double size[2] = {page.width, page.height};
    if (std::fwrite(size, sizeof size, 1, f_) != 1) SpoolError();
    Put(f_, page.items);
    uint64_t n = page.text.size();
    if (std::fwrite(&n, sizeof n, 1, f_) != 1 || (n && std::fwrite(page.text.data(), 1, n, f_) != n)) SpoolError();
    Put(f_, page.bands);
    Put(f_, counts);
    ++count_;
}

void PageSpool::Replay(const Document& doc, PageSink& sink, int pageCount) {
    if (std::fflush(f_) != 0 || std::fseek(f_, 0, SEEK_SET) != 0) SpoolError();
    if (pageCount <= 0) pageCount = count_;
    Page p;
    std::vector<CountItem> counts;
    for (int i = 0; i < count_; ++i) {
        double size[2];
        if (std::fread(size, sizeof size, 1, f_) != 1) SpoolError();
        p.width = size[0];
        p.height = size[1];
        Get(f_, p.items);
        uint64_t n = 0;
        if (std::fread(&n, sizeof n, 1, f_) != 1) SpoolError();
        p.text.resize(n);
        if (n && std::fread(p.text.data(), 1, n, f_) != n) SpoolError();
        Get(f_, p.bands);
        Get(f_, counts);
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
