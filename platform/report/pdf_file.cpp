// The PDF file of a print: objects written one after another with their offsets noted for the
// cross-reference table; texts as glyph runs of embedded TrueType subsets (glyph numbers kept, so
// a page's runs are written before the subset is made); pictures as compressed RGB with a mask.
#include "platform/report/pdf_file.h"

#include <cairo.h>
#include <hb-subset.h>
#include <hb.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>

#include "platform/report/deflate.h"
#include "platform/rtl/exception.h"

namespace report {

// One entry per face the texts used: the face reference taken in Font, the Type0 object number
// reserved then and written by WriteFont, and each used glyph with the first text noted for it;
// the ordered map puts the widths array and the glyph-to-text map in glyph order.
struct PdfFile::FontEntry {
    hb_face_t* face = nullptr;
    int object = 0;                          // the Type0 font
    std::map<uint32_t, std::string> glyphs;  // used glyphs and the text each shows
};

namespace {

// Reads a big-endian 16-bit value from a font table; each byte is made unsigned first so a high
// byte is not sign-extended before the shift.
uint16_t Be16(const char* p) {
    return static_cast<uint16_t>((static_cast<unsigned char>(p[0]) << 8) | static_cast<unsigned char>(p[1]));
}
// The same read as signed, so the bytes FF 38 give -200 rather than 65336.
int16_t BeS16(const char* p) { return static_cast<int16_t>(Be16(p)); }

// A table of the face, empty when it has none.
std::string Table(hb_face_t* face, const char tag[4]) {
    // A face without the table yields an empty blob with null data, giving an empty string; the
    // bytes are copied so the blob can be released before returning.
    hb_blob_t* b = hb_face_reference_table(face, HB_TAG(tag[0], tag[1], tag[2], tag[3]));
    unsigned int n = 0;
    const char* d = hb_blob_get_data(b, &n);
    std::string out(d ? d : "", d ? n : 0);
    hb_blob_destroy(b);
    return out;
}

// The UTF-16BE hex of a UTF-8 text, for the glyph-to-text map and the document's title.
std::string Utf16Hex(std::string_view s) {
    std::string out;
    char buf[8];
    auto unit = [&](uint32_t u) {
        std::snprintf(buf, sizeof buf, "%04X", u);
        out += buf;
    };
    // Decodes by lead byte alone: continuation bytes are not checked, and a lead byte whose
    // sequence runs past the end, or a stray byte of 0x80 or more, becomes U+FFFD and consumes one
    // byte. "é" (C3 A9) gives len 2, cp = (0x03 << 6) | 0x29 = 0xE9, written "00E9".
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = c;
        size_t len = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (len > 1 && i + len <= s.size()) {
            cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        } else {
            len = 1;
            if (c >= 0x80) cp = 0xFFFD;
        }
        // Code points above the basic plane become surrogate pairs: U+1F600 less 0x10000 is
        // 0xF600, giving D83D (0xD800 + 0x3D) and DE00 (0xDC00 + 0x200).
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
        i += len;
    }
    return out;
}

// What the file is written in: pieces this large, so a long print makes few write calls.
constexpr size_t kPiece = size_t{1} << 18;

}  // namespace

// Streams are packed whole, one call each, into an output buffer kept for the file. Pages, the
// bulk of a print, get the fast packer; fonts and pictures, written once a file, get zlib's level 6.
struct PdfFile::Deflater {
    // Reused by every call, so it grows to the largest stream packed and is never shrunk; the
    // returned view points into it.
    std::string out;
    // The zlib stream of `data`; valid until the next call.
    std::string_view Pack(std::string_view data, int level) {
        // Level 1 goes to the packer of deflate.h, and the whole of `out` is taken as its result.
        if (level == 1) {
            Deflate(data, out, true);
            return out;
        }
        // compressBound is zlib's worst case for the input, so compress2 cannot run out of room;
        // afterwards n holds the packed length, and only those bytes are returned.
        uLongf n = compressBound(static_cast<uLong>(data.size()));
        if (out.size() < n) out.resize(n);
        if (compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(data.data()),
                      static_cast<uLong>(data.size()), level) != Z_OK)
            throw rtl::Exception("Erro ao compactar o conteúdo do PDF");
        return std::string_view(out.data(), n);
    }
};

