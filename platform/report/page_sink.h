// Where a print's pages go as each is finished: a device (the PDF writer), a spool on disk that
// keeps them out of memory until the print dialog has chosen, or a capture that copies them.
// A sink sees each page once, in order; the page is released after the call.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <vector>

#include "platform/report/display_list.h"
#include "platform/report/page_codec.h"
#include "platform/rtl/temp_file.h"

namespace report {

class PageSink {
public:
    virtual ~PageSink() = default;
    // `doc` holds the fonts, pictures and band names the page's items refer to.
    virtual void Take(const Document& doc, const Page& page) = 0;
    // A sink that keeps every page it takes can take them before the page count is known, with
    // the items that show it, and fill those in when it hands a page out: the run then waits for
    // no count. Only such a sink answers true and is given TakeCounted.
    virtual bool KeepsCountItems() const { return false; }
    virtual void TakeCounted(const Document& doc, const Page& page, const std::vector<CountItem>& counts) {
        (void)counts;
        Take(doc, page);
    }
};

// Pages written one by one to an unnamed file in the temporary folder (TMPDIR) and read back in
// order: a one-pass print keeps one page in memory at a time while it waits for its page count.
class PageSpool : public PageSink {
public:
    PageSpool();
    ~PageSpool() override;
    PageSpool(const PageSpool&) = delete;
    PageSpool& operator=(const PageSpool&) = delete;

    void Take(const Document& doc, const Page& page) override { Add(page, {}); }
    void Add(const Page& page, const std::vector<CountItem>& counts);
    int Count() const { return count_; }
    // Sends every page to `sink`, their count items filled with `pageCount` (0: Count()).
    void Replay(const Document& doc, PageSink& sink, int pageCount = 0);

private:
    void Flush();
    std::unique_ptr<rtl::TempFile> file_;
    std::string out_;  // encoded pages waiting to be written in one large piece
    int count_ = 0;
};

// While one lives, every page a print sends to its device is also copied here: tests and tools
// read what was printed without the print keeping its pages.
class PrintCapture : public PageSink {
public:
    PrintCapture();
    ~PrintCapture() override;
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;

    void Take(const Document& doc, const Page& page) override;
    const Document& Pages() const { return doc_; }
    void Clear() { doc_ = Document(); }

private:
    Document doc_;
};

// The capture alive, if any.
PageSink* ActiveCapture();

// Sends each page to a device and to the capture alive, if any.
class CaptureTee : public PageSink {
public:
    explicit CaptureTee(PageSink& device) : device_(device), capture_(ActiveCapture()) {}
    void Take(const Document& doc, const Page& page) override {
        device_.Take(doc, page);
        if (capture_) capture_->Take(doc, page);
    }

private:
    PageSink& device_;
    PageSink* capture_;
};

}  // namespace report
