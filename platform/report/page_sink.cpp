// The page spool (a temporary file of encoded display lists) and the print capture.
#include "platform/report/page_sink.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/rtl/exception.h"

namespace report {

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
    out_.append(sizeof(uint64_t), '\0');
    EncodePage(out_, page, counts);
    const uint64_t len = out_.size() - at - sizeof(uint64_t);
    std::memcpy(out_.data() + at, &len, sizeof len);
    ++count_;
    if (out_.size() >= kPageWriteBytes) Flush();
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
        if (len > (uint64_t{1} << 32)) throw rtl::Exception("Arquivo temporário das páginas do relatório corrompido");
        record.resize(len);
        file_->ReadAll(record.data(), len);
        DecodePage(record, p, counts);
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
