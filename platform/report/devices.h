// Output devices for prepared pages: PDF (text stays text) and PNG through cairo and pango,
// page pictures (bitmaps at a given dpi, optionally monochrome), slips drawn onto A4 PDF pages,
// and text measurement for stretching memos. Files are written under a temporary name and
// renamed, so a failed write raises and leaves nothing behind; files are created owner only (0600),
// since they hold the report's data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/report/display_list.h"
#include "platform/report/page_sink.h"
#include "platform/rtl/temp_file.h"

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace report {

struct Painter;
class PdfFile;

// A page picture: 32-bit pixels 0xAARRGGBB, row by row.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    void MakeMonochrome();  // every pixel black or white by its luminance
    // The w x h pixels from (left, top), as they are (white outside the bitmap).
    Bitmap Crop(int left, int top, int w, int h) const;
    // Copies src (left, top, right, bottom) stretched into a new bitmap of dstW x dstH.
    Bitmap CopyStretched(int left, int top, int right, int bottom, int dstW, int dstH) const;
    void SavePng(const std::string& path) const;
    static Bitmap LoadPng(const std::string& path);  // empty when the file is not a PNG
};

// Text height in mm of a text in a box of widthMm (wrapped when wrap is true).
double MeasureTextHeight(const std::string& text, const Font& font, double widthMm, bool wrap);
// Width in mm of a one-line text in the face the devices draw it with.
double MeasureTextWidth(const std::string& text, const Font& font);

// The advance in mm of a one-line text as the devices place its glyphs, from each character's
// width kept per font: cheap enough to measure every figure of a long print.
double TextAdvance(std::string_view text, const Font& font);
// The font's ascent in mm (a figure drawn smaller keeps its line's baseline).
double FontAscent(const Font& font);

// How much of a wrapped text fits in maxHeightMm: the bytes of its whole lines that fit, and their
// height in usedMm (the continuation of a memo on the next page starts after those bytes).
size_t FitTextLines(const std::string& text, const Font& font, double widthMm, double maxHeightMm, double& usedMm);

// The family the devices actually draw a layout font with ("Arial" is drawn as Liberation Sans).
std::string ResolvedFamily(const Font& font);

// Where each text run of a page puts ink, measured with the font it is drawn with (mm, unclipped),
// and where its first glyph cell starts (a right-aligned figure must not start left of its box).
struct TextInk {
    size_t item = 0;  // index in the page's items
    double x = 0, y = 0, w = 0, h = 0;
    double start = 0;
};
std::vector<TextInk> InkBoxes(const Document& doc, int page);
// The same for a page that `doc` does not keep (a page a print hands to its sink).
std::vector<TextInk> InkBoxes(const Document& doc, const Page& page);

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
// A page picture. Bar codes are drawn on whole pixels; a monochrome picture also gets its text
// without anti-aliasing before every pixel is made black or white.
Bitmap RenderPage(const Document& doc, int page, double dpi = 96, bool monochrome = false);
// Each page drawn as a picture, fitted onto an A4 portrait PDF page (the slip PDF files).
void WritePagesOnA4Pdf(const Document& doc, const std::string& path);
// The same into an open file the caller created and closes (its name is for messages only).
void WritePagesOnA4Pdf(const Document& doc, std::FILE* f, const std::string& shownName);

// Writes a file through a temporary name in the same folder (created 0600, exclusively) and renames
// it into place once synced; the callback writes to the temporary path. Any failure removes the
// temporary file and raises.
void WriteAtomically(const std::string& path, const std::function<void(const std::string& tmpPath)>& write);

}  // namespace report
