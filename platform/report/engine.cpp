// The band engine: walks a report's pipeline record by record, prints title, page header, group
// headers and footers, detail, sub-detail, summary and page footer bands as slices, and places the
// slices on pages (page breaks, reprinted group headers, keep-together blocks, sub-reports that
// flow inside their band with the elements that shift below them).
#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>
#include <functional>
#include <cmath>

#include "platform/report/format.h"
#include "platform/report/page_sink.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/decimal15.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/texts.h"

namespace report {

namespace {

struct Deferred {
    uint32_t item;
    SystemKind kind;
    std::string format;
};

// A page-reset calc's state before the current record was added, kept until that record's band
// is placed: a page break in between gives the record to the new page, not the old footer.
struct PendingCalc {
    Element* e;
    double sum, min, max;
    long count;
    bool has;
    double value;
};

// A group header a buffered slice repeats at the top of a page it starts: the group itself, not
// its place among the open groups, since the group may have closed by the time the block is placed.
struct Reprint {
    Report* report;
    Group* group;
    double xoff;
};

// A piece of output that stays together on a page: items relative to its own top.
struct Slice {
    double height = 0;
    std::vector<Item> items;
    std::string text;
    std::vector<Deferred> deferred;
    bool buffered = false;        // emitted inside a keep-together block
    std::vector<Reprint> reprint;  // then: the headers open and shown when it was emitted, outer first
    bool body = true;           // false for page headers, footers and reprinted group headers
    const Band* band = nullptr;  // the band it came from, for the page's band spans
    std::vector<PendingCalc> pending;  // a buffered row's page calcs, moved with it to a new page
    void Clear() {
        pending.clear();
        height = 0;
        items.clear();
        text.clear();
        deferred.clear();
        reprint.clear();
        buffered = false;
        body = true;
        band = nullptr;
    }
};

}  // namespace

class Engine {
public:
    // With a sink, each finished page of the last pass goes to it and is released; without one
    // the document keeps every page.
    Engine(Report& root, int passes, PageSink* sink) : root_(root), passes_(passes), sink_(sink) {}
    // Without a sink: `open` is given the page count as soon as it is known (after a counting pass,
    // else after the one pass, whose pages wait in a spool) and returns the sink, or nullptr to stop.
    Engine(Report& root, int passes, std::function<PageSink*(int)> open)
        : root_(root), passes_(passes), sink_(nullptr), open_(std::move(open)) {}
    std::shared_ptr<Document> Run();

private:
    struct Active {
        Report* report;
        Group* group;
        double xoff;
        bool headerEmitted = false;  // only a header already out is repeated on a later page
    };
    std::vector<PendingCalc> pendingPage_;
    void RestorePending(bool reapply);

    Report& root_;
    int passes_;
    PageSink* sink_;
    std::function<PageSink*(int)> open_;
    int knownCount_ = 0;               // pages of an earlier pass: the count pages show
    std::unique_ptr<PageSpool> held_;  // pages kept until the count is known (a one-pass run)
    void ReleasePage();
    // Pages of a report are alike: each new page reserves what the last one used, and a page
    // handed to a sink gives its buffers to the next.
    size_t lastItems_ = 0, lastText_ = 0, lastBands_ = 0;
    Page spare_;
    int pass_ = 0;
    std::shared_ptr<Document> doc_;
    bool pageOpen_ = false;
    bool pageHasBody_ = false;
    double y_ = 0;
    int pageNumber_ = 0;
    int bufferDepth_ = 0;
    // Group headers buffered until a row of their group is out (each counts in bufferDepth_).
    int keepNext_ = 0;
    int direct_ = 0;
    // Where the body began on the page in hand: a slice taller than what a fresh page leaves is
    // cut, one that fits is moved whole.
    double bodyTop_ = 0;
    std::vector<Slice> buffer_;
    std::vector<Active> active_;
    std::vector<std::pair<int, Deferred>> pageCountItems_;
    rtl::TDateTime printTime_ = 0;
    std::string user_;
    std::deque<Slice> pool_;  // one slice per nesting level of band printing
    size_t depth_ = 0;
    std::deque<std::vector<Element*>> bandLists_;  // LayoutBand's element list, per nesting level
    size_t layoutDepth_ = 0;
    // Scratch of EmitSegment, reused so a detail line allocates nothing.
    std::vector<double> tops_, heights_;
    std::vector<char> done_;
    // The band being laid out, and each band's index in the document's band-name table.
    const Band* currentBand_ = nullptr;
    std::unordered_map<const Band*, uint16_t> bandNames_;

    Pipeline* PipelineOf(Report& r) {
        if (r.pipelineName.empty()) return nullptr;
        Pipeline* p = root_.FindPipeline(r.pipelineName);
        if (!p) throw rtl::Exception("Pipeline não associado: " + r.pipelineName + " (" + r.name + ")");
        return p;
    }
    // What a run keeps of each element it prints, found on its first print: its pipeline
    // (bindings do not change during a run), the slot of its field there (a hook may rebind the
    // field), its mask's recent texts, and its font's index in the pass's document.
    struct ElementState {
        const Element* element = nullptr;
        Pipeline* pipe = nullptr;
        int slot = -1;
        std::string slotField;
        std::unique_ptr<FormatMemo> memo;  // for masked elements only
        FormatMemo& Memo() {
            if (!memo) memo = std::make_unique<FormatMemo>();
            return *memo;
        }
        int fontPass = 0;
        Font font;
        uint16_t fontIndex = 0;
    };
    std::vector<std::unique_ptr<ElementState>> states_;  // by Element::engineSlot
    ElementState& StateOf(Report& r, Element& e) {
        if (e.engineSlot < states_.size() && states_[e.engineSlot]->element == &e) return *states_[e.engineSlot];
        auto st = std::make_unique<ElementState>();
        st->element = &e;
        st->pipe = !e.pipeline.empty()        ? root_.FindPipeline(e.pipeline)
                   : r.pipelineName.empty() ? nullptr
                                            : root_.FindPipeline(r.pipelineName);
        e.engineSlot = static_cast<uint32_t>(states_.size());
        states_.push_back(std::move(st));
        return *states_.back();
    }
    Pipeline* ElementPipeline(Report& r, Element& e) { return StateOf(r, e).pipe; }
    // Calc elements of each report with what they read, found once per run.
    std::map<Report*, std::vector<std::pair<Element*, ElementState*>>> calcs_;
    std::vector<std::pair<Element*, ElementState*>>& CalcsOf(Report& r);
    static int FieldSlot(ElementState& st, const std::string& field) {
        if (st.slot < 0 || st.slotField != field) {
            st.slot = st.pipe->Slot(field);
            st.slotField = field;
        }
        return st.slot;
    }
    uint16_t FontOf(ElementState& st, const Font& f) {
        if (st.fontPass != pass_ || !(st.font == f)) {
            st.fontIndex = doc_->InternFont(f);
            st.font = f;
            st.fontPass = pass_;
        }
        return st.fontIndex;
    }

