// Control basics: parenting, visibility and enabled chains, the generic properties of form data.
#include "platform/ui/control.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ui/form.h"
#include "platform/ui/menu.h"

namespace ui {

bool ParseBool(const std::string& s) {
    // Case-insensitive; anything else, the empty string included, is false.
    return SameName(s, "true") || s == "1" || SameName(s, "yes") || SameName(s, "sim");
}

uint32_t ParseColor(const std::string& s) {
    static const std::pair<const char*, uint32_t> names[] = {
        {"white", color::White}, {"black", color::Black}, {"navy", color::Navy},
        {"gray", color::Gray},   {"btnface", color::BtnFace}, {"window", color::Window}};
    for (auto& [n, v] : names)
        if (SameName(s, n)) return v;
    // A leading # is read as hex: "#FF0000" gives 0xFF0000; nothing after the # makes stoul throw,
    // and an unknown name throws invalid_argument.
    if (!s.empty() && s[0] == '#') return static_cast<uint32_t>(std::stoul(s.substr(1), nullptr, 16));
    throw std::invalid_argument("cor desconhecida: " + s);
}

Control::Control(Component* owner) : Component(owner) {}

Control::~Control() {
    // Children only lose their parent link; they stay owned by their owners and are not freed
    // here.
    for (auto* c : children_) c->parent_ = nullptr;
    children_.clear();
    if (parent_) SetParent(nullptr);
}

void Control::SetParent(Control* parent) {
    if (parent_ == parent) return;
    if (parent_) std::erase(parent_->children_, this);
    parent_ = parent;
    if (parent_) {
        // A new control goes last in its parent's tab order, as the framework numbers them.
        int maxOrder = -1;
        for (auto* c : parent_->children_) maxOrder = std::max(maxOrder, c->TabOrder);
        // A TabOrder already past every sibling's is kept: with siblings at 0 and 3, a new control
        // at 0 becomes 4, while one at 7 stays 7.
        if (TabOrder <= maxOrder) TabOrder = maxOrder + 1;
        parent_->children_.push_back(this);
    }
}

bool Control::Showing() const {
    // Follows the parent chain, not the owner chain: any hidden ancestor hides this control.
    for (const Control* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

bool Control::EnabledChain() const {
    for (const Control* c = this; c; c = c->parent_)
        if (!c->enabled_) return false;
    return true;
}

void Control::SetText(const std::string& s) {
    // An equal text returns early, so no OnChange fires.
    if (s == text_) return;
    text_ = s;
    if (TextIsValue()) Changed();
}

bool Control::Loading() const {
    const Form* f = OwnerForm();
    // A control with no owner form is never loading.
    return f != nullptr && f->Loading();
}

void Control::Changed() {
    if (OnChange && !Loading()) OnChange(this);
}

bool Control::CanFocus() const { return AcceptsFocus() && Showing() && EnabledChain(); }

bool Control::Focused() const {
    Form* f = OwnerForm();
    return f && f->ActiveControl() == this;
}

void Control::SetFocus() {
    Form* f = OwnerForm();
    // A control with no owner form cannot take the focus; the form's FocusControl decides and may
    // refuse it.
    if (!f) throw std::logic_error("controle sem formulário: " + Name);
    f->FocusControl(this);
}

void Control::Click() {
    if (OnClick) OnClick(this);
}

void Control::MouseDown(MouseButton button, unsigned shift, int, int) {
    // Only the second press of a left double click acts; a single press does nothing here.
    if (button == MouseButton::Left && (shift & ssDouble)) DblClick();
}

void Control::MouseUp(MouseButton button, unsigned, int x, int y) {
    // A release counts as a click only inside 0..Width-1 by 0..Height-1, so a press dragged off
    // the control and released outside does not click.
    if (button == MouseButton::Left && x >= 0 && y >= 0 && x < Width && y < Height) Click();
}

void Control::DblClick() {
    if (OnDblClick) OnDblClick(this);
}

void Control::DoEnter() {
    if (OnEnter) OnEnter(this);
}

bool Control::DoExit() {
    if (OnExit) OnExit(this);
    // The base never keeps the focus.
    return true;
}

bool Control::SetProperty(const std::string& name, const std::string& value) {
    auto is = [&](const char* n) { return SameName(name, n); };
    // Numbers go through stoi, which throws on bad text; Visible and Enabled use the virtual
    // setters so subclasses see them; PopupMenu is kept as a name until ResolveReferences; unknown
    // names fall back to Component.
    if (is("Left")) Left = std::stoi(value);
    else if (is("Top")) Top = std::stoi(value);
    else if (is("Width")) Width = std::stoi(value);
    else if (is("Height")) Height = std::stoi(value);
    else if (is("Caption") || is("Text")) SetText(value);
    else if (is("Hint")) Hint = value;
    else if (is("ShowHint")) ShowHint = ParseBool(value);
    else if (is("Visible")) SetVisible(ParseBool(value));
    else if (is("Enabled")) SetEnabled(ParseBool(value));
    else if (is("TabOrder")) TabOrder = std::stoi(value);
    else if (is("TabStop")) TabStop = ParseBool(value);
    else if (is("Color")) Color = ParseColor(value);
    else if (is("FontColor")) Font.Color = ParseColor(value);
    else if (is("FontSize")) Font.Size = std::stoi(value);
    else if (is("FontBold")) Font.Bold = ParseBool(value);
    else if (is("Cursor")) Cursor = SameName(value, "hand") ? crHandPoint : std::stoi(value);
    else if (is("PopupMenu")) popupName_ = value;
    else if (is("Align")) {
        static const std::pair<const char*, ui::Align> aligns[] = {
            {"none", ui::Align::None}, {"top", ui::Align::Top}, {"bottom", ui::Align::Bottom},
            {"left", ui::Align::Left}, {"right", ui::Align::Right}, {"client", ui::Align::Client}};
        bool found = false;
        // Every entry is checked and the last match wins; no match throws.
        for (auto& [n, a] : aligns)
            if (SameName(value, n)) { Align = a; found = true; }
        if (!found) throw std::invalid_argument("alinhamento desconhecido: " + value);
    } else return Component::SetProperty(name, value);
    return true;
}

void Control::ResolveReferences(Component& root) {
    // The menu is looked up only once all components exist; the name is cleared afterwards, so a
    // later call does not look it up again.
    if (!popupName_.empty()) {
        Popup = root.Find<PopupMenu>(popupName_);
        if (!Popup) throw std::invalid_argument("menu não encontrado: " + popupName_);
        popupName_.clear();
    }
}

}  // namespace ui
