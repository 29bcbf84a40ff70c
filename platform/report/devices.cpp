// cairo + pango rendering of display lists into PDF, PNG and bitmaps.
#include "platform/report/devices.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <map>
#include <random>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/report/pdf_file.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/temp_file.h"

namespace report {

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

// Layout font names as the designer wrote them, resolved to the fonts this machine has.
std::string Family(const std::string& name) {
    std::string n;
    for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n.find("courier") != std::string::npos || n.find("mono") != std::string::npos)
        return "Liberation Mono,DejaVu Sans Mono";
    if (n.find("times") != std::string::npos || (n.find("serif") != std::string::npos && n.find("sans") == std::string::npos))
        return "Liberation Serif,DejaVu Serif";
    return "Liberation Sans,DejaVu Sans";
}

PangoFontDescription* Describe(const Font& f) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, Family(f.name).c_str());
    pango_font_description_set_absolute_size(d, f.size * PANGO_SCALE);  // points at 72 units per inch
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// How a page is drawn: vector output (0 pixels per mm) or a picture, optionally one that ends
// black and white.
struct Target {
    double pxPerMm = 0;
    bool monochrome = false;
};

// Font options of a pango context. Texts of several lines (memos) use the font's own line height,
// not one rounded to whole device units, so a memo holds the lines its box was drawn for at any
// resolution. A picture that ends black and white gets its text without anti-aliasing, so thin
// strokes are whole pixels and not greys that the threshold drops.
void SetOptions(PangoContext* context, bool unroundedMetrics, bool monochrome) {
    cairo_font_options_t* fo = cairo_font_options_create();
    if (unroundedMetrics) cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
    if (monochrome) {
        cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_NONE);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_FULL);
    }
    pango_cairo_context_set_font_options(context, fo);
    cairo_font_options_destroy(fo);
}

// Measures are taken in points: hinted metrics or rounded glyph positions would put every advance
// on a whole point and make a figure look narrower or wider than the PDF draws it.
PangoLayout* MeasuringLayout(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), o);
    pango_context_set_round_glyph_positions(pango_layout_get_context(layout), FALSE);
    cairo_font_options_destroy(o);
    pango_layout_context_changed(layout);
    return layout;
}

