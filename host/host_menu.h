// The host's own window, the ERP's menu in our stand-in: the report entry points of the libraries
// given, by their report names, and a "Modal" check box. Enter (the default button) or a double
// click on the list opens the entry selected, with the box's flag.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/HostMenu_members.h"
#include "platform/i18n/lang.h"
#include "platform/ui/form.h"

namespace host {

struct MenuEntry {
    std::string entryPoint;  // the export, Ex_...
    std::string reportName;  // what the list shows
};

class HostMenu : public ui::Form, public HostMenu_Members {
public:
    // Opens an entry: called with the entry and the modal flag; what it throws is the caller's.
    using OpenEntry = std::function<void(const MenuEntry& entry, bool modal)>;

    // The window's texts are those of `language` (1 Portuguese, 2 Spanish, 3 English).
    HostMenu(ui::Component* owner, std::vector<MenuEntry> entries, int language, OpenEntry open);

    const std::vector<MenuEntry>& Entries() const { return entries_; }
    i18n::Translator* siLang_F_MenuHost = nullptr;

private:
    void FitListToEntries();
    void B_AbrirClick(ui::Component* sender);
    std::vector<MenuEntry> entries_;
    OpenEntry open_;
    bool opening_ = false;
};

}  // namespace host
