// report::Report: a band-oriented report loaded from a layout data file (page setup, settings,
// bands, groups, elements, sub-reports), the run-time handles hooks use (elements, bands, groups
// and variables by name), and Print/Prepare, which run the engine and send pages to a device.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/report/display_list.h"
#include "platform/report/page_sink.h"
#include "platform/report/pipeline.h"
#include "platform/rtl/variant.h"

namespace report {

class Report;
class Band;
class PageStore;

enum class ElementKind {
    Label, DBText, Memo, DBMemo, Shape, Line, CheckBox, Image, DBImage, Calc, Variable, SystemVariable,
    SubReport, Region, BarCode
};
enum class CalcFunc { Sum, Count, Average, Min, Max };
enum class SystemKind { PageNumber, PageCount, PageSetDesc, PrintDateTime, PrintDate, PrintTime, DateTime, UserName };
enum class ShapeKind { Rectangle, RoundRect, Ellipse };
enum class LinePosition { Top, Bottom, Left, Right };

struct Element {
    ElementKind kind = ElementKind::Label;
    std::string name;
    double left = 0, top = 0, width = 0, height = 0;  // mm, band coordinates
    bool visible = true;
    Font font;
    Align align = Align::Left;
    bool wordWrap = false;
    bool stretch = false;     // memo, region, sub-report: grows with content
    bool transparent = true;
    uint32_t backColor = 0xFFFFFF;
    std::string caption;            // Label, CheckBox (its text), SystemVariable prefix
    std::vector<std::string> lines; // Memo
    std::string dataField;          // DBText, DBMemo, DBImage, Calc
    std::string pipeline;           // another pipeline than the band's ("" = the report's)
    std::string displayFormat;      // FormatFloat / FormatDateTime mask
    std::string shiftRelativeTo;    // printed below this element when it grows
    // A total of money, quantity or weight in a group footer or summary (a sum, or a difference of
    // sums): its box and the free room on its left must hold kTotalDigits integer digits.
    bool total = false;
    // Shape / Line
    ShapeKind shape = ShapeKind::Rectangle;
    LinePosition linePosition = LinePosition::Top;
    double penWidth = 0.26;  // mm
    bool dashed = false;     // Line: a cut line
    uint32_t penColor = 0x000000;
    bool brushClear = true;
    uint32_t brushColor = 0xFFFFFF;
    // CheckBox
    bool checked = false;
    // Image
    std::shared_ptr<const Picture> picture;  // nullptr: cleared
    bool stretchImage = false;
    int tag = 0;  // free for hooks (the "logo loaded" mark)
    // BarCode: the narrow ("0") / wide ("1") widths of its elements from the left, bar first, drawn
    // as filled bars over the element's width; wide elements are barRatio narrow ones.
    std::string bars;
    double barRatio = 3;
    // Calc
    CalcFunc func = CalcFunc::Sum;
    std::string resetGroup;  // "" = never (report); "page" = every page; else a group name
    // Variable
    rtl::Variant value;
    // SystemVariable
    SystemKind system = SystemKind::PrintDateTime;
    // Region children
    std::vector<std::unique_ptr<Element>> children;
    // SubReport
    std::unique_ptr<Report> subReport;
    bool keepTogether = false;  // SubReport: start on a new page rather than split

    // Region OnPrint
    std::function<void(Element&)> OnPrint;

    // Accumulators of a calc (engine state)
    double calcSum = 0, calcMin = 0, calcMax = 0;
    long calcCount = 0;
    uint32_t engineSlot = 0;  // where the running engine keeps what it found of this element (engine state)

    void SetPictureFromBytes(const std::string& pngBytes);  // PNG or uncompressed BMP; empty clears; EConvertError otherwise
    std::string Text() const;  // Memo lines joined with line breaks
};

enum class BandKind { Title, PageHeader, GroupHeader, GroupFooter, Detail, SubDetail, PageFooter, Summary };

class Band {
public:
    BandKind kind = BandKind::Detail;
    std::string name;
    double height = 0;  // mm
    bool visible = true;
    bool dynamic = false;  // height follows the content
    std::vector<std::unique_ptr<Element>> elements;  // drawn in this order (z-order)

    std::function<void(Band&, bool& printBand)> BeforePrint;
    std::function<void(Band&)> AfterPrint;

    void BringToFront(const std::string& element);
    void SendToBack(const std::string& element);
};

struct Group {
    std::string name;
    std::string breakField;
    bool keepTogether = false;
    bool reprintHeader = true;  // header repeated on later pages (when visible)
    std::unique_ptr<Band> header;
    std::unique_ptr<Band> footer;
};

enum class PaperSize { A4, Letter, Custom };
enum class Orientation { Portrait, Landscape };
enum class DeviceType { Screen, Printer, PDFFile };

struct PageSetup {
    PaperSize paper = PaperSize::A4;
    Orientation orientation = Orientation::Portrait;
    double paperWidth = 210, paperHeight = 297;  // mm, as oriented
    double marginLeft = 6.35, marginTop = 6.35, marginRight = 6.35, marginBottom = 6.35;
    void Apply();  // paperWidth/Height from paper and orientation (unless Custom)
};

struct PrintSettings {
    DeviceType device = DeviceType::Screen;
    std::string defaultFileType = "PDF";
    std::string textFileName;  // PDFFile target
    bool allowPrintToFile = false;
    bool showPrintDialog = true;
    bool twoPass = false;
    bool autoStop = false;
    std::string title;  // preview caption and print-job name
    // What the print dialog chose last (kept like the component keeps it)
    int printerIndex = -1;  // -1: the default printer
    int copies = 1;
    int fromPage = 0, toPage = 0;  // 0: all
    bool printToFile = false;
    std::string printFileName;
};

class Report {
public:
    std::string name;
    std::string units = "mm";
    PageSetup page;
    Font defaultFont;
    PrintSettings settings;
    std::string pipelineName;

