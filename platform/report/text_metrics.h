// Text metrics in the faces the devices draw with: the heights, widths and advances the band
// engine stretches memos and fits figures by, and the layout loader checks total columns with.
// They stand under the devices: measuring needs fonts, never a device.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/report/display_list.h"

namespace report {

// Text height in mm of a text in a box of widthMm (wrapped when wrap is true).
double MeasureTextHeight(const std::string& text, const Font& font, double widthMm, bool wrap);
// Width in mm of a one-line text in the face the devices draw it with.
double MeasureTextWidth(const std::string& text, const Font& font);

// The advance in mm of a one-line text as the devices place its glyphs, from each character's
// width kept per font: cheap enough to measure every figure and name of a long print.
double TextAdvance(std::string_view text, const Font& font);
// A one-line text cut to what fits widthMm with an ellipsis after it ("Fubá Mimo…"), so a page
// shows that the text goes on; a text that fits comes back whole.
std::string CutWithEllipsis(std::string_view text, const Font& font, double widthMm);
// The font's ascent in mm (a figure drawn smaller keeps its line's baseline).
double FontAscent(const Font& font);

// How much of a wrapped text fits in maxHeightMm: the bytes of its whole lines that fit, and their
// height in usedMm (the continuation of a memo on the next page starts after those bytes).
// Laid out a window at a time, so a long text costs in proportion to what fits, not to its length.
size_t FitTextLines(std::string_view text, const Font& font, double widthMm, double maxHeightMm, double& usedMm);

// The family the devices actually draw a layout font with ("Arial" is drawn as Liberation Sans).
std::string ResolvedFamily(const Font& font);

}  // namespace report
