// Scroll bar geometry and drawing: the thumb's size follows the part of the content on show.
#include "platform/ui/scroll_bar.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/self_painted.h"

namespace ui {

namespace {
constexpr int kMinThumb = 12;
// The track is the bar's length less the two arrow buttons, never below 0; a bar of length 200 has
// a track of 200 - 34 = 166.
int Track(const ScrollGeometry& g) { return std::max(0, g.length - 2 * ScrollGeometry::kThickness); }
// The last position that still fills a page; 0 when all the content shows at once, which leaves
// nothing to scroll.
int MaxPosition(const ScrollGeometry& g) { return std::max(0, g.range - g.page); }
}  // namespace

// The thumb's share of the track is page/range; the 64-bit product cannot overflow. For track 166,
// page 50 and range 500 it is 16; for range 2000 it would be 4, raised to kMinThumb, and it is
// never longer than the track.
int ScrollGeometry::ThumbLength() const {
    const int track = Track(*this);
    if (range <= 0 || page >= range) return track;
    return std::min(track, std::max(kMinThumb, static_cast<int>(static_cast<long long>(track) * page / range)));
}

// The free track is spread evenly over positions 0..max. With track 166, thumb 16 (free 150), max
// 450 and position 225, the thumb starts at 17 + 150*225/450 = 92.
int ScrollGeometry::ThumbStart() const {
    const int free = Track(*this) - ThumbLength();
    const int max = MaxPosition(*this);
    const int pos = std::clamp(position, 0, max);
    return kThickness + (max == 0 ? 0 : static_cast<int>(static_cast<long long>(free) * pos / max));
}

// The arrows take a press first; when nothing can scroll, a press on the track asks for nothing.
ScrollGeometry::Part ScrollGeometry::HitTest(int at) const {
    if (at < 0 || at >= length) return Part::None;
    if (at < kThickness) return Part::LineBack;
    if (at >= length - kThickness) return Part::LineForward;
    if (MaxPosition(*this) == 0) return Part::None;
    const int start = ThumbStart();
    if (at < start) return Part::PageBack;
    if (at >= start + ThumbLength()) return Part::PageForward;
    return Part::Thumb;
}

// This inverts ThumbStart. A thumb start of 92 gives along 75, and (75*450 + 75) / 150 rounds down
// to 225, the position it came from.
int ScrollGeometry::PositionForThumb(int thumbStart) const {
    const int free = Track(*this) - ThumbLength();
    const int max = MaxPosition(*this);
    if (free <= 0 || max == 0) return 0;
    const int along = std::clamp(thumbStart - kThickness, 0, free);
    // Rounded to the nearest position, so a thumb dragged back to where it was lands where it was.
    return std::clamp(static_cast<int>((static_cast<long long>(along) * max + free / 2) / free), 0, max);
}

// With nothing to scroll, the arrows are greyed and no thumb is drawn; the thumb is inset 2 pixels
// across the bar.
void PaintScrollBar(cairo_t* cr, const Rect& r, const ScrollGeometry& g) {
    const int t = ScrollGeometry::kThickness;
    PaintBox(cr, r, 0xF0F0F0, 0xDADADA);
    const bool usable = MaxPosition(g) > 0;
    const uint32_t arrow = usable ? 0x606060 : 0xBFBFBF;
    if (g.vertical) {
        PaintText(cr, "▴", {r.x, r.y, r.w, t}, arrow, Alignment::Center);
        PaintText(cr, "▾", {r.x, r.y + r.h - t, r.w, t}, arrow, Alignment::Center);
        if (usable) PaintBox(cr, {r.x + 2, r.y + g.ThumbStart(), r.w - 4, g.ThumbLength()}, 0xC2C2C2, 0xA8A8A8);
    } else {
        PaintText(cr, "◂", {r.x, r.y, t, r.h}, arrow, Alignment::Center);
        PaintText(cr, "▸", {r.x + r.w - t, r.y, t, r.h}, arrow, Alignment::Center);
        if (usable) PaintBox(cr, {r.x + g.ThumbStart(), r.y + 2, g.ThumbLength(), r.h - 4}, 0xC2C2C2, 0xA8A8A8);
    }
}

}  // namespace ui
