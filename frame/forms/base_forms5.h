// The base forms of the frame's non-report windows: TF_Global_Form5 (the white tool bar strip),
// TF_Single_Form5 ("&Sair", Escape to close, Enter-as-Tab) and TF_Consult_Form5 (consultation
// buttons and the click-to-sort of grid titles). Their layouts are the .form files beside this.
#pragma once

#include <string_view>

#include "frame/forms/TF_Consult_Form5_members.h"
#include "frame/forms/TF_Global_Form5_members.h"
#include "frame/forms/TF_Single_Form5_members.h"
#include "platform/i18n/lang.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/menu.h"

namespace frame {

// Enter-as-Tab of the frame's forms, for the form's key-press handler: Enter in a data grid
// moves its selected column right (wrapping) and goes on to the grid; in a memo it stays a line
// break; anywhere else it is swallowed and the focus moves to the next control.
void EnterAsTab(ui::Form& form, char32_t& key);

// Loads a descendant's form data (after its handlers are bound) and adds its text table.
void LoadLayer(ui::Form& form, i18n::Translator& texts, const unsigned char* formData, const unsigned char* textTable);

}  // namespace frame

class TF_Global_Form5 : public ui::Form, public TF_Global_Form5_Members {
public:
    explicit TF_Global_Form5(ui::Component* owner);
    const char* ClassName() const override { return "TF_Global_Form5"; }

    i18n::Translator* siLang;  // the form's texts in the three languages
};

class TF_Single_Form5 : public TF_Global_Form5, public TF_Single_Form5_Members {
public:
    explicit TF_Single_Form5(ui::Component* owner);
    const char* ClassName() const override { return "TF_Single_Form5"; }

    void FormCreate(ui::Component* sender);
    void FormShow(ui::Component* sender) {}
    void FormDestroy(ui::Component* sender) {}
    void B_SairClick(ui::Component* sender);
    void Sair1Click(ui::Component* sender);
    void FormKeyPress(ui::Component* sender, char32_t& key);
};

class TF_Consult_Form5 : public TF_Single_Form5, public TF_Consult_Form5_Members {
public:
    explicit TF_Consult_Form5(ui::Component* owner);
    const char* ClassName() const override { return "TF_Consult_Form5"; }

    // Clears the active control so the focused field's exit handler runs; descendants call it
    // first, then search or save.
    void B_LocalizaClick(ui::Component* sender);
    // Re-sorts the query behind the column's grid by that column.
    void CliqueTitulo(ui::GridColumn* Column);
};
