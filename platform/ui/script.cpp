// The scripted user: parsing of the script and the carrying out of each step.
#include "platform/ui/script.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"
#include "platform/ui/render.h"
#include "platform/rtl/plugin_abi.h"
#include "platform/rtl/utf8.h"

namespace ui {

namespace {

// Any run of blanks separates words, as a person lines a script up with spaces or tabs.
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Returns the first index at or after pos that is not a blank, or s.size() when only blanks
// remain; a pos already past the end comes back unchanged.
size_t SkipBlanks(const std::string& s, size_t pos) {
    while (pos < s.size() && Blank(s[pos])) ++pos;
    return pos;
}

// A word the line cannot be read by; the caller adds the line.
struct BadWord {
    std::string why;
};

// Reads one token (quoted or bare) from s at pos. A quote left open, or a closing quote followed by
// more of the same word, is refused rather than guessed at.
std::string Token(const std::string& s, size_t& pos) {
    // pos is passed by reference and is left just past the token, so the caller can read the next
    // token from there.
    pos = SkipBlanks(s, pos);
    std::string out;
    if (pos < s.size() && s[pos] == '"') {
        ++pos;
        for (;;) {
            if (pos >= s.size()) throw BadWord{"aspas sem fechamento"};
            if (s[pos] == '"') break;
            if (s[pos] == '\\' && pos + 1 < s.size()) {
                char e = s[pos + 1];
                out += e == 'n' ? '\n' : e;
                pos += 2;
            } else {
                out += s[pos++];
            }
        }
        // Step over the closing quote; a quoted "" returns an empty string, which callers read the
        // same as a missing word.
        ++pos;
        // For example "ab"c is refused, while "ab" c is two words.
        if (pos < s.size() && !Blank(s[pos])) throw BadWord{"texto colado às aspas de fechamento"};
        return out;
    }
    // A bare word runs up to the next blank; when only blanks are left the result is empty, which
    // callers take to mean the line has ended.
    const size_t start = pos;
    while (pos < s.size() && !Blank(s[pos])) ++pos;
    return s.substr(start, pos - start);
}

// The rest of the line as TEXT: quoted, or verbatim without the leading blanks.
std::string Rest(const std::string& s, size_t pos) {
    // A quoted rest goes through Token, so its escapes and its closing-quote rule apply here too.
    pos = SkipBlanks(s, pos);
    if (pos < s.size() && s[pos] == '"') {
        std::string text = Token(s, pos);
        // After a quoted text only blanks may follow.
        if (SkipBlanks(s, pos) < s.size()) throw BadWord{"texto depois das aspas de fechamento"};
        return text;
    }
    // An unquoted rest keeps its inner quotes and trailing blanks; only blanks left gives an empty
    // string.
    return s.substr(pos);
}

// A whole number of rows, items or pages as a person types it: digits only, from 0 up to 9 digits.
std::optional<int> Count(const std::string& t) {
    // Nine digits at most keep std::stoi inside int (999999999 fits), so it never throws here.
    // Signs, spaces and an empty word give nullopt, and "007" reads as 7.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(t);
}

// How a verb's arguments are read: `fixed` tokens, the last `optional` of which may be missing,
// then, when `rest` is set, the rest of the line as one TEXT argument.
struct Syntax {
    const char* verb;
    int fixed;     // tokens before the rest
    int optional;  // of which optional (from the end)
    bool rest;     // takes TEXT
    bool restRequired;
};

// Looked up by ParseStep in a linear scan. "expect" is absent because the shape of its arguments
// depends on its second word. For example click {2,1} accepts "click Button1" and "click Grid1 3",
// and answer {1,0,rest} always yields two arguments, the word and the text.
const Syntax kSyntax[] = {
    {"focus", 1, 0, false, false},  {"type", 0, 0, true, true},      {"key", 1, 0, false, false},
    {"click", 2, 1, false, false},  {"dblclick", 2, 1, false, false}, {"tick", 2, 1, false, false},
    {"choose", 1, 0, true, true},   {"title", 2, 0, false, false},    {"mark", 2, 0, false, false},    {"popup", 1, 1, false, false},
    {"close", 0, 0, false, false},  {"snapshot", 0, 0, true, true},  {"answer", 1, 0, true, false},
    {"size", 2, 0, false, false},
};

// Maps an answer word to its modal result, comparing names with SameName; an unknown word gives
// mrNone.
int AnswerCode(const std::string& b) {
    static const std::pair<const char*, int> names[] = {{"ok", mrOk},       {"cancel", mrCancel}, {"yes", mrYes},
                                                        {"no", mrNo},       {"abort", mrAbort},   {"retry", mrRetry},
                                                        {"ignore", mrIgnore}};
    for (auto& [n, r] : names)
        if (SameName(b, n)) return r;
    return mrNone;
}

// The button flag that a message box must offer for that result; any other value gives 0, so the
// mask test in AnswerMessage fails.
unsigned ButtonBit(int mr) {
    switch (mr) {
    case mrOk: return mbOK;
    case mrCancel: return mbCancel;
    case mrYes: return mbYes;
    case mrNo: return mbNo;
    case mrAbort: return mbAbort;
    case mrRetry: return mbRetry;
    case mrIgnore: return mbIgnore;
    default: return 0;
    }
}

// "a, b, c": the names a step may use instead of the one it gave.
std::string Listing(const std::vector<std::string>& names) {
    // Joins with ", ", for example {"a","b"} gives "a, b"; an empty list gives the placeholder
    // word instead of an empty string.
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out.empty() ? "nenhum" : out;
}

// The named controls and menu items of a form, as a step can name them, in the form's own order.
void CollectNames(const Component& parent, std::vector<std::string>& out) {
    // Recurses into the components of every component, but a nested Form's own names are left out,
    // since it is a form of its own. Only named controls and menu items are listed.
    for (int i = 0; i < parent.ComponentCount(); ++i) {
        const Component* c = parent.Components(i);
        if (!c->Name.empty() && (dynamic_cast<const Control*>(c) || dynamic_cast<const MenuItem*>(c))) out.push_back(c->Name);
        if (!dynamic_cast<const Form*>(c)) CollectNames(*c, out);
    }
}

// Visible forms come first, then the modal stack's forms not yet listed; duplicates are dropped by
// Name.
std::string FormNames() {
    std::vector<std::string> names;
    for (auto* f : App().VisibleForms()) names.push_back(f->Name);
    for (auto* f : App().ModalStack())
        if (std::find(names.begin(), names.end(), f->Name) == names.end()) names.push_back(f->Name);
    return Listing(names);
}

std::string ColumnNames(DBGrid& g) {
    std::vector<std::string> names;
    for (auto* col : g.Columns()) names.push_back(col->FieldName);
    return Listing(names);
}

// Each item is quoted, so empty items or items with blanks stay visible in the listing.
std::string ItemNames(const std::vector<std::string>& items) {
    std::vector<std::string> quoted;
    for (const std::string& i : items) quoted.push_back("\"" + i + "\"");
    return Listing(quoted);
}

}  // namespace

// shared_ is fixed at construction by whether the environment variable exists; when set, the step
// position is also read from and written to that variable.
ScriptedUser::ScriptedUser(const std::string& script) : shared_(std::getenv(rtl::kScriptStepEnv) != nullptr) {
    // A byte-order mark that an editor put in front of the first line is no part of it.
    const size_t bom = script.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    // The mark is stripped only at the very start of the script (rfind at 0 tests for a prefix).
    std::istringstream in(script.substr(bom));
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // A CRLF line ending loses its '\r' here, so Windows-edited scripts parse the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t pos = SkipBlanks(line, 0);
        // Blank lines and lines starting with '#' are skipped, but n still counts them, so errors
        // name the line as it is in the file.
        if (pos == line.size() || line[pos] == '#') continue;
        Step s;
        s.line = n;
        // source (without the leading blanks) is what error messages and the transcript show.
        s.source = line.substr(pos);
        // Turns a BadWord thrown while parsing into a ScriptError that carries the line number and
        // the source.
        auto bad = [&](const std::string& why) {
            throw ScriptError("roteiro, linha " + std::to_string(n) + " (" + s.source + "): " + why);
        };
        try {
            ParseStep(s, line, pos);
        } catch (const BadWord& e) {
            bad(e.why);
        }
        // A step is stored only when it parsed; the first bad line throws out of the constructor.
        steps_.push_back(std::move(s));
    }
}

