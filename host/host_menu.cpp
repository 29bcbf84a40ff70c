// The host's menu form, built in code from platform/ui's controls, so the window backend and the
// scripted user see it as they see any report form.
#include "host/host_menu.h"

#include <algorithm>

#include "platform/ui/controls.h"

namespace host {
namespace {

struct MenuTexts {
    const char* caption;
    const char* list;
    const char* open;
    const char* close;
};

const MenuTexts& Texts(int language) {
    static const MenuTexts pt{"Relatórios", "Relatórios disponíveis", "&Abrir", "&Fechar"};
    static const MenuTexts es{"Informes", "Informes disponibles", "&Abrir", "&Cerrar"};
    static const MenuTexts en{"Reports", "Available reports", "&Open", "&Close"};
    return language == 2 ? es : language == 3 ? en : pt;
}

constexpr int kItemHeight = 22;

}  // namespace

HostMenu::HostMenu(ui::Component* owner, std::vector<MenuEntry> entries, int language, OpenEntry open)
    : ui::Form(owner), entries_(std::move(entries)), open_(std::move(open)) {
    const MenuTexts& t = Texts(language);
    Name = "F_MenuHost";
    SetCaption(t.caption);
    Position = ui::FormPosition::ScreenCenter;
    BorderIcons = ui::biSystemMenu | ui::biMinimize;
    const int listHeight = 28 + kItemHeight * static_cast<int>(std::max<size_t>(entries_.size(), 1));

    list_ = new ui::RadioGroup(this);
    list_->Name = "RG_Relatorios";
    list_->SetParent(this);
    list_->SetCaption(t.list);
    list_->Left = 8;
    list_->Top = 8;
    list_->Width = 384;
    list_->Height = listHeight;
    list_->TabOrder = 0;
    for (const MenuEntry& e : entries_) list_->Items.push_back(e.reportName);
    if (!entries_.empty()) list_->SetItemIndex(0);
    list_->OnDblClick = [this](ui::Component*) { OpenSelected(); };

    modal_ = new ui::CheckBox(this);
    modal_->Name = "CB_Modal";
    modal_->SetParent(this);
    modal_->SetCaption("Modal");
    modal_->Left = 8;
    modal_->Top = list_->Top + listHeight + 10;
    modal_->Width = 120;
    modal_->Height = 17;
    modal_->TabOrder = 1;
    modal_->SetProperty("Checked", "True");  // on from the start, without a click's handlers

    const int buttonsTop = modal_->Top + 30;
    auto* abrir = new ui::Button(this);
    abrir->Name = "B_Abrir";
    abrir->SetParent(this);
    abrir->SetCaption(t.open);
    abrir->Default = true;
    abrir->Left = 236;
    abrir->Top = buttonsTop;
    abrir->TabOrder = 2;
    abrir->OnClick = [this](ui::Component*) { OpenSelected(); };

    auto* fechar = new ui::Button(this);
    fechar->Name = "B_Fechar";
    fechar->SetParent(this);
    fechar->SetCaption(t.close);
    fechar->Cancel = true;
    fechar->Left = 317;
    fechar->Top = buttonsTop;
    fechar->TabOrder = 3;
    fechar->OnClick = [this](ui::Component*) { Close(); };

    Width = 400;  // the client area
    Height = buttonsTop + 25 + 10;
    // The list has the focus when the window opens, its first entry selected.
    OnShow = [this](ui::Component*) { SetActiveControl(list_); };
}

void HostMenu::OpenSelected() {
    const int i = list_->ItemIndex();
    // An entry point whose call is still running (its modal form open) is not entered again: a
    // second Enter or double click that reaches the menu meanwhile is the same request.
    if (opening_ || i < 0 || i >= static_cast<int>(entries_.size())) return;
    opening_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{opening_};
    open_(entries_[static_cast<size_t>(i)], modal_->Checked());
}

}  // namespace host