// Rounds to thousandths: 12.3456 becomes 12346 and is written "12.346". NaN and infinities are
// written as 0.
void PdfFile::Num(std::string& out, double v) {
    if (!std::isfinite(v)) v = 0;
    Thousandths(out, std::round(v * 1000));
}

void PdfFile::Thousandths(std::string& out, double k) {
    if (!std::isfinite(k)) k = 0;
    // Below 1e15 the value fits a long long. -1500 writes "-", then 1, then frac 500 as ".500",
    // trimmed to "-1.5". -500 gives "-0.5". 2000 gives "2" with no point. A rounded -0 becomes n =
    // 0 and is written "0".
    if (std::fabs(k) < 1e15) {
        // Written from the whole number: the digits the decimal form has, without converting a
        // floating-point number (a page has tens of thousands of operands).
        const long long n = static_cast<long long>(k);
        const unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
        char buf[32];
        char* p = buf;
        if (n < 0) *p++ = '-';
        p = std::to_chars(p, buf + 24, u / 1000).ptr;
        if (const unsigned frac = static_cast<unsigned>(u % 1000)) {
            *p++ = '.';
            *p++ = static_cast<char>('0' + frac / 100);
            *p++ = static_cast<char>('0' + frac / 10 % 10);
            *p++ = static_cast<char>('0' + frac % 10);
            while (p[-1] == '0') --p;
        }
        out.append(buf, static_cast<size_t>(p - buf));
        return;
    }
    // Larger magnitudes are printed in fixed notation with three decimals; trailing zeros are
    // trimmed, and then a bare point.
    char buf[400];  // room for the largest double in fixed notation
    auto res = std::to_chars(buf, buf + sizeof buf, k / 1000, std::chars_format::fixed, 3);
    char* end = res.ptr;
    while (end > buf && end[-1] == '0') --end;
    if (end > buf && end[-1] == '.') --end;
    out.append(buf, static_cast<size_t>(end - buf));
}

void PdfFile::Int(std::string& out, long v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, static_cast<size_t>(res.ptr - buf));
}

// Objects 1 to 4 are reserved first, so page objects can name the page tree ("2 0 R") and the
// shared resources ("3 0 R") long before Finish writes them. The header's second line is a comment
// of bytes above 127, as PDF files carry to mark binary content.
PdfFile::PdfFile(std::FILE* f, std::string shown) : f_(f), shown_(std::move(shown)), deflater_(std::make_unique<Deflater>()) {
    pending_.reserve(kPiece + 4096);
    Reserve();  // 1: catalog
    Reserve();  // 2: page tree
    Reserve();  // 3: resources shared by every page
    Reserve();  // 4: document information
    Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
}

// Releases the references Font took on each face.
PdfFile::~PdfFile() {
    for (auto& fe : fonts_) hb_face_destroy(fe->face);
}

// Object numbers start at 1: the first call returns 1 and marks offsets_[0] as unwritten (-1)
// until Begin records it.
int PdfFile::Reserve() {
    offsets_.push_back(-1);
    return static_cast<int>(offsets_.size());
}

// pos_ counts every byte handed to Write, including bytes still pending, so it is the offset from
// the start of this output that Begin records. A piece of at least kPiece bytes first flushes what
// is pending, keeping the order, and then goes out without being copied.
void PdfFile::Write(std::string_view s) {
    pos_ += static_cast<long>(s.size());
    if (s.size() >= kPiece) {  // a large picture goes out as it is
        Flush();
        Out(s);
        return;
    }
    pending_.append(s);
    if (pending_.size() >= kPiece) Flush();
}

void PdfFile::Flush() {
    Out(pending_);
    pending_.clear();
}

// After the first failed write, later writes are skipped; error_ keeps errno, or EIO when errno
// reads 0.
void PdfFile::Out(std::string_view s) {
    if (!s.empty() && !error_ && std::fwrite(s.data(), 1, s.size(), f_) != s.size()) error_ = errno ? errno : EIO;
}

// The object must already be reserved, since its offset is stored at index obj - 1.
void PdfFile::Begin(int obj) {
    offsets_[static_cast<size_t>(obj - 1)] = pos_;
    Write(std::to_string(obj) + " 0 obj\n");
}

