// Report handles for hooks (components, bands, groups by name), page setup, and Print, which runs
// the engine and hands the pages to the screen handler, the printer or a PDF file.
#include "platform/report/report.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <tuple>

#include "platform/report/bmp.h"
#include "platform/report/devices.h"
#include "platform/report/page_store.h"
#include "platform/report/printer.h"
#include "platform/rtl/exception.h"

namespace report {

std::shared_ptr<Document> RunEngine(Report& r, PageSink* sink);
std::shared_ptr<Document> RunEngineCounted(Report& r, std::function<PageSink*(int)> open);


void PageSetup::Apply() {
    double w = paperWidth, h = paperHeight;
    if (paper == PaperSize::A4) w = 210, h = 297;
    else if (paper == PaperSize::Letter) w = 215.9, h = 279.4;
    else return;  // a custom paper is used as the layout gives it
    if (orientation == Orientation::Landscape) std::swap(w, h);
    paperWidth = w;
    paperHeight = h;
}

namespace {
// The pixels a picture of this element can show: stretched over its box at print resolution, or
// unscaled at 96 to the inch and clipped to the box. An element without a box keeps the default.
PictureBounds DrawnBounds(const Element& e) {
    constexpr double kPrintDpi = 300, kPictureDpi = 96, kMaxSide = 2048;
    PictureBounds b;
    if (e.width <= 0 || e.height <= 0) return b;
    const double dpi = e.stretchImage ? kPrintDpi : kPictureDpi;
    b.width = static_cast<int>(std::min(kMaxSide, std::ceil(e.width / 25.4 * dpi)));
    b.height = static_cast<int>(std::min(kMaxSide, std::ceil(e.height / 25.4 * dpi)));
    b.keepAspect = false;
    b.crop = !e.stretchImage;
    return b;
}
}  // namespace

void Element::SetPictureFromBytes(const std::string& bytes) {
    if (bytes.empty()) {
        picture.reset();
        return;
    }
    auto p = std::make_shared<Picture>();
    // Logos are often kept as Windows bitmaps; the devices draw the PNG they decode to, decoded
    // no larger than this box shows it (a 16,384-pixel logo in a 28 mm box keeps ~330 pixels).
    p->png = IsBmp(bytes) ? BmpToPng(bytes, DrawnBounds(*this)) : bytes;
    if (!ReadPngSize(p->png, p->width, p->height)) throw rtl::EConvertError("Imagem inválida: " + name);
    picture = std::move(p);
}

std::string Element::Text() const {
    std::string t;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) t += "\n";
        t += lines[i];
    }
    return t;
}

namespace {
void Move(std::vector<std::unique_ptr<Element>>& els, const std::string& name, bool front) {
    for (size_t i = 0; i < els.size(); ++i)
        if (els[i]->name == name) {
            std::unique_ptr<Element> e = std::move(els[i]);
            els.erase(els.begin() + static_cast<ptrdiff_t>(i));
            if (front) els.push_back(std::move(e));
            else els.insert(els.begin(), std::move(e));
            return;
        }
    throw rtl::Exception("Componente não encontrado na banda: " + name);
}

Element* FindElement(std::vector<std::unique_ptr<Element>>& els, const std::string& name) {
    for (auto& e : els) {
        if (e->name == name) return e.get();
        if (Element* c = FindElement(e->children, name)) return c;
        if (e->subReport)
            if (Element* c = e->subReport->FindComponent(name)) return c;
    }
    return nullptr;
}

template <typename F>
void ForEachBand(Report& r, F&& f) {
    for (auto* b : {&r.title, &r.pageHeader, &r.detail, &r.pageFooter, &r.summary})
        if (*b) f(**b);
    for (auto& b : r.subDetails) f(*b);
    for (auto& g : r.groups) {
        if (g.header) f(*g.header);
        if (g.footer) f(*g.footer);
    }
}

ScreenHandler& Screen() {
    static ScreenHandler h;
    return h;
}

// What the print dialog may change, the same fields in the settings and in the job, so that one
// assignment copies them into the job and another brings the user's choice back.
auto Choices(PrintSettings& s) { return std::tie(s.printerIndex, s.copies, s.fromPage, s.toPage, s.printToFile, s.printFileName); }
auto Choices(PrintJob& j) { return std::tie(j.printerIndex, j.copies, j.fromPage, j.toPage, j.printToFile, j.fileName); }
}  // namespace