// Fills s.verb and s.args from the line, throwing BadWord for anything it cannot read. RunStep and
// the Answer* methods index args without checks and rely on these shapes.
void ScriptedUser::ParseStep(Step& s, const std::string& line, size_t pos) {
    auto bad = [&](const std::string& why) { throw BadWord{why}; };
    s.verb = Token(line, pos);
    // expect always pushes its second word first, so args[0] exists for every expect step, even
    // when it is empty.
    if (s.verb == "expect") {
        std::string what = Token(line, pos);
        s.args.push_back(what);
        // The text may be empty, so "expect clipboard" checks for an empty clipboard.
        if (what == "message" || what == "clipboard") {
            s.args.push_back(Rest(line, pos));
        } else if (what == "form" || what == "focus") {
            s.args.push_back(Token(line, pos));
            if (s.args.back().empty()) bad("falta o nome");
            if (!Rest(line, pos).empty()) bad("argumentos demais");
        } else if (what == "text") {
            s.args.push_back(Token(line, pos));
            if (s.args.back().empty()) bad("falta o nome");
            s.args.push_back(Rest(line, pos));
        } else {
            bad("expect de quê? (message, form, text, focus, clipboard)");
        }
        return;
    }
    const Syntax* syn = nullptr;
    for (auto& k : kSyntax)
        if (s.verb == k.verb) syn = &k;
    if (!syn) bad("passo desconhecido: " + s.verb);
    // A token that comes back empty means the line ended. That is an error only for the required
    // positions: for click {2,1}, a missing first token (0 < 1) fails and a missing second (1 < 1
    // false) ends the loop.
    for (int i = 0; i < syn->fixed; ++i) {
        std::string t = Token(line, pos);
        if (t.empty()) {
            if (i < syn->fixed - syn->optional) bad("faltam argumentos");
            break;
        }
        s.args.push_back(t);
    }
    // The rest is pushed even when empty, so the TEXT always sits at the same index; for answer it
    // is args[1].
    if (syn->rest) {
        std::string r = Rest(line, pos);
        // type is exempt, so a bare "type" is accepted and types nothing.
        if (r.empty() && syn->restRequired && s.verb != "type") bad("falta o texto");
        s.args.push_back(r);
    } else if (!Rest(line, pos).empty()) {
        bad("argumentos demais");
    }
    // Arguments whose form is fixed are read now, so a slip of the pen never plays as something else.
    const std::string& v = s.verb;
    // The row's form is checked while parsing, so "click Grid1 0" or "click Grid1 x" fails before
    // any step runs; whether the row exists is checked when the step runs, in GridRow.
    if ((v == "click" || v == "dblclick" || v == "mark") && s.args.size() == 2) {
        const auto row = Count(s.args[1]);
        if (!row || *row < 1) bad("linha inválida: " + s.args[1] + " (um número inteiro a partir de 1)");
    }
    // tick's optional second word may only be on or off; without it tick toggles.
    if (v == "tick" && s.args.size() == 2 && s.args[1] != "on" && s.args[1] != "off")
        bad("marcação inválida: " + s.args[1] + " (on ou off)");
}