    std::unique_ptr<Band> title, pageHeader, detail, pageFooter, summary;
    std::vector<std::unique_ptr<Band>> subDetails;
    std::vector<Group> groups;  // outer first

    // Report start: once per print run (not per pass).
    std::function<void(Report&)> BeforePrint;
    std::function<void(Report&)> AfterPrint;

    // Layouts are registered by name (embedded data) and loaded into a new report.
    static std::unique_ptr<Report> FromJson(const std::string& json);
    static std::unique_ptr<Report> Load(const std::string& layoutName);

    // Pipelines by name for the whole report tree; the report does not own the dataset.
    void BindPipeline(const std::string& name, Pipeline& p);
    void BindQuery(const std::string& name, db::Query& q);  // binds a QueryPipeline it owns
    Pipeline* FindPipeline(const std::string& name);

    // Run-time handles (searched through regions and sub-reports too); throw when absent.
    Element& Component(const std::string& name);
    Element* FindComponent(const std::string& name);
    Band& BandByName(const std::string& name);
    Band* FindBand(const std::string& name);
    Group& GroupByName(const std::string& name);
    Report& SubReport(const std::string& name);
    Element& Variable(const std::string& name) { return Component(name); }

    // Runs the engine: every hook fires, and the pages are kept for PreparedPages.
    void Prepare();
    // The same with the pages kept in a page store, outside the heap (what the preview shows):
    // memory does not grow with the page count. The store is given to `started` before the first
    // page and `onPage` runs after each page it takes, so the pages can be shown as they come; the
    // run is one pass, the page counts filled in as the pages are read. A run that fails or is
    // stopped from `onPage` leaves the report unprepared; the store keeps the pages made so far.
    void PrepareStored(const std::function<void(std::shared_ptr<PageStore>)>& started = {},
                       const std::function<void()>& onPage = {});
    // The pages of the last run, prepared or printed.
    int PreparedPageCount() const { return pageCount_; }
    // After Prepare or PrepareStored only (a print keeps no pages); stored pages are read into
    // memory then, so it is for short reports: a long one goes page by page (SendPrepared).
    const Document& PreparedPages() const;
    std::shared_ptr<Document> TakePrepared();  // nullptr when not prepared
    std::shared_ptr<PageStore> StoredPages() const { return stored_; }
    // Every prepared page in order to `sink`, one at a time, from the store or from memory.
    void SendPrepared(PageSink& sink);
    // Puts back the pages of an earlier Prepare or PrepareStored: a preview that printed still
    // shows those pages, and whoever reads the prepared pages after it gets them rather than none.
    void RestorePrepared(std::shared_ptr<Document> doc);
    void RestorePrepared(std::shared_ptr<PageStore> store);

    // Sends the pages to the device of the settings as each is finished; none is kept.
    void Print();
    // Runs the engine into `sink` page by page; the document returned holds the run's fonts and
    // pictures, not its pages.
    std::shared_ptr<Document> Stream(PageSink& sink);
    // The same into the sink `open` returns once it is told the page count: a two-pass layout
    // after its counting pass, a one-pass layout after its pass (its pages spooled meanwhile).
    // When `open` returns nullptr nothing more is printed.
    std::shared_ptr<Document> StreamCounted(const std::function<PageSink*(int pageCount)>& open);

    // The database user printed by the UserName system variable ("" = the first pipeline's).
    std::string userName;

    Report* parent = nullptr;  // set for sub-reports
    Report& Root() { return parent ? parent->Root() : *this; }

private:
    friend class Engine;
    std::map<std::string, Pipeline*> pipelines_;
    std::vector<std::unique_ptr<Pipeline>> owned_;
    void ClearPrepared();
    mutable std::shared_ptr<Document> prepared_;  // read from stored_ when first asked for whole
    std::shared_ptr<PageStore> stored_;
    int pageCount_ = 0;
};

// The prepared pages as a PDF file, and prepared page `page` (from 0) as a PNG, read one by one
// from wherever the run keeps them.
void WritePreparedPdf(Report& r, const std::string& path);
void WritePreparedPng(Report& r, int page, const std::string& path, double dpi = 96);

// The room (mm) left of `e` on its band that no other element's box takes, as far as the band's
// left edge: where a right-aligned figure too wide for its box may grow. Frames and backgrounds
// that hold the element, horizontal rules, regions and sub-reports take none; with
// `visibleOnly` hidden elements take none either.
double FreeSpaceLeft(const Band& band, const Element& e, bool visibleOnly);
// The smallest font a figure steps down to before it grows into the room on its left.
constexpr double kMinFigureFont = 5.0;
// The integer digits a total reaches at the volumes the data has (more than a year at a million items).
constexpr int kTotalDigits = 12;
// The total figures of a layout (elements marked "total", in every sub-report too) that cannot
// show `integerDigits` integer digits with their mask's decimals at the smallest figure font, even
// with the free room on their left: one line each, naming its report, band and element.
std::vector<std::string> FiguresWithoutRoom(const Report& r, int integerDigits);
// Throws, naming the layout and every total without room for kTotalDigits digits; loading a
// layout and adjusting one call it, so a column too narrow never reaches a page.
void CheckTotalFigures(const Report& r);

// Embedded layouts by name (each owner registers its data files at start-up).
void RegisterLayout(const std::string& name, const char* json);
bool HasLayout(const std::string& name);

// Where "Screen" output goes: the frame installs the preview window here.
using ScreenHandler = std::function<void(Report&)>;
void SetScreenHandler(ScreenHandler h);

}  // namespace report
