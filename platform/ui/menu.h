// Popup menus and their items. Items carry shortcuts; the form looks a pressed key up in the
// popup menus of the focused control, its parents and the form before any key event runs.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/component.h"
#include "platform/ui/keys.h"

namespace ui {

class MenuItem : public Component {
public:
    using Component::Component;
    const char* ClassName() const override { return "TMenuItem"; }
    std::string Caption;
    ShortCut Shortcut = 0;
    bool Enabled = true, Visible = true, Checked = false;
    NotifyEvent OnClick;
    std::vector<MenuItem*> Items() const;  // sub-items
    void Click();
    bool SetProperty(const std::string& name, const std::string& value) override;
};

class PopupMenu : public Component {
public:
    using Component::Component;
    const char* ClassName() const override { return "TPopupMenu"; }
    std::vector<MenuItem*> Items() const;
    NotifyEvent OnPopup;
    // The enabled, visible item (at any depth) bound to the shortcut, or nullptr.
    MenuItem* FindShortCut(ShortCut sc) const;
    // Opens the menu (the user then picks an item).
    void Popup();
    bool IsOpen() const { return open_; }
    void CloseUp() { open_ = false; }

private:
    bool open_ = false;
};

// "Ctrl+P", "Escape", "Enter", "F3" → shortcut; throws std::invalid_argument on an unknown key.
ShortCut ParseShortCut(const std::string& text);
// Key names of the script and of shortcuts: "F3" → 114 ...; 0 when unknown.
Key KeyByName(const std::string& name);

}  // namespace ui
