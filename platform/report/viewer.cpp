// The preview's screen device: page moves, zoom and scroll geometry at 96 dpi; and its scroll box
// in a form, which draws the page and answers the mouse.
#include "platform/report/viewer.h"

#include <cairo.h>

#include <cmath>

#include "platform/report/devices.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "platform/ui/render.h"

namespace report {

namespace {
constexpr double kPxPerMm = 96.0 / 25.4;
}

Viewer::Viewer() = default;
Viewer::~Viewer() = default;

void Viewer::SetReport(Report* r) {
    report_ = r;
    store_.reset();
    page_ = 0;
}

// Prepares the report into a page store. The first callback hands over the store and the second
// runs as each page is made, so the first page is on show while later pages are still being
// prepared.
void Viewer::PrintToDevices() {
    if (!report_) throw rtl::Exception("Nenhum relatório associado à visualização");
    SetStatus(texts_.generating);
    store_.reset();
    page_ = 0;
    // A match names a page and item of the old store, so it is cleared with the pages.
    match_ = {};
    running_ = true;
    stopped_ = stopRequested_ = false;
    try {
        // PageArrived throws EAbort when a stop was asked; that abort comes back out of
        // PrepareStored to the handler below.
        report_->PrepareStored([this](std::shared_ptr<PageStore> s) { store_ = std::move(s); }, [this] { PageArrived(); });
    } catch (const rtl::EAbort&) {
        running_ = false;
        // Stopped from the window: the pages made so far stay on show. Any other abort (the
        // progress window's Cancel before the first page) ends the preview as a failure does.
        if (!stopRequested_ || !store_ || store_->Count() == 0) {
            store_.reset();
            page_ = 0;
            throw;
        }
        stopped_ = true;
    } catch (...) {
        running_ = false;
        store_.reset();
        page_ = 0;
        throw;
    }
    running_ = stopRequested_ = false;
    // page_ is still 0 only when no page arrived during the run; GotoPage then returns at once on
    // an empty store, and Layout sizes the box to the default A4 page.
    if (page_ == 0) GotoPage(1);
    Layout();
    SetStatus(PageStatus());
}

// The first page to arrive is shown at once (GotoPage sets the status itself); later pages only
// refresh the count in the status. A stop takes effect here, after the page just made has been
// counted.
void Viewer::PageArrived() {
    if (page_ == 0) GotoPage(1);
    else SetStatus(PageStatus());
    if (OnPagesGrow) OnPagesGrow();
    if (stopRequested_) throw rtl::EAbort();
}

int Viewer::PageCount() const { return store_ ? store_->Count() : 0; }

std::shared_ptr<const Page> Viewer::CurrentPage() const {
    if (!store_ || page_ < 1 || page_ > store_->Count()) return nullptr;
    return store_->At(page_ - 1);
}

// With no page shown, the geometry falls back to 210 by 297 mm, so zoom and scroll ranges are
// always defined.
double Viewer::PageWidth() const { return store_ && page_ > 0 ? store_->Width(page_ - 1) : 210; }
double Viewer::PageHeight() const { return store_ && page_ > 0 ? store_->Height(page_ - 1) : 297; }

// Out-of-range numbers are clamped: with 5 pages, GotoPage(0) shows page 1 and GotoPage(9) shows
// page 5. OnPageChange fires only when the page differs, but the status is always refreshed.
void Viewer::GotoPage(int n) {
    int count = PageCount();
    if (count == 0) return;
    n = std::clamp(n, 1, count);
    bool changed = n != page_;
    page_ = n;
    store_->At(n - 1);  // read now, with the pages on either side, so the window paints at once
    Layout();
    if (changed && OnPageChange) OnPageChange();
    SetStatus(PageStatus());
}

// Replaces {0} with the page shown and {1} with the page count, so "Página {0} de {1}" on page 2
// of 7 gives "Página 2 de 7". The text chosen depends on whether preparation is running, was
// stopped, or finished.
std::string Viewer::PageStatus() const {
    std::string out;
    const std::string& t = running_ ? texts_.pageSoFar : stopped_ ? texts_.stopped : texts_.page;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t.compare(i, 3, "{0}") == 0) { out += std::to_string(page_); i += 2; }
        else if (t.compare(i, 3, "{1}") == 0) { out += std::to_string(PageCount()); i += 2; }
        else out += t[i];
    }
    return out;
}

