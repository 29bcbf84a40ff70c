// The preview's find over the page store: a page whose folded text lacks the word is passed over
// after one comparison; on the others each text item is folded and searched by itself, so that a
// match never runs from one item into the next.
#include "platform/report/page_search.h"

#include <algorithm>
#include <vector>

#include "platform/report/page_store.h"
#include "platform/report/search_fold.h"
#include "platform/report/text_metrics.h"

namespace report {

namespace {

struct Hit {
    uint32_t item, start, length;
};

// Every match of the folded `needle` on the page, in reading order.
void HitsOnPage(const Page& p, const std::string& needle, std::string& folded, std::vector<uint32_t>& from,
                std::vector<Hit>& hits) {
    hits.clear();
    folded.clear();
    FoldForSearch(p.text, folded);
    if (folded.find(needle) == std::string::npos) return;
    for (uint32_t i = 0; i < p.items.size(); ++i) {
        const Item& it = p.items[i];
        if (it.kind != ItemKind::Text || it.b == 0) continue;
        const std::string_view text = p.Text(it);
        folded.clear();
        from.clear();
        FoldForSearch(text, folded, &from);
        for (size_t at = folded.find(needle); at != std::string::npos; at = folded.find(needle, at + 1)) {
            const size_t end = at + needle.size();
            const uint32_t s = from[at], e = end < from.size() ? from[end] : static_cast<uint32_t>(text.size());
            hits.push_back({i, s, e - s});
        }
    }
}

bool Before(const Hit& h, const TextMatch& m) { return h.item < m.item || (h.item == m.item && h.start < m.start); }
bool After(const Hit& h, const TextMatch& m) { return h.item > m.item || (h.item == m.item && h.start > m.start); }

}  // namespace

TextMatch FindInPages(PageStore& store, const std::string& text, const TextMatch& from, int startPage, bool forward) {
    const int count = store.Count();
    const std::string needle = FoldForSearch(text);
    if (count == 0 || needle.empty()) return {};
    const int first = std::clamp(from.Found() ? from.page : startPage, 0, count - 1);
    Page p;
    std::string folded;
    std::vector<uint32_t> map;
    std::vector<Hit> hits;
    // The page it starts on is read twice when the match is on its other side: once for what
    // follows the start, and once more at the end of the round for what precedes it.
    const int steps = from.Found() ? count : count - 1;
    for (int step = 0; step <= steps; ++step) {
        const int page = forward ? (first + step) % count : ((first - step) % count + count) % count;
        store.ReadPage(page, p);
        HitsOnPage(p, needle, folded, map, hits);
        if (hits.empty()) continue;
        const bool startPage0 = step == 0, wrapped = step == count;
        auto pick = [&](const Hit& h) { return TextMatch{page, h.item, h.start, h.length}; };
        if (forward) {
            for (const Hit& h : hits) {
                if (startPage0 && from.Found() && !After(h, from)) continue;
                if (wrapped && from.Found() && After(h, from)) break;
                return pick(h);
            }
        } else {
            for (auto h = hits.rbegin(); h != hits.rend(); ++h) {
                if (startPage0 && from.Found() && !Before(*h, from)) continue;
                if (wrapped && from.Found() && Before(*h, from)) break;
                return pick(*h);
            }
        }
        // Only the match it started from is on this page, reached again after the round.
        if (wrapped && from.Found()) return from;
    }
    return {};
}

MatchBox BoxOfMatch(const Document& tables, const Page& page, const TextMatch& m) {
    const Item& it = page.items.at(m.item);
    MatchBox box{it.x, it.y, it.w, it.h};
    const std::string_view text = page.Text(it);
    if ((it.flags & 1) || text.find('\n') != std::string_view::npos) return box;
    const Font& f = tables.FontAt(it.font);
    const double whole = TextAdvance(text, f);
    double left = it.x;
    if (it.align == Align::Right) left = it.x + it.w - whole;
    else if (it.align == Align::Center) left = it.x + (it.w - whole) / 2;
    const double x = left + TextAdvance(text.substr(0, m.start), f);
    const double w = TextAdvance(text.substr(m.start, m.length), f);
    // A figure fitted into its box may start left of it; the mark stays inside the box drawn.
    const double x0 = std::max(x, static_cast<double>(it.x)), x1 = std::min(x + w, static_cast<double>(it.x + it.w));
    if (x1 > x0) {
        box.x = x0;
        box.w = x1 - x0;
    }
    return box;
}

}  // namespace report
