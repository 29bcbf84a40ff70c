// Drawing a form to a PNG file with cairo and pango: every visible control as a plain box with
// its caption or value in its place, so a person can look at a parameter form. The layout pass
// (aligned controls, tool-bar flow) is shared with any later window backend.
#pragma once

#include <string>

namespace ui {

class Control;
class Form;
struct Font;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// The width in pixels of one line of text as the painter draws it in that font.
int TextWidth(const std::string& text, const Font& font);
// Where the control lies inside the form's client area, after alignment (a label that sizes
// itself as wide as its text, a tool-bar button as wide as its caption needs).
Rect ControlBounds(const Control& c);
// Writes the form (title bar and client area) to a PNG file; throws rtl::Exception on failure.
void RenderFormToPng(const Form& form, const std::string& path);

}  // namespace ui