void Viewer::SetStatusTexts(StatusTexts texts) {
    texts_ = std::move(texts);
    // The new texts are applied at once only while a page is on show; otherwise they are used on
    // the next status change.
    if (page_ > 0 && PageCount() > 0) SetStatus(PageStatus());
}

void Viewer::GotoPage(double n) {
    int count = PageCount();
    if (count == 0) return;
    // NaN and values below 1 go to page 1, because !(n >= 1) is true for NaN. Values at or above
    // the count go to the last page, and others are truncated, so 2.7 shows page 2.
    GotoPage(!(n >= 1) ? 1 : n >= static_cast<double>(count) ? count : static_cast<int>(n));
}

void Viewer::SetZoomSetting(ZoomSetting z) {
    zoom_ = z;
    Layout();
}

void Viewer::SetZoomPercentage(int percent) {
    zoom_ = ZoomSetting::Percentage;
    // Percentages below 1 become 1, so the scale never reaches zero.
    percent_ = std::max(1, percent);
    Layout();
}

// The fitting zooms use the box less the dead space on both sides. For example, a 210 mm page is
// about 793.7 px wide at 100%, and 700 px of room gives floor(88.2) = 88%. WholePage takes the
// smaller of the width and height ratios.
int Viewer::ZoomPercentage() const {
    const double w = PageWidth() * kPxPerMm, h = PageHeight() * kPxPerMm;
    switch (zoom_) {
        case ZoomSetting::PageWidth:
            return std::max(1, static_cast<int>(std::floor((clientWidth - 2.0 * deadSpace) / w * 100)));
        case ZoomSetting::WholePage:
            return std::max(1, static_cast<int>(std::floor(
                                   std::min((clientWidth - 2.0 * deadSpace) / w, (clientHeight - 2.0 * deadSpace) / h) * 100)));
        case ZoomSetting::Percentage:
            return percent_;
    }
    return 100;
}

// Each scroll range is the page's size in pixels at the current zoom plus the dead space on both
// sides. The positions are clamped again because a smaller zoom may have lowered their maximum.
void Viewer::Layout() {
    double k = ZoomPercentage() / 100.0 * kPxPerMm;
    vert.range = static_cast<int>(std::lround(PageHeight() * k)) + 2 * deadSpace;
    horz.range = static_cast<int>(std::lround(PageWidth() * k)) + 2 * deadSpace;
    SetVertPosition(vert.position);
    SetHorzPosition(horz.position);
}

void Viewer::SetClientSize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // An unchanged size skips the layout, so Fit's repeated calls cost little when the bars
    // settle.
    if (width == clientWidth && height == clientHeight) return;
    clientWidth = width;
    clientHeight = height;
    Layout();
}

// Going up takes the first step above the current zoom, and going down takes the last step below
// it. From 88%, up gives 100 and down gives 75; 150 up and 10 down stay where they are.
void Viewer::ZoomStep(int direction) {
    static const int steps[] = {10, 25, 50, 75, 100, 150};
    const int now = ZoomPercentage();
    int next = now;
    if (direction > 0) {
        for (int s : steps)
            if (s > now) { next = s; break; }
    } else if (direction < 0) {
        for (int s : steps)
            if (s < now) next = s;
    }
    // Past the list's ends the zoom stays as it is, page width or whole page included.
    if (next != now) SetZoomPercentage(next);
}

// Gives the page's top-left corner within the box. A direction where the page fits is centred;
// otherwise the corner sits at the dead space less the scroll position.
void Viewer::PageOrigin(int& x, int& y) const {
    const int pw = horz.range - 2 * deadSpace, ph = vert.range - 2 * deadSpace;
    x = horz.range <= clientWidth ? (clientWidth - pw) / 2 : deadSpace - horz.position;
    y = vert.range <= clientHeight ? (clientHeight - ph) / 2 : deadSpace - vert.position;
}

