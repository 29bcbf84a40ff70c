// The painter: texts as glyph runs batched per font (or through pango when wrapped, underlined or
// of several lines), rules, shapes, pictures and bar codes, onto vector or picture surfaces.
#include "platform/report/painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace report {

void SetRgb(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
}

namespace {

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

}  // namespace

// A picture's pixels (a surface in an error state when the bytes do not decode).
cairo_surface_t* DecodePng(const std::string& png) {
    PngReader reader{png};
    return cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader);
}

namespace {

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

}  // namespace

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
    SetTextAttributes(layout, f);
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

namespace {

// A ruled line or a rectangle's edge on a picture: on whole device pixels and at least one pixel
// wide, drawn without anti-aliasing, so that no rule turns grey and vanishes in a monochrome picture.
// (x0, y0)-(x1, y1) in mm, axis-aligned.
// A dashed rule's dash and gap, in points as the vector devices draw them.
constexpr double kDashOnPt = 3, kDashOffPt = 2;

// `dashed`: dashes and gaps of whole pixels (at least one each), so a thin dashed rule stays visible
// on a low-resolution monochrome image instead of fading into grey that rounds to white.
void RuleOnPixels(cairo_t* cr, double x0, double y0, double x1, double y1, double penMm, uint32_t color, double pxPerMm,
                  bool dashed = false) {
    const double pen = std::max(1.0, std::round(penMm * pxPerMm));
    double a, b, c, d;  // device rectangle: left, top, width, height
    const bool across = y0 == y1;
    if (across) {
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
    if (!dashed) {
        cairo_rectangle(cr, a, b, c, d);
    } else {
        const double on = std::max(1.0, std::round(kDashOnPt / kPtPerMm * pxPerMm));
        const double off = std::max(1.0, std::round(kDashOffPt / kPtPerMm * pxPerMm));
        const double length = across ? c : d;
        for (double at = 0; at < length; at += on + off) {
            const double run = std::min(on, length - at);
            if (across) cairo_rectangle(cr, a + at, b, run, d);
            else cairo_rectangle(cr, a, b + at, c, run);
        }
    }
    cairo_fill(cr);
    cairo_restore(cr);
}

}  // namespace

void DrawPage(cairo_t* cr, Painter& painter, const Document& doc, const Page& p, const Target& target) {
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
                if (target.pxPerMm > 0 && (it.w == 0 || it.h == 0)) {
                    RuleOnPixels(cr, it.x, it.y, it.x + it.w, it.y + it.h, it.pen, it.color, target.pxPerMm, it.flags & 1);
                    break;
                }
                cairo_set_line_width(cr, std::max(0.1, it.pen * kPtPerMm));
                SetRgb(cr, it.color);
                cairo_move_to(cr, it.x * kPtPerMm, it.y * kPtPerMm);
                cairo_line_to(cr, (it.x + it.w) * kPtPerMm, (it.y + it.h) * kPtPerMm);
                if (it.flags & 1) {
                    static const double kDash[2] = {kDashOnPt, kDashOffPt};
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

void DrawPage(cairo_t* cr, const Document& doc, const Page& p, const Target& target) {
    Painter painter(cr, target.monochrome);
    DrawPage(cr, painter, doc, p, target);
}

cairo_surface_t* RenderSurface(const Document& doc, int page, double dpi, double zoom, bool monochrome) {
    return RenderSurface(doc, doc.pages.at(static_cast<size_t>(page)), dpi, zoom, monochrome);
}

cairo_surface_t* RenderSurface(const Document& doc, const Page& p, double dpi, double zoom, bool monochrome) {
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

}  // namespace report
