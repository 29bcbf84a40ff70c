// Language dispatcher, text tables and the per-form translator.
#include "platform/i18n/lang.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace i18n {

namespace {
// Cuts at every separator and keeps empty fields, so "a||b" gives "a", "", "b", "a|" gives "a",
// "", and an empty string gives one empty field.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(sep, start);
        out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return out;
}

// A function-local static, so the pointer exists before any dispatcher does; nullptr stands for
// the built-in dispatcher that MainDispatcher falls back to.
LangDispatcher*& Current() {
    static LangDispatcher* d = nullptr;
    return d;
}
}  // namespace

std::vector<TextEntry> ParseTextTable(std::string_view data) {
    std::vector<TextEntry> out;
    // n counts every line, blank and '#' lines included, so an error names the line as it stands
    // in the table.
    int n = 0;
    size_t start = 0;
    while (start < data.size()) {
        size_t nl = data.find('\n', start);
        std::string line(data.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
        start = nl == std::string_view::npos ? data.size() : nl + 1;
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto fields = Split(line, '\t');
        // The dot must split a non-empty component from a non-empty property: "Form1.Caption"
        // passes, ".Caption" and "Form1." throw.
        auto dot = fields[0].find('.');
        if (fields.size() < 2 || fields.size() > 4 || dot == std::string::npos || dot == 0 || dot + 1 == fields[0].size())
            throw std::invalid_argument("tabela de textos, linha " + std::to_string(n) + ": esperado Componente.Propriedade e os textos");
        TextEntry e;
        e.line = n;
        e.component = fields[0].substr(0, dot);
        e.property = fields[0].substr(dot + 1);
        // A missing or empty translation reuses the Portuguese field: "A.B<TAB>Sim<TAB><TAB>Yes"
        // gives texts Sim, Sim, Yes with given true, false, true.
        for (size_t i = 0; i < 3; ++i) {
            e.given[i] = i + 1 < fields.size() && !fields[i + 1].empty();
            e.texts[i] = e.given[i] ? fields[i + 1] : fields[1];
        }
        out.push_back(std::move(e));
    }
    return out;
}

LangDispatcher::LangDispatcher(ui::Component* owner) : ui::Component(owner) {}

LangDispatcher::~LangDispatcher() {
    // The forms on screen go back to the built-in dispatcher rather than following nothing.
    if (Current() == this) SetMainDispatcher(nullptr);
    for (auto* t : followers_) t->dispatcher_ = nullptr;
}

void LangDispatcher::SetActiveLanguage(int language) {
    // An out-of-range value falls back to Portuguese: 0 or 7 both give 1.
    active_ = language >= 1 && language <= static_cast<int>(languages_.size()) ? language : kPortuguese;
    if (&MainDispatcher() == this) ui::App().Language = active_;
    // Loops over a copy, so the loop stays valid if followers_ changes while a translator applies
    // its texts.
    for (auto* t : std::vector<Translator*>(followers_)) t->Apply(active_);
}

LangDispatcher& MainDispatcher() {
    // The fallback dispatcher, built on first use with no owner; it lives until program exit.
    static LangDispatcher builtin;
    return Current() ? *Current() : builtin;
}

void SetMainDispatcher(LangDispatcher* d) {
    // The old dispatcher is captured before Current changes, because MainDispatcher resolves
    // through Current.
    LangDispatcher& old = MainDispatcher();
    Current() = d;
    LangDispatcher& now = MainDispatcher();
    // The application's language follows the new main dispatcher even when it is the same one,
    // which makes the early return below cheap.
    ui::App().Language = now.active_;
    if (&old == &now) return;
    // Translators move to the new dispatcher and take its language.
    for (auto* t : std::vector<Translator*>(old.followers_)) {
        t->dispatcher_ = &now;
        now.followers_.push_back(t);
        t->Apply(now.active_);
    }
    old.followers_.clear();
}

// A new translator joins whichever dispatcher is main at that moment and starts in its language;
// with no tables yet, nothing is applied.
Translator::Translator(ui::Component* owner) : ui::Component(owner), dispatcher_(&MainDispatcher()) {
    dispatcher_->followers_.push_back(this);
    language_ = dispatcher_->active_;
}

Translator::~Translator() {
    // A translator whose dispatcher was destroyed has dispatcher_ set to nullptr and has nothing
    // to leave.
    if (dispatcher_) std::erase(dispatcher_->followers_, this);
}

void Translator::AddTable(std::string_view data) {
    auto table = ParseTextTable(data);
    // Entries are appended, so a descendant's table comes after its base's: Apply writes later
    // entries last, and TextIn searches from the end, so the later text wins in both.
    entries_.insert(entries_.end(), table.begin(), table.end());
    // A table is added while its form is being built: its handlers' components may not exist yet.
    ui::Form::LoadingScope loading(Owner() ? Owner()->OwnerForm() : nullptr);
    Apply(language_);
}

void Translator::Apply(int language) {
    // The language is stored as given, and clamped only when picking the text: 0 reads Portuguese,
    // 5 reads English.
    language_ = language;
    ui::Component* root = Owner();
    if (!root) return;
    size_t idx = static_cast<size_t>(std::clamp(language, 1, 3) - 1);
    for (auto& e : entries_) {
        // An entry named after the form itself targets the form; any other name is looked up among
        // the form's components.
        ui::Component* c = ui::SameName(root->Name, e.component) ? root : root->FindComponent(e.component);
        if (!c) continue;  // a component a descendant removed or renamed: nothing to translate
        const std::string& text = e.texts[idx];
        // A property SetProperty does not take is tried as a list, its text cut at '|' into items.
        if (!c->SetProperty(e.property, text)) c->SetListProperty(e.property, Split(text, '|'));
    }
}

std::string Translator::Text(const std::string& component, const std::string& property) const {
    return TextIn(component, property, language_);
}

std::string Translator::TextIn(const std::string& component, const std::string& property, int language) const {
    size_t idx = static_cast<size_t>(std::clamp(language, 1, 3) - 1);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
        if (ui::SameName(it->component, component) && ui::SameName(it->property, property)) return it->texts[idx];
    return "";
}

std::string Translator::PortugueseItem(const std::string& component, int index, const std::string& shown) const {
    // Example: with Items "Sim|Não|Talvez", index 2 skips two '|' and returns "Talvez", and index
    // 3 runs out of separators and returns shown.
    const std::string items = TextIn(component, "Items", kPortuguese);
    if (items.empty() || index < 0) return shown;
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        start = items.find('|', start);
        if (start == std::string::npos) return shown;
        ++start;
    }
    // For the last item find gives npos, and substr clamps the length, so the rest of the text is
    // returned.
    return items.substr(start, items.find('|', start) - start);
}

}  // namespace i18n