double Viewer::PxPerMm() const { return ZoomPercentage() / 100.0 * kPxPerMm; }

// Negative coordinates mean the centre of the box. The page point under (x, y) is kept in mm
// across the change: a point 100 mm in, zoomed from about 3.78 to 7.56 px per mm, becomes a
// position of deadSpace + 756 − x.
void Viewer::KeepingPoint(int x, int y, const std::function<void()>& change) {
    if (x < 0 || y < 0) {
        x = clientWidth / 2;
        y = clientHeight / 2;
    }
    int ox = 0, oy = 0;
    PageOrigin(ox, oy);
    const double k = PxPerMm(), mx = (x - ox) / k, my = (y - oy) / k;
    change();
    // Scrolled, the page's corner is at the dead space less the position: the position that puts
    // the same point of the page under (x, y) again (a page that fits stands centred anyway).
    const double k2 = PxPerMm();
    SetHorzPosition(static_cast<int>(std::lround(deadSpace + mx * k2 - x)));
    SetVertPosition(static_cast<int>(std::lround(deadSpace + my * k2 - y)));
}

// A repeated search continues from the last match. Otherwise it starts with an empty match on the
// page shown; max(0, …) covers page_ 0.
bool Viewer::Find(const std::string& text, bool forward) {
    if (!store_ || text.empty() || PageCount() == 0) return false;
    // Again from the match while its page is on show; from the page shown when the person has
    // gone elsewhere or asks for another text.
    const bool again = match_.Found() && text == matchText_ && match_.page == page_ - 1;
    // match_.page counts from 0 and page_ from 1, hence the −1 here and the +1 in GotoPage.
    match_ = FindInPages(*store_, text, again ? match_ : TextMatch{}, std::max(0, page_ - 1), forward);
    matchText_ = text;
    if (!match_.Found()) return false;
    GotoPage(match_.page + 1);
    BringMatchIntoView();
    return true;
}

// Answers only for a match on the page shown, and checks the item index against the page before
// using it. The box in mm becomes pixels from the page origin, floored at the start and ceiled in
// size, with at least 2 px, so a one-character match still shows.
bool Viewer::MatchRect(int& x, int& y, int& w, int& h) const {
    if (!match_.Found() || match_.page != page_ - 1) return false;
    const std::shared_ptr<const Page> p = CurrentPage();
    if (!p || match_.item >= p->items.size()) return false;
    const MatchBox b = BoxOfMatch(store_->Tables(), *p, match_);
    int ox = 0, oy = 0;
    PageOrigin(ox, oy);
    const double k = PxPerMm();
    x = ox + static_cast<int>(std::floor(b.x * k));
    y = oy + static_cast<int>(std::floor(b.y * k));
    w = std::max(2, static_cast<int>(std::ceil(b.w * k)));
    h = std::max(2, static_cast<int>(std::ceil(b.h * k)));
    return true;
}

void Viewer::BringMatchIntoView() {
    int x = 0, y = 0, w = 0, h = 0;
    if (!MatchRect(x, y, w, h)) return;
    // Where the match is out of the box, it comes to a third of the box from its top (left edge).
    if (y < 0 || y + h > clientHeight) SetVertPosition(vert.position + y - clientHeight / 3);
    if (x < 0 || x + w > clientWidth) SetHorzPosition(horz.position + x - clientWidth / 3);
}

// Positions are kept within 0..VertMax() and 0..HorzMax(), whatever a caller asks for.
void Viewer::SetVertPosition(int pos) { vert.position = std::clamp(pos, 0, VertMax()); }
void Viewer::SetHorzPosition(int pos) { horz.position = std::clamp(pos, 0, HorzMax()); }

// Listeners are told only of a real change, so repeated equal texts do not repaint the status
// label.
void Viewer::SetStatus(const std::string& s) {
    if (s == status_) return;
    status_ = s;
    if (OnStatusChange) OnStatusChange();
}