// The data is packed before anything is written, so /Length is known for the header. The body may
// point into the deflater's buffer, so it is written before any other stream is packed. Level 0
// writes the data unfiltered.
void PdfFile::WriteStream(int obj, const std::string& dict, std::string_view data, int level) {
    const bool compress = level != 0;
    std::string_view body = compress ? deflater_->Pack(data, level) : data;
    Begin(obj);
    std::string head = "<<" + dict;
    if (compress) head += " /Filter /FlateDecode";
    head += " /Length ";
    Int(head, static_cast<long>(body.size()));
    head += " >>\nstream\n";
    Write(head);
    Write(body);
    Write("\nendstream\nendobj\n");
}

// The matrix flips y: with h = 842, user point (0, 0) lands at PDF (0, 842), the top-left corner,
// and y grows downwards.
void PdfFile::BeginPage(double w, double h) {
    pageW_ = w;
    pageH_ = h;
    content_.clear();
    // Pages are drawn in points from the top-left corner, y downwards.
    content_ += "1 0 0 -1 0 ";
    Num(content_, h);
    content_ += " cm\n";
}

// The content stream gets its object number and is written first, then the page object that refers
// to it; the page's number is kept for the page tree's /Kids.
void PdfFile::EndPage() {
    int contents = Reserve();
    // zlib's fastest level: a page's operators repeat a lot and pack well at any level.
    WriteStream(contents, "", content_, 1);
    int page = Reserve();
    Begin(page);
    std::string d = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    Num(d, pageW_);
    d += ' ';
    Num(d, pageH_);
    d += "] /Resources 3 0 R /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
    Write(d);
    pages_.push_back(page);
    content_.clear();
}

// The same face pointer always gets the same index. Indices start at 1 and match the /F1, /F2...
// names Finish gives in this order; the font's object number is reserved now but filled only in
// Finish.
int PdfFile::Font(hb_face_t* face) {
    auto it = fontIndex_.find(face);
    if (it != fontIndex_.end()) return it->second;
    auto fe = std::make_unique<FontEntry>();
    fe->face = hb_face_reference(face);
    fe->object = Reserve();
    fonts_.push_back(std::move(fe));
    int index = static_cast<int>(fonts_.size());
    fontIndex_.emplace(face, index);
    return index;
}

// `font` is an index returned by Font. Only the first text noted for a glyph is kept; later ones
// are ignored.
void PdfFile::UseGlyph(int font, uint32_t gid, std::string_view chars) {
    auto& glyphs = fonts_[static_cast<size_t>(font - 1)]->glyphs;
    auto it = glyphs.find(gid);
    if (it == glyphs.end()) glyphs.emplace(gid, std::string(chars));
}

// Each key is cached, failures included as -1, so decode runs at most once per key. Only ARGB32
// and RGB24 image surfaces are converted; any other format or status gives -1.
int PdfFile::Image(const void* key, const std::function<cairo_surface_t*()>& decode) {
    auto it = images_.find(key);
    if (it != images_.end()) return it->second;
    cairo_surface_t* s = decode();
    int index = -1;
    if (s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS &&
        (cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24)) {
        cairo_surface_flush(s);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        const bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
        std::string rgb, mask;
        rgb.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
        bool seeThrough = false;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, data + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4, 4);
                // RGB24 pixels carry no alpha and count as opaque.
                uint32_t a = alpha ? v >> 24 : 0xFF;
                // cairo keeps colours premultiplied by alpha
                auto channel = [&](int shift) {
                    uint32_t c = (v >> shift) & 0xFF;
                    // Undoes premultiplication with rounding: c = 64 at a = 128 gives (64 * 255 +
                    // 64) / 128 = 128. Fully opaque and fully clear pixels keep c as is.
                    return static_cast<char>(a == 0xFF || a == 0 ? c : (c * 255 + a / 2) / a);
                };
                rgb += channel(16);
                rgb += channel(8);
                rgb += channel(0);
                mask += static_cast<char>(a);
                if (a != 0xFF) seeThrough = true;
            }
        std::string size = " /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " /BitsPerComponent 8";
        int smask = 0;
        // The alpha mask is built for every pixel, but written only when some pixel is not opaque,
        // and before the picture so the picture's dictionary can name it in /SMask.
        if (seeThrough) {
            smask = Reserve();
            WriteStream(smask, " /Type /XObject /Subtype /Image /ColorSpace /DeviceGray" + size, mask, 6);
        }
        int obj = Reserve();
        WriteStream(obj,
                    " /Type /XObject /Subtype /Image /ColorSpace /DeviceRGB" + size +
                        (smask ? " /SMask " + std::to_string(smask) + " 0 R" : std::string()),
                    rgb, 6);
        // Resource numbers start at 1 and match the /I1, /I2... names Finish gives.
        imageObjects_.push_back(obj);
        index = static_cast<int>(imageObjects_.size());
    }
    if (s) cairo_surface_destroy(s);
    images_.emplace(key, index);
    return index;
}

