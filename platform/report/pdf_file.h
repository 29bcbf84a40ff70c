// A PDF file written as a print goes: each page's content stream and page object are written when
// the page is finished, so a long print keeps no pages; fonts (subsets of the faces the texts used,
// with their glyph-to-text maps) and the shared resources are written when the file is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct hb_face_t hb_face_t;
typedef struct _cairo_surface cairo_surface_t;

namespace report {

class PdfFile {
public:
    // Writes into `f` (the caller opens and closes it); `shown` names the file in messages.
    PdfFile(std::FILE* f, std::string shown);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    void SetTitle(const std::string& title) { title_ = title; }

    // A page of w x h points; its operators go into Content() until EndPage.
    void BeginPage(double w, double h);
    std::string& Content() { return content_; }
    void EndPage();

    // The resource name ("F1") of a face; the file keeps a reference to it until it is closed.
    int Font(hb_face_t* face);
    // Notes that the glyph shows the text `chars` (for search and copy) and is to be embedded.
    void UseGlyph(int font, uint32_t gid, std::string_view chars);
    // The resource number of a picture, written once however often it is shown: `decode` gives
    // its pixels the first time (the file destroys the surface); -1 when it gives none.
    int Image(const void* key, const std::function<cairo_surface_t*()>& decode);

    // Writes fonts, resources and the cross-reference table. Raises when a write failed.
    void Finish();
    // The system's reason of the first write that failed, 0 when none did.
    int WriteError() const { return error_; }

    // Appends a number with at most three decimals, as PDF operands are written.
    static void Num(std::string& out, double v);
    // The same for a whole number of thousandths.
    static void Thousandths(std::string& out, double k);
    // Appends a whole number.
    static void Int(std::string& out, long v);

private:
    struct FontEntry;
    std::FILE* f_;
    std::string shown_;
    std::string title_;
    std::string content_;
    std::vector<long> offsets_;  // by object number - 1; -1 until written
    std::vector<int> pages_;
    double pageW_ = 0, pageH_ = 0;
    long pos_ = 0;
    int error_ = 0;        // errno of the first write that failed
    std::string pending_;  // written to the file in large pieces
    struct Deflater;
    std::unique_ptr<Deflater> deflater_;
    std::vector<std::unique_ptr<FontEntry>> fonts_;
    std::map<hb_face_t*, int> fontIndex_;
    std::map<const void*, int> images_;  // picture -> resource number
    std::vector<int> imageObjects_;      // by resource number
    int Reserve();
    void Begin(int obj);
    void Write(std::string_view s);
    void Flush();
    void Out(std::string_view s);
    // level: zlib's compression level, 0 to write the data as it is; 1, the pages', packs fastest.
    void WriteStream(int obj, const std::string& dict, std::string_view data, int level);
    void WriteFont(FontEntry& fe);
};

}  // namespace report