// Sends the report to the printer device for this print only; the device setting is put back
// whether Print returns or throws.
void Viewer::Print() {
    if (!report_) return;
    DeviceType keep = report_->settings.device;
    report_->settings.device = DeviceType::Printer;
    // A print keeps no pages of its own: the report gets back the pages on show, so that it is
    // still prepared when the preview closes (its caller may write them out then).
    auto restore = [&] {
        report_->settings.device = keep;
        if (store_ && store_->Complete()) report_->RestorePrepared(store_);
    };
    try {
        report_->Print();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void Viewer::SaveCurrentPagePng(const std::string& path) const {
    const std::shared_ptr<const Page> p = CurrentPage();
    if (!p) throw rtl::Exception("Nenhuma página para gravar");
    // Rendered at 96 dpi scaled by the current zoom, so the image has the size the page has on
    // screen.
    WritePng(store_->Tables(), *p, path, 96, ZoomPercentage() / 100.0);
}

namespace {
constexpr int kBar = ui::ScrollGeometry::kThickness;
// Two greys: the backdrop around the page and the page's drop shadow.
constexpr uint32_t kBackdrop = 0x9A9A9A, kShadow = 0x5A5A5A;
}  // namespace

ViewerControl::ViewerControl(ui::Component* owner, Viewer& viewer) : ui::Control(owner), viewer_(viewer) {
    Color = kBackdrop;
}

ViewerControl::~ViewerControl() = default;

// Also sets the viewer's client size as a side effect, so Paint and the mouse handlers call it
// first to work on the control's current size. A vertical bar narrows the box, which can lower a
// page-width zoom and remove the need for the horizontal bar. The loop stops as soon as the needs
// repeat.
ViewerControl::Bars ViewerControl::Fit(int w, int h) const {
    // The bars take room from the box, which may change the zoom (page width) and so the need
    // of the other bar: settled in a few rounds.
    Bars b;
    for (int round = 0; round < 3; ++round) {
        viewer_.SetClientSize(w - (b.vert ? kBar : 0), h - (b.horz ? kBar : 0));
        Bars n{viewer_.vert.range > viewer_.clientHeight, viewer_.horz.range > viewer_.clientWidth};
        if (n.vert == b.vert && n.horz == b.horz) break;
        b = n;
    }
    return b;
}

ui::Rect ViewerControl::VertBar(int w, int h, Bars b) const { return {w - kBar, 0, kBar, h - (b.horz ? kBar : 0)}; }
ui::Rect ViewerControl::HorzBar(int w, int h, Bars b) const { return {0, h - kBar, w - (b.vert ? kBar : 0), kBar}; }

// The control's size is not used: the rectangle comes from the viewer's geometry, at the page's
// size for the current zoom.
ui::Rect ViewerControl::PageRect(int, int) const {
    const Viewer& v = viewer_;
    int x = 0, y = 0;
    v.PageOrigin(x, y);
    return {x, y, v.horz.range - 2 * v.deadSpace, v.vert.range - 2 * v.deadSpace};
}

void ViewerControl::Paint(cairo_t* cr, int w, int h, bool) const {
    const Bars bars = Fit(w, h);
    ui::PaintBox(cr, {0, 0, w, h}, Color, Color, false);
    const PageStore* doc = viewer_.Pages();
    const int page = viewer_.AbsolutePageNo();
    if (doc && page >= 1 && page <= viewer_.PageCount()) {
        const int percent = viewer_.ZoomPercentage();
        // The page is rendered again only when the store, the page, the zoom or the store's
        // revision changes; otherwise the cached bitmap is reused for each paint.
        if (!picture_ || pictureDoc_ != doc || picturePage_ != page || picturePercent_ != percent ||
            pictureRevision_ != doc->Revision()) {
            picture_ = std::make_unique<Bitmap>(RenderPage(doc->Tables(), *viewer_.CurrentPage(), 96.0 * percent / 100.0));
            pictureDoc_ = doc;
            picturePage_ = page;
            picturePercent_ = percent;
            pictureRevision_ = doc->Revision();
        }
        const ui::Rect r = PageRect(w, h);
        // The shadow is offset 4 px right and down and painted first, so the page covers all of it
        // but that strip.
        ui::PaintBox(cr, {r.x + 4, r.y + 4, r.w, r.h}, kShadow, kShadow, false);
        if (picture_->width > 0 && picture_->height > 0) {
            // The surface reads the bitmap's own pixels, four bytes per pixel per row, and is
            // destroyed right after painting.
            cairo_surface_t* s = cairo_image_surface_create_for_data(
                reinterpret_cast<unsigned char*>(picture_->pixels.data()), CAIRO_FORMAT_ARGB32, picture_->width,
                picture_->height, picture_->width * 4);
            cairo_save(cr);
            // Clipping to the page box keeps the page from drawing under the scroll bars.
            cairo_rectangle(cr, 0, 0, viewer_.clientWidth, viewer_.clientHeight);
            cairo_clip(cr);
            cairo_set_source_surface(cr, s, r.x, r.y);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(s);
        }
        int mx = 0, my = 0, mw = 0, mh = 0;
        if (viewer_.MatchRect(mx, my, mw, mh)) {
            // The match found: a yellow marker over its characters, framed so it shows on a
            // coloured band too.
            cairo_save(cr);
            cairo_rectangle(cr, 0, 0, viewer_.clientWidth, viewer_.clientHeight);
            cairo_clip(cr);
            cairo_rectangle(cr, mx - 1, my, mw + 2, mh);
            cairo_set_source_rgba(cr, 1.0, 0.82, 0.0, 0.45);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0.9, 0.45, 0.0);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            cairo_restore(cr);
        }
    }
    if (bars.vert)
        ui::PaintScrollBar(cr, VertBar(w, h, bars),
                           {true, VertBar(w, h, bars).h, viewer_.vert.position, viewer_.vert.range, viewer_.clientHeight});
    if (bars.horz)
        ui::PaintScrollBar(cr, HorzBar(w, h, bars),
                           {false, HorzBar(w, h, bars).w, viewer_.horz.position, viewer_.horz.range, viewer_.clientWidth});
    // Fills the corner square where the two bars meet.
    if (bars.vert && bars.horz) ui::PaintBox(cr, {w - kBar, h - kBar, kBar, kBar}, 0xF0F0F0, 0xF0F0F0, false);
}

namespace {
// Half-open test: the right and bottom edges are outside.
bool Inside(const ui::Rect& r, int x, int y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }
}  // namespace

// Left button only. On a bar, the arrows move by the increment and the track moves by a box's
// length, while the thumb starts a drag that remembers where in the thumb it was grabbed. Inside
// the page box, a page drag starts from the pointer and both positions.
void ViewerControl::MouseDown(ui::MouseButton button, unsigned, int x, int y) {
    if (button != ui::MouseButton::Left) return;
    const ui::Rect me = ui::ControlBounds(*this);
    const Bars bars = Fit(me.w, me.h);
    Viewer& v = viewer_;
    auto step = [&](ui::ScrollGeometry::Part part, bool vertical, int at, const ui::ScrollGeometry& g) {
        const int pos = vertical ? v.vert.position : v.horz.position;
        const int inc = vertical ? v.vert.increment : v.horz.increment;
        const int box = vertical ? v.clientHeight : v.clientWidth;
        int to = pos;
        switch (part) {
        case ui::ScrollGeometry::Part::LineBack: to = pos - inc; break;
        case ui::ScrollGeometry::Part::LineForward: to = pos + inc; break;
        case ui::ScrollGeometry::Part::PageBack: to = pos - box; break;
        case ui::ScrollGeometry::Part::PageForward: to = pos + box; break;
        case ui::ScrollGeometry::Part::Thumb:
            drag_ = vertical ? Drag::Vert : Drag::Horz;
            grab_ = at - g.ThumbStart();
            return;
        case ui::ScrollGeometry::Part::None: return;
        }
        if (vertical) v.SetVertPosition(to);
        else v.SetHorzPosition(to);
    };
    if (bars.vert && Inside(VertBar(me.w, me.h, bars), x, y)) {
        const ui::Rect r = VertBar(me.w, me.h, bars);
        ui::ScrollGeometry g{true, r.h, v.vert.position, v.vert.range, v.clientHeight};
        step(g.HitTest(y - r.y), true, y - r.y, g);
    } else if (bars.horz && Inside(HorzBar(me.w, me.h, bars), x, y)) {
        const ui::Rect r = HorzBar(me.w, me.h, bars);
        ui::ScrollGeometry g{false, r.w, v.horz.position, v.horz.range, v.clientWidth};
        step(g.HitTest(x - r.x), false, x - r.x, g);
    } else if (x < v.clientWidth && y < v.clientHeight) {
        drag_ = Drag::Page;
        grabX_ = x;
        grabY_ = y;
        grabH_ = v.horz.position;
        grabV_ = v.vert.position;
    }
}

// A thumb drag turns the thumb's new start (the pointer less the grab offset) into a position. A
// page drag moves opposite to the pointer: dragging 30 px down lowers the vertical position by 30,
// so the page follows the hand.
void ViewerControl::MouseMove(unsigned, int x, int y) {
    if (drag_ == Drag::None) return;
    const ui::Rect me = ui::ControlBounds(*this);
    const Bars bars = Fit(me.w, me.h);
    Viewer& v = viewer_;
    if (drag_ == Drag::Vert) {
        const ui::Rect r = VertBar(me.w, me.h, bars);
        ui::ScrollGeometry g{true, r.h, v.vert.position, v.vert.range, v.clientHeight};
        v.SetVertPosition(g.PositionForThumb(y - r.y - grab_));
    } else if (drag_ == Drag::Horz) {
        const ui::Rect r = HorzBar(me.w, me.h, bars);
        ui::ScrollGeometry g{false, r.w, v.horz.position, v.horz.range, v.clientWidth};
        v.SetHorzPosition(g.PositionForThumb(x - r.x - grab_));
    } else {
        v.SetHorzPosition(grabH_ - (x - grabX_));
        v.SetVertPosition(grabV_ - (y - grabY_));
    }
}

void ViewerControl::MouseUp(ui::MouseButton, unsigned, int, int) { drag_ = Drag::None; }

// Fit runs inside the change as well, so the kept point is placed using the box size that the new
// zoom's bars leave.
void ViewerControl::Zoom(int x, int y, const std::function<void()>& change) {
    const ui::Rect me = ui::ControlBounds(*this);
    Fit(me.w, me.h);
    // Outside the page box (the pointer over a bar) the box's centre stays.
    if (x >= viewer_.clientWidth || y >= viewer_.clientHeight) x = y = -1;
    viewer_.KeepingPoint(x, y, [&] {
        change();
        Fit(me.w, me.h);
    });
    if (OnZoomChange) OnZoomChange();
}

// A positive delta gives a negative travel, moving up or left by six increments per notch; with
// Ctrl, its sign picks the zoom step instead.
bool ViewerControl::MouseWheel(unsigned shift, int delta, int x, int y) {
    if (delta == 0) return false;
    const ui::Rect me = ui::ControlBounds(*this);
    Fit(me.w, me.h);
    Viewer& v = viewer_;
    if (shift & ui::ssCtrl) {
        Zoom(x, y, [&] { v.ZoomStep(delta); });
        return true;
    }
    const int travel = -delta * 6;
    if (shift & ui::ssShift) {
        v.SetHorzPosition(v.horz.position + travel * v.horz.increment);
        return true;
    }
    const int page = v.AbsolutePageNo();
    // At the bottom of a page, scrolling on shows the top of the next page; at the top, scrolling
    // back shows the bottom of the previous page.
    if (travel > 0 && v.vert.position >= v.VertMax() && page < v.PageCount()) {
        v.NextPage();
        v.SetVertPosition(0);
    } else if (travel < 0 && v.vert.position == 0 && page > 1) {
        v.PriorPage();
        v.SetVertPosition(v.VertMax());
    } else {
        v.SetVertPosition(v.vert.position + travel * v.vert.increment);
    }
    return true;
}

}  // namespace report
