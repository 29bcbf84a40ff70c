// Measures of texts on a per-thread measuring layout, and each ASCII character's advance per font
// kept for the figures of a long print.
#include "platform/report/text_metrics.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

#include "platform/report/fonts.h"

namespace report {

double MeasureTextHeight(const std::string& text, const Font& font, double widthMm, bool wrap) {
    thread_local LayoutCache cache;
    int w = 0, h = 0;
    pango_layout_get_size(MeasuredLayout(cache, text.empty() ? std::string_view(" ") : std::string_view(text), font, widthMm, wrap), &w, &h);
    return static_cast<double>(h) / PANGO_SCALE / kPtPerMm;
}

double MeasureTextWidth(const std::string& text, const Font& font) {
    thread_local LayoutCache cache;
    int w = 0, h = 0;
    pango_layout_get_size(MeasuredLayout(cache, text, font, 0, false), &w, &h);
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
            pango_layout_get_size(MeasuredLayout(cache, text, font, 0, false), &lw, &lh);
            return static_cast<double>(lw) / PANGO_SCALE / kPtPerMm;
        }
        if (!a.known[c]) {
            int lw = 0, lh = 0;
            pango_layout_get_size(MeasuredLayout(cache, std::string_view(&ch, 1), font, 0, false), &lw, &lh);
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
    PangoLayout* layout = MeasuredLayout(cache, text, font, widthMm, true);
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

}  // namespace report
