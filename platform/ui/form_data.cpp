// Reader of form data (format in form_data.h): creates the components, sets their properties,
// binds their events and resolves references between them.
#include "platform/ui/form_data.h"

#include <map>
#include <stdexcept>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"

namespace ui {

namespace {

// Builds the class-name-to-factory table on first use, as a function-local static, so it exists
// even when RegisterComponentClass runs before this file's other statics; a later registration
// under a name already present replaces that factory.
std::map<std::string, ComponentFactory>& Registry() {
    static std::map<std::string, ComponentFactory> r = [] {
        std::map<std::string, ComponentFactory> m;
        // The null pointer argument only carries the type T; each stored factory creates a new T
        // owned by the component it is given.
        auto add = [&m]<class T>(const char* n, T*) { m[n] = [](Component* o) -> Component* { return new T(o); }; };
        add("TLabel", static_cast<Label*>(nullptr));
        add("TEdit", static_cast<Edit*>(nullptr));
        add("TMemo", static_cast<Memo*>(nullptr));
        add("TButton", static_cast<Button*>(nullptr));
        add("TSpeedButton", static_cast<SpeedButton*>(nullptr));
        add("TCheckBox", static_cast<CheckBox*>(nullptr));
        add("TRadioButton", static_cast<RadioButton*>(nullptr));
        add("TRadioGroup", static_cast<RadioGroup*>(nullptr));
        add("TComboBox", static_cast<ComboBox*>(nullptr));
        add("TDateEdit", static_cast<DateEdit*>(nullptr));
        add("TPanel", static_cast<Panel*>(nullptr));
        add("TGroupBox", static_cast<GroupBox*>(nullptr));
        add("TToolBar", static_cast<ToolBar*>(nullptr));
        add("TToolButton", static_cast<ToolButton*>(nullptr));
        add("TBevel", static_cast<Bevel*>(nullptr));
        add("TImage", static_cast<Image*>(nullptr));
        add("TPageControl", static_cast<PageControl*>(nullptr));
        add("TTabSheet", static_cast<TabSheet*>(nullptr));
        add("TDBGrid", static_cast<DBGrid*>(nullptr));
        add("TColumn", static_cast<GridColumn*>(nullptr));
        add("TPopupMenu", static_cast<PopupMenu*>(nullptr));
        add("TMenuItem", static_cast<MenuItem*>(nullptr));
        add("TQuery", static_cast<QueryComponent*>(nullptr));
        add("TDataSource", static_cast<DataSource*>(nullptr));
        add("TSaveDialog", static_cast<SaveDialog*>(nullptr));
        add("TPrintDialog", static_cast<PrintDialog*>(nullptr));
        return m;
    }();
    return r;
}

// One non-blank line of the data, with its 1-based number in the whole text (blank and comment
// lines still count, so messages point at the right line) and its count of leading blanks.
struct Line {
    int number = 0;
    size_t indent = 0;
    std::string text;
};

// Splits "Class Name A=1 B="x y"" into tokens, keeping quoted values whole.
std::vector<std::string> Tokens(const std::string& s, int line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        if (i >= s.size()) break;
        std::string tok;
        // A token ends only at a blank outside quotes, so quotes may open mid-token: B="x y" gives
        // the single token B=x y, without the quotes.
        while (i < s.size() && s[i] != ' ') {
            if (s[i] == '"') {
                ++i;
                bool closed = false;
                while (i < s.size()) {
                    // Inside quotes a backslash takes the next character as it is; a backslash
                    // that ends the line is kept as text, the quote stays open and the check below
                    // throws.
                    if (s[i] == '\\' && i + 1 < s.size()) { tok += s[i + 1]; i += 2; continue; }
                    if (s[i] == '"') { closed = true; ++i; break; }
                    tok += s[i++];
                }
                if (!closed) throw std::invalid_argument("linha " + std::to_string(line) + ": aspas sem fechamento");
            } else {
                tok += s[i++];
            }
        }
        // An empty quoted value ("") still yields a token, the empty string.
        out.push_back(tok);
    }
    return out;
}

// A prefix test: any property whose name starts with On, After or Before goes to BindEvent and
// never to SetProperty.
bool IsEvent(const std::string& n) {
    return n.rfind("On", 0) == 0 || n.rfind("After", 0) == 0 || n.rfind("Before", 0) == 0;
}

// Tries the component's kinds in turn and assigns the first event that matches; each handler
// lookup throws when the form bound no handler of that name. A form's OnClick or OnKeyDown falls
// past the form branch to the Control branch, since a form is a control.
void BindEvent(Component& c, const std::string& ev, const std::string& handler, Form& h) {
    auto is = [&](const char* n) { return SameName(ev, n); };
    if (auto* f = dynamic_cast<Form*>(&c)) {
        if (is("OnCreate")) { f->OnCreate = h.Handler(handler); return; }
        if (is("OnShow")) { f->OnShow = h.Handler(handler); return; }
        if (is("OnHide")) { f->OnHide = h.Handler(handler); return; }
        if (is("OnActivate")) { f->OnActivate = h.Handler(handler); return; }
        if (is("OnDestroy")) { f->OnDestroy = h.Handler(handler); return; }
        if (is("OnClose")) { f->OnClose = h.CloseHandler(handler); return; }
    }
    if (auto* g = dynamic_cast<DBGrid*>(&c); g && is("OnTitleClick")) { g->OnTitleClick = h.TitleHandler(handler); return; }
    if (auto* ctl = dynamic_cast<Control*>(&c)) {
        if (is("OnClick")) { ctl->OnClick = h.Handler(handler); return; }
        if (is("OnDblClick")) { ctl->OnDblClick = h.Handler(handler); return; }
        if (is("OnEnter")) { ctl->OnEnter = h.Handler(handler); return; }
        if (is("OnExit")) { ctl->OnExit = h.Handler(handler); return; }
        if (is("OnChange")) { ctl->OnChange = h.Handler(handler); return; }
        if (is("OnKeyDown")) { ctl->OnKeyDown = h.KeyHandler(handler); return; }
        if (is("OnKeyUp")) { ctl->OnKeyUp = h.KeyHandler(handler); return; }
        if (is("OnKeyPress")) { ctl->OnKeyPress = h.KeyPressHandler(handler); return; }
    }
    if (auto* m = dynamic_cast<MenuItem*>(&c); m && is("OnClick")) { m->OnClick = h.Handler(handler); return; }
    if (auto* p = dynamic_cast<PopupMenu*>(&c); p && is("OnPopup")) { p->OnPopup = h.Handler(handler); return; }
    // A query's own hooks receive the database query, so the bound handler is wrapped to get the
    // query component as its sender; the wrapper holds copies of the handler and the pointer and
    // outlives this call.
    if (auto* q = dynamic_cast<QueryComponent*>(&c)) {
        NotifyEvent fn = h.Handler(handler);
        auto wrap = [fn, q](db::Query&) { fn(q); };
        if (is("AfterOpen")) { q->Query().AfterOpen = wrap; return; }
        if (is("BeforeOpen")) { q->Query().BeforeOpen = wrap; return; }
        if (is("AfterScroll")) { q->Query().AfterScroll = wrap; return; }
        if (is("AfterClose")) { q->Query().AfterClose = wrap; return; }
    }
    // The handler is looked up before BindCustomEvent is asked, so an unknown handler name throws
    // even for an event nothing knows.
    if (c.BindCustomEvent(ev, h.Handler(handler))) return;
    throw std::invalid_argument(std::string("evento desconhecido de ") + c.ClassName() + ": " + ev);
}

// Places a new component under the component of the enclosing line: a control gets that component
// as parent only when it is a control too, a column joins its grid's column list, and a menu item
// becomes owned by its menu or parent item. Anything else stays owned by the root alone.
void Attach(Component* child, Component* parent) {
    if (!parent) return;
    if (auto* ctl = dynamic_cast<Control*>(child)) {
        if (auto* pc = dynamic_cast<Control*>(parent)) ctl->SetParent(pc);
        return;
    }
    if (auto* col = dynamic_cast<GridColumn*>(child)) {
        if (auto* g = dynamic_cast<DBGrid*>(parent)) g->AddColumn(col);
        return;
    }
    if (dynamic_cast<MenuItem*>(child) && (dynamic_cast<PopupMenu*>(parent) || dynamic_cast<MenuItem*>(parent)))
        child->SetOwner(parent);
}

// Depth first, the root first, through ownership rather than control parents; menu items reowned
// by their menu are reached through it.
void Collect(Component& c, std::vector<Component*>& out) {
    out.push_back(&c);
    for (int i = 0; i < c.ComponentCount(); ++i) Collect(*c.Components(i), out);
}

}  // namespace

