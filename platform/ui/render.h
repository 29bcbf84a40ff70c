// The painter of forms, with cairo and pango: every visible control as a plain box with its caption
// or value in its place. One painter for the PNG files and the desktop's windows, and the geometry
// the mouse input needs (what lies under a point, where a caret goes), read from the same layout.
#pragma once

#include <string>

typedef struct _cairo cairo_t;

namespace ui {

class ComboBox;
class Control;
class Edit;
class Form;
class Memo;
class RadioGroup;
struct Font;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// The width in pixels of one line of text as the painter draws it in that font.
int TextWidth(const std::string& text, const Font& font);
// Where the control lies inside the form's client area, after alignment (a label that sizes
// itself as wide as its text, a tool-bar button as wide as its caption needs).
Rect ControlBounds(const Control& c);
// The innermost visible control under a point of the form's client area; nullptr on the form.
const Control* HitTest(const Form& form, int x, int y);
// The open list of a combo box in form pixels, and the item under a point of it (-1: none).
Rect DropDownRect(const ComboBox& combo);
int DropDownItemAt(const ComboBox& combo, int x, int y);
// The scroll bar of an open list longer than it shows, in form pixels (empty when all show).
Rect DropDownBarRect(const ComboBox& combo);
// The byte offset in an edit's text nearest to (x, y), in the edit's own pixels (a memo's
// lines as scrolled; a one-line edit reads x alone).
int EditOffsetAt(const Edit& edit, int x, int y = 0);
// A memo's wrapped text as the painter lays it out, in pixels from the text's top (unscrolled):
// its whole height, the height shown at once, one line's height and the caret's line.
struct MemoMetrics {
    int content = 0, view = 0, line = 0, caretTop = 0, caretBottom = 0;
};
MemoMetrics MeasureMemo(const Memo& memo);
// The vertical scroll bar of a memo that has one, in the memo's own pixels (empty when none).
Rect MemoScrollBarRect(const Memo& memo, int w, int h);
// The item of a radio group under a point in its own pixels (-1: none).
int RadioGroupItemAt(const RadioGroup& group, int x, int y);
// Paints the form's client area with its origin at the context's (0, 0): the PNG writer and the
// desktop's windows both draw through this. An open combo list is painted over the controls unless
// the caller shows it in a window of its own (withDropDown false).
void PaintFormClient(const Form& form, cairo_t* cr, bool withDropDown = true);
// Paints the open list of a combo box in form pixels (the caller translates to its own origin).
void PaintDropDownList(const ComboBox& combo, cairo_t* cr);
// Writes the form (title bar and client area) to a PNG file; throws rtl::Exception on failure.
void RenderFormToPng(const Form& form, const std::string& path);

}  // namespace ui