struct LayoutCache {
    // One pango context for measuring, on a tiny image surface in points.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = MeasuringLayout(cr);
    ~LayoutCache() {
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

void SetRgb(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

struct PngReader {
    const std::string& data;
    size_t pos = 0;
};

cairo_status_t ReadPngBytes(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    if (r->pos + length > r->data.size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data.data() + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// A picture's pixels (a surface in an error state when the bytes do not decode).
cairo_surface_t* DecodePng(const std::string& png) {
    PngReader reader{png};
    return cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader);
}

// The fonts of one document on one context: single-line texts are drawn straight from the font's
// glyphs (a dense listing has hundreds of thousands of them); wrapped or underlined texts go
// through a pango layout. A device keeps one for all its pages, so each character of a font is
// looked up in the font once per print, not once per text.
struct FontCache {
    // A character's glyph in one font and its advance in the font's user units.
    struct Glyph {
        unsigned long index = 0;
        double dx = 0, dy = 0;
        bool known = false;
        bool noted = false;  // told to the PDF file being written
    };
    struct Face {
        cairo_scaled_font_t* font = nullptr;
        hb_face_t* hb = nullptr;  // the face's data, for a PDF file's subset
        int pdf = 0;              // its font in the PDF file being written (0: not yet)
        double ascent = 0;
        uint32_t color = 0;
        std::vector<Glyph> ascii = std::vector<Glyph>(128);
        std::unordered_map<uint32_t, Glyph> others;
    };
    PangoContext* context;
    const Document* doc = nullptr;  // the fonts are the indexes of this document's table
    std::vector<std::unique_ptr<Face>> faces;  // by font index, nullptr until loaded
    std::vector<PangoFont*> held;              // a scaled font lives as long as its PangoFont
    FontCache(cairo_t* cr, bool monochrome) : context(pango_cairo_create_context(cr)) {
        if (monochrome) SetOptions(context, false, true);
    }
    ~FontCache() {
        Release();
        g_object_unref(context);
    }
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    void Use(const Document& d) {
        if (doc == &d) return;
        Release();
        doc = &d;
    }
    Face* GetFace(const Document& d, uint16_t index) {
        Use(d);
        if (faces.size() <= index) faces.resize(index + 1u);
        if (!faces[index]) {
            auto f = std::make_unique<Face>();
            PangoFontDescription* desc = Describe(d.FontAt(index));
            PangoFont* pf = pango_font_map_load_font(pango_context_get_font_map(context), context, desc);
            pango_font_description_free(desc);
            if (pf) {
                f->font = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(pf));
                if (hb_font_t* hf = pango_font_get_hb_font(pf)) f->hb = hb_font_get_face(hf);
                held.push_back(pf);
                if (f->font && cairo_scaled_font_status(f->font) == CAIRO_STATUS_SUCCESS) {
                    cairo_font_extents_t fe;
                    cairo_scaled_font_extents(f->font, &fe);
                    f->ascent = fe.ascent;
                } else {
                    f->font = nullptr;
                }
            }
            f->color = d.FontAt(index).color;
            faces[index] = std::move(f);
        }
        return faces[index].get();
    }
    cairo_scaled_font_t* Get(const Document& d, uint16_t index) { return GetFace(d, index)->font; }
    // The glyph of the character `utf8` (one whole character); false when the font has no answer.
    static Glyph* Lookup(Face& f, uint32_t cp, std::string_view utf8) {
        Glyph* slot = cp < 128 ? &f.ascii[cp] : &f.others[cp];
        if (!slot->known) {
            cairo_glyph_t* g = nullptr;
            int n = 0;
            if (cairo_scaled_font_text_to_glyphs(f.font, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &g, &n,
                                                 nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
                return nullptr;
            if (n != 1) {
                cairo_glyph_free(g);
                return nullptr;
            }
            cairo_text_extents_t te;
            cairo_scaled_font_glyph_extents(f.font, g, 1, &te);
            slot->index = g[0].index;
            slot->dx = te.x_advance;
            slot->dy = te.y_advance;
            slot->known = true;
            cairo_glyph_free(g);
        }
        return slot;
    }
    void Release() {
        faces.clear();
        for (PangoFont* f : held) g_object_unref(f);
        held.clear();
        doc = nullptr;
    }
};

// The code point of the UTF-8 character at s[i] and its length; 0 length for a malformed one.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (len == 0 || c >= 0xF5 || i + len > s.size()) return 0;
    cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

// Consecutive single-line texts are collected per font and shown in one call per font.
struct GlyphBatch {
    std::vector<std::vector<cairo_glyph_t>> byFont;
    std::vector<uint16_t> used;
    void Flush(cairo_t* cr, FontCache& fc, const Document& doc) {
        for (uint16_t f : used) {
            std::vector<cairo_glyph_t>& g = byFont[f];
            if (g.empty()) continue;
            FontCache::Face* face = fc.GetFace(doc, f);
            cairo_set_scaled_font(cr, face->font);
            SetRgb(cr, face->color);
            cairo_show_glyphs(cr, g.data(), static_cast<int>(g.size()));
            g.clear();
        }
        used.clear();
    }
};

// A single-line text as glyphs placed from its box: each glyph at the sum of the advances before
// it, the whole run aligned in the box by its total advance.
bool DrawGlyphs(cairo_t* cr, FontCache& fc, GlyphBatch& batch, const Document& doc, const Item& it,
                std::string_view text, std::vector<cairo_glyph_t>& glyphs) {
    FontCache::Face* face = fc.GetFace(doc, it.font);
    if (!face->font) return false;
    glyphs.clear();
    double gx = 0, gy = 0;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        size_t len = DecodeUtf8(text, i, cp);
        const FontCache::Glyph* g = len ? FontCache::Lookup(*face, cp, text.substr(i, len)) : nullptr;
        if (!g) return false;
        glyphs.push_back({g->index, gx, gy});
        gx += g->dx;
        gy += g->dy;
        i += len;
    }
    const double advance = gx;
    double x = it.x * kPtPerMm, y = it.y * kPtPerMm + face->ascent, w = it.w * kPtPerMm;
    if (it.align == Align::Right) x += w - advance;
    else if (it.align == Align::Center) x += (w - advance) / 2;
    for (cairo_glyph_t& g : glyphs) {
        g.x += x;
        g.y += y;
    }
    if (advance > w + 0.5) {
        // Too wide for its box: clipped, so drawn on its own.
        batch.Flush(cr, fc, doc);
        cairo_save(cr);
        cairo_rectangle(cr, it.x * kPtPerMm - 1, it.y * kPtPerMm - 1, w + 2, it.h * kPtPerMm + 2);
        cairo_clip(cr);
        cairo_set_scaled_font(cr, face->font);
        SetRgb(cr, face->color);
        cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
        cairo_restore(cr);
    } else {
        if (batch.byFont.size() <= it.font) batch.byFont.resize(it.font + 1u);
        std::vector<cairo_glyph_t>& g = batch.byFont[it.font];
        if (g.empty()) batch.used.push_back(it.font);
        g.insert(g.end(), glyphs.begin(), glyphs.end());
    }
    return true;
}

}  // namespace

// What drawing pages keeps from one page to the next: the fonts and their glyphs, the two pango
// layouts, the batch and scratch buffers. One per device (a PDF file) or per picture.
struct Painter {
    FontCache fonts;
    PangoLayout* single;  // wrapped or underlined texts of one line
    PangoLayout* lines;   // texts of several lines: memos
    GlyphBatch batch;
    std::vector<cairo_glyph_t> scratch;
    std::vector<char> codes;  // a PDF text run's glyph codes
    std::vector<std::pair<size_t, double>> cells;  // and each glyph's end among them, with its advance
    std::map<hb_face_t*, hb_font_t*> advances;  // a face at its own units, for a PDF file's runs
    Painter(cairo_t* cr, bool monochrome)
        : fonts(cr, monochrome), single(pango_cairo_create_layout(cr)), lines(pango_cairo_create_layout(cr)) {
        SetOptions(pango_layout_get_context(single), false, monochrome);
        SetOptions(pango_layout_get_context(lines), true, monochrome);
        pango_layout_context_changed(single);
        pango_layout_context_changed(lines);
    }
    ~Painter() {
        for (auto& [face, font] : advances) hb_font_destroy(font);
        g_object_unref(single);
        g_object_unref(lines);
    }
    // A glyph's advance in the face's units.
    double Advance(hb_face_t* face, uint32_t gid) {
        auto it = advances.find(face);
        if (it == advances.end()) it = advances.emplace(face, hb_font_create(face)).first;
        return hb_font_get_glyph_h_advance(it->second, gid);
    }
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
};

namespace {

// Draws a page in millimetres onto a context whose user units are points.
// The bars of one bar code (consecutive bar items from index i) on a picture: on whole device
// pixels, the narrow element max(1, whole pixels of the module) and every bar and space exactly
// its multiple of it, so a reader sees the code's ratios. Returns the index after the bars.
size_t DrawBarsOnPixels(cairo_t* cr, const Page& p, size_t i, double pxPerMm) {
    size_t j = i;
    double module = 1e30;
    for (; j < p.items.size() && p.items[j].kind == ItemKind::Rect && (p.items[j].flags & 4); ++j)
        if (p.items[j].w > 0) module = std::min(module, static_cast<double>(p.items[j].w));
    if (module >= 1e30) return j;
    const double narrow = std::max(1.0, std::floor(module * pxPerMm + 1e-6));
    const Item& first = p.items[i];
    double x = std::round(first.x * pxPerMm);
    const double y0 = std::round(first.y * pxPerMm), y1 = std::round((first.y + first.h) * pxPerMm);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetRgb(cr, first.fill);
    for (size_t k = i; k < j; ++k) {
        const Item& b = p.items[k];
        if (k > i) {
            const Item& a = p.items[k - 1];
            x += std::round((b.x - (a.x + a.w)) / module) * narrow;
        }
        const double w = std::round(b.w / module) * narrow;
        cairo_rectangle(cr, x, y0, w, y1 - y0);
        x += w;
    }
    cairo_fill(cr);
    cairo_restore(cr);
    return j;
}

// The pango layout of a text that is wrapped, underlined or of several lines, set up for its
// box; x is where it is shown from (points).
PangoLayout* LayoutFor(Painter& painter, const Font& f, const Item& it, std::string_view text, double& x) {
    // Wrapped texts take the unrounded line height too: their lines are where the engine measured
    // them, so a memo cut at a page's foot ends above the footer.
    PangoLayout* layout = (it.flags & 1) || text.find('\n') != std::string_view::npos ? painter.lines : painter.single;
    PangoFontDescription* d = Describe(f);
    pango_layout_set_font_description(layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    double w = it.w * kPtPerMm;
    bool wrap = it.flags & 1;
    pango_layout_set_width(layout, wrap ? static_cast<int>(w * PANGO_SCALE) : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, it.align == Align::Center  ? PANGO_ALIGN_CENTER
                                       : it.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                                  : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout, it.align == Align::Justify);
    PangoAttrList* attrs = nullptr;
    if (f.underline) {
        attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    }
    pango_layout_set_attributes(layout, attrs);
    if (attrs) pango_attr_list_unref(attrs);
    int lw = 0, lh = 0;
    pango_layout_get_size(layout, &lw, &lh);
    x = it.x * kPtPerMm;
    if (!wrap) {
        double tw = static_cast<double>(lw) / PANGO_SCALE;
        if (it.align == Align::Right) x += w - tw;
        else if (it.align == Align::Center) x += (w - tw) / 2;
    }
    return layout;
}

// A ruled line or a rectangle's edge on a picture: on whole device pixels and at least one pixel
// wide, drawn without anti-aliasing, so that no rule turns grey and vanishes in a monochrome picture.
// (x0, y0)-(x1, y1) in mm, axis-aligned.
void RuleOnPixels(cairo_t* cr, double x0, double y0, double x1, double y1, double penMm, uint32_t color, double pxPerMm) {
    const double pen = std::max(1.0, std::round(penMm * pxPerMm));
    double a, b, c, d;  // device rectangle: left, top, width, height
    if (y0 == y1) {
        const double l = std::round(std::min(x0, x1) * pxPerMm), r = std::round(std::max(x0, x1) * pxPerMm);
        a = l, b = std::round(y0 * pxPerMm - pen / 2), c = std::max(1.0, r - l), d = pen;
    } else {
        const double t = std::round(std::min(y0, y1) * pxPerMm), u = std::round(std::max(y0, y1) * pxPerMm);
        a = std::round(x0 * pxPerMm - pen / 2), b = t, c = pen, d = std::max(1.0, u - t);
    }
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    SetRgb(cr, color);
    cairo_rectangle(cr, a, b, c, d);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawPage(cairo_t* cr, Painter& painter, const Document& doc, const Page& p, const Target& target = {}) {
    FontCache& fc = painter.fonts;
    GlyphBatch& batch = painter.batch;
    for (size_t index = 0; index < p.items.size(); ++index) {
        const Item& it = p.items[index];
        if (it.kind != ItemKind::Text) batch.Flush(cr, fc, doc);
        if (target.pxPerMm > 0 && it.kind == ItemKind::Rect && (it.flags & 4)) {
            index = DrawBarsOnPixels(cr, p, index, target.pxPerMm) - 1;
            continue;
        }
        switch (it.kind) {
            case ItemKind::Text: {
                const Font& f = doc.FontAt(it.font);
                std::string_view text = p.Text(it);
                if (text.empty()) break;
                if (!(it.flags & 1) && !f.underline && text.find('\n') == std::string_view::npos &&
                    DrawGlyphs(cr, fc, batch, doc, it, text, painter.scratch))
                    break;
                batch.Flush(cr, fc, doc);
                double x = 0, w = it.w * kPtPerMm;
                PangoLayout* layout = LayoutFor(painter, f, it, text, x);
                cairo_save(cr);
                cairo_rectangle(cr, it.x * kPtPerMm - 1, it.y * kPtPerMm - 1, w + 2, it.h * kPtPerMm + 2);
                cairo_clip(cr);
                SetRgb(cr, f.color);
                cairo_move_to(cr, x, it.y * kPtPerMm);
                pango_cairo_show_layout(cr, layout);
                cairo_restore(cr);
                break;
            }
            case ItemKind::Line:
                if (target.pxPerMm > 0 && !(it.flags & 1) && (it.w == 0 || it.h == 0)) {
                    RuleOnPixels(cr, it.x, it.y, it.x + it.w, it.y + it.h, it.pen, it.color, target.pxPerMm);
                    break;
                }
                cairo_set_line_width(cr, std::max(0.1, it.pen * kPtPerMm));
                SetRgb(cr, it.color);
                cairo_move_to(cr, it.x * kPtPerMm, it.y * kPtPerMm);
                cairo_line_to(cr, (it.x + it.w) * kPtPerMm, (it.y + it.h) * kPtPerMm);
                if (it.flags & 1) {
                    static const double kDash[2] = {3, 2};
                    cairo_set_dash(cr, kDash, 2, 0);
                }
                cairo_stroke(cr);
                if (it.flags & 1) cairo_set_dash(cr, nullptr, 0, 0);
                break;
            case ItemKind::Rect:
            case ItemKind::Ellipse:
            case ItemKind::RoundRect: {
                if (target.pxPerMm > 0 && it.kind == ItemKind::Rect) {
                    // Box and filled bar on whole pixels too: the fill snapped, each edge a rule.
                    const double s = target.pxPerMm;
                    if (it.flags & 1) {
                        const double l = std::round(it.x * s), t = std::round(it.y * s);
                        cairo_save(cr);
                        cairo_identity_matrix(cr);
                        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
                        SetRgb(cr, it.fill);
                        cairo_rectangle(cr, l, t, std::round((it.x + it.w) * s) - l, std::round((it.y + it.h) * s) - t);
                        cairo_fill(cr);
                        cairo_restore(cr);
                    }
                    if (it.flags & 2) {
                        const double r = it.x + it.w, b = it.y + it.h;
                        RuleOnPixels(cr, it.x, it.y, r, it.y, it.pen, it.color, s);
                        RuleOnPixels(cr, it.x, b, r, b, it.pen, it.color, s);
                        RuleOnPixels(cr, it.x, it.y, it.x, b, it.pen, it.color, s);
                        RuleOnPixels(cr, r, it.y, r, b, it.pen, it.color, s);
                    }
                    break;
                }
                double x = it.x * kPtPerMm, y = it.y * kPtPerMm, w = it.w * kPtPerMm, h = it.h * kPtPerMm;
                cairo_new_path(cr);
                if (it.kind == ItemKind::Rect) {
                    cairo_rectangle(cr, x, y, w, h);
                } else if (it.kind == ItemKind::Ellipse) {
                    if (w > 0 && h > 0) {
                        cairo_save(cr);
                        cairo_translate(cr, x + w / 2, y + h / 2);
                        cairo_scale(cr, w / 2, h / 2);
                        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
                        cairo_restore(cr);
                    }
                } else {
                    double r = std::min(w, h) / 8;
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
                    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
                    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
                    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
                    cairo_close_path(cr);
                }
                if (it.flags & 1) {
                    SetRgb(cr, it.fill);
                    cairo_fill_preserve(cr);
                }
                if (it.flags & 2) {
                    cairo_set_line_width(cr, std::max(0.1, it.pen * kPtPerMm));
                    SetRgb(cr, it.color);
                    cairo_stroke(cr);
                }
                cairo_new_path(cr);
                break;
            }
            case ItemKind::Image: {
                const Picture& pic = doc.PictureAt(it.a);
                cairo_surface_t* img = DecodePng(pic.png);
                if (cairo_surface_status(img) == CAIRO_STATUS_SUCCESS && pic.width > 0 && pic.height > 0) {
                    cairo_save(cr);
                    double x = it.x * kPtPerMm, y = it.y * kPtPerMm, w = it.w * kPtPerMm, h = it.h * kPtPerMm;
                    cairo_rectangle(cr, x, y, w, h);
                    cairo_clip(cr);
                    cairo_translate(cr, x, y);
                    if (it.flags & 1) cairo_scale(cr, w / pic.width, h / pic.height);
                    else cairo_scale(cr, 72.0 / 96.0, 72.0 / 96.0);  // pictures are 96 dpi
                    cairo_set_source_surface(cr, img, 0, 0);
                    cairo_paint(cr);
                    cairo_restore(cr);
                }
                cairo_surface_destroy(img);
                break;
            }
        }
    }
    batch.Flush(cr, fc, doc);
}

// A page drawn with a painter of its own.
void DrawPage(cairo_t* cr, const Document& doc, const Page& p, const Target& target = {}) {
    Painter painter(cr, target.monochrome);
    DrawPage(cr, painter, doc, p, target);
}

// Writes a page's items as PDF operators in points, y downwards (the file's page turns it so).
// Single-line texts are glyph runs placed as pictures place them; the rest go through the same
// pango layouts, run by run.
class PdfPage {
public:
    PdfPage(PdfFile& pdf, Painter& painter, const Document& doc) : pdf_(pdf), painter_(painter), doc_(doc), out_(pdf.Content()) {}

    void Draw(const Page& p) {
        for (const Item& it : p.items) {
            switch (it.kind) {
                case ItemKind::Text: {
                    std::string_view text = p.Text(it);
                    if (text.empty()) break;
                    const Font& f = doc_.FontAt(it.font);
                    if (!(it.flags & 1) && !f.underline && text.find('\n') == std::string_view::npos && Glyphs(it, text))
                        break;
                    Layout(it, f, text);
                    break;
                }
                case ItemKind::Line:
                    EndText();
                    Pen(it.pen, it.color);
                    if (it.flags & 1) out_ += "[3 2] 0 d\n";
                    Pt(it.x), Pt(it.y), out_ += "m ";
                    Pt(it.x + it.w), Pt(it.y + it.h), out_ += "l S\n";
                    if (it.flags & 1) out_ += "[] 0 d\n";
                    break;
                case ItemKind::Rect:
                case ItemKind::Ellipse:
                case ItemKind::RoundRect:
                    Shape(it);
                    break;
                case ItemKind::Image:
                    Picture(it);
                    break;
            }
        }
        EndText();
    }

private:
    PdfFile& pdf_;
    Painter& painter_;
    const Document& doc_;
    std::string& out_;
    bool inText_ = false;
    int font_ = -1;
    double size_ = -1;
    uint32_t fill_ = 0xFFFFFFFF, stroke_ = 0xFFFFFFFF;
    double width_ = -1;
    bool placed_ = false;  // the text block has its first position
    double lineX_ = 0, lineY_ = 0;

    void Num(double v) {
        PdfFile::Num(out_, v);
        out_ += ' ';
    }
    void Pt(float mm) { Num(mm * kPtPerMm); }
    void Rgb(uint32_t c) {
        Num(((c >> 16) & 0xFF) / 255.0);
        Num(((c >> 8) & 0xFF) / 255.0);
        Num((c & 0xFF) / 255.0);
    }
    void Fill(uint32_t c) {
        if (c == fill_) return;
        Rgb(c);
        out_ += "rg\n";
        fill_ = c;
    }
    void Pen(float penMm, uint32_t c) {
        double w = std::max(0.1, penMm * kPtPerMm);
        if (w != width_) {
            Num(w);
            out_ += "w\n";
            width_ = w;
        }
        if (c != stroke_) {
            Rgb(c);
            out_ += "RG\n";
            stroke_ = c;
        }
    }
    void BeginText() {
        if (inText_) return;
        out_ += "BT\n";
        inText_ = true;
        font_ = -1;
        placed_ = false;
    }
    void EndText() {
        if (!inText_) return;
        out_ += "ET\n";
        inText_ = false;
    }
    // Graphics state saved around a clip: what is set inside is forgotten after it.
    void Save() {
        EndText();
        out_ += "q\n";
    }
    void Restore() {
        EndText();
        out_ += "Q\n";
        fill_ = stroke_ = 0xFFFFFFFF;
        width_ = -1;
    }
    void ClipTo(const Item& it) {
        Save();
        Num(it.x * kPtPerMm - 1), Num(it.y * kPtPerMm - 1), Num(it.w * kPtPerMm + 2), Num(it.h * kPtPerMm + 2);
        out_ += "re W n\n";
    }
    void SetFont(int font, double size) {
        if (font == font_ && size == size_) return;
        out_ += "/F";
        PdfFile::Int(out_, font);
        out_ += ' ';
        Num(size);
        out_ += "Tf\n";
        font_ = font;
        size_ = size;
    }
    // The next text starts at (x, y): the first of a text block is placed, the others moved from
    // the one before by what was written, so roundings do not add up along a page.
    void Move(double x, double y) {
        if (!placed_) {
            const double kx = std::round(x * 1000), ky = std::round(y * 1000);
            lineX_ = kx / 1000, lineY_ = ky / 1000;
            out_ += "1 0 0 -1 ";
            PdfFile::Thousandths(out_, kx), out_ += ' ';
            PdfFile::Thousandths(out_, ky), out_ += ' ';
            out_ += "Tm\n";
            placed_ = true;
            return;
        }
        const double kx = std::round((x - lineX_) * 1000), ky = std::round((y - lineY_) * 1000);
        lineX_ += kx / 1000, lineY_ += ky / 1000;
        PdfFile::Thousandths(out_, kx), out_ += ' ';
        PdfFile::Thousandths(out_, -ky), out_ += ' ';  // text space runs upwards
        out_ += "Td\n";
    }
    // A glyph's two bytes in a literal string (the fonts are indexed by glyph number): at most
    // four bytes written at `w`; returns the end.
    static char* Code(char* w, uint32_t gid) {
        static constexpr auto kEscaped = [] {
            std::array<bool, 256> t{};
            for (unsigned char c : {'(', ')', '\\', '\r', '\n'}) t[c] = true;
            return t;
        }();
        const unsigned char hi = (gid >> 8) & 0xFF, lo = gid & 0xFF;
        if (!kEscaped[hi] && !kEscaped[lo]) {
            w[0] = static_cast<char>(hi), w[1] = static_cast<char>(lo);
            return w + 2;
        }
        for (char c : {static_cast<char>(hi), static_cast<char>(lo)}) {
            if (c == '(' || c == ')' || c == '\\') *w++ = '\\';
            if (c == '\r') *w++ = '\\', *w++ = 'r';
            else if (c == '\n') *w++ = '\\', *w++ = 'n';
            else *w++ = c;
        }
        return w;
    }
    static void Code(std::string& out, uint32_t gid) {
        char buf[4];
        out.append(buf, static_cast<size_t>(Code(buf, gid) - buf));
    }

    bool Glyphs(const Item& it, std::string_view text) {
        FontCache::Face* face = painter_.fonts.GetFace(doc_, it.font);
        if (!face->font || !face->hb) return false;
        // A glyph's code takes at most four bytes, a character at least one.
        std::vector<char>& codes = painter_.codes;
        if (codes.size() < text.size() * 4) codes.resize(text.size() * 4);
        char* end = codes.data();
        double advance = 0;
        // Each glyph's end in `codes` and its advance, to leave out what a clip hides.
        std::vector<std::pair<size_t, double>>& cells = painter_.cells;
        cells.clear();
        for (size_t i = 0; i < text.size();) {
            uint32_t cp = static_cast<unsigned char>(text[i]);
            size_t len = cp < 0x80 ? 1 : DecodeUtf8(text, i, cp);  // figures and labels are mostly ASCII
            FontCache::Glyph* g = len ? FontCache::Lookup(*face, cp, text.substr(i, len)) : nullptr;
            if (!g) return false;
            if (!face->pdf) face->pdf = pdf_.Font(face->hb);
            if (!g->noted) {
                pdf_.UseGlyph(face->pdf, static_cast<uint32_t>(g->index), text.substr(i, len));
                g->noted = true;
            }
            end = Code(end, static_cast<uint32_t>(g->index));
            cells.push_back({static_cast<size_t>(end - codes.data()), g->dx});
            advance += g->dx;
            i += len;
        }
        double x = it.x * kPtPerMm, y = it.y * kPtPerMm + face->ascent, w = it.w * kPtPerMm;
        if (it.align == Align::Right) x += w - advance;
        else if (it.align == Align::Center) x += (w - advance) / 2;
        const bool clipped = advance > w + 0.5;  // too wide for its box
        size_t from = 0, to = static_cast<size_t>(end - codes.data());
        if (clipped) {
            // The text layer holds what the page shows: the glyphs more than half inside the clip.
            const double c0 = it.x * kPtPerMm - 1, c1 = c0 + w + 2;
            size_t first = cells.size(), last = 0;
            double gx = x;
            for (size_t k = 0; k < cells.size(); ++k) {
                const double adv = cells[k].second, inside = std::min(gx + adv, c1) - std::max(gx, c0);
                if (adv > 0 ? inside > adv / 2 : gx >= c0 && gx <= c1) {
                    if (first == cells.size()) first = k, x = gx;
                    last = k;
                }
                gx += adv;
            }
            if (first == cells.size()) return true;
            from = first ? cells[first - 1].first : 0;
            to = cells[last].first;
            ClipTo(it);
        }
        Fill(face->color);
        BeginText();
        SetFont(face->pdf, doc_.FontAt(it.font).size);
        Move(x, y);
        out_ += '(';
        out_.append(codes.data() + from, to - from);
        out_ += ") Tj\n";
        if (clipped) Restore();
        return true;
    }

    void Layout(const Item& it, const Font& f, std::string_view text) {
        double x0 = 0;
        PangoLayout* layout = LayoutFor(painter_, f, it, text, x0);
        const char* all = pango_layout_get_text(layout);
        const double c0 = it.x * kPtPerMm - 1, c1 = c0 + it.w * kPtPerMm + 2, cy0 = it.y * kPtPerMm - 1,
                     cy1 = cy0 + it.h * kPtPerMm + 2;
        ClipTo(it);
        Fill(f.color);
        const double y0 = it.y * kPtPerMm;
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        do {
            PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
            if (!run) continue;
            PangoRectangle logical;
            pango_layout_iter_get_run_extents(iter, nullptr, &logical);
            const double baseline = y0 + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
            double x = x0 + static_cast<double>(logical.x) / PANGO_SCALE;
            const double lineTop = y0 + static_cast<double>(logical.y) / PANGO_SCALE,
                         lineH = static_cast<double>(logical.height) / PANGO_SCALE;
            const bool lineInside = std::min(lineTop + lineH, cy1) - std::max(lineTop, cy0) > lineH / 2;
            PangoFont* pf = run->item->analysis.font;
            hb_font_t* hf = pf ? pango_font_get_hb_font(pf) : nullptr;
            if (!hf) continue;
            hb_face_t* face = hb_font_get_face(hf);
            PangoFontDescription* d = pango_font_describe_with_absolute_size(pf);
            const double size = static_cast<double>(pango_font_description_get_size(d)) / PANGO_SCALE;
            pango_font_description_free(d);
            const int font = pdf_.Font(face);
            const double upem = hb_face_get_upem(face);
            BeginText();
            SetFont(font, size);
            bool moved = false;
            double pen = x;  // where the PDF's own advances have put the next glyph
            std::string tj;
            auto flush = [&] {
                if (tj.empty()) return;
                out_ += '[' + tj + "] TJ\n";
                tj.clear();
            };
            const PangoGlyphString* gs = run->glyphs;
            for (int i = 0; i < gs->num_glyphs; ++i) {
                const PangoGlyphInfo& gi = gs->glyphs[i];
                const double width = static_cast<double>(gi.geometry.width) / PANGO_SCALE;
                const uint32_t gid = gi.glyph;
                if (gid == PANGO_GLYPH_EMPTY || (gid & PANGO_GLYPH_UNKNOWN_FLAG)) {
                    x += width;
                    continue;
                }
                const double gx = x + static_cast<double>(gi.geometry.x_offset) / PANGO_SCALE;
                const double gy = baseline + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE;
                // What the clip hides stays out of the text layer: a glyph more than half outside
                // it across, or on a line more than half below or above it.
                if (std::min(gx + width, c1) - std::max(gx, c0) <= width / 2 || !lineInside) {
                    x += width;
                    continue;
                }
                const char* c = all + run->item->offset + gs->log_clusters[i];
                uint32_t cp = 0;
                size_t len = DecodeUtf8(std::string_view(c, std::strlen(c)), 0, cp);
                pdf_.UseGlyph(font, gid, std::string_view(c, len ? len : 0));
                if (!moved || gi.geometry.y_offset != 0 || std::fabs(gx - pen) > 50) {
                    flush();
                    Move(gx, gy);
                    moved = true;
                    pen = gx;
                } else if (std::fabs(gx - pen) > 1e-4) {
                    PdfFile::Num(tj, (pen - gx) * 1000 / size);
                }
                tj += '(';
                Code(tj, gid);
                tj += ')';
                pen = gx + painter_.Advance(face, gid) * size / upem;
                if (gi.geometry.y_offset != 0) moved = false;
                x += width;
            }
            flush();
            if (f.underline) {
                PangoFontMetrics* m = pango_font_get_metrics(pf, nullptr);
                const double pos = static_cast<double>(pango_font_metrics_get_underline_position(m)) / PANGO_SCALE;
                const double thick = static_cast<double>(pango_font_metrics_get_underline_thickness(m)) / PANGO_SCALE;
                pango_font_metrics_unref(m);
                EndText();
                Num(x0 + static_cast<double>(logical.x) / PANGO_SCALE), Num(baseline - pos);
                Num(static_cast<double>(logical.width) / PANGO_SCALE), Num(thick);
                out_ += "re f\n";
            }
        } while (pango_layout_iter_next_run(iter));
        pango_layout_iter_free(iter);
        Restore();
    }

    void Shape(const Item& it) {
        EndText();
        double x = it.x * kPtPerMm, y = it.y * kPtPerMm, w = it.w * kPtPerMm, h = it.h * kPtPerMm;
        const bool fill = it.flags & 1, stroke = it.flags & 2;
        if (!fill && !stroke) return;
        if (fill) Fill(it.fill);
        if (stroke) Pen(it.pen, it.color);
        constexpr double c = 0.5522847498;
        auto curve = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
            Num(x1), Num(y1), Num(x2), Num(y2), Num(x3), Num(y3);
            out_ += "c\n";
        };
        if (it.kind == ItemKind::Rect) {
            Num(x), Num(y), Num(w), Num(h);
            out_ += "re\n";
        } else if (it.kind == ItemKind::Ellipse) {
            if (w <= 0 || h <= 0) return;
            const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
            Num(cx + rx), Num(cy), out_ += "m\n";
            curve(cx + rx, cy + ry * c, cx + rx * c, cy + ry, cx, cy + ry);
            curve(cx - rx * c, cy + ry, cx - rx, cy + ry * c, cx - rx, cy);
            curve(cx - rx, cy - ry * c, cx - rx * c, cy - ry, cx, cy - ry);
            curve(cx + rx * c, cy - ry, cx + rx, cy - ry * c, cx + rx, cy);
            out_ += "h\n";
        } else {
            const double r = std::min(w, h) / 8, k = r * c;
            Num(x + w - r), Num(y), out_ += "m\n";
            curve(x + w - r + k, y, x + w, y + r - k, x + w, y + r);
            Num(x + w), Num(y + h - r), out_ += "l\n";
            curve(x + w, y + h - r + k, x + w - r + k, y + h, x + w - r, y + h);
            Num(x + r), Num(y + h), out_ += "l\n";
            curve(x + r - k, y + h, x, y + h - r + k, x, y + h - r);
            Num(x), Num(y + r), out_ += "l\n";
            curve(x, y + r - k, x + r - k, y, x + r, y);
            out_ += "h\n";
        }
        out_ += fill && stroke ? "B\n" : fill ? "f\n" : "S\n";
    }

    void Picture(const Item& it) {
        const report::Picture& pic = doc_.PictureAt(it.a);
        if (pic.width <= 0 || pic.height <= 0) return;
        const int image = pdf_.Image(&pic, [&] { return DecodePng(pic.png); });
        if (image < 0) return;
        const double x = it.x * kPtPerMm, y = it.y * kPtPerMm, w = it.w * kPtPerMm, h = it.h * kPtPerMm;
        // Stretched over its box, or at 96 pictures' pixels to the inch, clipped to the box.
        const double iw = (it.flags & 1) ? w : pic.width * 72.0 / 96.0, ih = (it.flags & 1) ? h : pic.height * 72.0 / 96.0;
        Save();
        Num(x), Num(y), Num(w), Num(h);
        out_ += "re W n\n";
        Num(iw), out_ += "0 0 ", Num(-ih), Num(x), Num(y + ih);
        out_ += "cm /I" + std::to_string(image) + " Do\n";
        Restore();
    }
};

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
    FILE* f = static_cast<FILE*>(closure);
    return std::fwrite(data, 1, length, f) == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

std::string CairoError(const std::string& path, cairo_status_t st) {
    return "Erro ao gravar o arquivo \"" + path + "\": " + cairo_status_to_string(st);
}

cairo_surface_t* RenderSurface(const Document& doc, int page, double dpi, double zoom, bool monochrome = false) {
    const Page& p = doc.pages.at(static_cast<size_t>(page));
    double scale = dpi / 25.4 * zoom;
    int w = static_cast<int>(std::lround(p.width * scale)), h = static_cast<int>(std::lround(p.height * scale));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale / kPtPerMm, scale / kPtPerMm);
    DrawPage(cr, doc, p, Target{scale, monochrome});
    cairo_destroy(cr);
    cairo_surface_flush(s);
    return s;
}

// A layout of the text as DrawPage draws it through pango (width in mm, wrapped or not).
PangoLayout* SetUp(LayoutCache& cache, std::string_view text, const Font& font, double widthMm, bool wrap) {
    PangoFontDescription* d = Describe(font);
    pango_layout_set_font_description(cache.layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(cache.layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_width(cache.layout, wrap ? static_cast<int>(widthMm * kPtPerMm * PANGO_SCALE) : -1);
    pango_layout_set_wrap(cache.layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_attributes(cache.layout, nullptr);
    return cache.layout;
}
}  // namespace

double MeasureTextHeight(const std::string& text, const Font& font, double widthMm, bool wrap) {
    thread_local LayoutCache cache;
    int w = 0, h = 0;
    pango_layout_get_size(SetUp(cache, text.empty() ? std::string_view(" ") : std::string_view(text), font, widthMm, wrap), &w, &h);
    return static_cast<double>(h) / PANGO_SCALE / kPtPerMm;
}

double MeasureTextWidth(const std::string& text, const Font& font) {
    thread_local LayoutCache cache;
    int w = 0, h = 0;
    pango_layout_get_size(SetUp(cache, text, font, 0, false), &w, &h);
    return static_cast<double>(w) / PANGO_SCALE / kPtPerMm;
}

namespace {
// Each ASCII character's advance (mm) in one font, measured when first asked for.
struct Advances {
    std::array<double, 128> width{};
    std::array<bool, 128> known{};
    double ascent = 0;
};
Advances& AdvancesOf(LayoutCache& cache, const Font& font) {
    thread_local std::map<std::tuple<std::string, double, bool, bool>, Advances> fonts;
    auto [it, fresh] = fonts.try_emplace(std::make_tuple(font.name, font.size, font.bold, font.italic));
    if (fresh) {
        PangoFontDescription* d = Describe(font);
        PangoFontMetrics* m = pango_context_get_metrics(pango_layout_get_context(cache.layout), d, nullptr);
        it->second.ascent = static_cast<double>(pango_font_metrics_get_ascent(m)) / PANGO_SCALE / kPtPerMm;
        pango_font_metrics_unref(m);
        pango_font_description_free(d);
    }
    return it->second;
}
}  // namespace

double TextAdvance(std::string_view text, const Font& font) {
    thread_local LayoutCache cache;
    Advances& a = AdvancesOf(cache, font);
    double w = 0;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 128) {
            int lw = 0, lh = 0;
            pango_layout_get_size(SetUp(cache, text, font, 0, false), &lw, &lh);
            return static_cast<double>(lw) / PANGO_SCALE / kPtPerMm;
        }
        if (!a.known[c]) {
            int lw = 0, lh = 0;
            pango_layout_get_size(SetUp(cache, std::string_view(&ch, 1), font, 0, false), &lw, &lh);
            a.width[c] = static_cast<double>(lw) / PANGO_SCALE / kPtPerMm;
            a.known[c] = true;
        }
        w += a.width[c];
    }
    return w;
}

double FontAscent(const Font& font) {
    thread_local LayoutCache cache;
    return AdvancesOf(cache, font).ascent;
}

size_t FitTextLines(const std::string& text, const Font& font, double widthMm, double maxHeightMm, double& usedMm) {
    thread_local LayoutCache cache;
    PangoLayout* layout = SetUp(cache, text, font, widthMm, true);
    usedMm = 0;
    size_t bytes = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        double bottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE / kPtPerMm;
        if (bottom > maxHeightMm + 1e-6) break;
        PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        bytes = static_cast<size_t>(line->start_index + line->length);
        usedMm = bottom;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    return std::min(bytes, text.size());
}

std::string ResolvedFamily(const Font& font) {
    thread_local LayoutCache cache;
    PangoContext* context = pango_layout_get_context(cache.layout);
    PangoFontDescription* d = Describe(font);
    PangoFont* pf = pango_font_map_load_font(pango_context_get_font_map(context), context, d);
    pango_font_description_free(d);
    if (!pf) return {};
    PangoFontDescription* got = pango_font_describe(pf);
    std::string family = pango_font_description_get_family(got) ? pango_font_description_get_family(got) : "";
    pango_font_description_free(got);
    g_object_unref(pf);
    return family;
}

std::vector<TextInk> InkBoxes(const Document& doc, int page) { return InkBoxes(doc, doc.pages.at(static_cast<size_t>(page))); }

std::vector<TextInk> InkBoxes(const Document& doc, const Page& p) {
    thread_local LayoutCache cache;
    std::vector<TextInk> out;
    for (size_t i = 0; i < p.items.size(); ++i) {
        const Item& it = p.items[i];
        if (it.kind != ItemKind::Text) continue;
        std::string_view text = p.Text(it);
        if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) continue;
        bool wrap = it.flags & 1;
        PangoLayout* layout = SetUp(cache, text, doc.FontAt(it.font), it.w, wrap);
        pango_layout_set_alignment(layout, it.align == Align::Center  ? PANGO_ALIGN_CENTER
                                           : it.align == Align::Right ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout, &ink, &logical);
        double x = it.x;
        if (!wrap) {
            double tw = static_cast<double>(logical.width) / PANGO_SCALE / kPtPerMm;
            if (it.align == Align::Right) x += it.w - tw;
            else if (it.align == Align::Center) x += (it.w - tw) / 2;
        }
        TextInk t;
        t.item = i;
        t.x = x + static_cast<double>(ink.x) / PANGO_SCALE / kPtPerMm;
        t.y = it.y + static_cast<double>(ink.y) / PANGO_SCALE / kPtPerMm;
        t.w = static_cast<double>(ink.width) / PANGO_SCALE / kPtPerMm;
        t.h = static_cast<double>(ink.height) / PANGO_SCALE / kPtPerMm;
        t.start = x + static_cast<double>(logical.x) / PANGO_SCALE / kPtPerMm;
        // The devices clip what they draw through a layout, and a line too wide for its box, to the
        // box and a point around it: the ink a page shows is the part inside.
        const bool clipped = wrap || doc.FontAt(it.font).underline || text.find('\n') != std::string_view::npos ||
                             static_cast<double>(logical.width) / PANGO_SCALE > it.w * kPtPerMm + 0.5;
        if (clipped) {
            const double pt = 1 / kPtPerMm, x0 = std::max(t.x, it.x - pt), x1 = std::min(t.x + t.w, it.x + it.w + pt),
                         y0 = std::max(t.y, it.y - pt), y1 = std::min(t.y + t.h, it.y + it.h + pt);
            if (x1 <= x0 || y1 <= y0) continue;
            t.x = x0, t.w = x1 - x0, t.y = y0, t.h = y1 - y0;
        }
        out.push_back(t);
    }
    pango_layout_set_alignment(cache.layout, PANGO_ALIGN_LEFT);
    return out;
}

void WriteAtomically(const std::string& path, const std::function<void(const std::string&)>& write) {
    rtl::FileBeside file(path);
    write(file.TempPath());
    file.Commit();
}

namespace {
// Writes path through a file beside it that write() fills; nothing replaces the target unless all
// of it was written and synced.
void WriteThroughFile(const std::string& path, const std::function<void(FILE*)>& write) {
    rtl::FileBeside file(path);
    write(file.Stream());
    file.Commit();
}
}  // namespace

namespace {
// Every page of a document as a picture fitted onto an A4 portrait page of a PDF stream.
void WritePdfStream(const Document& doc, FILE* f, const std::string& shown) {
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(WriteToFile, f, 210 * kPtPerMm, 297 * kPtPerMm);
    cairo_t* cr = cairo_create(s);
    for (const Page& p : doc.pages) {
        double k = std::min(210.0 / p.width, 297.0 / p.height);  // fit, keep proportions
        cairo_save(cr);
        cairo_scale(cr, k, k);
        DrawPage(cr, doc, p);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    cairo_status_t st = cairo_surface_status(s);
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) throw rtl::Exception(CairoError(shown, st));
}
}  // namespace

PdfWriter::PdfWriter(const std::string& path, int fromPage, int toPage)
    : own_(std::make_unique<rtl::FileBeside>(path)), file_(own_.get()), from_(fromPage > 0 ? fromPage : 1), to_(toPage) {}

PdfWriter::PdfWriter(rtl::OpenFile& file, int fromPage, int toPage)
    : file_(&file), from_(fromPage > 0 ? fromPage : 1), to_(toPage) {}

PdfWriter::~PdfWriter() {
    painter_.reset();
    pdf_.reset();
    if (cr_) cairo_destroy(cr_);
    if (surface_) cairo_surface_destroy(surface_);
}

void PdfWriter::Take(const Document& doc, const Page& p) {
    ++seen_;
    if (seen_ < from_ || (to_ > 0 && seen_ > to_)) return;
    if (!pdf_) {
        pdf_ = std::make_unique<PdfFile>(file_->Stream(), own_ ? own_->Target() : file_->Shown());
        // The document's title goes into the file's information.
        pdf_->SetTitle(doc.title);
        // Texts are measured and shaped as on a vector surface: unhinted metrics.
        surface_ = cairo_pdf_surface_create_for_stream(nullptr, nullptr, 1, 1);
        cr_ = cairo_create(surface_);
        painter_ = std::make_unique<Painter>(cr_, false);
    }
    pdf_->BeginPage(p.width * kPtPerMm, p.height * kPtPerMm);
    PdfPage(*pdf_, *painter_, doc).Draw(p);
    pdf_->EndPage();
}

void PdfWriter::Finish() {
    if (!pdf_) throw rtl::Exception("Relatório sem páginas");
    painter_.reset();
    try {
        pdf_->Finish();
    } catch (const rtl::Exception&) {
        if (int err = pdf_->WriteError()) file_->Fail(err);
        throw;
    }
    pdf_.reset();
    if (own_) own_->Commit();
    else file_->Sync();
}

void WritePdf(const Document& doc, const std::string& path, int fromPage, int toPage) {
    if (doc.pages.empty()) throw rtl::Exception("Relatório sem páginas");
    PdfWriter w(path, fromPage, toPage);
    for (const Page& p : doc.pages) w.Take(doc, p);
    w.Finish();
}

void WritePagesOnA4Pdf(const Document& doc, const std::string& path) {
    if (doc.pages.empty()) throw rtl::Exception("Relatório sem páginas");
    WriteThroughFile(path, [&](FILE* f) { WritePdfStream(doc, f, path); });
}

void WritePagesOnA4Pdf(const Document& doc, std::FILE* f, const std::string& shownName) {
    if (doc.pages.empty()) throw rtl::Exception("Relatório sem páginas");
    WritePdfStream(doc, f, shownName);
}

namespace {

// Encodes an image surface as PNG into `f`: RGB when every pixel is opaque (a page), RGBA
// otherwise. zlib's fastest level: a page is mostly white and compresses well at any level.
void EncodePng(cairo_surface_t* s, FILE* f, const std::string& shown) {
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    auto pixel = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, data + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4, 4);
        return v;
    };
    bool opaque = true;
    for (int y = 0; y < h && opaque; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixel(x, y) >> 24) != 0xFF) {
                opaque = false;
                break;
            }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        throw rtl::Exception("Erro ao gravar o arquivo \"" + shown + "\": memória insuficiente");
    }
    const int channels = opaque ? 3 : 4;
    std::vector<unsigned char> row(static_cast<size_t>(w) * static_cast<size_t>(channels));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw rtl::Exception("Erro ao gravar o arquivo \"" + shown + "\": " + std::strerror(errno));
    }
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        unsigned char* out = row.data();
        for (int x = 0; x < w; ++x) {
            uint32_t v = pixel(x, y);
            uint32_t a = v >> 24;
            // cairo keeps colours premultiplied by alpha
            auto channel = [&](int shift) {
                uint32_t c = (v >> shift) & 0xFF;
                return static_cast<unsigned char>(a == 0xFF || a == 0 ? c : (c * 255 + a / 2) / a);
            };
            *out++ = channel(16);
            *out++ = channel(8);
            *out++ = channel(0);
            if (!opaque) *out++ = static_cast<unsigned char>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

// Writes the surface as a PNG file (through a temporary name) and destroys it, also on failure.
void WriteSurfacePng(cairo_surface_t* s, const std::string& path) {
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> owned(s, cairo_surface_destroy);
    WriteThroughFile(path, [&](FILE* f) { EncodePng(s, f, path); });
}

}  // namespace

