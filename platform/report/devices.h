// Output devices for prepared pages: PDF (text stays text) and PNG through cairo and pango,
// page pictures (bitmaps at a given dpi, optionally monochrome) and slips drawn onto A4 PDF pages;
// with them, for their callers, the text metrics and ink boxes they measure by. Files are written
// under a temporary name and renamed, so a failed write raises and leaves nothing behind; files are
// created owner only (0600), since they hold the report's data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/bitmap.h"
#include "platform/report/display_list.h"
#include "platform/report/ink_boxes.h"
#include "platform/report/page_sink.h"
#include "platform/report/text_metrics.h"
#include "platform/rtl/temp_file.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace report {

struct Painter;
class PdfFile;

void WritePdf(const Document& doc, const std::string& path, int fromPage = 0, int toPage = 0);

// A PDF file written page by page as a print sends them (pages fromPage..toPage of those it sees,
// 0 for no bound), through a temporary name that Finish renames into place; a writer destroyed
// unfinished removes it, so a failed print leaves no file behind.
class PdfWriter : public PageSink {
public:
    explicit PdfWriter(const std::string& path, int fromPage = 0, int toPage = 0);
    // Into a file the caller opened and keeps (a spooler's job); Finish syncs it and renames nothing.
    PdfWriter(rtl::OpenFile& file, int fromPage, int toPage);
    ~PdfWriter() override;
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;
    void Take(const Document& doc, const Page& page) override;
    void Finish();  // raises when no page was written

private:
    std::unique_ptr<rtl::FileBeside> own_;
    rtl::OpenFile* file_;
    int from_, to_, seen_ = 0;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::unique_ptr<Painter> painter_;  // fonts and layouts kept from page to page
    std::unique_ptr<PdfFile> pdf_;
};
void WritePng(const Document& doc, int page, const std::string& path, double dpi = 96, double zoom = 1.0);
// The same of a page held apart from the document whose fonts and pictures it uses.
void WritePng(const Document& doc, const Page& page, const std::string& path, double dpi = 96, double zoom = 1.0);
// A page picture. Bar codes are drawn on whole pixels; a monochrome picture also gets its text
// without anti-aliasing before every pixel is made black or white.
Bitmap RenderPage(const Document& doc, int page, double dpi = 96, bool monochrome = false);
Bitmap RenderPage(const Document& doc, const Page& page, double dpi = 96, bool monochrome = false);
// Each page drawn as a picture, fitted onto an A4 portrait PDF page (the slip PDF files).
void WritePagesOnA4Pdf(const Document& doc, const std::string& path);
// The same into an open file the caller created and closes (its name is for messages only).
void WritePagesOnA4Pdf(const Document& doc, std::FILE* f, const std::string& shownName);

// Writes a file through a temporary name in the same folder (created 0600, exclusively) and renames
// it into place once synced; the callback writes to the temporary path. Any failure removes the
// temporary file and raises.
void WriteAtomically(const std::string& path, const std::function<void(const std::string& tmpPath)>& write);
// The same through the open stream of the temporary file.
void WriteThroughFile(const std::string& path, const std::function<void(std::FILE*)>& write);

}  // namespace report
