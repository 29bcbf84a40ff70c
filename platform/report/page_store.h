// The prepared pages of a preview, kept outside the heap: each page, as the run finishes it, is
// encoded, packed and written to an unnamed file in the temporary folder, with an index by page.
// A page is read back when it is asked for; the few around the one shown stay decoded. Memory
// holds the index, the run's fonts and pictures and those few pages, whatever the page count.
// The pages can be read while the run still adds to them: their page counts are then the pages
// so far, and they are read again with the final count once the run is over.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/display_list.h"
#include "platform/report/page_sink.h"
#include "platform/rtl/temp_file.h"

namespace report {

class PageStore : public PageSink {
public:
    PageStore();
    ~PageStore() override;
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    void Take(const Document& doc, const Page& page) override { TakeCounted(doc, page, {}); }
    // The page-count items are filled as each page is read back, with the count the store has then.
    bool KeepsCountItems() const override { return true; }
    void TakeCounted(const Document& doc, const Page& page, const std::vector<CountItem>& counts) override;
    // Runs after each page taken (the page is readable then); what it throws ends the run.
    std::function<void()> OnPage;
    // The run is over: `tables` holds the fonts, pictures and band names its pages refer to;
    // nullptr for a run that stopped early, whose pages keep the tables as far as they came.
    void Finish(std::shared_ptr<const Document> tables);
    // Whether the run ended with every page (Finish with the run's tables).
    bool Complete() const { return complete_; }
    // Changes when pages already read may read differently (their count became final).
    uint64_t Revision() const { return revision_; }

    int Count() const { return static_cast<int>(index_.size()); }
    double Width(int page) const { return Entry(page).width; }
    double Height(int page) const { return Entry(page).height; }
    const Document& Tables() const;
    // Page `page` (from 0) with its count filled in; it and its neighbours stay decoded.
    std::shared_ptr<const Page> At(int page);
    // Page `page` (from 0) read into `p`, past the pages kept decoded: for a reader of every page.
    void ReadPage(int page, Page& p) { Read(page, p); }
    // Every page in order to `sink`, one at a time; none is kept.
    void Replay(PageSink& sink);
    // Every page in memory, for a caller that reads a short report as a whole.
    std::shared_ptr<Document> Load();
    // The temporary file's size and the bytes the pages have as display lists.
    uint64_t FileBytes() const { return written_ + out_.size(); }
    uint64_t PageBytes() const { return pageBytes_; }

    // The pages kept decoded around the one asked for: it, the one before and the one after, and
    // the last few asked for.
    static constexpr size_t kCached = 5;

private:
    struct Record {
        uint64_t offset = 0;
        uint32_t packed = 0, size = 0;  // bytes in the file, bytes encoded
        double width = 0, height = 0;
    };
    const Record& Entry(int page) const { return index_.at(static_cast<size_t>(page)); }
    void Flush();
    // Reads and decodes page `page` into `p`, its count filled.
    void Read(int page, Page& p);
    std::shared_ptr<const Page> Cached(int page);

    // The fonts, pictures and band names of the pages taken, copied as they appear, so that the
    // pages can be drawn before the run hands over its tables (or when it never does).
    void FollowTables(const Document& doc);
    std::unique_ptr<rtl::TempFile> file_;
    std::shared_ptr<const Document> tables_;
    Document live_;
    bool complete_ = false;
    uint64_t revision_ = 0;
    std::vector<Record> index_;
    std::string out_;  // packed pages waiting to be written in one large piece
    uint64_t written_ = 0, pageBytes_ = 0;
    // Scratch of the encoding and the decoding, reused from page to page.
    std::string encoded_, packed_;
    std::vector<CountItem> counts_;
    struct Slot {
        int page = -1;
        uint64_t used = 0;
        std::shared_ptr<Page> p;
    };
    std::vector<Slot> cache_;
    uint64_t clock_ = 0;
};

}  // namespace report
