// The host's menu form: its tree and texts are form data (host_menu.form, host_menu.lang), so the
// window backend and the scripted user see it as they see any report form; here are its handlers.
#include "host/host_menu.h"

#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/form_data.h"

extern const unsigned char host_menu_form[];
extern const unsigned char host_menu_lang[];

namespace host {

namespace {
constexpr int kItemHeight = 22;  // one entry of the list
}  // namespace

HostMenu::HostMenu(ui::Component* owner, std::vector<MenuEntry> entries, int language, OpenEntry open)
    : ui::Form(owner), entries_(std::move(entries)), open_(std::move(open)) {
    Bind("B_AbrirClick", [this](ui::Component* s) { B_AbrirClick(s); });
    Bind("B_FecharClick", [this](ui::Component*) { Close(); });
    // The list has the focus when the window opens, its first entry selected.
    Bind("FormShow", [this](ui::Component*) { SetActiveControl(RG_Relatorios); });
    ui::LoadFormData(*this, host_menu_form);
    HostMenu_Members::BindMembers(*this);
    siLang_F_MenuHost = new i18n::Translator(this);
    siLang_F_MenuHost->Name = "siLang_F_MenuHost";
    siLang_F_MenuHost->AddTable(reinterpret_cast<const char*>(host_menu_lang));
    // A language outside 1..3 (0 when there is no --lang) is Portuguese.
    siLang_F_MenuHost->Apply(language >= i18n::kPortuguese && language <= i18n::kEnglish ? language : i18n::kPortuguese);
    FitListToEntries();
}

void HostMenu::FitListToEntries() {
    for (const MenuEntry& e : entries_) RG_Relatorios->Items.push_back(e.reportName);
    if (!entries_.empty()) RG_Relatorios->SetItemIndex(0);
    // The form data holds room for one entry; the rest push the box and the buttons down.
    const int extra = kItemHeight * (static_cast<int>(std::max<size_t>(entries_.size(), 1)) - 1);
    RG_Relatorios->Height = RG_Relatorios->Height + extra;
    for (ui::Control* c : {static_cast<ui::Control*>(CB_Modal), static_cast<ui::Control*>(B_Abrir), static_cast<ui::Control*>(B_Fechar)})
        c->Top = c->Top + extra;
    Height = Height + extra;
}

void HostMenu::B_AbrirClick(ui::Component*) {
    const int i = RG_Relatorios->ItemIndex();
    // An entry point whose call is still running (its modal form open) is not entered again: a
    // second Enter or double click that reaches the menu meanwhile is the same request.
    if (opening_ || i < 0 || i >= static_cast<int>(entries_.size())) return;
    opening_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{opening_};
    open_(entries_[static_cast<size_t>(i)], CB_Modal->Checked());
}

}  // namespace host
