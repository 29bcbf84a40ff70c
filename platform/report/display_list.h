// The engine's output: a document of pages, each a display list of text runs, lines, rectangles
// and images in millimetres from the paper's top-left corner. Items are kept compact (fonts and
// images interned per document, texts in one buffer per page) so a preview can hold every page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace report {

struct Font {
    std::string name = "Arial";
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint32_t color = 0x000000;  // 0xRRGGBB
    friend bool operator==(const Font&, const Font&) = default;
};

enum class Align : uint8_t { Left, Center, Right, Justify };
enum class ItemKind : uint8_t { Text, Line, Rect, Ellipse, RoundRect, Image };

// Encoded picture (PNG bytes) shared by every page that shows it.
struct Picture {
    std::string png;
    int width = 0, height = 0;  // pixels, read from the PNG header
};

struct Item {
    ItemKind kind = ItemKind::Text;
    Align align = Align::Left;
    // Text: 1 word wrap; Line: 1 dashed; Rect kinds: 1 filled, 2 stroked, 4 a bar of a bar code;
    // Image: 1 stretch
    uint8_t flags = 0;
    uint16_t font = 0;  // Text: index in the document's font table
    float x = 0, y = 0, w = 0, h = 0;  // Line: from (x, y) to (x + w, y + h)
    uint32_t a = 0, b = 0;              // Text: offset and length in the page's text; Image: picture index
    uint32_t color = 0;                 // Text: unused (font colour); Line/Rect: pen colour
    uint32_t fill = 0;                  // Rect kinds: brush colour
    float pen = 0;                      // Line/Rect: pen width in mm
};

// Where a band's output landed on a page (mm from the paper's top); one entry per placed slice.
struct BandSpan {
    uint16_t name = 0;  // index in the document's band-name table
    float top = 0, height = 0;
};

struct Page {
    double width = 210, height = 297;  // mm
    std::vector<Item> items;
    std::string text;  // all text runs of the page, back to back
    std::vector<BandSpan> bands;
    std::string_view Text(const Item& it) const { return std::string_view(text).substr(it.a, it.b); }
    size_t MemoryBytes() const {
        return sizeof(Page) + items.capacity() * sizeof(Item) + text.capacity() + bands.capacity() * sizeof(BandSpan);
    }
};

class Document {
public:
    std::string title;
    std::vector<Page> pages;

    uint16_t InternFont(const Font& f);
    const Font& FontAt(uint16_t i) const { return fonts_.at(i); }
    size_t FontCount() const { return fonts_.size(); }
    uint32_t AddPicture(std::shared_ptr<const Picture> p);
    const Picture& PictureAt(uint32_t i) const { return *pictures_.at(i); }
    const std::shared_ptr<const Picture>& PictureRef(uint32_t i) const { return pictures_.at(i); }
    uint16_t InternBandName(const std::string& name);
    const std::string& BandNameAt(uint16_t i) const { return bandNames_.at(i); }
    size_t PictureCount() const { return pictures_.size(); }
    size_t BandNameCount() const { return bandNames_.size(); }
    // The first place the named band printed: page index (from 0), top and height in mm.
    bool FindBand(const std::string& name, int& page, double& top, double& height) const;

    // One line per item: what tests compare.
    //   T x y w h "font" size [B][I][U] L|C|R|J [W] "text"
    //   L x1 y1 x2 y2 pen     R x y w h pen fill|-     E ...     I x y w h WxH
    std::string Dump(int page) const;
    std::string DumpAll() const;
    // Only the texts of a page in display order, one per line.
    std::string Texts(int page) const;

private:
    std::vector<Font> fonts_;
    std::vector<std::shared_ptr<const Picture>> pictures_;
    std::vector<std::string> bandNames_;
};

// Reads the width and height from a PNG header; false when the bytes are not a PNG.
bool ReadPngSize(const std::string& png, int& width, int& height);

}  // namespace report
