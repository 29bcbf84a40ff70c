// Ink boxes of a page's texts from the measuring layout, clipped as the devices clip what they draw.
#include "platform/report/ink_boxes.h"

#include <algorithm>
#include <string_view>

#include "platform/report/fonts.h"

namespace report {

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
        PangoLayout* layout = MeasuredLayout(cache, text, doc.FontAt(it.font), it.w, wrap);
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

}  // namespace report