void WritePng(const Document& doc, int page, const std::string& path, double dpi, double zoom) {
    cairo_surface_t* s = RenderSurface(doc, page, dpi, zoom);
    WriteSurfacePng(s, path);
}

namespace {
// The pixels of an image surface, which it destroys.
Bitmap TakePixels(cairo_surface_t* s) {
    Bitmap b;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        b.width = cairo_image_surface_get_width(s);
        b.height = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        b.pixels.resize(static_cast<size_t>(b.width) * static_cast<size_t>(b.height));
        for (int y = 0; y < b.height; ++y)
            std::memcpy(&b.pixels[static_cast<size_t>(y) * static_cast<size_t>(b.width)],
                        data + static_cast<ptrdiff_t>(y) * stride, static_cast<size_t>(b.width) * 4);
    }
    cairo_surface_destroy(s);
    return b;
}
}  // namespace

Bitmap RenderPage(const Document& doc, int page, double dpi, bool monochrome) {
    Bitmap b = TakePixels(RenderSurface(doc, page, dpi, 1.0, monochrome));
    if (monochrome) b.MakeMonochrome();
    return b;
}

Bitmap Bitmap::LoadPng(const std::string& path) { return TakePixels(cairo_image_surface_create_from_png(path.c_str())); }

void Bitmap::MakeMonochrome() {
    for (uint32_t& p : pixels) {
        uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, bl = p & 0xFF;
        uint32_t lum = (r * 299 + g * 587 + bl * 114) / 1000;
        p = lum < 128 ? 0xFF000000u : 0xFFFFFFFFu;
    }
}

