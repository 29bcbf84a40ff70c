// ui::SelfPainted: a control that draws its own area (a grid with its scroll bar, the preview's
// page). The form painter hands it a cairo context moved to the control's corner and clipped to
// it, for the PNG snapshot and the window alike, so both show the same pixels.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/control.h"
#include "platform/ui/render.h"

typedef struct _cairo cairo_t;

namespace ui {

class SelfPainted {
public:
    virtual ~SelfPainted() = default;
    // (0,0) is the control's top-left corner and w x h its size as laid out in the form.
    virtual void Paint(cairo_t* cr, int w, int h, bool focused) const = 0;
};

// The form painter's own strokes, so that a self-painted control looks like its neighbours.
void PaintText(cairo_t* cr, const std::string& s, const Rect& r, uint32_t color, Alignment al, bool bold = false,
               int size = 8);
void PaintBox(cairo_t* cr, const Rect& r, uint32_t fill, uint32_t border, bool drawBorder = true);

}  // namespace ui