// Detaching on destruction keeps the application from holding a pointer to this object after it is
// gone.
ScriptedUser::~ScriptedUser() { Detach(); }

// In shared mode the position is caught up with the environment variable before it is returned.
// For example, with next_ 3, a value of "5" moves it to 5 and "2" leaves it at 3; with 10 steps,
// "99" is clamped to 10. A missing or non-numeric value is ignored.
size_t ScriptedUser::Next() const {
    if (shared_) {
        const char* v = std::getenv(rtl::kScriptStepEnv);
        const auto at = Count(v ? v : "");
        // Players only move forward: another one's position never takes a step back here.
        if (at && static_cast<size_t>(*at) > next_) next_ = std::min(static_cast<size_t>(*at), steps_.size());
    }
    return next_;
}

// Next() runs first, so the step taken is the one after any shared progress; with the variable at
// "5", next_ becomes 6 and "6" is written back.
void ScriptedUser::Advance() {
    next_ = Next() + 1;
    if (shared_) ::setenv(rtl::kScriptStepEnv, std::to_string(next_).c_str(), 1);
}

void ScriptedUser::Attach() {
    App().SetUser(this);
    attached_ = true;
}

void ScriptedUser::Detach() {
    // App's user is cleared only while it still points here, so a user attached later is left in
    // place.
    if (attached_ && &App().User() == this) App().SetUser(nullptr);
    attached_ = false;
}

