// Menu items, shortcut look-up and the key names shared by shortcuts and the scripted user.
#include "platform/ui/menu.h"

#include <stdexcept>

#include "platform/ui/control.h"

namespace ui {

namespace {
// Collects the direct components of c that are of type Out, in component order. Components of
// other types are skipped, and deeper descendants are not visited here.
template <class Out>
std::vector<Out*> ChildItems(const Component* c) {
    std::vector<Out*> out;
    for (int i = 0; i < c->ComponentCount(); ++i)
        if (auto* m = dynamic_cast<Out*>(c->Components(i))) out.push_back(m);
    return out;
}

// Depth-first search for the first item whose Shortcut equals sc. A hidden or disabled item is
// skipped with its whole subtree, so a shortcut under a disabled parent never matches. Between
// duplicates, the earlier sibling or anything nested under it wins.
MenuItem* Search(const std::vector<MenuItem*>& items, ShortCut sc) {
    for (auto* m : items) {
        if (!m->Visible || !m->Enabled) continue;
        if (m->Shortcut == sc) return m;
        if (auto* f = Search(m->Items(), sc)) return f;
    }
    return nullptr;
}
}  // namespace

std::vector<MenuItem*> MenuItem::Items() const { return ChildItems<MenuItem>(this); }

// A disabled item does nothing. If a popup menu is the item's owner, that menu is closed before
// OnClick runs, so the handler already sees IsOpen() false.
void MenuItem::Click() {
    if (!Enabled) return;
    if (auto* p = dynamic_cast<PopupMenu*>(Owner())) p->CloseUp();
    if (OnClick) OnClick(this);
}

// ShortCut text goes through ParseShortCut, which throws on an unknown key. Any other name falls
// through to Component::SetProperty, and that call's result is returned.
bool MenuItem::SetProperty(const std::string& name, const std::string& value) {
    if (SameName(name, "Caption")) Caption = value;
    else if (SameName(name, "ShortCut")) Shortcut = ParseShortCut(value);
    else if (SameName(name, "Enabled")) Enabled = ParseBool(value);
    else if (SameName(name, "Visible")) Visible = ParseBool(value);
    else if (SameName(name, "Checked")) Checked = ParseBool(value);
    else return Component::SetProperty(name, value);
    return true;
}

std::vector<MenuItem*> PopupMenu::Items() const { return ChildItems<MenuItem>(this); }

// A zero shortcut means none, so it never matches the many items whose Shortcut keeps its default
// of 0.
MenuItem* PopupMenu::FindShortCut(ShortCut sc) const { return sc ? Search(Items(), sc) : nullptr; }

void PopupMenu::Popup() {
    // The flag is set before OnPopup, so the handler already sees IsOpen() true.
    open_ = true;
    if (OnPopup) OnPopup(this);
}

Key KeyByName(const std::string& n) {
    static const std::pair<const char*, Key> names[] = {
        {"Enter", vk::Return}, {"Return", vk::Return}, {"Escape", vk::Escape}, {"Esc", vk::Escape},
        {"Tab", vk::Tab}, {"Backspace", vk::Back}, {"Space", vk::Space}, {"PageUp", vk::Prior},
        {"PgUp", vk::Prior}, {"PageDown", vk::Next}, {"PgDn", vk::Next}, {"End", vk::End},
        {"Home", vk::Home}, {"Left", vk::Left}, {"Up", vk::Up}, {"Right", vk::Right},
        {"Down", vk::Down}, {"Insert", vk::Insert}, {"Ins", vk::Insert}, {"Delete", vk::Delete},
        {"Del", vk::Delete}, {"Plus", 187}, {"Minus", 189}, {"Add", 107}, {"Subtract", 109}};
    for (auto& [name, k] : names)
        if (SameName(n, name)) return k;
    // Matches F1 to F12: "f3" passes the digits check, stoi gives 3, and the result is vk::F1 + 2.
    // "F0" and "F13" fall through, and since they are longer than one character they return 0.
    if (n.size() >= 2 && (n[0] == 'F' || n[0] == 'f') && n.find_first_not_of("0123456789", 1) == std::string::npos) {
        int f = std::stoi(n.substr(1));
        if (f >= 1 && f <= 12) return static_cast<Key>(vk::F1 + f - 1);
    }
    if (n.size() == 1) {
        char c = n[0];
        // Lower-case letters become upper case, so a letter's or digit's key code is its
        // upper-case character code.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return static_cast<Key>(c);
    }
    return 0;
}

// Splits from the left on '+', where each part before the key must be Ctrl, Shift or Alt. For
// example, "Ctrl+Shift+P" sets ssCtrl and ssShift and leaves rest as "P".
ShortCut ParseShortCut(const std::string& text) {
    unsigned shift = 0;
    std::string rest = text;
    for (;;) {
        auto plus = rest.find('+');
        // Stops when no '+' is left or the '+' is the last character, and the remainder is taken
        // whole as the key name.
        if (plus == std::string::npos || plus + 1 == rest.size()) break;
        std::string mod = rest.substr(0, plus);
        if (SameName(mod, "Ctrl")) shift |= ssCtrl;
        else if (SameName(mod, "Shift")) shift |= ssShift;
        else if (SameName(mod, "Alt")) shift |= ssAlt;
        else throw std::invalid_argument("tecla desconhecida: " + text);
        rest = rest.substr(plus + 1);
    }
    Key k = KeyByName(rest);
    if (!k) throw std::invalid_argument("tecla desconhecida: " + text);
    return MakeShortCut(k, shift);
}

}  // namespace ui