// Run from Finish after every page, so the glyph set is complete. k scales font units to
// thousandths of an em: with upem 2048, a bbox value of 2048 becomes 1000. Short or missing tables
// leave the defaults.
void PdfFile::WriteFont(FontEntry& fe) {
    hb_face_t* face = fe.face;
    const double upem = hb_face_get_upem(face);
    const double k = upem > 0 ? 1000.0 / upem : 1;
    std::string head = Table(face, "head"), hhea = Table(face, "hhea"), post = Table(face, "post"),
                os2 = Table(face, "OS/2");
    double bbox[4] = {0, 0, 0, 0}, ascent = 800, descent = -200, italic = 0, cap = 700;
    // xMin, yMin, xMax and yMax sit at byte 36 of the head table.
    if (head.size() >= 44)
        for (int i = 0; i < 4; ++i) bbox[i] = BeS16(head.data() + 36 + 2 * i) * k;
    if (hhea.size() >= 8) {
        ascent = BeS16(hhea.data() + 4) * k;
        descent = BeS16(hhea.data() + 6) * k;
    }
    // post's italic angle is 16.16 fixed: 0xFFF40000 is -12.0 degrees.
    if (post.size() >= 8) italic = static_cast<int32_t>((Be16(post.data() + 4) << 16) | Be16(post.data() + 6)) / 65536.0;
    if (os2.size() >= 90) cap = BeS16(os2.data() + 88) * k;

    // The name of the face, and a subset tag made from the glyphs it holds.
    std::string name;
    {
        // len is the buffer size going in and the name's length coming out. Characters outside
        // printable ASCII, and PDF delimiters, are dropped so the name stays a single PDF name
        // token.
        unsigned int len = 64;
        char buf[64];
        hb_ot_name_get_utf8(face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &len, buf);
        for (char c : std::string_view(buf, len))
            if (c > ' ' && c < 127 && !std::strchr("()<>[]{}/%#", c)) name += c;
        if (name.empty()) name = "Font";
        // A hash over the glyph numbers gives six letters, each from a 5-bit slice taken mod 26,
        // so the same glyph set always gets the same subset tag.
        uint32_t hash = 2166136261u;
        for (auto& [gid, _] : fe.glyphs) hash = (hash ^ gid) * 16777619u;
        std::string tag;
        for (int i = 0; i < 6; ++i) tag += static_cast<char>('A' + (hash >> (i * 5)) % 26);
        name = tag + "+" + name;
    }

    // The subset: the used glyphs at their own numbers, so the pages' runs stay valid.
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    std::string fontData;
    if (input) {
        // Glyph 0 is always kept. RETAIN_GIDS keeps each glyph at its own number, so the codes
        // already written in the page streams still select the right glyphs.
        hb_set_t* set = hb_subset_input_glyph_set(input);
        hb_set_add(set, 0);
        for (auto& [gid, _] : fe.glyphs) hb_set_add(set, gid);
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
        if (hb_face_t* sub = hb_subset_or_fail(face, input)) {
            hb_blob_t* blob = hb_face_reference_blob(sub);
            unsigned int n = 0;
            const char* d = hb_blob_get_data(blob, &n);
            if (d) fontData.assign(d, n);
            hb_blob_destroy(blob);
            hb_face_destroy(sub);
        }
        hb_subset_input_destroy(input);
    }
    // When subsetting fails or yields nothing, the whole face is embedded.
    if (fontData.empty()) {
        hb_blob_t* blob = hb_face_reference_blob(face);
        unsigned int n = 0;
        const char* d = hb_blob_get_data(blob, &n);
        if (d) fontData.assign(d, n);
        hb_blob_destroy(blob);
    }

    // /Length1 gives the font's unpacked size, which the font file stream needs beside the packed
    // /Length.
    int file = Reserve(), descriptor = Reserve(), cid = Reserve(), unicode = Reserve();
    WriteStream(file, " /Length1 " + std::to_string(fontData.size()), fontData, 6);

    // Flags 32 marks the font nonsymbolic; StemV is a fixed value.
    std::string d = "<< /Type /FontDescriptor /FontName /" + name + " /Flags 32 /FontBBox [";
    for (int i = 0; i < 4; ++i) {
        if (i) d += ' ';
        Num(d, bbox[i]);
    }
    d += "] /ItalicAngle ";
    Num(d, italic);
    d += " /Ascent ";
    Num(d, ascent);
    d += " /Descent ";
    Num(d, descent);
    d += " /CapHeight ";
    Num(d, cap);
    d += " /StemV 80 /FontFile2 " + std::to_string(file) + " 0 R >>\nendobj\n";
    Begin(descriptor);
    Write(d);

    // Widths of the used glyphs from the face's own advances.
    hb_font_t* font = hb_font_create(face);
    std::string w = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
                    " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
                    std::to_string(descriptor) + " 0 R /CIDToGIDMap /Identity /W [";
    for (auto& [gid, _] : fe.glyphs) {
        w += std::to_string(gid) + " [";
        Num(w, hb_font_get_glyph_h_advance(font, gid) * k);
        w += "] ";
    }
    w += "] >>\nendobj\n";
    hb_font_destroy(font);
    Begin(cid);
    Write(w);

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (UCS) /Supplement 0 >> def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Only glyphs with text, and numbers up to 0xFFFF, are mapped. They go out in blocks of at
    // most 100, the limit of a bfchar block, and each code is four hex digits, matching
    // Identity-H's two-byte codes.
    std::vector<std::pair<uint32_t, std::string>> maps;
    for (auto& [gid, text] : fe.glyphs)
        if (!text.empty() && gid <= 0xFFFF) maps.emplace_back(gid, Utf16Hex(text));
    for (size_t i = 0; i < maps.size(); i += 100) {
        size_t n = std::min<size_t>(100, maps.size() - i);
        cmap += std::to_string(n) + " beginbfchar\n";
        char buf[16];
        for (size_t j = i; j < i + n; ++j) {
            std::snprintf(buf, sizeof buf, "<%04X> <", maps[j].first);
            cmap += buf + maps[j].second + ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    WriteStream(unicode, "", cmap, 6);

    // The Type0 font goes under the number reserved in Font, which the shared resources name.
    Begin(fe.object);
    Write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
          std::to_string(cid) + " 0 R] /ToUnicode " + std::to_string(unicode) + " 0 R >>\nendobj\n");
}

// Throws before writing anything when no page was ended. Fonts come first, as they need every
// page's glyphs; then the resources, page tree, catalog and info go into their reserved objects 3,
// 2, 1 and 4.
void PdfFile::Finish() {
    if (pages_.empty()) throw rtl::Exception("Relatório sem páginas");
    for (auto& fe : fonts_) WriteFont(*fe);
    std::string r = "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<";
    for (size_t i = 0; i < fonts_.size(); ++i) r += " /F" + std::to_string(i + 1) + " " + std::to_string(fonts_[i]->object) + " 0 R";
    r += " >> /XObject <<";
    for (size_t i = 0; i < imageObjects_.size(); ++i)
        r += " /I" + std::to_string(i + 1) + " " + std::to_string(imageObjects_[i]) + " 0 R";
    r += " >> >>\nendobj\n";
    Begin(3);
    Write(r);
    std::string kids;
    for (int p : pages_) kids += std::to_string(p) + " 0 R ";
    Begin(2);
    Write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n");
    Begin(1);
    Write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    Begin(4);
    // The title is written as UTF-16BE hex led by the byte-order mark FEFF.
    Write("<< /Producer (relp)" + (title_.empty() ? std::string() : " /Title <FEFF" + Utf16Hex(title_) + ">") +
          " >>\nendobj\n");
    // The cross-reference table starts at the current position, which startxref repeats.
    long xref = pos_;
    // Entry 0 is the head of the free list, so the count is one more than the objects. Each later
    // entry is a ten-digit zero-padded offset.
    std::string x = "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    char buf[32];
    for (long off : offsets_) {
        std::snprintf(buf, sizeof buf, "%010ld 00000 n \n", off < 0 ? 0 : off);
        x += buf;
    }
    x += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
    Write(x);
    // Pending bytes are flushed first, so a failure in the final write also raises.
    Flush();
    if (error_) throw rtl::Exception("Erro ao gravar o arquivo \"" + shown_ + "\": " + std::strerror(error_));
}

}  // namespace report