void Band::BringToFront(const std::string& element) { Move(elements, element, true); }
void Band::SendToBack(const std::string& element) { Move(elements, element, false); }

void Report::BindPipeline(const std::string& pname, Pipeline& p) { pipelines_[pname] = &p; }

Pipeline* Report::FindPipeline(const std::string& pname) {
    Report& root = Root();
    auto it = root.pipelines_.find(pname);
    return it == root.pipelines_.end() ? nullptr : it->second;
}

Element* Report::FindComponent(const std::string& cname) {
    Element* found = nullptr;
    ForEachBand(*this, [&](Band& b) {
        if (!found) found = FindElement(b.elements, cname);
    });
    return found;
}

Element& Report::Component(const std::string& cname) {
    if (Element* e = FindComponent(cname)) return *e;
    throw rtl::Exception("Componente não encontrado no relatório " + name + ": " + cname);
}

Band* Report::FindBand(const std::string& bname) {
    Band* found = nullptr;
    ForEachBand(*this, [&](Band& b) {
        if (found) return;
        if (b.name == bname) {
            found = &b;
            return;
        }
        std::function<void(std::vector<std::unique_ptr<Element>>&)> walk = [&](auto& els) {
            for (auto& e : els) {
                if (found) return;
                if (e->subReport) found = e->subReport->FindBand(bname);
                walk(e->children);
            }
        };
        walk(b.elements);
    });
    return found;
}

Band& Report::BandByName(const std::string& bname) {
    if (Band* b = FindBand(bname)) return *b;
    throw rtl::Exception("Banda não encontrada no relatório " + name + ": " + bname);
}

Group& Report::GroupByName(const std::string& gname) {
    for (auto& g : groups)
        if (g.name == gname) return g;
    Group* found = nullptr;
    ForEachBand(*this, [&](Band& b) {
        for (auto& e : b.elements)
            if (!found && e->subReport)
                for (auto& g : e->subReport->groups)
                    if (g.name == gname) found = &g;
    });
    if (found) return *found;
    throw rtl::Exception("Grupo não encontrado no relatório " + name + ": " + gname);
}

Report& Report::SubReport(const std::string& sname) {
    Element& e = Component(sname);
    if (!e.subReport) throw rtl::Exception("Componente não é um sub-relatório: " + sname);
    return *e.subReport;
}

void Report::ClearPrepared() {
    prepared_.reset();
    stored_.reset();
    pageCount_ = 0;
}

void Report::Prepare() {
    ClearPrepared();
    if (BeforePrint) BeforePrint(*this);
    prepared_ = RunEngine(*this, nullptr);
    pageCount_ = static_cast<int>(prepared_->pages.size());
    if (AfterPrint) AfterPrint(*this);
}

void Report::PrepareStored(const std::function<void(std::shared_ptr<PageStore>)>& started,
                           const std::function<void()>& onPage) {
    ClearPrepared();
    // The file is made before the first hook: a temporary folder that cannot take it stops the
    // run before any work.
    auto store = std::make_shared<PageStore>();
    store->OnPage = onPage;
    if (started) started(store);
    if (BeforePrint) BeforePrint(*this);
    try {
        store->Finish(RunEngine(*this, store.get()));
    } catch (...) {
        store->OnPage = nullptr;
        store->Finish(nullptr);
        throw;
    }
    store->OnPage = nullptr;
    stored_ = std::move(store);
    pageCount_ = stored_->Count();
    if (AfterPrint) AfterPrint(*this);
}

std::shared_ptr<Document> Report::Stream(PageSink& sink) {
    ClearPrepared();  // a print keeps no pages
    struct Counter : PageSink {
        PageSink& next;
        int pages = 0;
        explicit Counter(PageSink& n) : next(n) {}
        void Take(const Document& doc, const Page& page) override {
            ++pages;
            next.Take(doc, page);
        }
    } counter(sink);
    if (BeforePrint) BeforePrint(*this);
    std::shared_ptr<Document> doc = RunEngine(*this, &counter);
    pageCount_ = counter.pages;
    if (AfterPrint) AfterPrint(*this);
    return doc;
}

