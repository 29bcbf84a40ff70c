// report::Viewer: the screen device behind the preview window. It prepares a report's pages into
// a page store (outside the heap), showing the first page as soon as it is laid out while the rest
// join it, keeps the current page, the zoom (page width, whole page or a percentage) and the
// scroll box of a 96-dpi screen, finds text across the pages, tells its window about page and
// status changes, prints through the report, and renders the current page as a picture at the
// current zoom. report::ViewerControl is its scroll box in a form: the page drawn at the zoom with
// the match found marked, scroll bars, the wheel and Ctrl+wheel.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "platform/report/display_list.h"
#include "platform/report/page_search.h"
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

    // Runs the report into the viewer (the producer's print to its devices). Page 1 shows as soon
    // as it is laid out; each later page joins the pages on show and OnPagesGrow runs (the window
    // answers its user there, and may Stop the run). A stopped run keeps the pages made so far.
    void PrintToDevices();
    std::function<void()> OnPagesGrow;
    bool Rendered() const { return store_ != nullptr; }
    // While the run goes on: the page count is the pages made so far.
    bool Running() const { return running_; }
    // The run has laid out every page: the page count is the report's.
    bool CountKnown() const { return store_ && !running_ && !stopped_; }
    bool Stopped() const { return stopped_; }
    // Ends the run at its next page (nothing while no run goes on).
    void Stop() { stopRequested_ = running_; }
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
    // Runs `change` (a zoom change) keeping the point of the page at (x, y) of the scroll box where
    // it is; (-1, -1) is the box's centre.
    void KeepingPoint(int x, int y, const std::function<void()>& change);

    // Find: the next (forward) or previous match of `text` after the last one found, or from the
    // page shown when the text is new; the match's page shows with the match in view. False, and
    // no match, when no page made so far holds the text.
    bool Find(const std::string& text, bool forward);
    const TextMatch& Match() const { return match_; }
    // The match's box on its page in pixels of the scroll box at the zoom in effect, if the page
    // shown holds it.
    bool MatchRect(int& x, int& y, int& w, int& h) const;

    // The page's top-left corner in the scroll box (a page smaller than the box stands in its
    // middle), and pixels per mm at the zoom in effect.
    void PageOrigin(int& x, int& y) const;
    double PxPerMm() const;

    const std::string& Status() const { return status_; }
    // The status line's texts in the window's language: while the report is prepared, and the
    // page shown ("{0}" the page number, "{1}" the page count). A page on show is told again.
    struct StatusTexts {
        std::string generating = "Gerando o relatório...";
        std::string page = "Página {0} de {1}";
        // While the run goes on ({1} the pages so far), and after it was stopped.
        std::string pageSoFar = "Página {0} de {1}…";
        std::string stopped = "Página {0} de {1} (interrompido)";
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
    // The page origin's place in the scroll box, and pixels per mm at the zoom in effect.
    void PageArrived();
    void BringMatchIntoView();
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
    bool running_ = false, stopped_ = false, stopRequested_ = false;
    TextMatch match_;
    std::string matchText_;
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
    // A zoom change (`change` sets the viewer's zoom) that keeps the point of the page at (x, y)
    // of the control where it is, (-1, -1) the centre of the page box; then OnZoomChange.
    void Zoom(int x, int y, const std::function<void()>& change);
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
    mutable uint64_t pictureRevision_ = 0;
    enum class Drag { None, Vert, Horz, Page } drag_ = Drag::None;
    int grab_ = 0, grabX_ = 0, grabY_ = 0, grabH_ = 0, grabV_ = 0;
};

}  // namespace report
