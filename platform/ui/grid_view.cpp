// The data grid on screen: its drawing (titles, cells, tick boxes, footer, scroll bars), the rows
// and columns in view, and what the mouse does on it.
#include <cairo.h>

#include <algorithm>

#include "platform/ui/grid.h"
#include "platform/ui/render.h"
#include "platform/ui/services.h"

namespace ui {

// Computed afresh for each size by ViewOf and never stored. rowsTop is 19: one frame pixel plus
// the 18-pixel title row. VBar runs from y = 1 down to rowsBottom, so it stops above the
// horizontal bar and the footer. HBar starts at rowsBottom and spans only viewWidth, which leaves
// the corner under the vertical bar empty.
struct DBGrid::View {
    int w = 0, h = 0;
    int rowsTop = 1 + kRowHeight;  // below the frame line and the title row
    int rowsBottom = 0;            // first pixel below the rows' area
    int visibleRows = 1;
    int rows = 0;                  // records of the query
    int viewWidth = 0;             // pixels the columns have (frame and vertical bar aside)
    int contentWidth = 0;
    int footer = 0;
    bool vbar = false, hbar = false;
    Rect VBar() const { return {w - 1 - ScrollGeometry::kThickness, 1, ScrollGeometry::kThickness, rowsBottom - 1}; }
    Rect HBar() const { return {1, rowsBottom, viewWidth, ScrollGeometry::kThickness}; }
};

// Only visible columns add width, so hidden columns take no part in the horizontal scroll range,
// which is contentWidth minus viewWidth.
int DBGrid::ContentWidth() const {
    int total = 0;
    for (GridColumn* c : Columns())
        if (c->Visible) total += c->Width;
    return total;
}

// Example: w = 200, h = 100, no footer, 190 pixels of columns and 10 rows. Round one has no
// vertical bar, so viewWidth is 198 and there is no horizontal bar. rowsBottom is 99, visibleRows
// is (99 - 19) / 18 = 4, and 10 > 4 brings the vertical bar. Round two narrows viewWidth by the
// bar's thickness, which may now bring the horizontal bar and take rows away.
DBGrid::View DBGrid::ViewOf(int w, int h) const {
    View v;
    v.w = w;
    v.h = h;
    db::Query* q = Query();
    v.rows = q ? q->RecordCount() : 0;
    v.footer = FooterField.empty() ? 0 : kRowHeight;
    v.contentWidth = ContentWidth();
    // Each bar takes room from the other's direction: settled in two rounds.
    for (int round = 0; round < 2; ++round) {
        v.viewWidth = std::max(0, w - 2 - (v.vbar ? ScrollGeometry::kThickness : 0));
        v.hbar = v.contentWidth > v.viewWidth;
        v.rowsBottom = std::max(v.rowsTop, h - 1 - v.footer - (v.hbar ? ScrollGeometry::kThickness : 0));
        // At least one row counts as visible even when the control is too short for one, so paging
        // and clamping still move.
        v.visibleRows = std::max(1, (v.rowsBottom - v.rowsTop) / kRowHeight);
        v.vbar = v.rows > v.visibleRows;
    }
    return v;
}

DBGrid::View DBGrid::CurrentView() const {
    const Rect r = ControlBounds(*this);
    return ViewOf(r.w, r.h);
}

int DBGrid::VisibleRows() const { return CurrentView().visibleRows; }

// Example: 10 rows with 4 visible gives a top of 1 to 7, so a stored top_ of 9 reads as 7. top_
// itself is left as it was.
int DBGrid::TopRow() const {
    db::Query* q = Query();
    const int rows = q ? q->RecordCount() : 0;
    if (rows == 0) return 1;
    // A query reopened with fewer rows does not leave the view below its end.
    return std::clamp(top_, 1, std::max(1, rows - VisibleRows() + 1));
}

// Uses the same clamp as TopRow, so top_ always holds a reachable value. With no rows the top is
// 1.
void DBGrid::SetTopRow(int recNo) {
    db::Query* q = Query();
    const int rows = q ? q->RecordCount() : 0;
    top_ = std::clamp(recNo, 1, std::max(1, rows - VisibleRows() + 1));
}

// The offset ranges from 0 to contentWidth - viewWidth. That range is 0 when the columns fit, so
// the offset snaps back to 0.
void DBGrid::SetLeftOffset(int px) {
    const View v = CurrentView();
    left_ = std::clamp(px, 0, std::max(0, v.contentWidth - v.viewWidth));
}

// Example: top 5 with 4 visible rows. Record 10 sets the top to 7, so record 10 becomes the last
// row shown, while record 3 becomes the top. Records below 1 change nothing, not even the column.
void DBGrid::ScrollIntoView(int recNo) {
    if (recNo < 1) return;
    const int top = TopRow(), visible = VisibleRows();
    if (recNo < top) SetTopRow(recNo);
    else if (recNo >= top + visible) SetTopRow(recNo - visible + 1);
    // The selected column too, from its left edge.
    auto cols = Columns();
    int x = 0;
    // k counts hidden columns too, matching SelectedIndex, but x only adds up visible widths. For
    // a column wider than the view, min picks x, so its left edge wins.
    for (int k = 0; k < static_cast<int>(cols.size()); ++k) {
        if (!cols[static_cast<size_t>(k)]->Visible) continue;
        const int w = cols[static_cast<size_t>(k)]->Width;
        if (k == SelectedIndex()) {
            const View v = CurrentView();
            if (x < left_) SetLeftOffset(x);
            else if (x + w > left_ + v.viewWidth) SetLeftOffset(std::min(x, x + w - v.viewWidth));
            break;
        }
        x += w;
    }
}

void DBGrid::Paint(cairo_t* cr, int w, int h, bool) const {
    const View v = ViewOf(w, h);
    // StyleOf is not const because it runs the OnDrawCell handler, so painting calls it through a
    // cast-away pointer.
    auto* self = const_cast<DBGrid*>(this);
    PaintBox(cr, {0, 0, w, h}, Color, 0x7A7A7A);
    auto cols = Columns();
    const int top = TopRow();
    cairo_save(cr);
    // Clipping to the columns' area keeps cells scrolled off to the left, and partial rows at the
    // bottom, from spilling over the frame, the bars and the footer.
    cairo_rectangle(cr, 1, 1, v.viewWidth, v.rowsBottom - 1);
    cairo_clip(cr);
    int x = 1 - left_;
    for (size_t k = 0; k < cols.size(); ++k) {
        if (!cols[k]->Visible) continue;
        const int cw = cols[k]->Width;
        PaintBox(cr, {x, 1, cw, kRowHeight}, 0xE8E8E8, 0xC0C0C0);
        // A tick column has no caption; other columns without a title show their field's name.
        const std::string title = cols[k]->CheckBox ? cols[k]->Title : cols[k]->Title.empty() ? cols[k]->FieldName : cols[k]->Title;
        PaintText(cr, title, {x, 1, cw, kRowHeight}, 0x000000, Alignment::Left);
        // Drawing stops at the last record or the first row that starts at or below rowsBottom. A
        // last row that only partly fits is still drawn, and the clip cuts it.
        for (int i = 0; top + i <= v.rows && v.rowsTop + i * kRowHeight < v.rowsBottom; ++i) {
            const int recNo = top + i;
            const Rect cell{x, v.rowsTop + i * kRowHeight, cw, kRowHeight};
            const CellStyle st = self->StyleOf(recNo, cols[k]);
            PaintBox(cr, cell, st.color, 0xC0C0C0, false);
            // The column index passed includes hidden columns, as CellText counts them.
            const std::string text = CellText(recNo, static_cast<int>(k));
            if (cols[k]->CheckBox) {
                const Rect box{x + (cw - 13) / 2, cell.y + 2, 13, 13};
                PaintBox(cr, box, color::White, 0x333333);
                // Only an exact match with CheckedValue shows the tick. Any other value, including
                // UncheckedValue or an empty one, leaves the 13-pixel box empty.
                if (text == cols[k]->CheckedValue) PaintText(cr, "✓", box, 0x000000, Alignment::Center, true, 8);
            } else {
                PaintText(cr, text, cell, st.fontColor, Alignment::Left, st.bold);
            }
        }
        x += cw;
    }
    cairo_restore(cr);
    if (v.rows == 0)
        PaintText(cr, PackText("GridNoDataText", "<Não há dados para exibir>"), {0, v.rowsTop + 1, w, kRowHeight},
                  color::GrayText, Alignment::Center);
    if (v.vbar) {
        // The bar position is 0-based, hence top - 1. The footer and the no-data text are drawn
        // outside the clip, across the full width.
        ScrollGeometry g{true, v.VBar().h, top - 1, v.rows, v.visibleRows};
        PaintScrollBar(cr, v.VBar(), g);
    }
    if (v.hbar) {
        ScrollGeometry g{false, v.HBar().w, left_, v.contentWidth, v.viewWidth};
        PaintScrollBar(cr, v.HBar(), g);
    }
    if (!FooterField.empty()) PaintText(cr, FooterText(), {0, h - 1 - kRowHeight, w, kRowHeight}, 0x000000, Alignment::Left);
}

namespace {
bool Inside(const Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }
}  // namespace

void DBGrid::MouseDown(MouseButton button, unsigned shift, int x, int y) {
    // Only the left button acts. The grid takes focus before any hit test, so even a press on a
    // scroll bar focuses it.
    if (button != MouseButton::Left) return;
    if (CanFocus() && !Focused()) SetFocus();
    const View v = CurrentView();
    if (v.vbar && Inside(v.VBar(), x, y)) {
        ScrollGeometry g{true, v.VBar().h, TopRow() - 1, v.rows, v.visibleRows};
        const int at = y - v.VBar().y;
        switch (g.HitTest(at)) {
        case ScrollGeometry::Part::LineBack: SetTopRow(TopRow() - 1); break;
        case ScrollGeometry::Part::LineForward: SetTopRow(TopRow() + 1); break;
        case ScrollGeometry::Part::PageBack: SetTopRow(TopRow() - v.visibleRows); break;
        case ScrollGeometry::Part::PageForward: SetTopRow(TopRow() + v.visibleRows); break;
        // dragGrab_ keeps the pixel offset inside the thumb where it was taken, so MouseMove does
        // not make the thumb jump to the pointer.
        case ScrollGeometry::Part::Thumb: drag_ = Drag::Vertical; dragGrab_ = at - g.ThumbStart(); break;
        case ScrollGeometry::Part::None: break;
        }
        return;
    }
    if (v.hbar && Inside(v.HBar(), x, y)) {
        ScrollGeometry g{false, v.HBar().w, left_, v.contentWidth, v.viewWidth};
        const int at = x - v.HBar().x;
        switch (g.HitTest(at)) {
        // One horizontal step is 16 pixels; a page is the width of the view.
        case ScrollGeometry::Part::LineBack: SetLeftOffset(left_ - 16); break;
        case ScrollGeometry::Part::LineForward: SetLeftOffset(left_ + 16); break;
        case ScrollGeometry::Part::PageBack: SetLeftOffset(left_ - v.viewWidth); break;
        case ScrollGeometry::Part::PageForward: SetLeftOffset(left_ + v.viewWidth); break;
        case ScrollGeometry::Part::Thumb: drag_ = Drag::Horizontal; dragGrab_ = at - g.ThumbStart(); break;
        case ScrollGeometry::Part::None: break;
        }
        return;
    }
    // Presses in the footer, in the corner between the bars or on the frame fall outside the
    // columns' area and are ignored.
    if (x < 1 || x >= 1 + v.viewWidth || y < 1 || y >= v.rowsBottom) return;
    // The column under the pointer, counted as ClickTitle and SetSelectedIndex count them.
    auto cols = Columns();
    int column = -1;
    for (int k = 0, left = 1 - left_; k < static_cast<int>(cols.size()); ++k) {
        if (!cols[static_cast<size_t>(k)]->Visible) continue;
        if (x >= left && x < left + cols[static_cast<size_t>(k)]->Width) { column = k; break; }
        left += cols[static_cast<size_t>(k)]->Width;
    }
    if (y < v.rowsTop) {
        // The second press of a double click on a title does not sort again.
        if (column >= 0 && !(shift & ssDouble)) ClickTitle(column);
        return;
    }
    const int recNo = TopRow() + (y - v.rowsTop) / kRowHeight;
    // Presses below the last record do nothing, and the selected column stays as it was.
    if (recNo > v.rows) return;
    // The selected column is set before the click, so OnClick and ToggleCheck already see the
    // column under the pointer.
    if (column >= 0) SetSelectedIndex(column);
    if (shift & ssDouble) {
        DblClickRow(recNo);
        return;
    }
    ClickRow(recNo, shift & (ssCtrl | ssShift));
    // ToggleCheck comes after ClickRow has made the pressed row current, so the tick lands on that
    // row. Double presses never reach it.
    if (column >= 0 && cols[static_cast<size_t>(column)]->CheckBox) ToggleCheck();
}

void DBGrid::MouseMove(unsigned, int x, int y) {
    if (drag_ == Drag::None) return;
    const View v = CurrentView();
    if (drag_ == Drag::Vertical) {
        ScrollGeometry g{true, v.VBar().h, TopRow() - 1, v.rows, v.visibleRows};
        // PositionForThumb gives a 0-based offset, so adding 1 turns it into a record number.
        SetTopRow(1 + g.PositionForThumb(y - v.VBar().y - dragGrab_));
    } else {
        ScrollGeometry g{false, v.HBar().w, left_, v.contentWidth, v.viewWidth};
        SetLeftOffset(g.PositionForThumb(x - v.HBar().x - dragGrab_));
    }
}

// Any button's release ends a thumb drag.
void DBGrid::MouseUp(MouseButton, unsigned, int, int) { drag_ = Drag::None; }

// A positive delta scrolls up, or left with Shift. One notch is 3 rows or 48 pixels. Example: top
// 5 and delta 1 give a top of 2. It returns true only when the view actually moved.
bool DBGrid::MouseWheel(unsigned shift, int delta, int, int) {
    if (shift & ssShift) {
        const int before = left_;
        SetLeftOffset(left_ - delta * 3 * 16);
        return left_ != before;
    }
    const int before = TopRow();
    SetTopRow(before - delta * 3);
    return TopRow() != before;
}

}  // namespace ui