Bitmap Bitmap::Crop(int left, int top, int w, int h) const {
    Bitmap out;
    out.width = std::max(0, w);
    out.height = std::max(0, h);
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0xFFFFFFFFu);
    for (int y = 0; y < out.height; ++y) {
        const int sy = top + y;
        if (sy < 0 || sy >= height) continue;
        for (int x = 0; x < out.width; ++x) {
            const int sx = left + x;
            if (sx >= 0 && sx < width)
                out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = At(sx, sy);
        }
    }
    return out;
}

Bitmap Bitmap::CopyStretched(int left, int top, int right, int bottom, int dstW, int dstH) const {
    Bitmap out;
    out.width = std::max(0, dstW);
    out.height = std::max(0, dstH);
    out.pixels.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height), 0xFFFFFFFFu);
    int sw = right - left, sh = bottom - top;
    if (sw <= 0 || sh <= 0) return out;
    for (int y = 0; y < out.height; ++y) {
        int sy = top + static_cast<int>(static_cast<long>(y) * sh / out.height);
        for (int x = 0; x < out.width; ++x) {
            int sx = left + static_cast<int>(static_cast<long>(x) * sw / out.width);
            if (sx >= 0 && sy >= 0 && sx < width && sy < height)
                out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = At(sx, sy);
        }
    }
    return out;
}

void Bitmap::SavePng(const std::string& path) const {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height));
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    cairo_surface_flush(s);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<ptrdiff_t>(y) * stride, &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(s);
    WriteSurfacePng(s, path);
}

}  // namespace report