// Uses the constructor's error format, so parse and run errors read alike; it always throws.
void ScriptedUser::Fail(const Step& s, const std::string& why) const {
    throw ScriptError("roteiro, linha " + std::to_string(s.line) + " (" + s.source + "): " + why);
}

// A row word that is not a count reads as 0 and is refused like a row past RecordCount or a grid
// without a query.
int ScriptedUser::GridRow(const Step& s, DBGrid& grid, const std::string& row) const {
    db::Query* q = grid.Query();
    const int r = Count(row).value_or(0);
    if (!q || r < 1 || r > q->RecordCount()) Fail(s, "a grade não tem a linha " + row);
    return r;
}

std::vector<std::string> ScriptedUser::RemainingSteps() const {
    std::vector<std::string> out;
    // Starts from Next(), so steps already played through the shared position are not listed.
    for (size_t i = Next(); i < steps_.size(); ++i)
        out.push_back("linha " + std::to_string(steps_[i].line) + ": " + steps_[i].source);
    return out;
}

void ScriptedUser::RunAll() {
    // The position moves past a step before it runs, so any steps read while it runs (by a modal
    // form or a message box) come after it; steps_ is not changed after construction, so s stays
    // valid.
    while (const Step* s = Peek()) {
        Advance();
        RunStep(*s);
    }
}

void ScriptedUser::RunModal(Form& form) {
    // alive turns false when the form is freed during a step, so the loop stops without touching
    // the freed form again.
    bool alive = true;
    int note = form.AddFreeNotification([&alive] { alive = false; });
    struct Unhook {
        Form& f;
        bool& alive;
        int note;
        // The notification is removed on every exit, exceptions included, but only while the form
        // still exists, since a freed form has dropped it already.
        ~Unhook() { if (alive) f.RemoveFreeNotification(note); }
    } unhook{form, alive, note};
    while (alive && form.ModalResult() == mrNone) {
        const Step* s = Peek();
        // The modal loop ends only when the form sets a modal result or is freed; running out of
        // steps first is a script error.
        if (!s) throw ScriptError("roteiro terminou com o formulário modal " + form.Name + " aberto");
        Advance();
        RunStep(*s);
    }
}

void ScriptedUser::WhileWorking(Form&) {
    // Only steps that look at the screen or resize the window are played while work runs; the
    // first other step stops this and waits for the next caller.
    for (const Step* s = Peek(); s; s = Peek()) {
        // The size a window manager gives the window is no input to the work either.
        const bool looks = s->verb == "snapshot" || s->verb == "size" ||
                           (s->verb == "expect" && (s->args[0] == "form" || s->args[0] == "focus"));
        if (!looks) return;
        Advance();
        RunStep(*s);
    }
}

// Any expect message steps before the answer check the box's own text, and the answer must name a
// button the box offers. Steps are consumed here rather than through RunStep, so each step is
// added to the transcript by hand.
int ScriptedUser::AnswerMessage(const MessageRecord& m) {
    for (;;) {
        const Step* s = Peek();
        if (!s) throw ScriptError("roteiro terminou com uma caixa de mensagem aberta: \"" + m.text + "\"");
        if (s->verb == "expect" && s->args[0] == "message") {
            Advance();
            if (s->args[1] != m.text) Fail(*s, "a caixa de mensagem diz \"" + m.text + "\"");
            // Records how many messages are accounted for, as a RunStep expect message does.
            expectedMessages_ = App().Messages().size();
            transcript_.push_back(s->source);
            continue;
        }
        if (s->verb == "answer") {
            Advance();
            int r = AnswerCode(s->args[0]);
            if (!r || !(m.buttons & ButtonBit(r))) Fail(*s, "a caixa de mensagem não tem esse botão: \"" + m.text + "\"");
            transcript_.push_back(s->source);
            return r;
        }
        // Any other step while the box is open is a failure; Fail throws, so the loop does not
        // spin.
        Fail(*s, "há uma caixa de mensagem aberta: \"" + m.text + "\"");
    }
}

