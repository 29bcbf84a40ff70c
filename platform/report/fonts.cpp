// Font resolution, the measuring layout and UTF-8 decoding that every device and measure shares.
#include "platform/report/fonts.h"

#include <cctype>

namespace report {

// Lowercases the name byte by byte and matches substrings, checking the monospace cases first, so
// "Courier New" or "Mono Serif" gets the mono list. "serif" counts only without "sans", so "Sans
// Serif" falls through to the sans list. Each result is a comma-separated family list.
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
    // PANGO_SCALE is 1024 units per point, so a 10 pt font becomes an absolute size of 10240.
    pango_font_description_set_absolute_size(d, f.size * PANGO_SCALE);  // points at 72 units per inch
    pango_font_description_set_weight(d, f.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// Pango copies the options into the context, so `fo` can be destroyed right away. With both flags
// false, default options are set, and these replace any earlier ones on the context.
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

PangoLayout* MeasuringLayout(cairo_t* cr) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout), o);
    pango_context_set_round_glyph_positions(pango_layout_get_context(layout), FALSE);
    cairo_font_options_destroy(o);
    // The context's options changed after the layout was created, so the layout must drop the
    // metrics it computed with the old options.
    pango_layout_context_changed(layout);
    return layout;
}

void SetTextAttributes(PangoLayout* layout, const Font& font) {
    PangoAttrList* attrs = pango_attr_list_new();
    // A word broken over lines keeps its letters: no hyphen is added, so the text a reader
    // searches is the text printed.
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    if (font.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}

// Every call reuses the cache's single layout, and the returned pointer belongs to the cache.
// Callers must read the result before the next call overwrites it. For example, 50 mm becomes
// 141.73 pt and then 145133 pango units, truncated. A width of -1 means no limit, so the wrap mode
// has no effect.
PangoLayout* MeasuredLayout(LayoutCache& cache, std::string_view text, const Font& font, double widthMm, bool wrap) {
    PangoFontDescription* d = Describe(font);
    pango_layout_set_font_description(cache.layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(cache.layout, text.data(), static_cast<int>(text.size()));
    pango_layout_set_width(cache.layout, wrap ? static_cast<int>(widthMm * kPtPerMm * PANGO_SCALE) : -1);
    pango_layout_set_wrap(cache.layout, PANGO_WRAP_WORD_CHAR);
    SetTextAttributes(cache.layout, font);
    return cache.layout;
}

// Requires i < s.size(). A truncated sequence at the end returns 0 without reading past s. For
// example, E2 82 AC gives 2, then 0x82, then 0x20AC, with length 3.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    // Lead bytes C2–DF give length 2, E0–EF give 3 and F0–F4 give 4. Continuation bytes and the
    // overlong leads C0/C1 give 0. F5–FF land in the 3 branch here and are rejected by the c >=
    // 0xF5 test below.
    size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (len == 0 || c >= 0xF5 || i + len > s.size()) return 0;
    cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Rejects overlong 3- and 4-byte forms, UTF-16 surrogates, and values above 0x10FFFF.
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

}  // namespace report
