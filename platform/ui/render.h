// Drawing a form to a PNG file with cairo and pango: every visible control as a plain box with
// its caption or value in its place, so a person can look at a parameter form. The layout pass
// (aligned controls, tool-bar flow) is shared with any later window backend.
#pragma once

#include <string>

namespace ui {

class Control;
class Form;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the control lies inside the form's client area, after alignment.
Rect ControlBounds(const Control& c);
// Writes the form (title bar and client area) to a PNG file; throws rtl::Exception on failure.
void RenderFormToPng(const Form& form, const std::string& path);

}  // namespace ui