std::optional<std::string> ScriptedUser::AnswerSaveDialog(const SaveDialogRequest&) {
    const Step* s = Peek();
    if (!s) throw ScriptError("roteiro terminou com o diálogo de salvar aberto");
    if (s->verb != "answer") Fail(*s, "há um diálogo de salvar aberto");
    Advance();
    transcript_.push_back(s->source);
    if (SameName(s->args[0], "cancel")) return std::nullopt;
    // The path is the rest of the line (args[1], always present for answer), for example "answer
    // save out/report.pdf".
    if (!SameName(s->args[0], "save") || s->args[1].empty()) Fail(*s, "esperado: answer save CAMINHO ou answer cancel");
    return s->args[1];
}

// A plain "answer print" or "answer ok" leaves the request's page range as it came.
bool ScriptedUser::AnswerPrintDialog(PrintDialogRequest& request) {
    const Step* s = Peek();
    if (!s) throw ScriptError("roteiro terminou com o diálogo de impressão aberto");
    if (s->verb != "answer") Fail(*s, "há um diálogo de impressão aberto");
    Advance();
    transcript_.push_back(s->source);
    if (SameName(s->args[0], "cancel")) return false;
    if (!SameName(s->args[0], "print") && !SameName(s->args[0], "ok")) Fail(*s, "esperado: answer print ou answer cancel");
    // "answer print 2 5": the page range typed into the dialog.
    if (s->args.size() >= 2 && !s->args[1].empty()) {
        size_t p = 0;
        std::optional<int> from, to;
        // A malformed quote only leaves from or to empty, so the one message below covers every
        // bad range.
        try {
            from = Count(Token(s->args[1], p));
            to = Count(Token(s->args[1], p));
        } catch (const BadWord&) {
        }
        // For example "2 5" gives pages 2 to 5, while "5 2", "2" and "2 5 7" are refused.
        if (!from || !to || *from < 1 || *to < *from || SkipBlanks(s->args[1], p) < s->args[1].size())
            Fail(*s, "intervalo de páginas: answer print DE ATÉ");
        request.fromPage = *from;
        request.toPage = *to;
    }
    return true;
}

Control& ScriptedUser::Target(const Step& s, const std::string& name, bool usable) {
    Form* form = App().ActiveForm();
    std::string comp = name;
    // "Form.Control" picks a form by name and splits at the first dot; a name without a dot is
    // looked up on the active form.
    if (auto dot = name.find('.'); dot != std::string::npos) {
        std::string formName = name.substr(0, dot);
        comp = name.substr(dot + 1);
        form = nullptr;
        // The modal stack is searched first and the visible forms after, with a later match
        // replacing an earlier one, so a visible form of that name wins.
        for (auto* f : App().ModalStack())
            if (SameName(f->Name, formName)) form = f;
        for (auto* f : App().VisibleForms())
            if (SameName(f->Name, formName)) form = f;
        if (!form) Fail(s, "formulário não está aberto: " + formName + " (abertos: " + FormNames() + ")");
        // While a modal form is open a person reaches only it and what was shown above it; the
        // forms beneath can still be read.
        const std::vector<Form*> reachable = ReachableForms();
        // Only usable targets must be reachable; expect steps pass usable false and may read forms
        // under a modal one.
        if (usable && std::find(reachable.begin(), reachable.end(), form) == reachable.end())
            Fail(s, "o formulário " + form->Name + " está sob o formulário modal " + App().ModalStack().back()->Name);
    }
    if (!form) Fail(s, "nenhum formulário aberto");
    auto* c = form->FindControl(comp);
    if (!c) {
        std::vector<std::string> names;
        CollectNames(*form, names);
        Fail(s, "componente não encontrado em " + form->Name + ": " + comp + " (componentes de " + form->Name + ": " +
                    Listing(names) + ")");
    }
    // For usable targets the control must be showing and enabled along its chain of parents
    // (EnabledChain).
    if (usable) {
        if (!c->Showing()) Fail(s, "controle invisível: " + comp);
        if (!c->EnabledChain()) Fail(s, "controle desabilitado: " + comp);
    }
    return *c;
}

