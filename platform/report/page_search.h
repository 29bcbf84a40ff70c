// Finding a text across the pages of a preview: the pages are read one at a time from the page
// store (never all of them into memory), each text item compared in its folded form, the next or
// the previous match after a given one, round the end of the report to its other end.
#pragma once

#include <cstdint>
#include <string>

#include "platform/report/display_list.h"

namespace report {

class PageStore;

// A match: the page (from 0), the text item on it and the bytes of the item's text it covers.
struct TextMatch {
    int page = -1;
    uint32_t item = 0, start = 0, length = 0;
    bool Found() const { return page >= 0; }
    friend bool operator==(const TextMatch&, const TextMatch&) = default;
};

// The match of `text` nearest after `from` (forward) or before it, in reading order: page, item,
// place in the item. Without `from` the search starts before the first item of page `startPage`
// (forward) or after the last (backward). Past the last page it goes on at the first and so on, and
// it stops where it began: not found when no page holds the text.
TextMatch FindInPages(PageStore& store, const std::string& text, const TextMatch& from, int startPage, bool forward);

// The box (mm on the page) of the characters a match covers: the part of a one-line text that
// they take, or the item's whole box for a text of several lines.
struct MatchBox {
    double x = 0, y = 0, w = 0, h = 0;
};
MatchBox BoxOfMatch(const Document& tables, const Page& page, const TextMatch& m);

}  // namespace report
