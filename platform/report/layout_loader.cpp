// Reads a layout data file (JSON) into a Report: units are converted to millimetres on load,
// fonts inherit the report's default font, and every misspelt key is an error that names it.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>

#include "platform/report/format.h"
#include "platform/report/report.h"
#include "platform/report/text_metrics.h"
#include "platform/rtl/exception.h"

namespace report {

namespace {

using nlohmann::json;

// Carried by value down the layout tree, so each report, band and element works on its own copy. A
// report's units and default font therefore reach everything read beneath it, including subreports
// that set neither, and `where` grows into the slash-separated path of names that every error
// message quotes.
struct Ctx {
    double unit = 1.0;  // millimetres per layout unit
    Font font;
    std::string where;
};

// Marked [[noreturn]] so that Color, ReadAlign and UnitOf can end on a call to it without a return
// statement. Every layout error raised by this reader goes through here and carries the current
// path.
[[noreturn]] void Fail(const Ctx& c, const std::string& what) {
    throw rtl::Exception("Layout inválido (" + c.where + "): " + what);
}

// A value that is not an object fails, and so does the first key found that is not in `allowed`,
// which the message names. Keys are only rejected here: whether the allowed ones hold the right
// types is left to the reader of each key.
void CheckKeys(const Ctx& c, const json& j, std::initializer_list<const char*> allowed) {
    if (!j.is_object()) Fail(c, "objeto esperado");
    std::set<std::string> ok(allowed.begin(), allowed.end());
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!ok.count(it.key())) Fail(c, "chave desconhecida \"" + it.key() + "\"");
}

// A missing key returns `def` as it stands, without scaling, so defaults must already be in
// millimetres. A present value is multiplied by the unit: with "in" units, 2 becomes 50.8 mm. A
// non-number is an error that names the key.
double Len(const Ctx& c, const json& j, const char* key, double def = 0) {
    if (!j.contains(key)) return def;
    if (!j[key].is_number()) Fail(c, std::string(key) + " deve ser número");
    return j[key].get<double>() * c.unit;
}

// The key is checked with contains first because operator[] on a const json must not be used for a
// missing key. A value of the wrong type throws a json::exception, which FromJson turns into a
// layout error without the path.
std::string Str(const json& j, const char* key, const std::string& def = {}) {
    return j.contains(key) ? j[key].get<std::string>() : def;
}
bool Bool(const json& j, const char* key, bool def) { return j.contains(key) ? j[key].get<bool>() : def; }

// An integer is taken as it stands. A string is looked up among the names, or read as hex when it
// is seven characters starting with '#': "#000080" gives 0x000080, the same value as "navy".
// Anything else fails, and a non-string non-integer throws from get.
uint32_t Color(const Ctx& c, const json& v) {
    if (v.is_number_integer()) return v.get<uint32_t>();
    std::string s = v.get<std::string>();
    static const std::map<std::string, uint32_t> named = {
        {"black", 0x000000}, {"white", 0xFFFFFF}, {"navy", 0x000080}, {"red", 0xFF0000}, {"gray", 0x808080},
        {"silver", 0xC0C0C0}, {"blue", 0x0000FF}, {"green", 0x008000}, {"maroon", 0x800000}};
    if (auto it = named.find(s); it != named.end()) return it->second;
    if (s.size() == 7 && s[0] == '#') return static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
    Fail(c, "cor inválida \"" + s + "\"");
}

// Starts from `base`, so only the keys present override it. A missing font arrives as null and
// returns `base` unchanged, which is how elements inherit the report's font. The size is not
// multiplied by the layout unit, unlike lengths.
Font ReadFont(const Ctx& c, const json& j, const Font& base) {
    Font f = base;
    if (!j.is_object()) return f;
    CheckKeys(c, j, {"name", "size", "bold", "italic", "underline", "color"});
    f.name = Str(j, "name", f.name);
    if (j.contains("size")) f.size = j["size"].get<double>();
    f.bold = Bool(j, "bold", f.bold);
    f.italic = Bool(j, "italic", f.italic);
    f.underline = Bool(j, "underline", f.underline);
    if (j.contains("color")) f.color = Color(c, j["color"]);
    return f;
}

// A missing align means left; any other value that is not one of the four names fails.
Align ReadAlign(const Ctx& c, const json& j) {
    std::string a = Str(j, "align", "left");
    if (a == "left") return Align::Left;
    if (a == "center") return Align::Center;
    if (a == "right") return Align::Right;
    if (a == "justify") return Align::Justify;
    Fail(c, "alinhamento inválido \"" + a + "\"");
}

// `bits` counts the bits held in `val` beyond the next whole byte. It starts at -8, and each
// character adds 6. Once it reaches zero or more, the top byte is emitted and 8 is taken off. Four
// characters thus give three bytes: -2, 4 (emit), 2 (emit), 0 (emit). Padding and whitespace are
// skipped wherever they appear.
std::string Base64Decode(const Ctx& c, const std::string& in) {
    static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -8;
    for (char ch : in) {
        if (ch == '=' || ch == '\n' || ch == '\r' || ch == ' ') continue;
        size_t p = chars.find(ch);
        if (p == std::string::npos) Fail(c, "imagem em base64 inválida");
        val = (val << 6) + static_cast<int>(p);
        bits += 6;
        if (bits >= 0) {
            out.push_back(static_cast<char>((val >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

// Declared ahead because elements contain subreports and reports contain bands of elements:
// ReadElement and ReadReport call each other.
std::unique_ptr<Report> ReadReport(Ctx c, const json& j, Report* parent);

// The name is read before the keys are checked so that even an unknown-key error names the
// element. Its children are read with this element's path.
std::unique_ptr<Element> ReadElement(const Ctx& pc, const json& j, Report& owner) {
    Ctx c = pc;
    auto e = std::make_unique<Element>();
    e->name = Str(j, "name");
    c.where = pc.where + "/" + e->name;
    CheckKeys(c, j,
              {"type", "name", "left", "top", "width", "height", "visible", "font", "align", "wordWrap", "stretch",
               "transparent", "backColor", "caption", "lines", "field", "pipeline", "format", "shiftRelativeTo",
               "shape", "position", "penWidth", "penColor", "brushColor", "checked", "image", "stretchImage", "func",
               "reset", "kind", "elements", "report", "keepTogether", "value", "bars", "ratio", "dashed", "total"});
    static const std::map<std::string, ElementKind> kinds = {
        {"label", ElementKind::Label},   {"dbtext", ElementKind::DBText},     {"memo", ElementKind::Memo},
        {"dbmemo", ElementKind::DBMemo}, {"shape", ElementKind::Shape},       {"line", ElementKind::Line},
        {"checkbox", ElementKind::CheckBox}, {"image", ElementKind::Image},   {"dbimage", ElementKind::DBImage},
        {"calc", ElementKind::Calc},     {"variable", ElementKind::Variable}, {"system", ElementKind::SystemVariable},
        {"subreport", ElementKind::SubReport}, {"region", ElementKind::Region}, {"barcode", ElementKind::BarCode}};
    // A missing type reads as an empty string, which matches no kind and fails like a misspelt
    // one.
    auto k = kinds.find(Str(j, "type"));
    if (k == kinds.end()) Fail(c, "tipo de elemento inválido \"" + Str(j, "type") + "\"");
    e->kind = k->second;
    e->left = Len(c, j, "left");
    e->top = Len(c, j, "top");
    e->width = Len(c, j, "width");
    e->height = Len(c, j, "height");
    e->visible = Bool(j, "visible", true);
    // `c.font` is the enclosing report's default font, so an element font object only needs the
    // keys that differ from it.
    e->font = ReadFont(c, j.value("font", json()), c.font);
    e->align = ReadAlign(c, j);
    e->wordWrap = Bool(j, "wordWrap", false);
    e->stretch = Bool(j, "stretch", false);
    // Elements are transparent unless the layout says otherwise.
    e->transparent = Bool(j, "transparent", true);
    if (j.contains("backColor")) e->backColor = Color(c, j["backColor"]);
    e->caption = Str(j, "caption");
    if (j.contains("lines")) e->lines = j["lines"].get<std::vector<std::string>>();
    e->dataField = Str(j, "field");
    e->pipeline = Str(j, "pipeline");
    e->displayFormat = Str(j, "format");
    e->shiftRelativeTo = Str(j, "shiftRelativeTo");
    e->total = Bool(j, "total", false);
    // Only "ellipse"/"circle" and "roundrect" are recognised; any other value, absent included,
    // gives Rectangle without an error.
    std::string shape = Str(j, "shape", "rectangle");
    e->shape = shape == "ellipse" || shape == "circle" ? ShapeKind::Ellipse
               : shape == "roundrect"                  ? ShapeKind::RoundRect
                                                       : ShapeKind::Rectangle;
    // As with shape, any value other than bottom, left or right gives Top.
    std::string pos = Str(j, "position", "top");
    e->linePosition = pos == "bottom" ? LinePosition::Bottom
                      : pos == "left" ? LinePosition::Left
                      : pos == "right" ? LinePosition::Right
                                       : LinePosition::Top;
    // The pen width is a length and is scaled by the unit, e.g. 0.5 in "mm" stays 0.5 mm.
    if (j.contains("penWidth")) e->penWidth = j["penWidth"].get<double>() * c.unit;
    if (j.contains("penColor")) e->penColor = Color(c, j["penColor"]);
    if (j.contains("brushColor")) {
        // The string "clear" sets only the flag and leaves brushColor as it was. Any other value
        // is parsed as a colour and clears the flag. With no key, both keep Element's defaults.
        if (j["brushColor"] == "clear") {
            e->brushClear = true;
        } else {
            e->brushClear = false;
            e->brushColor = Color(c, j["brushColor"]);
        }
    }
    e->checked = Bool(j, "checked", false);
    if (j.contains("image")) e->SetPictureFromBytes(Base64Decode(c, j["image"].get<std::string>()));
    e->stretchImage = Bool(j, "stretchImage", false);
    e->dashed = Bool(j, "dashed", false);
    e->bars = Str(j, "bars");
    // The check runs whether or not "ratio" is present, so it also applies to the ratio Element
    // starts with.
    if (j.contains("ratio")) e->barRatio = j["ratio"].get<double>();
    if (e->barRatio < 1) Fail(c, "razão de barras inválida");
    static const std::map<std::string, CalcFunc> funcs = {{"sum", CalcFunc::Sum},
                                                          {"count", CalcFunc::Count},
                                                          {"average", CalcFunc::Average},
                                                          {"min", CalcFunc::Min},
                                                          {"max", CalcFunc::Max}};
    // Without "func", the element keeps its default function; a present but unknown name fails.
    if (j.contains("func")) {
        auto f = funcs.find(Str(j, "func"));
        if (f == funcs.end()) Fail(c, "função inválida \"" + Str(j, "func") + "\"");
        e->func = f->second;
    }
    e->resetGroup = Str(j, "reset");
    // System variable names are matched exactly, case included.
    if (j.contains("kind")) {
        static const std::map<std::string, SystemKind> sys = {
            {"PageNumber", SystemKind::PageNumber},       {"PageCount", SystemKind::PageCount},
            {"PageSetDesc", SystemKind::PageSetDesc},     {"PrintDateTime", SystemKind::PrintDateTime},
            {"PrintDate", SystemKind::PrintDate},         {"PrintTime", SystemKind::PrintTime},
            {"DateTime", SystemKind::DateTime},           {"UserName", SystemKind::UserName}};
        auto s = sys.find(Str(j, "kind"));
        if (s == sys.end()) Fail(c, "variável de sistema inválida \"" + Str(j, "kind") + "\"");
        e->system = s->second;
    }
    // An integer becomes an int32 Variant, another number a double, and a string a string.
    // Booleans, null, arrays and objects leave `value` untouched without an error.
    if (j.contains("value")) {
        const json& v = j["value"];
        if (v.is_number_integer()) e->value = rtl::Variant(v.get<int32_t>());
        else if (v.is_number()) e->value = rtl::Variant(v.get<double>());
        else if (v.is_string()) e->value = rtl::Variant(v.get<std::string>());
    }
    if (j.contains("elements"))
        for (const json& cj : j["elements"]) e->children.push_back(ReadElement(c, cj, owner));
    // The nested report gets this element's owner as parent and inherits the context, so its
    // units, font and path continue from here. An unnamed one takes the element's name, but only
    // after it has been read, so its own errors show the path without it.
    if (e->kind == ElementKind::SubReport) {
        if (!j.contains("report")) Fail(c, "sub-relatório sem \"report\"");
        e->subReport = ReadReport(c, j["report"], &owner);
        if (e->subReport->name.empty()) e->subReport->name = e->name;
    }
    e->keepTogether = Bool(j, "keepTogether", false);
    return e;
}

std::unique_ptr<Band> ReadBand(const Ctx& pc, const json& j, BandKind kind, Report& owner) {
    Ctx c = pc;
    auto b = std::make_unique<Band>();
    b->kind = kind;
    b->name = Str(j, "name");
    c.where = pc.where + "/" + b->name;
    // A band has no "kind" key; its kind comes from where it appears in the report.
    CheckKeys(c, j, {"name", "height", "visible", "dynamic", "elements"});
    b->height = Len(c, j, "height");
    b->visible = Bool(j, "visible", true);
    b->dynamic = Bool(j, "dynamic", false);
    if (j.contains("elements"))
        for (const json& ej : j["elements"]) b->elements.push_back(ReadElement(c, ej, owner));
    // A band of fixed height prints what lies inside it: an element hanging below would overprint
    // the next band.
    if (!b->dynamic) {
        // std::function rather than a plain lambda so that the walk can call itself for nested
        // children.
        std::function<void(const std::vector<std::unique_ptr<Element>>&)> inside =
            [&](const std::vector<std::unique_ptr<Element>>& els) {
                for (const auto& e : els) {
                    // The tolerance is 0.01 mm: in a 10 mm band, an element at top 8 passes with
                    // height 2.005 (ends at 10.005) and fails with height 2.02. Children are
                    // compared with the band's height using their own top as it stands. Only the
                    // vertical extent is checked; left and width are not.
                    if (e->top < -0.01 || e->top + e->height > b->height + 0.01) {
                        char buf[96];
                        std::snprintf(buf, sizeof buf, "%.2f a %.2f mm, banda de %.2f mm", e->top, e->top + e->height,
                                      b->height);
                        Fail(c, "elemento " + e->name + " fora da banda (" + buf + ")");
                    }
                    inside(e->children);
                }
            };
        inside(b->elements);
    }
    return b;
}

// Gives millimetres per layout unit: "pt" is 25.4/72, about 0.353 mm, and "px" is 25.4/96, about
// 0.265 mm. It is called only when a report names its units, so otherwise the unit stays the one
// inherited.
double UnitOf(const Ctx& c, const std::string& u) {
    if (u == "mm") return 1.0;
    if (u == "in") return 25.4;
    if (u == "px") return 25.4 / 96.0;
    if (u == "pt") return 25.4 / 72.0;
    Fail(c, "unidade inválida \"" + u + "\"");
}

// A right-aligned number of one line: the figures that FitFigure fits to their box.
bool IsFigure(const Element& e) {
    // The format must contain a '0' or '#' for the element to count as a figure.
    return e.align == Align::Right && !e.wordWrap &&
           (e.kind == ElementKind::DBText || e.kind == ElementKind::Calc || e.kind == ElementKind::Variable) &&
           e.displayFormat.find_first_of("0#") != std::string::npos;
}

// What an element names must exist: a calc's reset group among its report's groups (or "page"),
// the element it shifts below in its own band. A misspelt name would never reset or never move.
void CheckNames(const Ctx& c, const Report& r) {
    // Null bands are skipped, so a report without a title, summary or group header needs no
    // special case.
    auto band = [&](const Band* b) {
        if (!b) return;
        std::function<void(const std::vector<std::unique_ptr<Element>>&)> walk =
            [&](const std::vector<std::unique_ptr<Element>>& els) {
                for (const auto& e : els) {
                    std::string at = "banda " + b->name + ", elemento " + e->name + ": ";
                    // An empty reset group and the literal "page" are accepted without looking at
                    // the groups.
                    if (e->kind == ElementKind::Calc && !e->resetGroup.empty() && e->resetGroup != "page" &&
                        std::none_of(r.groups.begin(), r.groups.end(),
                                     [&](const Group& g) { return g.name == e->resetGroup; }))
                        Fail(c, at + "grupo de reinício desconhecido \"" + e->resetGroup + "\"");
                    // The total flag is allowed only where FiguresWithoutRoom looks for totals:
                    // right-aligned figures in a group footer or the summary.
                    if (e->total && (!IsFigure(*e) || (b->kind != BandKind::GroupFooter && b->kind != BandKind::Summary)))
                        Fail(c, at + "total que não é um número alinhado à direita num rodapé de grupo ou resumo");
                    // The reference is sought only among the element's siblings in the same list,
                    // so a child cannot name an element of the band's top level. An element naming
                    // itself is not accepted as its own reference.
                    if (!e->shiftRelativeTo.empty() &&
                        std::none_of(els.begin(), els.end(),
                                     [&](const auto& o) { return o.get() != e.get() && o->name == e->shiftRelativeTo; }))
                        Fail(c, at + "elemento de referência desconhecido \"" + e->shiftRelativeTo + "\"");
                    walk(e->children);
                }
            };
        walk(b->elements);
    };
    // Each of the report's bands is checked, the group headers and footers included. Subreports
    // are checked by their own ReadReport, which calls this too.
    band(r.title.get());
    band(r.pageHeader.get());
    band(r.detail.get());
    for (const auto& b : r.subDetails) band(b.get());
    band(r.pageFooter.get());
    band(r.summary.get());
    for (const Group& g : r.groups) {
        band(g.header.get());
        band(g.footer.get());
    }
}

// The context is taken by value because units and font set here must reach this report's bands but
// not its siblings.
std::unique_ptr<Report> ReadReport(Ctx c, const json& j, Report* parent) {
    auto r = std::make_unique<Report>();
    r->parent = parent;
    r->name = Str(j, "name");
    // The top-level report's path is just its name; nested reports append theirs.
    c.where = c.where.empty() ? r->name : c.where + "/" + r->name;
    CheckKeys(c, j,
              {"name", "units", "page", "font", "settings", "pipeline", "title", "pageHeader", "detail", "subDetails",
               "pageFooter", "summary", "groups"});
    // Units are applied before anything measured is read. Key order in the JSON does not matter,
    // since every key is fetched by name in this fixed order.
    if (j.contains("units")) {
        r->units = Str(j, "units");
        c.unit = UnitOf(c, r->units);
    }
    if (j.contains("page")) {
        const json& p = j["page"];
        CheckKeys(c, p, {"paper", "orientation", "width", "height", "margins"});
        std::string paper = Str(p, "paper", "A4");
        // "A4", "Carta" or "Letter", and "Custom" are the only paper names; any other falls to
        // Custom and is then rejected by the check below.
        r->page.paper = paper == "A4" ? PaperSize::A4 : paper == "Carta" || paper == "Letter" ? PaperSize::Letter
                                                                                               : PaperSize::Custom;
        if (r->page.paper == PaperSize::Custom && paper != "Custom") Fail(c, "papel inválido \"" + paper + "\"");
        // Any orientation other than "landscape" gives portrait, without an error.
        r->page.orientation = Str(p, "orientation", "portrait") == "landscape" ? Orientation::Landscape
                                                                               : Orientation::Portrait;
        // Width and height default to the page's current values. Apply runs after paper,
        // orientation and size are set and before the margins are read.
        r->page.paperWidth = Len(c, p, "width", r->page.paperWidth);
        r->page.paperHeight = Len(c, p, "height", r->page.paperHeight);
        r->page.Apply();
        // Each margin that is missing keeps the value the page has after Apply.
        if (p.contains("margins")) {
            const json& m = p["margins"];
            CheckKeys(c, m, {"left", "top", "right", "bottom"});
            r->page.marginLeft = Len(c, m, "left", r->page.marginLeft);
            r->page.marginTop = Len(c, m, "top", r->page.marginTop);
            r->page.marginRight = Len(c, m, "right", r->page.marginRight);
            r->page.marginBottom = Len(c, m, "bottom", r->page.marginBottom);
        }
    }
    // The report font is merged over the inherited one and must be set before any band is read, so
    // that elements inherit it through `c`.
    if (j.contains("font")) c.font = ReadFont(c, j["font"], c.font);
    r->defaultFont = c.font;
    if (j.contains("settings")) {
        const json& s = j["settings"];
        CheckKeys(c, s, {"device", "defaultFileType", "allowPrintToFile", "showPrintDialog", "twoPass", "autoStop",
                         "title", "textFileName"});
        // Unlike shape or orientation, an unknown device name is an error.
        std::string dev = Str(s, "device", "Screen");
        if (dev == "Screen") r->settings.device = DeviceType::Screen;
        else if (dev == "Printer") r->settings.device = DeviceType::Printer;
        else if (dev == "PDFFile") r->settings.device = DeviceType::PDFFile;
        else Fail(c, "dispositivo inválido \"" + dev + "\"");
        r->settings.defaultFileType = Str(s, "defaultFileType", "PDF");
        r->settings.allowPrintToFile = Bool(s, "allowPrintToFile", false);
        r->settings.showPrintDialog = Bool(s, "showPrintDialog", true);
        r->settings.twoPass = Bool(s, "twoPass", false);
        r->settings.autoStop = Bool(s, "autoStop", false);
        r->settings.title = Str(s, "title");
        r->settings.textFileName = Str(s, "textFileName");
    }
    r->pipelineName = Str(j, "pipeline");
    if (j.contains("title")) r->title = ReadBand(c, j["title"], BandKind::Title, *r);
    if (j.contains("pageHeader")) r->pageHeader = ReadBand(c, j["pageHeader"], BandKind::PageHeader, *r);
    if (j.contains("detail")) r->detail = ReadBand(c, j["detail"], BandKind::Detail, *r);
    if (j.contains("subDetails"))
        for (const json& b : j["subDetails"]) r->subDetails.push_back(ReadBand(c, b, BandKind::SubDetail, *r));
    if (j.contains("pageFooter")) r->pageFooter = ReadBand(c, j["pageFooter"], BandKind::PageFooter, *r);
    if (j.contains("summary")) r->summary = ReadBand(c, j["summary"], BandKind::Summary, *r);
    // Each group gets its own path so that errors in its bands name the group. The header is
    // reprinted by default unless the layout says otherwise.
    if (j.contains("groups")) {
        for (const json& g : j["groups"]) {
            Ctx gc = c;
            Group grp;
            grp.name = Str(g, "name");
            gc.where = c.where + "/" + grp.name;
            CheckKeys(gc, g, {"name", "breakField", "keepTogether", "reprintHeader", "header", "footer"});
            grp.breakField = Str(g, "breakField");
            grp.keepTogether = Bool(g, "keepTogether", false);
            grp.reprintHeader = Bool(g, "reprintHeader", true);
            if (g.contains("header")) grp.header = ReadBand(gc, g["header"], BandKind::GroupHeader, *r);
            if (g.contains("footer")) grp.footer = ReadBand(gc, g["footer"], BandKind::GroupFooter, *r);
            r->groups.push_back(std::move(grp));
        }
    }
    // Runs last because reset names are checked against the groups, which are read after the other
    // bands.
    CheckNames(c, *r);
    return r;
}

// Depth-first: each element comes before its children, and nested children appear with their
// coordinates unchanged.
void Flatten(const std::vector<std::unique_ptr<Element>>& els, std::vector<const Element*>& out) {
    for (const auto& e : els) {
        out.push_back(e.get());
        Flatten(e->children, out);
    }
}

// Function-local statics are created on first call, so registration and lookup find them
// constructed whenever they run.
std::mutex& RegistryMutex() {
    static std::mutex m;
    return m;
}
// Holds pointers, not copies: each registered text must stay alive for as long as Load may be
// called with its name.
std::map<std::string, const char*>& Registry() {
    static std::map<std::string, const char*> r;
    return r;
}

}  // namespace

// Room to the left of `e` in its band. It starts as `e.left`, the distance to the band's edge, and
// each element on the same strip that lies to its left brings it down to the gap between them. For
// example, with e.left at 50 and a neighbour spanning 10 to 40, the room is 10. Regions and
// subreports never count, and neither do hidden elements when `visibleOnly` is set.
double FreeSpaceLeft(const Band& band, const Element& e, bool visibleOnly) {
    std::vector<const Element*> all;
    Flatten(band.elements, all);
    constexpr double kEps = 0.01;
    double room = e.left;
    for (const Element* o : all) {
        if (o == &e || (visibleOnly && !o->visible) || o->kind == ElementKind::Region || o->kind == ElementKind::SubReport)
            continue;
        double left = o->left, right = o->left + o->width;
        // Horizontal lines never block. A vertical line counts as a zero-width element at the edge
        // it is drawn on.
        if (o->kind == ElementKind::Line) {
            if (o->linePosition == LinePosition::Top || o->linePosition == LinePosition::Bottom) continue;
            left = right = o->linePosition == LinePosition::Left ? o->left : o->left + o->width;
        }
        const bool holds = left <= e.left + kEps && right >= e.left + e.width - kEps && o->top <= e.top + kEps &&
                           o->top + o->height >= e.top + e.height - kEps;
        // A shape or line whose box holds all of `e` encloses it rather than standing beside it,
        // so it is skipped.
        if ((o->kind == ElementKind::Shape || o->kind == ElementKind::Line) && holds) continue;
        if (o->top >= e.top + e.height - kEps || e.top >= o->top + o->height - kEps) continue;  // another line
        if (left >= e.left - kEps) continue;  // starts at or right of it
        // An element that overlaps `e` horizontally would give a negative gap, which is clamped to
        // 0.
        room = std::min(room, std::max(0.0, e.left - right));
    }
    return std::max(0.0, room);
}

// For each total, the widest value of `integerDigits` whole digits is formatted: 3 digits gives
// 999. It is then measured at the element's font size, or kMinFigureFont if that is smaller, and
// compared with the element's width plus the room to its left. Hidden neighbours count too, since
// visibleOnly is false.
std::vector<std::string> FiguresWithoutRoom(const Report& r, int integerDigits) {
    std::vector<std::string> out;
    const double widest = std::pow(10.0, integerDigits) - 1;
    std::function<void(const Report&)> walk = [&](const Report& rep) {
        std::vector<const Band*> bands, all;
        for (const auto& g : rep.groups)
            if (g.footer) bands.push_back(g.footer.get());
        if (rep.summary) bands.push_back(rep.summary.get());
        // `bands` lists only the bands where totals are allowed, while `all` lists every band
        // searched for subreports. Only each band's top-level elements are searched, and
        // sub-detail bands are not.
        for (const Band* b : {rep.title.get(), rep.pageHeader.get(), rep.detail.get(), rep.pageFooter.get(), rep.summary.get()})
            if (b) all.push_back(b);
        for (const auto& g : rep.groups)
            for (const Band* b : {g.header.get(), g.footer.get()})
                if (b) all.push_back(b);
        for (const Band* b : bands) {
            std::vector<const Element*> els;
            Flatten(b->elements, els);
            for (const Element* e : els) {
                if (!e->total) continue;
                Font least = e->font;
                least.size = std::min(least.size, kMinFigureFont);
                std::string text = FormatNumber(e->displayFormat, widest);
                // Only the digits after the last comma are changed: "999,00" becomes "999,99", so
                // the decimals are measured at their widest as well.
                if (size_t comma = text.rfind(','); comma != std::string::npos)  // the decimals all nines too
                    for (size_t k = comma + 1; k < text.size(); ++k)
                        if (text[k] == '0') text[k] = '9';
                const double need = TextAdvance(text, least), room = e->width + FreeSpaceLeft(*b, *e, false);
                if (need <= room + 0.01) continue;
                char buf[160];
                std::snprintf(buf, sizeof buf, ": \"%s\" pede %.1f mm a %.0f pt, há %.1f mm", text.c_str(), need,
                              least.size, room);
                out.push_back(rep.name + ", banda " + b->name + ", elemento " + e->name + buf);
            }
        }
        for (const Band* b : all)
            for (const auto& e : b->elements)
                if (e->kind == ElementKind::SubReport && e->subReport) walk(*e->subReport);
    };
    walk(r);
    return out;
}

// Collects every figure without room into a single error, joined by "; ", rather than stopping at
// the first one.
void CheckTotalFigures(const Report& r) {
    const std::vector<std::string> faults = FiguresWithoutRoom(r, kTotalDigits);
    if (faults.empty()) return;
    std::string msg = "Layout inválido (" + r.name + "): total sem espaço para " + std::to_string(kTotalDigits) +
                      " dígitos inteiros a " + std::to_string(static_cast<int>(kMinFigureFont)) + " pt";
    for (const std::string& f : faults) msg += "; " + f;
    throw rtl::Exception(msg);
}

// Only json::exception is converted here: the layout errors raised by Fail already carry their
// path and pass through unchanged.
std::unique_ptr<Report> Report::FromJson(const std::string& text) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::exception& e) {
        throw rtl::Exception(std::string("Layout inválido: ") + e.what());
    }
    std::unique_ptr<Report> r;
    try {
        r = ReadReport(Ctx{}, j, nullptr);
    } catch (const json::exception& e) {
        throw rtl::Exception(std::string("Layout inválido: ") + e.what());
    }
    // Runs once on the whole tree; FiguresWithoutRoom itself walks into the subreports.
    CheckTotalFigures(*r);
    return r;
}

// Registering a name again replaces the earlier text.
void RegisterLayout(const std::string& name, const char* text) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry()[name] = text;
}

bool HasLayout(const std::string& name) {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    return Registry().count(name) != 0;
}

// Only the pointer is taken under the lock; parsing runs after the lock is released. Each call
// parses the text afresh and returns a new Report.
std::unique_ptr<Report> Report::Load(const std::string& layoutName) {
    const char* text = nullptr;
    {
        std::lock_guard<std::mutex> lock(RegistryMutex());
        auto it = Registry().find(layoutName);
        if (it == Registry().end()) throw rtl::Exception("Layout de relatório não encontrado: " + layoutName);
        text = it->second;
    }
    return FromJson(text);
}

}  // namespace report