std::shared_ptr<Document> Report::StreamCounted(const std::function<PageSink*(int pageCount)>& open) {
    ClearPrepared();
    struct Counter : PageSink {
        PageSink* next = nullptr;
        int pages = 0;
        void Take(const Document& doc, const Page& page) override {
            ++pages;
            next->Take(doc, page);
        }
    } counter;
    if (BeforePrint) BeforePrint(*this);
    std::shared_ptr<Document> doc = RunEngineCounted(*this, [&](int pages) -> PageSink* {
        pageCount_ = pages;
        counter.next = open(pages);
        return counter.next ? &counter : nullptr;
    });
    if (counter.next) pageCount_ = counter.pages;
    if (AfterPrint) AfterPrint(*this);
    return doc;
}

void Report::RestorePrepared(std::shared_ptr<Document> doc) {
    ClearPrepared();
    prepared_ = std::move(doc);
    pageCount_ = prepared_ ? static_cast<int>(prepared_->pages.size()) : 0;
}

void Report::RestorePrepared(std::shared_ptr<PageStore> store) {
    ClearPrepared();
    stored_ = std::move(store);
    pageCount_ = stored_ ? stored_->Count() : 0;
}

const Document& Report::PreparedPages() const {
    if (!prepared_ && stored_) prepared_ = stored_->Load();
    if (!prepared_) throw rtl::Exception("Relatório não preparado: " + name);
    return *prepared_;
}

std::shared_ptr<Document> Report::TakePrepared() {
    if (!prepared_ && !stored_) return nullptr;
    PreparedPages();
    return prepared_;
}

void Report::SendPrepared(PageSink& sink) {
    if (stored_) return stored_->Replay(sink);
    for (const Page& p : PreparedPages().pages) sink.Take(*prepared_, p);
}

void WritePreparedPdf(Report& r, const std::string& path) {
    if (r.PreparedPageCount() == 0) throw rtl::Exception("Relatório sem páginas");
    PdfWriter w(path);
    r.SendPrepared(w);
    w.Finish();
}

void WritePreparedPng(Report& r, int page, const std::string& path, double dpi) {
    if (std::shared_ptr<PageStore> s = r.StoredPages()) return WritePng(s->Tables(), *s->At(page), path, dpi);
    WritePng(r.PreparedPages(), page, path, dpi);
}

void Report::Print() {
    switch (settings.device) {
        case DeviceType::Screen: {
            ScreenHandler h = Screen();
            if (!h) throw rtl::Exception("Visualização não disponível");
            h(*this);
            return;
        }
        case DeviceType::PDFFile:
            if (settings.textFileName.empty()) throw rtl::Exception("Não foi informado o arquivo PDF do relatório.");
        {
            PdfWriter pdf(settings.textFileName);
            CaptureTee tee(pdf);
            Stream(tee);
            pdf.Finish();
            return;
        }
        case DeviceType::Printer: {
            PrintJob job;
            Choices(job) = Choices(settings);
            job.title = settings.title;
            job.name = name;
            job.allowPrintToFile = settings.allowPrintToFile;
            // The dialog offers only the pages there are: a two-pass layout counts them in its first
            // pass and prints its second straight to the device; a one-pass layout's pages wait
            // in a spool in the temporary folder until the dialog has chosen.
            std::unique_ptr<PrintOutput> out;
            StreamCounted([&](int pageCount) -> PageSink* {
                job.pageCount = pageCount;
                if (settings.showPrintDialog && !RunPrintDialog(job)) return nullptr;
                Choices(settings) = Choices(job);
                out = std::make_unique<PrintOutput>(job, pageCount);
                return out.get();
            });
            if (out) out->Finish();
            return;
        }
    }
}

void SetScreenHandler(ScreenHandler h) { Screen() = std::move(h); }

}  // namespace report
