// The preview's page store: packed pages appended to an unnamed temporary file in pieces of about a
// megabyte, read back by their place in the index, and a small cache of decoded pages.
#include "platform/report/page_store.h"

#include <unistd.h>

#include <cerrno>

#include "platform/report/deflate.h"
#include "platform/rtl/exception.h"

namespace report {

namespace {
const char* const kStoreHolds = "das páginas do relatório";
}  // namespace

PageStore::PageStore() : file_(std::make_unique<rtl::TempFile>(kStoreHolds)) {}

PageStore::~PageStore() = default;

void PageStore::FollowTables(const Document& doc) {
    live_.title = doc.title;
    for (size_t i = live_.FontCount(); i < doc.FontCount(); ++i) live_.InternFont(doc.FontAt(static_cast<uint16_t>(i)));
    for (size_t i = live_.PictureCount(); i < doc.PictureCount(); ++i) live_.AddPicture(doc.PictureRef(static_cast<uint32_t>(i)));
    for (size_t i = live_.BandNameCount(); i < doc.BandNameCount(); ++i) live_.InternBandName(doc.BandNameAt(static_cast<uint16_t>(i)));
}

void PageStore::TakeCounted(const Document& doc, const Page& page, const std::vector<CountItem>& counts) {
    FollowTables(doc);
    encoded_.clear();
    EncodePage(encoded_, page, counts);
    Deflate(encoded_, packed_, false);
    Record r;
    r.offset = written_ + out_.size();
    r.packed = static_cast<uint32_t>(packed_.size());
    r.size = static_cast<uint32_t>(encoded_.size());
    r.width = page.width;
    r.height = page.height;
    index_.push_back(r);
    pageBytes_ += encoded_.size();
    out_ += packed_;
    if (out_.size() >= kPageWriteBytes) Flush();
    if (OnPage) OnPage();
}

void PageStore::Flush() {
    if (out_.empty()) return;
    file_->WriteAll(out_.data(), out_.size());
    written_ += out_.size();
    out_.clear();
}

void PageStore::Finish(std::shared_ptr<const Document> tables) {
    Flush();
    std::string().swap(out_);
    complete_ = tables != nullptr;
    tables_ = complete_ ? std::move(tables) : std::make_shared<const Document>(live_);
    live_ = Document();
    // The pages read so far counted the pages of an unfinished run.
    cache_.clear();
    ++revision_;
}

const Document& PageStore::Tables() const { return tables_ ? *tables_ : live_; }

void PageStore::Read(int page, Page& p) {
    const Record& r = Entry(page);
    Flush();
    packed_.resize(r.packed);
    size_t got = 0;
    while (got < r.packed) {
        const ssize_t n = ::pread(file_->Fd(), packed_.data() + got, r.packed - got, static_cast<off_t>(r.offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) rtl::TempFolderError(std::string("ler o arquivo temporário ") + kStoreHolds, file_->Shown(), n < 0 ? errno : EIO);
        got += static_cast<size_t>(n);
    }
    Inflate(packed_, r.size, encoded_);
    DecodePage(encoded_, p, counts_);
    for (const CountItem& c : counts_) FillPageCount(p, c, page + 1, Count());
}

std::shared_ptr<const Page> PageStore::Cached(int page) {
    for (Slot& s : cache_)
        if (s.page == page) {
            s.used = ++clock_;
            return s.p;
        }
    // The slot used longest ago takes the page; its page is reused when no one holds it still.
    Slot* slot = nullptr;
    if (cache_.size() < kCached) {
        slot = &cache_.emplace_back();
    } else {
        slot = &cache_.front();
        for (Slot& s : cache_)
            if (s.used < slot->used) slot = &s;
    }
    if (!slot->p || slot->p.use_count() > 1) slot->p = std::make_shared<Page>();
    slot->page = -1;
    Read(page, *slot->p);
    slot->page = page;
    slot->used = ++clock_;
    return slot->p;
}

std::shared_ptr<const Page> PageStore::At(int page) {
    if (page < 0 || page >= Count()) throw rtl::Exception("Página inexistente: " + std::to_string(page + 1));
    std::shared_ptr<const Page> p = Cached(page);
    // The pages a person goes to next, one step either way, are ready before they are asked for.
    if (page + 1 < Count()) Cached(page + 1);
    if (page > 0) Cached(page - 1);
    Cached(page);  // the one shown is the last one used
    return p;
}

void PageStore::Replay(PageSink& sink) {
    const Document& tables = Tables();
    Page p;
    for (int i = 0; i < Count(); ++i) {
        Read(i, p);
        sink.Take(tables, p);
    }
}

std::shared_ptr<Document> PageStore::Load() {
    auto doc = std::make_shared<Document>(Tables());
    doc->pages.resize(static_cast<size_t>(Count()));
    for (int i = 0; i < Count(); ++i) Read(i, doc->pages[static_cast<size_t>(i)]);
    return doc;
}

}  // namespace report