    double BodyBottom() const {
        double footer = root_.pageFooter && root_.pageFooter->visible ? root_.pageFooter->height : 0;
        return root_.page.paperHeight - root_.page.marginBottom - footer;
    }

    // ---- running a report body
    void RunReport(Report& r, double xoff);
    void StartGroup(Report& r, size_t g, double xoff);
    void EndGroup(Report& r, size_t g, double xoff);
    void ResetCalcs(Report& r, const std::string& group);
    void Accumulate(Report& r);

    // ---- bands
    void PrintBand(Report& r, Band* b, double xoff);
    void LayoutBand(Report& r, Band& b, double xoff);
    void EmitSegment(Report& r, std::vector<Element*>& els, double base, double minHeight, double xoff);
    double RenderElement(Report& r, Element& e, double x, double y, double heightOverride, Slice& s);
    double ElementHeight(Report& r, Element& e);
    std::string ElementText(Report& r, Element& e, bool& deferred);
    void AppendElementText(Report& r, Element& e, bool& deferred, std::string& out);  // without NULs
    void AppendElementTextAsGiven(Report& r, Element& e, bool& deferred, std::string& out);

    // ---- placement
    void Emit(Slice& s);
    void Place(Slice& s);
    void PlaceRaw(Slice& s, double y);
    void StartPage(const std::vector<Reprint>* reprint);
    void FinishPage();
    void FlushBuffer(size_t from);
    void ReleaseKeepNext();
    bool SplitSlice(Slice& s, double cut, Slice& rest);
    void NoteHeader(const Slice& s);
    void CheckFields(Report& r, Pipeline* p);
    void AddText(Slice& s, float x, float y, float w, float h, const Font& f, Align a, bool wrap,
                 const std::string& text);
    void FitFigure(const Element& e, Item& it, std::string_view text);
    // Ends the one-line text of the slice from `from` in an ellipsis where it is wider than its box.
    static void CutToBox(Slice& s, size_t from, const Font& f, double width);
    // The text item over the slice's text from `from` to its end.
    static void AddTextItem(Slice& s, float x, float y, float w, float h, uint16_t font, Align a, bool wrap,
                            size_t from);
};

// ---------------------------------------------------------------- run

std::shared_ptr<Document> Engine::Run() {
    printTime_ = rtl::Now();
    user_ = root_.userName;
    if (user_.empty())
        for (auto& [name, p] : root_.pipelines_)
            if (!(user_ = p->UserName()).empty()) break;
    for (pass_ = 1; pass_ <= passes_; ++pass_) {
        if (open_ && pass_ == passes_ && pass_ > 1 && !(sink_ = open_(knownCount_))) return doc_;
        doc_ = std::make_shared<Document>();
        doc_->title = root_.settings.title;
        pageOpen_ = pageHasBody_ = false;
        pageNumber_ = 0;
        bufferDepth_ = 0;
        keepNext_ = 0;
        buffer_.clear();
        active_.clear();
        pageCountItems_.clear();
        bandNames_.clear();
        pendingPage_.clear();
        if (Pipeline* p = PipelineOf(root_)) {
            p->Open(pass_ > 1);
            if (pass_ == 1) CheckFields(root_, p);
        }
        RunReport(root_, 0);
        if (!pageOpen_) StartPage(nullptr);
        FinishPage();
        knownCount_ = pageNumber_;
    }
    if (open_ && !sink_ && !(sink_ = open_(pageNumber_))) return doc_;
    if (held_) held_->Replay(*doc_, *sink_, pageNumber_);
    // Page counts of kept pages are known only now.
    for (auto& [pageIndex, d] : pageCountItems_)
        FillPageCount(doc_->pages[static_cast<size_t>(pageIndex)], {d.item, d.kind == SystemKind::PageSetDesc},
                      pageIndex + 1, pageNumber_);
    return doc_;
}

void Engine::RunReport(Report& r, double xoff) {
    Pipeline* p = PipelineOf(r);
    if (&r != &root_ && p) {
        p->Open(false);
        CheckFields(r, p);
    }
    ResetCalcs(r, "");
    // A sub-report's title and column titles stay with its first row: buffered until it is out.
    bool keepHead = &r != &root_;
    auto releaseHead = [&] {
        if (!keepHead) return;
        keepHead = false;
        if (--bufferDepth_ == 0) FlushBuffer(0);
    };
    if (keepHead) ++bufferDepth_;
    PrintBand(r, r.title.get(), xoff);
    if (!p) {
        // Without a dataset every enabled band prints once.
        for (size_t g = 0; g < r.groups.size(); ++g) StartGroup(r, g, xoff);
        PrintBand(r, r.detail.get(), xoff);
        for (auto& sd : r.subDetails) PrintBand(r, sd.get(), xoff);
        ReleaseKeepNext();
        releaseHead();
        for (size_t g = r.groups.size(); g-- > 0;) EndGroup(r, g, xoff);
        PrintBand(r, r.summary.get(), xoff);
        return;
    }
    int n = p->RecordCount();
    if (n > 0) {
        p->MoveTo(1);
        size_t G = r.groups.size();
        std::vector<bool> breaks(G);
        std::vector<int> slots(G, -1);
        std::vector<rtl::Variant> values(G);
        for (size_t g = 0; g < G; ++g) {
            breaks[g] = p->HasField(r.groups[g].breakField);  // not a column: never breaks
            if (breaks[g]) values[g] = p->ValueAt(slots[g] = p->Slot(r.groups[g].breakField));
        }
        for (size_t g = 0; g < G; ++g) StartGroup(r, g, xoff);
        for (int rec = 1;; ++rec) {
            // Long work on the UI thread: the desktop repaints between rows and may stop the run.
            if ((rec & 255) == 0 && &r == &root_)
                ui::App().Progress(ui::Tr("Registros processados: %1 de %2", {std::to_string(rec), std::to_string(n)}));
            Accumulate(r);
            PrintBand(r, r.detail.get(), xoff);
            for (auto& sd : r.subDetails) PrintBand(r, sd.get(), xoff);
            ReleaseKeepNext();
            releaseHead();
            if (rec >= n || rec >= p->RecordCount()) break;
            p->MoveTo(rec + 1);
            size_t changed = G;
            for (size_t g = 0; g < G && changed == G; ++g) {
                if (!breaks[g]) continue;
                rtl::Variant v = p->ValueAt(slots[g]);
                if (!(v == values[g])) changed = g;
            }
            if (changed < G) {
                p->MoveTo(rec);  // footers see the group's last record
                for (size_t g = G; g-- > changed;) EndGroup(r, g, xoff);
                p->MoveTo(rec + 1);
                for (size_t g = changed; g < G; ++g) {
                    if (breaks[g]) values[g] = p->ValueAt(slots[g]);
                    StartGroup(r, g, xoff);
                }
            }
        }
        for (size_t g = r.groups.size(); g-- > 0;) EndGroup(r, g, xoff);
        releaseHead();
        PrintBand(r, r.summary.get(), xoff);
        return;
    }
    // Without rows the title keeps with the total.
    PrintBand(r, r.summary.get(), xoff);
    releaseHead();
}

void Engine::StartGroup(Report& r, size_t g, double xoff) {
    Group& grp = r.groups[g];
    ResetCalcs(r, grp.name);
    if (grp.keepTogether) ++bufferDepth_;
    active_.push_back({&r, &grp, xoff});
    // A header (with its column titles) never ends a page alone: it waits for its group's first row.
    if (grp.header && grp.header->visible && !direct_) {
        ++bufferDepth_;
        ++keepNext_;
    }
    PrintBand(r, grp.header.get(), xoff);
}

void Engine::ReleaseKeepNext() {
    if (!keepNext_) return;
    bufferDepth_ -= keepNext_;
    keepNext_ = 0;
    if (bufferDepth_ == 0) FlushBuffer(0);
}

void Engine::EndGroup(Report& r, size_t g, double xoff) {
    Group& grp = r.groups[g];
    PrintBand(r, grp.footer.get(), xoff);
    for (size_t i = active_.size(); i-- > 0;)
        if (active_[i].group == &grp) {
            active_.erase(active_.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    if (grp.keepTogether && --bufferDepth_ == 0) FlushBuffer(0);
}

// ---------------------------------------------------------------- calcs

namespace {
template <typename F>
void ForEachElement(std::vector<std::unique_ptr<Element>>& els, F&& f) {
    for (auto& e : els) {
        f(*e);
        ForEachElement(e->children, f);
    }
}
// Every band of a report, in the order the layout lists them.
template <typename F>
void ForEachBand(Report& r, F&& band) {
    band(r.title);
    band(r.pageHeader);
    band(r.detail);
    band(r.pageFooter);
    band(r.summary);
    for (auto& b : r.subDetails) band(b);
    for (auto& g : r.groups) {
        band(g.header);
        band(g.footer);
    }
}
template <typename F>
void ForEachBandElement(Report& r, F&& f) {
    ForEachBand(r, [&](std::unique_ptr<Band>& b) {
        if (b) ForEachElement(b->elements, f);
    });
}
}  // namespace

std::vector<std::pair<Element*, Engine::ElementState*>>& Engine::CalcsOf(Report& r) {
    auto it = calcs_.find(&r);
    if (it == calcs_.end()) {
        std::vector<std::pair<Element*, ElementState*>> list;
        ForEachBandElement(r, [&](Element& e) {
            if (e.kind == ElementKind::Calc) list.push_back({&e, &StateOf(r, e)});
        });
        it = calcs_.emplace(&r, std::move(list)).first;
    }
    return it->second;
}

void Engine::ResetCalcs(Report& r, const std::string& group) {
    const bool all = group.empty(), page = group == "page";
    for (auto& [ep, st] : CalcsOf(r)) {
        Element& e = *ep;
        if (all || (page ? e.resetGroup == "page" : e.resetGroup == group)) {
            e.calcSum = e.calcMin = e.calcMax = 0;
            e.calcCount = 0;
        }
    }
}

void Engine::Accumulate(Report& r) {
    pendingPage_.clear();  // a record whose band never printed stays where it was counted
    for (auto& [ep, st] : CalcsOf(r)) {
        Element& e = *ep;
        bool page = e.resetGroup == "page";
        if (e.func == CalcFunc::Count) {
            if (page) pendingPage_.push_back({&e, e.calcSum, e.calcMin, e.calcMax, e.calcCount, false, 0});
            ++e.calcCount;
            continue;
        }
        Pipeline* p = st->pipe;
        if (!p) continue;
        rtl::Variant v = p->ValueAt(FieldSlot(*st, e.dataField));
        if (v.IsNullOrEmpty()) continue;
        double d = v.ToDouble();
        if (page) pendingPage_.push_back({&e, e.calcSum, e.calcMin, e.calcMax, e.calcCount, true, d});
        if (e.calcCount == 0) e.calcMin = e.calcMax = d;
        e.calcMin = std::min(e.calcMin, d);
        e.calcMax = std::max(e.calcMax, d);
        e.calcSum = rtl::Add15(e.calcSum, d);  // NUMBER is decimal: no binary residue in a total
        ++e.calcCount;
    }
}

void Engine::RestorePending(bool reapply) {
    for (PendingCalc& pc : pendingPage_) {
        Element& e = *pc.e;
        if (!reapply) {
            e.calcSum = pc.sum, e.calcMin = pc.min, e.calcMax = pc.max, e.calcCount = pc.count;
            continue;
        }
        if (pc.has) {
            if (e.calcCount == 0) e.calcMin = e.calcMax = pc.value;
            e.calcMin = std::min(e.calcMin, pc.value);
            e.calcMax = std::max(e.calcMax, pc.value);
            e.calcSum = rtl::Add15(e.calcSum, pc.value);
        }
        ++e.calcCount;
    }
}

void Engine::CheckFields(Report& r, Pipeline* p) {
    if (!p || !p->Active()) return;
    auto check = [&](const Band* b, const Element& e) {
        if (e.dataField.empty()) return;
        bool reads = e.kind == ElementKind::DBText || e.kind == ElementKind::DBMemo || e.kind == ElementKind::DBImage ||
                     (e.kind == ElementKind::Calc && e.func != CalcFunc::Count);
        if (!reads) return;
        Pipeline* ep = p;
        if (!e.pipeline.empty()) {
            ep = root_.FindPipeline(e.pipeline);
            if (!ep)
                throw rtl::Exception("Layout " + root_.name + ", banda " + b->name + ", elemento " + e.name +
                                     ": pipeline desconhecido \"" + e.pipeline + "\"");
            if (!ep->Active()) return;  // read only while its dataset is open
        }
        if (!ep->HasField(e.dataField))
            throw rtl::Exception("Layout " + root_.name + ", banda " + b->name + ", elemento " + e.name + ": o campo " +
                                 e.dataField + " não é retornado por " + (e.pipeline.empty() ? r.pipelineName : e.pipeline));
    };
    std::function<void(const Band*, const std::vector<std::unique_ptr<Element>>&)> walk =
        [&](const Band* b, const std::vector<std::unique_ptr<Element>>& els) {
            for (auto& e : els) {
                check(b, *e);
                walk(b, e->children);
            }
        };
    ForEachBand(r, [&](const std::unique_ptr<Band>& b) {
        if (b) walk(b.get(), b->elements);
    });
}

// ---------------------------------------------------------------- bands

void Engine::PrintBand(Report& r, Band* b, double xoff) {
    if (!b || !b->visible) return;
    bool print = true;
    if (b->BeforePrint) b->BeforePrint(*b, print);
    if (!print || !b->visible) return;
    const Band* outer = currentBand_;
    currentBand_ = b;
    LayoutBand(r, *b, xoff);
    currentBand_ = outer;
    if (b->AfterPrint) b->AfterPrint(*b);
}

namespace {
Element* FindIn(std::vector<std::unique_ptr<Element>>& els, const std::string& name) {
    for (auto& e : els)
        if (e->name == name) return e.get();
    return nullptr;
}
}  // namespace

void Engine::LayoutBand(Report& r, Band& b, double xoff) {
    // Each element hangs on the nearest sub-report it shifts below (directly or through others).
    // The list is scratch of this nesting level (a page break inside lays out other bands).
    if (bandLists_.size() <= layoutDepth_) bandLists_.emplace_back();
    std::vector<Element*>& els = bandLists_[layoutDepth_];
    struct Depth {
        size_t& d;
        ~Depth() { --d; }
    } depthGuard{++layoutDepth_};
    els.clear();
    for (auto& e : b.elements) els.push_back(e.get());
    auto anchorOf = [&](Element* e) -> Element* {
        Element* cur = e;
        for (int guard = 0; guard < 64 && !cur->shiftRelativeTo.empty(); ++guard) {
            Element* parent = FindIn(b.elements, cur->shiftRelativeTo);
            if (!parent || parent == e) return nullptr;
            if (parent->kind == ElementKind::SubReport) return parent;
            cur = parent;
        }
        return nullptr;
    };
    bool anySub = false;
    for (Element* e : els)
        if (e->kind == ElementKind::SubReport) anySub = true;
    if (!anySub) {
        EmitSegment(r, els, 0, b.dynamic ? -1 : b.height, xoff);
        return;
    }
    // Segments: elements before any sub-report, then each sub-report with what hangs below it.
    std::function<void(Element*, double)> flow = [&](Element* anchor, double base) {
        std::vector<Element*> seg, subs;
        for (Element* e : els) {
            if (anchorOf(e) != anchor) continue;
            (e->kind == ElementKind::SubReport ? subs : seg).push_back(e);
        }
        std::sort(subs.begin(), subs.end(), [](Element* a, Element* c) { return a->top < c->top; });
        double cutoff = subs.empty() ? b.height : subs.front()->top;
        std::vector<Element*> before, after;
        for (Element* e : seg) (anchor == nullptr && !subs.empty() && e->top >= cutoff ? after : before).push_back(e);
        double minH = subs.empty() ? std::max(0.0, b.height - base) : cutoff - base;
        EmitSegment(r, before, base, minH, xoff);
        for (Element* s : subs) {
            if (s->visible && s->subReport) {
                Report& child = *s->subReport;
                if (s->keepTogether) ++bufferDepth_;
                size_t mark = buffer_.size();
                (void)mark;
                RunReport(child, xoff + s->left);
                if (s->keepTogether && --bufferDepth_ == 0) FlushBuffer(0);
            }
            flow(s, s->top + s->height);
        }
        if (!after.empty()) EmitSegment(r, after, cutoff, 0, xoff);
    };
    flow(nullptr, 0);
}

double Engine::ElementHeight(Report& r, Element& e) {
    // A wrapped name or label that stretches: a row whose text fits its line keeps the band's
    // height, a longer one takes the lines it needs and its band grows with it.
    if ((e.kind == ElementKind::DBText || e.kind == ElementKind::Label) && e.wordWrap && e.stretch) {
        bool d = false;
        std::string t = ElementText(r, e, d);
        if (t.find('\n') == std::string::npos && TextAdvance(t, e.font) <= e.width) return e.height;
        return std::max(e.height, MeasureTextHeight(t, e.font, e.width, true));
    }
    if ((e.kind == ElementKind::Memo || e.kind == ElementKind::DBMemo) && e.stretch) {
        bool d = false;
        std::string t = ElementText(r, e, d);
        return std::max(e.height, MeasureTextHeight(t, e.font, e.width, e.wordWrap));
    }
    if (e.kind == ElementKind::Region && e.stretch) {
        double grow = 0;
        for (auto& c : e.children)
            if (c->visible) grow = std::max(grow, ElementHeight(r, *c) - c->height);
        return e.height + grow;
    }
    return e.height;
}

void Engine::EmitSegment(Report& r, std::vector<Element*>& els, double base, double minHeight, double xoff) {
    if (pool_.size() <= depth_) pool_.emplace_back();
    Slice& s = pool_[depth_];
    s.Clear();
    s.band = currentBand_;
    struct Depth {
        size_t& d;
        ~Depth() { --d; }
    } depthGuard{++depth_};
    double left0 = root_.page.marginLeft + xoff;
    // Actual tops: an element moves by the growth of the element it shifts relative to.
    // Nested band printing (page headers during placement) may re-enter: keep our own copies.
    std::vector<double> tops = std::move(tops_), heights = std::move(heights_);
    std::vector<char> done = std::move(done_);
    tops.assign(els.size(), 0);
    heights.assign(els.size(), 0);
    done.assign(els.size(), 0);
    struct GiveBack {
        Engine& e;
        std::vector<double>& t;
        std::vector<double>& h;
        std::vector<char>& d;
        ~GiveBack() {
            e.tops_ = std::move(t);
            e.heights_ = std::move(h);
            e.done_ = std::move(d);
        }
    } giveBack{*this, tops, heights, done};
    auto resolve = [&](auto& self, size_t i, int depth) -> void {
        if (done[i]) return;
        Element* e = els[i];
        double top = e->top - base;
        if (!e->shiftRelativeTo.empty() && depth < 64) {
            for (size_t k = 0; k < els.size(); ++k)
                if (k != i && els[k]->name == e->shiftRelativeTo) {
                    self(self, k, depth + 1);
                    if (els[k]->visible) top += tops[k] + heights[k] - (els[k]->top - base + els[k]->height);
                    break;
                }
        }
        tops[i] = top;
        heights[i] = e->visible ? ElementHeight(r, *e) : e->height;
        done[i] = 1;
    };
    double bottom = 0;
    bool grew = false;
    for (size_t i = 0; i < els.size(); ++i) {
        resolve(resolve, i, 0);
        if (!els[i]->visible) continue;
        bottom = std::max(bottom, tops[i] + heights[i]);
        if (tops[i] != els[i]->top - base || heights[i] != els[i]->height) grew = true;
    }
    if (minHeight < 0) s.height = bottom;  // dynamic band: the content's height
    else s.height = grew ? std::max(minHeight, bottom) : minHeight;
    for (size_t i = 0; i < els.size(); ++i) {
        if (!els[i]->visible) continue;
        RenderElement(r, *els[i], left0 + els[i]->left, tops[i], heights[i], s);
    }
    if (s.height <= 0 && s.items.empty()) return;
    Emit(s);
}

std::string Engine::ElementText(Report& r, Element& e, bool& deferred) {
    std::string t;
    AppendElementText(r, e, deferred, t);
    return t;
}

void Engine::AppendElementText(Report& r, Element& e, bool& deferred, std::string& out) {
    const size_t from = out.size();
    AppendElementTextAsGiven(r, e, deferred, out);
    // A NUL stored inside a text would end it for the devices: the text prints whole without it.
    if (out.find('\0', from) != std::string::npos)
        out.erase(std::remove(out.begin() + static_cast<ptrdiff_t>(from), out.end(), '\0'), out.end());
}

void Engine::AppendElementTextAsGiven(Report& r, Element& e, bool& deferred, std::string& out) {
    deferred = false;
    switch (e.kind) {
        case ElementKind::Label:
        case ElementKind::CheckBox:
            out += e.caption;
            return;
        case ElementKind::Memo:
            out += e.Text();
            return;
        case ElementKind::DBText:
        case ElementKind::DBMemo: {
            ElementState& st = StateOf(r, e);
            Pipeline* p = st.pipe;
            if (!p || !p->Active()) return;
            int slot = FieldSlot(st, e.dataField);
            if (e.displayFormat.empty()) p->AppendTextAt(slot, out);
            else st.Memo().AppendValue(out, e.displayFormat, p->ValueAt(slot));
            return;
        }
        case ElementKind::Calc: {
            double v = 0;
            switch (e.func) {
                case CalcFunc::Sum: v = e.calcSum; break;
                case CalcFunc::Count: v = static_cast<double>(e.calcCount); break;
                case CalcFunc::Average: v = e.calcCount ? rtl::Div15(e.calcSum, static_cast<double>(e.calcCount)) : 0; break;
                case CalcFunc::Min: v = e.calcMin; break;
                case CalcFunc::Max: v = e.calcMax; break;
            }
            if (e.displayFormat.empty()) out += rtl::FloatToStr(v);
            else StateOf(r, e).Memo().AppendNumber(out, e.displayFormat, v);
            return;
        }
        case ElementKind::Variable:
            if (e.displayFormat.empty()) out += FormatValue(e.displayFormat, e.value);
            else StateOf(r, e).Memo().AppendValue(out, e.displayFormat, e.value);
            return;
        case ElementKind::SystemVariable:
            switch (e.system) {
                case SystemKind::PageNumber:
                    out += std::to_string(pageNumber_);  // rewritten when placed
                    return;
                case SystemKind::PageCount:
                case SystemKind::PageSetDesc:
                    deferred = true;
                    return;
                case SystemKind::PrintDate:
                    out += FormatDate(e.displayFormat.empty() ? "dd/mm/yyyy" : e.displayFormat, rtl::DateOf(printTime_));
                    return;
                case SystemKind::PrintTime:
                    out += FormatDate(e.displayFormat.empty() ? "hh:nn:ss" : e.displayFormat, printTime_);
                    return;
                case SystemKind::PrintDateTime:
                case SystemKind::DateTime:
                    out += FormatDate(e.displayFormat.empty() ? "dd/mm/yyyy hh:nn:ss" : e.displayFormat, printTime_);
                    return;
                case SystemKind::UserName:
                    out += user_;
                    return;
            }
            return;
        default:
            return;
    }
}

void Engine::AddText(Slice& s, float x, float y, float w, float h, const Font& f, Align a, bool wrap,
                     const std::string& text) {
    Item it;
    it.kind = ItemKind::Text;
    it.align = a;
    it.flags = wrap ? 1 : 0;
    it.font = doc_->InternFont(f);
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    it.a = static_cast<uint32_t>(s.text.size());
    it.b = static_cast<uint32_t>(text.size());
    s.text += text;
    s.items.push_back(it);
}

void Engine::AddTextItem(Slice& s, float x, float y, float w, float h, uint16_t font, Align a, bool wrap,
                         size_t from) {
    Item it;
    it.kind = ItemKind::Text;
    it.align = a;
    it.flags = wrap ? 1 : 0;
    it.font = font;
    it.x = x;
    it.y = y;
    it.w = w;
    it.h = h;
    it.a = static_cast<uint32_t>(from);
    it.b = static_cast<uint32_t>(s.text.size() - from);
    s.items.push_back(it);
}

void Engine::CutToBox(Slice& s, size_t from, const Font& f, double width) {
    // The devices clip a line only past half a point beyond its box.
    constexpr double kClipSlack = 0.5 / 72 * 25.4;  // mm
    const std::string_view text = std::string_view(s.text).substr(from);
    if (text.find('\n') != std::string_view::npos || TextAdvance(text, f) <= width + kClipSlack) return;
    std::string cut = CutWithEllipsis(text, f, width);
    s.text.resize(from);
    s.text += cut;
}

// A figure wider than its box steps its font down by half points to the smallest figure font, then
// grows into the free room on its left; beyond that (more digits than the layout was checked for)
// it steps down further, so it is never cut or printed over its neighbour. Its right edge, which
// it shares with its column, stays; so does its baseline.
void Engine::FitFigure(const Element& e, Item& it, std::string_view text) {
    constexpr double kFits = 0.01;  // mm
    double w = TextAdvance(text, e.font);
    if (w <= it.w + kFits) return;
    Font f = e.font;
    while (w > it.w + kFits && f.size > kMinFigureFont) {
        f.size = std::max(kMinFigureFont, f.size - 0.5);
        w = TextAdvance(text, f);
    }
    if (w > it.w + kFits && currentBand_) {
        const double grow = std::min(w - it.w + 2 * kFits, FreeSpaceLeft(*currentBand_, e, true));
        it.x -= static_cast<float>(grow);
        it.w += static_cast<float>(grow);
    }
    while (w > it.w + kFits && f.size > 1) {
        f.size -= 0.25;
        w = TextAdvance(text, f);
    }
    it.y += static_cast<float>(FontAscent(e.font) - FontAscent(f));
    it.font = doc_->InternFont(f);
}

double Engine::RenderElement(Report& r, Element& e, double x, double y, double h, Slice& s) {
    float fx = static_cast<float>(x), fy = static_cast<float>(y), fw = static_cast<float>(e.width),
          fh = static_cast<float>(h);
    if (!e.transparent && e.kind != ElementKind::Shape && e.kind != ElementKind::Line) {
        Item bg;
        bg.kind = ItemKind::Rect;
        bg.flags = 1;
        bg.fill = e.backColor;
        bg.x = fx, bg.y = fy, bg.w = fw, bg.h = fh;
        s.items.push_back(bg);
    }
    switch (e.kind) {
        case ElementKind::Label:
        case ElementKind::DBText:
        case ElementKind::Memo:
        case ElementKind::DBMemo:
        case ElementKind::Calc:
        case ElementKind::Variable:
        case ElementKind::SystemVariable: {
            bool deferred = false;
            uint16_t font = FontOf(StateOf(r, e), e.font);
            size_t from = s.text.size();
            // A pass that only counts pages needs no texts but those that may be cut at a page's foot.
            if (pass_ == passes_ || e.wordWrap || e.kind == ElementKind::SystemVariable)
                AppendElementText(r, e, deferred, s.text);
            bool wrap = e.wordWrap || e.kind == ElementKind::Memo || e.kind == ElementKind::DBMemo;
            // A one-line text wider than its box would be clipped silently: it ends in an ellipsis.
            if (!wrap && e.align != Align::Right && s.text.size() > from) CutToBox(s, from, e.font, fw);
            AddTextItem(s, fx, fy, fw, fh, font, e.align, wrap && e.wordWrap, from);
            if (e.align == Align::Right && !e.wordWrap && s.text.size() > from &&
                (e.kind == ElementKind::DBText || e.kind == ElementKind::Calc || e.kind == ElementKind::Variable))
                FitFigure(e, s.items.back(), std::string_view(s.text).substr(from));
            if (deferred || (e.kind == ElementKind::SystemVariable && e.system == SystemKind::PageNumber))
                s.deferred.push_back({static_cast<uint32_t>(s.items.size() - 1), e.system, e.displayFormat});
            break;
        }
        case ElementKind::Shape: {
            Item it;
            it.kind = e.shape == ShapeKind::Ellipse ? ItemKind::Ellipse
                      : e.shape == ShapeKind::RoundRect ? ItemKind::RoundRect
                                                        : ItemKind::Rect;
            it.flags = static_cast<uint8_t>((e.brushClear ? 0 : 1) | (e.penWidth > 0 ? 2 : 0));
            it.fill = e.brushColor;
            it.color = e.penColor;
            it.pen = static_cast<float>(e.penWidth);
            it.x = fx, it.y = fy, it.w = fw, it.h = fh;
            s.items.push_back(it);
            break;
        }
        case ElementKind::Line: {
            Item it;
            it.kind = ItemKind::Line;
            it.flags = e.dashed ? 1 : 0;
            it.color = e.penColor;
            it.pen = static_cast<float>(e.penWidth);
            switch (e.linePosition) {
                case LinePosition::Top: it.x = fx, it.y = fy, it.w = fw, it.h = 0; break;
                case LinePosition::Bottom: it.x = fx, it.y = fy + fh, it.w = fw, it.h = 0; break;
                case LinePosition::Left: it.x = fx, it.y = fy, it.w = 0, it.h = fh; break;
                case LinePosition::Right: it.x = fx + fw, it.y = fy, it.w = 0, it.h = fh; break;
            }
            s.items.push_back(it);
            break;
        }
        case ElementKind::CheckBox: {
            float side = std::min(fw, fh);
            Item box;
            box.kind = ItemKind::Rect;
            box.flags = 2;
            box.pen = 0.2f;
            box.x = fx, box.y = fy, box.w = side, box.h = side;
            s.items.push_back(box);
            if (e.checked) {
                Item l1;
                l1.kind = ItemKind::Line;
                l1.pen = 0.3f;
                l1.x = fx + side * 0.2f, l1.y = fy + side * 0.5f, l1.w = side * 0.25f, l1.h = side * 0.3f;
                Item l2 = l1;
                l2.x = fx + side * 0.45f, l2.y = fy + side * 0.8f, l2.w = side * 0.35f, l2.h = -side * 0.6f;
                s.items.push_back(l1);
                s.items.push_back(l2);
            }
            if (!e.caption.empty())
                AddText(s, fx + side + 1, fy, std::max(0.0f, fw - side - 1), fh, e.font, Align::Left, false, e.caption);
            break;
        }
        case ElementKind::Image:
        case ElementKind::DBImage: {
            std::shared_ptr<const Picture> pic = e.picture;
            if (e.kind == ElementKind::DBImage) {
                pic.reset();
                Pipeline* p = ElementPipeline(r, e);
                std::string bytes = p ? p->Blob(e.dataField) : std::string();
                auto np = std::make_shared<Picture>();
                if (!bytes.empty() && ReadPngSize(bytes, np->width, np->height)) {
                    np->png = std::move(bytes);
                    pic = np;
                }
            }
            if (!pic) break;
            Item it;
            it.kind = ItemKind::Image;
            it.flags = e.stretchImage ? 1 : 0;
            it.a = doc_->AddPicture(pic);
            it.x = fx, it.y = fy, it.w = fw, it.h = fh;
            s.items.push_back(it);
            break;
        }
        case ElementKind::Region: {
            if (e.OnPrint) e.OnPrint(e);
            if (!e.visible) break;
            double dy = y - e.top;  // children are in band coordinates
            for (auto& c : e.children)
                if (c->visible) RenderElement(r, *c, x - e.left + c->left, c->top + dy, ElementHeight(r, *c), s);
            break;
        }
        case ElementKind::BarCode: {
            double units = 0;
            for (char c : e.bars) units += c == '1' ? e.barRatio : 1;
            if (units <= 0) break;
            double module = e.width / units, bx = x;
            for (size_t k = 0; k < e.bars.size(); ++k) {
                double w = (e.bars[k] == '1' ? e.barRatio : 1) * module;
                if (k % 2 == 0) {  // bars and spaces alternate, bar first
                    Item bar;
                    bar.kind = ItemKind::Rect;
                    bar.flags = 1 | 4;  // a bar: pictures draw it on whole pixels
                    bar.fill = 0x000000;
                    bar.x = static_cast<float>(bx), bar.y = fy, bar.w = static_cast<float>(w), bar.h = fh;
                    s.items.push_back(bar);
                }
                bx += w;
            }
            break;
        }
        case ElementKind::SubReport:
            break;
    }
    return h;
}

// ---------------------------------------------------------------- placement

void Engine::Emit(Slice& s) {
    if (direct_) {
        PlaceRaw(s, y_);
        y_ += s.height;
        return;
    }
    if (bufferDepth_ > 0) {
        s.buffered = true;
        for (const Active& a : active_)
            if (a.headerEmitted && a.group->header && a.group->header->visible && a.group->reprintHeader)
                s.reprint.push_back({a.report, a.group, a.xoff});
        s.pending = std::move(pendingPage_);
        buffer_.push_back(s);
        pendingPage_.clear();
        NoteHeader(s);
        return;
    }
    Place(s);
    pendingPage_.clear();
    NoteHeader(s);
}

void Engine::NoteHeader(const Slice& s) {
    if (!s.band || s.band->kind != BandKind::GroupHeader) return;
    for (size_t i = active_.size(); i-- > 0;)
        if (active_[i].group->header.get() == s.band) {
            active_[i].headerEmitted = true;
            return;
        }
}

void Engine::FlushBuffer(size_t from) {
    std::vector<Slice> block(std::make_move_iterator(buffer_.begin() + static_cast<ptrdiff_t>(from)),
                             std::make_move_iterator(buffer_.end()));
    buffer_.resize(from);
    double total = 0;
    for (const Slice& s : block) total += s.height;
    if (!block.empty() && (!pageOpen_ || (pageHasBody_ && y_ + total > BodyBottom() + 1e-6))) {
        // The block's rows count on the page it goes to: their page calcs leave the old one.
        std::vector<PendingCalc> moved;
        for (Slice& s : block) moved.insert(moved.end(), s.pending.begin(), s.pending.end());
        pendingPage_.assign(moved.rbegin(), moved.rend());
        RestorePending(false);  // back to the state before the block's first row
        pendingPage_.clear();
        StartPage(&block.front().reprint);  // the headers open when the block began, none of its own
        pendingPage_ = std::move(moved);
        RestorePending(true);
        pendingPage_.clear();
    }
    for (Slice& s : block) Place(s);
}

void Engine::Place(Slice& s) {
    const std::vector<Reprint>* reprint = s.buffered ? &s.reprint : nullptr;
    if (!pageOpen_) StartPage(reprint);
    if (s.items.empty() && y_ + s.height > BodyBottom() + 1e-6) {
        // Blank space that does not fit ends the page; it never opens one of its own.
        y_ = BodyBottom();
        return;
    }
    Slice rest;
    while (y_ + s.height > BodyBottom() + 1e-6) {
        // A slice that a fresh page holds whole (below the headers it repeats) starts one; a taller
        // one (a long memo) is cut at this body's foot and goes on.
        if (pageHasBody_ && s.height <= BodyBottom() - bodyTop_ + 1e-6) {
            StartPage(reprint);
            continue;
        }
        if (!SplitSlice(s, BodyBottom() - y_, rest)) break;
        PlaceRaw(s, y_);
        pageHasBody_ = true;
        StartPage(reprint);
        s = std::move(rest);
        rest = Slice();
    }
    if (pageHasBody_ && y_ + s.height > BodyBottom() + 1e-6) StartPage(reprint);
    PlaceRaw(s, y_);
    y_ += s.height;
    pageHasBody_ = true;  // an oversized slice still prints, once, on a fresh page
}

bool Engine::SplitSlice(Slice& s, double cut, Slice& rest) {
    // Only wrapped texts that cross the cut can continue; the rest of the slice is moved below it.
    if (cut <= 0 || !s.deferred.empty()) return false;
    // The page ends after the last whole line of the first text that crosses the cut.
    auto crosses = [&](const Item& it) {
        return it.kind == ItemKind::Text && (it.flags & 1) && it.y < cut && it.y + it.h > cut + 1e-6;
    };
    double lineCut = cut;
    bool crossing = false;
    for (const Item& it : s.items)
        if (crosses(it)) {
            double used = 0;
            FitTextLines(std::string_view(s.text).substr(it.a, it.b), doc_->FontAt(it.font), it.w, cut - it.y, used);
            lineCut = std::min(lineCut, it.y + used);
            crossing = true;
        }
    if (!crossing) return false;
    Slice head;
    head.band = rest.band = s.band;
    head.reprint = rest.reprint = s.reprint;
    head.buffered = rest.buffered = s.buffered;
    head.body = rest.body = s.body;
    double restHeight = 0;
    for (const Item& it : s.items) {
        std::string_view t = std::string_view(s.text).substr(it.kind == ItemKind::Text ? it.a : 0,
                                                             it.kind == ItemKind::Text ? it.b : 0);
        auto add = [](Slice& into, Item item, std::string_view text) {
            if (item.kind == ItemKind::Text) {
                item.a = static_cast<uint32_t>(into.text.size());
                item.b = static_cast<uint32_t>(text.size());
                into.text += text;
            }
            into.items.push_back(item);
        };
        if (it.y + it.h <= lineCut + 1e-6 || (it.kind != ItemKind::Text && it.y < lineCut)) {
            add(head, it, t);  // a box or line that spans the cut stays where it starts
        } else if (!crosses(it)) {
            Item moved = it;
            moved.y = std::max(0.0f, moved.y - static_cast<float>(lineCut));
            restHeight = std::max(restHeight, static_cast<double>(moved.y + moved.h));
            add(rest, moved, t);
        } else {
            double used = 0;
            size_t n = FitTextLines(t, doc_->FontAt(it.font), it.w, cut - it.y, used);
            Item first = it, second = it;
            first.h = static_cast<float>(cut - it.y);
            add(head, first, t.substr(0, n));
            std::string_view tail = t.substr(n);
            while (!tail.empty() && (tail.front() == '\n' || tail.front() == ' ')) tail.remove_prefix(1);
            second.y = 0;
            second.h = std::max(0.0f, it.h - static_cast<float>(used));
            restHeight = std::max(restHeight, static_cast<double>(second.h));
            add(rest, second, tail);
        }
    }
    head.height = cut;
    rest.height = std::max(restHeight, s.height - lineCut);
    s = std::move(head);
    return true;
}

void Engine::PlaceRaw(Slice& s, double y) {
    if (!pageOpen_) StartPage(nullptr);
    Page& p = doc_->pages.back();
    size_t base = p.items.size();
    if (p.items.capacity() < base + s.items.size()) p.items.reserve(std::max<size_t>(256, (base + s.items.size()) * 2));
    uint32_t textBase = static_cast<uint32_t>(p.text.size());
    p.text += s.text;
    p.items.insert(p.items.end(), s.items.begin(), s.items.end());
    for (auto it = p.items.begin() + static_cast<ptrdiff_t>(base); it != p.items.end(); ++it) {
        it->y += static_cast<float>(y);
        if (it->kind == ItemKind::Text) it->a += textBase;
    }
    if (s.band && !s.band->name.empty()) {
        auto [bn, fresh] = bandNames_.try_emplace(s.band, 0);
        if (fresh) bn->second = doc_->InternBandName(s.band->name);
        p.bands.push_back({bn->second, static_cast<float>(y), static_cast<float>(s.height)});
    }
    for (const Deferred& d : s.deferred) {
        Item& it = p.items[base + d.item];
        if (d.kind == SystemKind::PageNumber) {
            std::string t = std::to_string(pageNumber_);
            it.a = static_cast<uint32_t>(p.text.size());
            it.b = static_cast<uint32_t>(t.size());
            p.text += t;
        } else {
            pageCountItems_.push_back({pageNumber_ - 1, Deferred{static_cast<uint32_t>(base + d.item), d.kind, d.format}});
        }
    }
}

void Engine::StartPage(const std::vector<Reprint>* reprint) {
    if (pageOpen_) {
        // The record in hand goes with its band: the old page's footer does not see it.
        if (!pendingPage_.empty()) RestorePending(false);
        FinishPage();
    }
    Page p = std::move(spare_);
    spare_ = Page();
    p.items.clear();
    p.text.clear();
    p.bands.clear();
    p.items.reserve(lastItems_ + 16);
    p.text.reserve(lastText_ + 256);
    p.bands.reserve(lastBands_ + 4);
    p.width = root_.page.paperWidth;
    p.height = root_.page.paperHeight;
    doc_->pages.push_back(std::move(p));
    ++pageNumber_;
    pageOpen_ = true;
    pageHasBody_ = false;
    y_ = root_.page.marginTop;
    for (auto& a : active_) ResetCalcs(*a.report, "page");
    ResetCalcs(root_, "page");
    RestorePending(true);
    ++direct_;
    PrintBand(root_, root_.pageHeader.get(), 0);
    // Group headers of the groups still open are repeated, outer first; a buffered block's are
    // those open when its slice was emitted.
    std::vector<Reprint> heads;
    if (reprint) {
        heads = *reprint;
    } else {
        for (const Active& a : active_)
            if (a.headerEmitted && a.group->header && a.group->header->visible && a.group->reprintHeader)
                heads.push_back({a.report, a.group, a.xoff});
    }
    if (pageNumber_ > 1)
        for (const Reprint& h : heads) {
            Group* g = h.group;
            bool wasVisible = g->header->visible;
            g->header->visible = true;
            PrintBand(*h.report, g->header.get(), h.xoff);
            g->header->visible = wasVisible;
        }
    --direct_;
    bodyTop_ = y_;
}

void Engine::FinishPage() {
    if (!pageOpen_) return;
    if (root_.pageFooter && root_.pageFooter->visible) {
        ++direct_;
            double keep = y_;
        y_ = root_.page.paperHeight - root_.page.marginBottom - root_.pageFooter->height;
        PrintBand(root_, root_.pageFooter.get(), 0);
        y_ = keep;
            --direct_;
    }
    pageOpen_ = false;
    ui::App().Progress(ui::Tr("Páginas montadas: ") + std::to_string(pageNumber_));
    Page& p = doc_->pages.back();
    lastItems_ = p.items.size();
    lastText_ = p.text.size();
    lastBands_ = p.bands.size();
    if (sink_ || open_ || pass_ < passes_) {
        ReleasePage();
        return;
    }
    // A kept page (a preview holds every page) gives back what its growth reserved beyond a little.
    auto fit = [](auto& v) {
        if (v.capacity() > v.size() + v.size() / 8 + 16) v.shrink_to_fit();
    };
    fit(p.items);
    fit(p.text);
    fit(p.bands);
}

void Engine::ReleasePage() {
    Page p = std::move(doc_->pages.back());
    doc_->pages.pop_back();
    std::vector<CountItem> counts;
    for (; !pageCountItems_.empty() && pageCountItems_.back().first == pageNumber_ - 1; pageCountItems_.pop_back())
        counts.push_back({pageCountItems_.back().second.item, pageCountItems_.back().second.kind == SystemKind::PageSetDesc});
    struct Recycle {
        Engine& e;
        Page& p;
        ~Recycle() { e.spare_ = std::move(p); }
    } recycle{*this, p};
    if (pass_ < passes_) return;  // a layout pass only counts its pages
    if (sink_ && !held_ && knownCount_ == 0 && sink_->KeepsCountItems()) return sink_->TakeCounted(*doc_, p, counts);
    if (held_ || !sink_ || (!counts.empty() && knownCount_ == 0)) {
        if (!held_) held_ = std::make_unique<PageSpool>();
        held_->Add(p, counts);
        return;
    }
    for (const CountItem& c : counts) FillPageCount(p, c, pageNumber_, knownCount_);
    sink_->Take(*doc_, p);
}

// ---------------------------------------------------------------- Report entry points

std::shared_ptr<Document> RunEngine(Report& r, PageSink* sink) {
    // A sink that fills the page counts in as it hands its pages out needs no counting pass: its
    // pages come from the first pass on, the same pages the second pass would give.
    const bool counting = r.settings.twoPass && !(sink && sink->KeepsCountItems());
    Engine e(r, counting ? 2 : 1, sink);
    return e.Run();
}

std::shared_ptr<Document> RunEngineCounted(Report& r, std::function<PageSink*(int)> open) {
    Engine e(r, r.settings.twoPass ? 2 : 1, std::move(open));
    return e.Run();
}

}  // namespace report
