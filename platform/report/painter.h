// Drawing a page's display list onto a cairo context: the painter keeps the fonts, glyphs and
// pango layouts from page to page; pictures and bar codes go on whole pixels where the target is
// a bitmap. The PDF page writer shares its fonts, layouts and picture decoding.
#pragma once

#include <cairo.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/report/display_list.h"
#include "platform/report/fonts.h"

namespace report {

// How a page is drawn: vector output (0 pixels per mm) or a picture, optionally one that ends
// black and white.
struct Target {
    double pxPerMm = 0;
    bool monochrome = false;
};

void SetRgb(cairo_t* cr, uint32_t c);

// A picture's pixels (a surface in an error state when the bytes do not decode).
cairo_surface_t* DecodePng(const std::string& png);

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
        // Wrapped lines break where the engine measured them: glyph positions unrounded, as there
        // (rounded to a PDF's whole points, a 5.5 pt name takes a line more than its row holds).
        pango_context_set_round_glyph_positions(pango_layout_get_context(lines), FALSE);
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

// The pango layout of a text that is wrapped, underlined or of several lines, set up for its
// box; x is where it is shown from (points).
PangoLayout* LayoutFor(Painter& painter, const Font& f, const Item& it, std::string_view text, double& x);

// Draws a page in millimetres onto a context whose user units are points.
void DrawPage(cairo_t* cr, Painter& painter, const Document& doc, const Page& p, const Target& target = {});
// A page drawn with a painter of its own.
void DrawPage(cairo_t* cr, const Document& doc, const Page& p, const Target& target = {});

// A page as an image surface of dpi x zoom, white underneath; the caller destroys it.
cairo_surface_t* RenderSurface(const Document& doc, int page, double dpi, double zoom, bool monochrome = false);
// The same of a page held apart from the document (the preview's page store gives them one by one).
cairo_surface_t* RenderSurface(const Document& doc, const Page& p, double dpi, double zoom, bool monochrome = false);

}  // namespace report
