// Measures of texts on a per-thread measuring layout, and each character's advance per font kept
// for the figures and names of a long print.
#include "platform/report/text_metrics.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/report/fonts.h"

namespace report {

namespace {

// The layout engine lays a long paragraph out in time that grows faster than its length, so a long
// wrapped text is laid out a window at a time: each window's lines but its last (which the window's
// end may have cut) are the text's own, and the next window starts where that last line starts.
constexpr size_t kWindowBytes = 2048;

// Calls line(first, end, bottomMm) for each wrapped line of the text (bytes [first, end), bottom
// from the text's top) until it returns false.
template <class F>
void ForEachWrappedLine(std::string_view text, const Font& font, double widthMm, F&& line) {
    thread_local LayoutCache cache;
    size_t at = 0, window = kWindowBytes;
    double top = 0;
    while (at < text.size() || at == 0) {
        size_t end = std::min(text.size(), at + window);
        while (end < text.size() && end > at && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        const bool last = end == text.size();
        PangoLayout* layout = MeasuredLayout(cache, text.substr(at, end - at), font, widthMm, true);
        const int lines = pango_layout_get_line_count(layout);
        if (!last && lines < 2) {
            window *= 2;  // one line wider than the window: take more
            continue;
        }
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        double bottom = 0;
        size_t next = end;
        bool more = true;
        for (int i = 0; more; ++i) {
            PangoLayoutLine* l = pango_layout_iter_get_line_readonly(iter);
            if (!last && i == lines - 1) {
                next = at + static_cast<size_t>(l->start_index);
                break;
            }
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            bottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE / kPtPerMm;
            if (!line(at + static_cast<size_t>(l->start_index), at + static_cast<size_t>(l->start_index + l->length),
                      top + bottom)) {
                pango_layout_iter_free(iter);
                return;
            }
            more = pango_layout_iter_next_line(iter);
        }
        pango_layout_iter_free(iter);
        if (last) return;
        top += bottom;
        at = next;
        window = kWindowBytes;
    }
}

}  // namespace

double MeasureTextHeight(const std::string& text, const Font& font, double widthMm, bool wrap) {
    if (wrap && text.size() > kWindowBytes) {
        double height = 0;
        ForEachWrappedLine(text, font, widthMm, [&](size_t, size_t, double bottom) {
            height = bottom;
            return true;
        });
        return height;
    }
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
// Each character's advance (mm) in one font, measured when first asked for: ASCII in a table,
// the rest (accented names) by code point.
struct Advances {
    std::array<double, 128> width{};
    std::array<bool, 128> known{};
    std::unordered_map<uint32_t, double> other;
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
    auto measure = [&](std::string_view ch) {
        int lw = 0, lh = 0;
        pango_layout_get_size(MeasuredLayout(cache, ch, font, 0, false), &lw, &lh);
        return static_cast<double>(lw) / PANGO_SCALE / kPtPerMm;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 128) {
            uint32_t cp = 0;
            const size_t len = DecodeUtf8(text, i, cp);
            if (len == 0) return measure(text);  // not UTF-8: as the layout lays it out
            auto [it, fresh] = a.other.try_emplace(cp, 0.0);
            if (fresh) it->second = measure(text.substr(i, len));
            w += it->second;
            i += len - 1;
            continue;
        }
        if (!a.known[c]) {
            a.width[c] = measure(std::string_view(&ch, 1));
            a.known[c] = true;
        }
        w += a.width[c];
    }
    return w;
}

std::string CutWithEllipsis(std::string_view text, const Font& font, double widthMm) {
    static constexpr std::string_view kEllipsis = "\u2026";
    if (TextAdvance(text, font) <= widthMm) return std::string(text);
    // The character starts, so a cut never splits one.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    const auto end = [&](size_t chars) { return chars < starts.size() ? starts[chars] : text.size(); };
    const double room = widthMm - TextAdvance(kEllipsis, font);
    size_t lo = 0, hi = starts.size();  // the most characters that fit beside the ellipsis
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (TextAdvance(text.substr(0, end(mid)), font) <= room) lo = mid;
        else hi = mid - 1;
    }
    std::string out(text.substr(0, end(lo)));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + std::string(kEllipsis);
}

double FontAscent(const Font& font) {
    thread_local LayoutCache cache;
    return AdvancesOf(cache, font).ascent;
}

size_t FitTextLines(std::string_view text, const Font& font, double widthMm, double maxHeightMm, double& usedMm) {
    usedMm = 0;
    size_t bytes = 0;
    ForEachWrappedLine(text, font, widthMm, [&](size_t, size_t end, double bottom) {
        if (bottom > maxHeightMm + 1e-6) return false;
        bytes = end;
        usedMm = bottom;
        return true;
    });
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
