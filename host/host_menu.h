// The host's own window, the ERP's menu in our stand-in: the report entry points of the libraries
// given, by their report names, and a "Modal" check box. Enter (the default button) or a double
// click on the list opens the entry selected, with the box's flag.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/form.h"

namespace ui {
class CheckBox;
class RadioGroup;
}  // namespace ui

namespace host {

struct MenuEntry {
    std::string entryPoint;  // the export, Ex_...
    std::string reportName;  // what the list shows
};

class HostMenu : public ui::Form {
public:
    // Opens an entry: called with the entry and the modal flag; what it throws is the caller's.
    using OpenEntry = std::function<void(const MenuEntry& entry, bool modal)>;

    HostMenu(ui::Component* owner, std::vector<MenuEntry> entries, int language, OpenEntry open);

    ui::RadioGroup& List() const { return *list_; }
    ui::CheckBox& ModalBox() const { return *modal_; }
    const std::vector<MenuEntry>& Entries() const { return entries_; }

private:
    void OpenSelected();
    std::vector<MenuEntry> entries_;
    OpenEntry open_;
    ui::RadioGroup* list_ = nullptr;
    ui::CheckBox* modal_ = nullptr;
    bool opening_ = false;
};

}  // namespace host