// With no modal form every visible form is reachable; otherwise the top modal form plus the
// visible forms listed after it. For example, visible A, B, M, C with M on top of the stack gives
// M, C; if M is not among the visible forms, only M.
std::vector<Form*> ScriptedUser::ReachableForms() {
    std::vector<Form*> visible = App().VisibleForms();
    const std::vector<Form*>& modal = App().ModalStack();
    if (modal.empty()) return visible;
    std::vector<Form*> out{modal.back()};
    auto top = std::find(visible.begin(), visible.end(), modal.back());
    if (top != visible.end()) out.insert(out.end(), top + 1, visible.end());
    return out;
}

void ScriptedUser::PlayWhileNoForm() {
    while (const Step* s = Peek()) {
        // Plays only "expect form none" steps, and only while no form is active; any other step,
        // or an active form, ends it.
        if (App().ActiveForm() || s->verb != "expect" || s->args[0] != "form" || s->args[1] != "none") return;
        Advance();
        RunStep(*s);
    }
}

// Each step runs inside App().Dispatch with the active form as sender; Fail throws out of the
// lambda with a ScriptError.
void ScriptedUser::RunStep(const Step& s) {
    transcript_.push_back(s.source);
    auto activeForm = [&]() -> Form& {
        Form* f = App().ActiveForm();
        if (!f) Fail(s, "nenhum formulário aberto");
        return *f;
    };
    // A control that takes the focus gets it before it is used; false when the focused control kept it.
    auto focusFirst = [&](Control& c) {
        // Controls that take no focus are used directly. When setting the focus is refused, or the
        // focus does not arrive, the step ends quietly without using the control.
        if (!c.AcceptsFocus() || c.Focused()) return true;
        Form* f = c.OwnerForm();
        return f->SetActiveControl(&c) && c.Focused();
    };
    Form* sender = App().ActiveForm();
    App().Dispatch(sender, [&] {
        const std::string& v = s.verb;
        if (v == "focus") {
            Control& c = Target(s, s.args[0], true);
            if (!c.AcceptsFocus()) Fail(s, "o controle não recebe o foco: " + s.args[0]);
            c.OwnerForm()->SetActiveControl(&c);
        } else if (v == "type") {
            Form& f = activeForm();
            const std::string& t = s.args[0];
            for (size_t pos = 0; pos < t.size();) {
                // DecodeAt moves pos past one UTF-8 character, so multibyte letters arrive as
                // single characters and a newline presses Return.
                char32_t ch = rtl::utf8::DecodeAt(t, pos);
                if (ch == '\n') f.PressKey(vk::Return);
                else f.KeyPress(ch);
            }
        } else if (v == "key") {
            ShortCut sc;
            try {
                // A shortcut that cannot be parsed becomes a script failure at this line.
                sc = ParseShortCut(s.args[0]);
            } catch (const std::exception& e) {
                Fail(s, e.what());
            }
            // The low 16 bits of the shortcut are the key and the bits above it the shift state.
            activeForm().PressKey(static_cast<Key>(sc & 0xFFFF), sc >> 16);
        } else if (v == "click" || v == "dblclick") {
            Form& f = activeForm();
            // When there is no dot, find returns npos and npos + 1 wraps to 0, so the whole name
            // is used; a menu item is taken only for a plain name without a row.
            Component* any = f.FindComponent(s.args[0].substr(s.args[0].find('.') + 1));
            if (auto* m = dynamic_cast<MenuItem*>(any); m && s.args[0].find('.') == std::string::npos && s.args.size() == 1) {
                if (!m->Visible || !m->Enabled) Fail(s, "item de menu indisponível: " + s.args[0]);
                m->Click();
                return;
            }
            Control& c = Target(s, s.args[0], true);
            // A second argument means a grid row, already checked as a count of at least 1 when
            // the line was parsed.
            if (s.args.size() == 2) {  // a row of a grid
                auto* g = dynamic_cast<DBGrid*>(&c);
                if (!g) Fail(s, "não é uma grade: " + s.args[0]);
                const int r = GridRow(s, *g, s.args[1]);
                if (!focusFirst(c)) return;
                if (v == "click") g->ClickRow(r);
                else g->DblClickRow(r);
                return;
            }
            if (!focusFirst(c)) return;
            if (v == "click") c.Click();
            else c.DblClick();
        } else if (v == "tick") {
            Control& c = Target(s, s.args[0], true);
            if (!focusFirst(c)) return;
            // Without a mode a check box toggles; a radio button is always checked and a grid's
            // check column always toggles, whatever the mode.
            std::string mode = s.args.size() > 1 ? s.args[1] : "";
            if (auto* cb = dynamic_cast<CheckBox*>(&c)) {
                if (mode.empty()) cb->Click();
                else cb->SetChecked(mode == "on");
            } else if (auto* rb = dynamic_cast<RadioButton*>(&c)) {
                rb->SetChecked(true);
            } else if (auto* g = dynamic_cast<DBGrid*>(&c)) {
                auto* col = g->SelectedColumn();
                if (!col || !col->CheckBox) Fail(s, "a coluna selecionada não é de marcação");
                g->ToggleCheck();
            } else {
                Fail(s, "não é uma caixa de marcação: " + s.args[0]);
            }
        } else if (v == "choose") {
            Control& c = Target(s, s.args[0], true);
            const std::string& item = s.args[1];
            // For a grid the TEXT is "ROW [FIELD]": it sets the row, then selects the column whose
            // field name matches, the last match winning.
            if (auto* g = dynamic_cast<DBGrid*>(&c)) {
                if (!focusFirst(c)) return;
                size_t p = 0;
                std::string row, field;
                try {
                    row = Token(item, p);
                    field = Token(item, p);
                    if (SkipBlanks(item, p) < item.size()) Fail(s, "argumentos demais");
                } catch (const BadWord& e) {
                    Fail(s, e.why);
                }
                db::Query* q = g->Query();
                const std::optional<int> wanted = Count(row);
                if (!wanted || *wanted < 1) Fail(s, "linha inválida: " + row);
                const int r = *wanted;
                if (!q || r > q->RecordCount()) Fail(s, "a grade não tem a linha " + row);
                g->SetRow(r);
                if (!field.empty()) {
                    auto cols = g->Columns();
                    int idx = -1;
                    for (size_t k = 0; k < cols.size(); ++k)
                        if (SameName(cols[k]->FieldName, field)) idx = static_cast<int>(k);
                    if (idx < 0) Fail(s, "coluna não encontrada: " + field + " (colunas: " + ColumnNames(*g) + ")");
                    g->SetSelectedIndex(idx);
                }
                return;
            }
            // "#N" picks by zero-based index, otherwise the first item equal to the text. For
            // example, with three items "#2" gives 2 while "#3" fails and names "#0 a #2"; "#x"
            // reads as -1 and fails too.
            auto pick = [&](const std::vector<std::string>& items) {
                if (!item.empty() && item[0] == '#') {
                    const int i = Count(item.substr(1)).value_or(-1);
                    if (i < 0 || i >= static_cast<int>(items.size()))
                        Fail(s, "item inexistente: " + item +
                                    (items.empty() ? std::string(" (a lista está vazia)")
                                                   : " (de #0 a #" + std::to_string(items.size() - 1) + ")"));
                    return i;
                }
                for (size_t i = 0; i < items.size(); ++i)
                    if (items[i] == item) return static_cast<int>(i);
                Fail(s, "item não encontrado: " + item + " (itens: " + ItemNames(items) + ")");
            };
            if (auto* cb = dynamic_cast<ComboBox*>(&c)) {
                int i = pick(cb->Items);
                if (focusFirst(c)) cb->Choose(i);
            } else if (auto* rg = dynamic_cast<RadioGroup*>(&c)) {
                int i = pick(rg->Items);
                if (focusFirst(c)) rg->Choose(i);
            } else if (auto* pc = dynamic_cast<PageControl*>(&c)) {
                // Pages are chosen by caption, without moving the focus first.
                std::vector<std::string> names;
                for (auto* p : pc->Pages()) names.push_back(p->Caption());
                pc->Choose(pick(names));
            } else {
                Fail(s, "não é uma lista: " + s.args[0]);
            }
        } else if (v == "title") {
            Control& c = Target(s, s.args[0], true);
            auto* g = dynamic_cast<DBGrid*>(&c);
            if (!g) Fail(s, "não é uma grade: " + s.args[0]);
            auto cols = g->Columns();
            for (size_t k = 0; k < cols.size(); ++k)
                if (SameName(cols[k]->FieldName, s.args[1])) { g->ClickTitle(static_cast<int>(k)); return; }
            Fail(s, "coluna não encontrada: " + s.args[1] + " (colunas: " + ColumnNames(*g) + ")");
        } else if (v == "mark") {
            Control& c = Target(s, s.args[0], true);
            auto* g = dynamic_cast<DBGrid*>(&c);
            if (!g) Fail(s, "não é uma grade: " + s.args[0]);
            if (!g->MultiSelect) Fail(s, "a grade não permite marcar várias linhas");
            const int r = GridRow(s, *g, s.args[1]);
            if (!focusFirst(c)) return;
            g->ClickRow(r, ssCtrl);  // Ctrl+click: toggles the row's mark, keeps the others
        } else if (v == "popup") {
            // Without a name the active form's own pop-up menu opens.
            Control& c = s.args.empty() ? static_cast<Control&>(activeForm()) : Target(s, s.args[0], true);
            if (!c.Popup) Fail(s, "o controle não tem menu: " + c.Name);
            c.Popup->Popup();
        } else if (v == "close") {
            activeForm().Close();
        } else if (v == "size") {
            // As a person drags the border (or the desktop maximizes the window): a sizeable form
            // takes the client size and lays its controls out again when drawn.
            Form& f = activeForm();
            if (f.BorderStyle != BorderStyle::Sizeable) Fail(s, "a janela de " + f.Name + " não muda de tamanho");
            const std::optional<int> w = Count(s.args[0]), h = Count(s.args[1]);
            // Width and height must both be counts from 1 to 10000; "0" or a word with a sign is
            // refused.
            if (!w || !h || *w < 1 || *h < 1 || *w > 10000 || *h > 10000)
                Fail(s, "tamanho inválido: largura e altura de 1 a 10000 pixels");
            f.Width = *w;
            f.Height = *h;
        } else if (v == "snapshot") {
            // Rendering errors become failures of this step.
            try {
                RenderFormToPng(activeForm(), s.args[0]);
            } catch (const std::exception& e) {
                Fail(s, e.what());
            }
        } else if (v == "answer") {
            // Reached only when no open box or dialog took the answer step first.
            Fail(s, "não há caixa de mensagem nem diálogo aberto");
        } else if (v == "expect") {
            const std::string& what = s.args[0];
            if (what == "message") {
                // Only the last message shown is compared, and the count is recorded in
                // expectedMessages_.
                const auto& msgs = App().Messages();
                if (msgs.empty()) Fail(s, "nenhuma mensagem foi exibida");
                if (msgs.back().text != s.args[1]) Fail(s, "a última mensagem diz \"" + msgs.back().text + "\"");
                expectedMessages_ = msgs.size();
            } else if (what == "form") {
                Form* f = App().ActiveForm();
                // The word "none" means no form is active, not a form named none.
                if (s.args[1] == "none") {
                    if (f) Fail(s, "está aberto o formulário " + f->Name);
                } else if (!f || !SameName(f->Name, s.args[1])) {
                    Fail(s, "o formulário ativo é " + (f ? f->Name : std::string("nenhum")));
                }
            } else if (what == "text") {
                // usable false: hidden or disabled controls, and forms under a modal one, can
                // still be read.
                Control& c = Target(s, s.args[1], false);
                if (c.DisplayText() != s.args[2]) Fail(s, "o controle mostra \"" + c.DisplayText() + "\"");
            } else if (what == "focus") {
                Control& c = Target(s, s.args[1], false);
                if (!c.Focused()) {
                    Control* a = c.OwnerForm()->ActiveControl();
                    Fail(s, "o foco está em " + (a ? a->Name : std::string("nenhum controle")));
                }
            } else if (what == "clipboard") {
                std::string t = GetServices().clipboard->GetText();
                if (t != s.args[1]) Fail(s, "a área de transferência contém \"" + t + "\"");
            }
        }
    });
    // Messages posted by the step are processed before the next step, so it sees their effects.
    App().ProcessMessages();
}

}  // namespace ui
