// report::Viewer: the screen device behind the preview window. It prepares a report's pages into
// a page store (outside the heap), keeps the current page, the zoom (page width, whole page or a
// percentage) and the scroll box of a 96-dpi screen, tells its window about page and status
// changes, prints through the report, and renders the current page as a picture at the current zoom. report::ViewerControl is its
// scroll box in a form: the page drawn at the zoom, scroll bars, the wheel and Ctrl+wheel.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/report/display_list.h"
#include "platform/ui/control.h"
#include "platform/ui/scroll_bar.h"
#include "platform/ui/self_painted.h"

namespace report {

class Report;
class PageStore;

enum class ZoomSetting { PageWidth, WholePage, Percentage };

struct ScrollBar {
    int position = 0;
    int range = 0;       // content size in pixels
    int increment = 8;   // one step of the arrow keys
};

class Viewer {
public:
    Viewer();
    ~Viewer();

    void SetReport(Report* r);
    Report* GetReport() const { return report_; }

    // Runs the report into the viewer (the producer's print to its devices); page 1 shows.
    void PrintToDevices();
    bool Rendered() const { return store_ != nullptr; }
    int PageCount() const;
    int AbsolutePageNo() const { return page_; }
    // The pages on show (nullptr before they are prepared), and the current page read from them
    // (nullptr when none): the fonts and pictures its items refer to are the store's Tables().
    const PageStore* Pages() const { return store_.get(); }
    std::shared_ptr<const Page> CurrentPage() const;

    // Page moves are kept inside the report: out-of-range numbers go to the nearest page.
    void GotoPage(int n);
    // A page number as typed: above the last (beyond the integer range too) is the last page,
    // 0 or less the first.
    void GotoPage(double n);
    void FirstPage() { GotoPage(1); }
    void PriorPage() { GotoPage(page_ - 1); }
    void NextPage() { GotoPage(page_ + 1); }
    void LastPage() { GotoPage(PageCount()); }

    void SetZoomSetting(ZoomSetting z);
    ZoomSetting GetZoomSetting() const { return zoom_; }
    void SetZoomPercentage(int percent);  // also switches the setting to Percentage
    int ZoomPercentage() const;           // the effective zoom

    // The scroll box: client area in pixels and its two scroll bars.
    int clientWidth = 1280, clientHeight = 860;
    int deadSpace = 30;
    ScrollBar vert, horz;
    void SetVertPosition(int p);
    void SetHorzPosition(int p);
    int VertMax() const { return std::max(0, vert.range - clientHeight); }
    int HorzMax() const { return std::max(0, horz.range - clientWidth); }
    // A new size of the scroll box (the window resized) lays the page out again for it.
    void SetClientSize(int width, int height);
    // The zoom one notch of Ctrl+wheel away: the next percentage of the zoom list up (direction
    // > 0) or down from the zoom in effect; none past the list's ends.
    void ZoomStep(int direction);

    const std::string& Status() const { return status_; }
    // The status line's texts in the window's language: while the report is prepared, and the
    // page shown ("{0}" the page number, "{1}" the page count). A page on show is told again.
    struct StatusTexts {
        std::string generating = "Gerando o relatório...";
        std::string page = "Página {0} de {1}";
    };
    void SetStatusTexts(StatusTexts texts);
    const StatusTexts& GetStatusTexts() const { return texts_; }
    std::function<void()> OnPageChange;
    std::function<void()> OnStatusChange;

    // Prints the report on its printer device (print dialog included).
    void Print();
    // The current page at the current zoom as a PNG file.
    void SaveCurrentPagePng(const std::string& path) const;

private:
    void Layout();
    void SetStatus(const std::string& s);
    std::string PageStatus() const;
    // The current page's size in mm (A4 portrait before any page shows).
    double PageWidth() const;
    double PageHeight() const;
    StatusTexts texts_;
    Report* report_ = nullptr;
    std::shared_ptr<PageStore> store_;
    int page_ = 0;
    ZoomSetting zoom_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    std::string status_;
};

struct Bitmap;

class ViewerControl : public ui::Control, public ui::SelfPainted {
public:
    ViewerControl(ui::Component* owner, Viewer& viewer);
    ~ViewerControl() override;
    const char* ClassName() const override { return "TppViewer"; }

    // Backdrop, the page with its shadow at the viewer's zoom and position, and the bars. The
    // viewer's scroll box takes the size drawn at, less the bars it needs.
    void Paint(cairo_t* cr, int w, int h, bool focused) const override;
    // The page's place in the control at size w x h (after the scroll box has taken that size).
    ui::Rect PageRect(int w, int h) const;
    // The bars: arrows a step, the track a box's length, the thumb dragged; on the page a press
    // and drag moves the page under the pointer.
    void MouseDown(ui::MouseButton button, unsigned shift, int x, int y) override;
    void MouseMove(unsigned shift, int x, int y) override;
    void MouseUp(ui::MouseButton button, unsigned shift, int x, int y) override;
    // A notch scrolls six steps (past the bottom of a page to the top of the next one, past the
    // top to the bottom of the one before); Shift scrolls sideways; Ctrl zooms (OnZoomChange).
    bool MouseWheel(unsigned shift, int delta, int x, int y) override;
    std::function<void()> OnZoomChange;

private:
    struct Bars {
        bool vert = false, horz = false;
    };
    Bars Fit(int w, int h) const;  // gives the viewer its scroll box for this size
    ui::Rect VertBar(int w, int h, Bars b) const;
    ui::Rect HorzBar(int w, int h, Bars b) const;
    Viewer& viewer_;
    // The current page's picture at the zoom it was drawn for, kept while neither changes.
    mutable std::unique_ptr<Bitmap> picture_;
    mutable const PageStore* pictureDoc_ = nullptr;
    mutable int picturePage_ = 0, picturePercent_ = 0;
    enum class Drag { None, Vert, Horz, Page } drag_ = Drag::None;
    int grab_ = 0, grabX_ = 0, grabY_ = 0, grabH_ = 0, grabV_ = 0;
};

}  // namespace report