void RegisterComponentClass(const std::string& className, ComponentFactory factory) {
    Registry()[className] = std::move(factory);
}

// With no handler form given, the root serves when it is a form; for a data module the loading
// scope gets nullptr and does nothing.
void LoadFormData(Component& root, std::string_view data, Form* handlers) {
    if (!handlers) handlers = dynamic_cast<Form*>(&root);
    // Keeps Loading() true until this function returns, also when it leaves by an exception.
    Form::LoadingScope loading(dynamic_cast<Form*>(&root));
    std::vector<Line> lines;
    {
        int n = 0;
        size_t start = 0;
        // The test is <= so the text after the last newline is still read; a text ending in a
        // newline gives a final empty line, which is dropped as blank. For "A\n\nB" the lines kept
        // are numbered 1 and 3.
        while (start <= data.size()) {
            size_t nl = data.find('\n', start);
            std::string raw(data.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
            ++n;
            // Drops the carriage return of CRLF line ends so it reaches neither tokens nor list
            // items.
            if (!raw.empty() && raw.back() == '\r') raw.pop_back();
            // Only blanks count as indentation; a line of nothing but blanks is dropped.
            size_t ind = raw.find_first_not_of(' ');
            if (ind != std::string::npos) lines.push_back({n, ind, raw});
            if (nl == std::string_view::npos) break;
            start = nl + 1;
        }
    }
    // A component line that can still take children, with its indentation; lines deeper than it
    // nest under it.
    struct Open {
        size_t indent;
        Component* c;
    };
    std::vector<Open> stack;
    bool first = true;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& ln = lines[i];
        std::string body = ln.text.substr(ln.indent);
        // body is never empty, since blank lines were dropped. Comment lines are skipped before
        // the stack is trimmed, so a comment at a shallower indentation does not close the open
        // components.
        if (body[0] == '#') continue;
        auto where = [&](const std::string& msg) { return std::invalid_argument("linha " + std::to_string(ln.number) + ": " + msg); };
        while (!stack.empty() && stack.back().indent >= ln.indent) stack.pop_back();
        // "Prop:" opens a list for the component of the enclosing line.
        if (body.back() == ':' && body.find(' ') == std::string::npos && body.find('=') == std::string::npos) {
            // A list belongs to the component of the nearest shallower line, so a "Prop:" line
            // with no such line throws.
            if (stack.empty()) throw where("lista fora de um componente");
            std::vector<std::string> items;
            size_t j = i + 1;
            size_t itemIndent = std::string::npos;
            // The items are every following line deeper than "Prop:", including lines starting
            // with #. Each loses the indentation of the first item: with items at 8 and 10 blanks
            // the second keeps 2 blanks, and an item shallower than the first loses just its own.
            for (; j < lines.size() && lines[j].indent > ln.indent; ++j) {
                if (itemIndent == std::string::npos) itemIndent = lines[j].indent;
                items.push_back(lines[j].text.substr(std::min(itemIndent, lines[j].indent)));
            }
            std::string prop = body.substr(0, body.size() - 1);
            if (!stack.back().c->SetListProperty(prop, items)) throw where("propriedade de lista desconhecida: " + prop);
            // Resumes after the last item; the list line is never pushed, so it cannot become a
            // parent.
            i = j - 1;
            continue;
        }
        auto toks = Tokens(body, ln.number);
        // A component line needs at least a class and a name.
        if (toks.size() < 2) throw where("esperado: classe e nome");
        const std::string& cls = toks[0];
        const std::string& name = toks[1];
        Component* c = nullptr;
        // The first component line always stands for the root, whatever class it names, and gives
        // the root its name.
        if (first) {
            c = &root;
            root.Name = name;
            first = false;
        } else {
            // A name already present changes that component when the class is "inherited" or its
            // own class; it keeps its place, since Attach runs only for new components, so its
            // indentation here does not move it.
            c = root.FindComponent(name);
            if (c && !SameName(cls, "inherited") && !SameName(cls, c->ClassName()))
                throw where("o componente " + name + " já existe como " + c->ClassName());
            if (!c) {
                auto it = Registry().find(cls);
                if (it == Registry().end()) throw where("classe desconhecida: " + cls);
                // Every new component is owned by the root, whatever its nesting; Attach then
                // gives it its parent, column list or menu.
                c = it->second(&root);
                c->Name = name;
                Attach(c, stack.empty() ? &root : stack.back().c);
            }
        }
        // The rest are Property=Value tokens split at the first '=', so a value may itself contain
        // '='.
        for (size_t k = 2; k < toks.size(); ++k) {
            auto eq = toks[k].find('=');
            if (eq == std::string::npos) throw where("esperado Propriedade=Valor: " + toks[k]);
            std::string prop = toks[k].substr(0, eq), value = toks[k].substr(eq + 1);
            // Errors are rethrown as std::invalid_argument naming the line; other standard
            // exceptions also get the property name in front.
            try {
                if (IsEvent(prop)) {
                    // A data module loaded without a handler form cannot bind events.
                    if (!handlers) throw std::invalid_argument("eventos precisam de um formulário");
                    BindEvent(*c, prop, value, *handlers);
                } else if (!c->SetProperty(prop, value)) {
                    throw std::invalid_argument(std::string("propriedade desconhecida de ") + c->ClassName() + ": " + prop);
                }
            } catch (const std::invalid_argument& e) {
                throw where(e.what());
            } catch (const std::exception& e) {
                throw where(prop + ": " + e.what());
            }
        }
        // Each component line is pushed with its indentation, so the deeper lines below it become
        // its children.
        stack.push_back({ln.indent, c});
    }
    // References are resolved only after every line is read, so a grid may name a data source
    // declared further down.
    std::vector<Component*> all;
    Collect(root, all);
    for (auto* c : all) c->ResolveReferences(root);
}

}  // namespace ui
