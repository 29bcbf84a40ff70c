// Where each text of a page puts ink, measured as the devices draw it: by these boxes a page-text
// check finds texts that meet and figures that start left of their box.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/report/display_list.h"

namespace report {

// Where each text run of a page puts ink, measured with the font it is drawn with (mm, unclipped),
// and where its first glyph cell starts (a right-aligned figure must not start left of its box).
struct TextInk {
    size_t item = 0;  // index in the page's items
    double x = 0, y = 0, w = 0, h = 0;
    double start = 0;
};
std::vector<TextInk> InkBoxes(const Document& doc, int page);
// The same for a page that `doc` does not keep (a page a print hands to its sink).
std::vector<TextInk> InkBoxes(const Document& doc, const Page& page);

}  // namespace report
