// The fonts the devices draw with: layout font names resolved to this machine's faces, pango
// contexts set up for measuring and for drawing, and the per-document cache of each font's glyphs.
// Shared by the painter, the PDF page writer, the text metrics and the ink boxes.
#pragma once

#include <cairo.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/report/display_list.h"

namespace report {

inline constexpr double kPtPerMm = 72.0 / 25.4;

// Layout font names as the designer wrote them, resolved to the fonts this machine has.
std::string Family(const std::string& name);
PangoFontDescription* Describe(const Font& f);

// Font options of a pango context. Texts of several lines (memos) use the font's own line height,
// not one rounded to whole device units, so a memo holds the lines its box was drawn for at any
// resolution. A picture that ends black and white gets its text without anti-aliasing, so thin
// strokes are whole pixels and not greys that the threshold drops.
void SetOptions(PangoContext* context, bool unroundedMetrics, bool monochrome);

// Measures are taken in points: hinted metrics or rounded glyph positions would put every advance
// on a whole point and make a figure look narrower or wider than the PDF draws it.
PangoLayout* MeasuringLayout(cairo_t* cr);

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

// The attributes every text is laid out with (underline when the font has it, no inserted hyphens).
void SetTextAttributes(PangoLayout* layout, const Font& font);
// A layout of the text as the painter draws it through pango (width in mm, wrapped or not).
PangoLayout* MeasuredLayout(LayoutCache& cache, std::string_view text, const Font& font, double widthMm, bool wrap);

// The code point of the UTF-8 character at s[i] and its length; 0 length for a malformed one.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp);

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

}  // namespace report
