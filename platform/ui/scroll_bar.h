// A scroll bar of a self-painted control: its geometry (arrows, track, thumb), what a press on it
// asks for, and its drawing. The grid and the preview's page box both use it, so both bars look
// and answer alike.
#pragma once

#include <cstdint>

#include "platform/ui/render.h"

typedef struct _cairo cairo_t;

namespace ui {

// Arrow buttons at both ends and a thumb over the track between them.
// Positions are in content pixels (or rows); `page` is how much of it shows at once.
struct ScrollGeometry {
    static constexpr int kThickness = 17;
    bool vertical = true;
    int length = 0;  // of the whole bar, arrows included
    int position = 0, range = 0, page = 0;
    // Where the thumb starts and how long it is, in the bar's pixels from its start.
    int ThumbStart() const;
    int ThumbLength() const;
    // What a press at `at` (pixels along the bar) asks for.
    enum class Part { None, LineBack, LineForward, PageBack, PageForward, Thumb };
    Part HitTest(int at) const;
    // The position for the thumb's start dragged to `thumbStart`.
    int PositionForThumb(int thumbStart) const;
};
// Draws the bar into r (r.w or r.h is its thickness).
void PaintScrollBar(cairo_t* cr, const Rect& r, const ScrollGeometry& g);

}  // namespace ui
