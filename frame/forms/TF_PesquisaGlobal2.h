// TF_PesquisaGlobal2: the earlier generation of the look-up dialog, created at start-up as
// `F_PesquisaGlobal2` though no report opens it: its own operator order, no ORDER BY argument, no
// ROWID hiding and no single-hit shortcut (the user always confirms).
#pragma once

#include <string>
#include <vector>

#include "frame/forms/TF_PesquisaGlobal2_members.h"
#include "frame/forms/TF_PesquisaGlobal5.h"

class TF_PesquisaGlobal2 : public TF_PesquisaPalavra, public TF_PesquisaGlobal2_Members {
public:
    explicit TF_PesquisaGlobal2(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaGlobal2"; }


    // The result field (from 1) of the row chosen with OK, or Null.
    rtl::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    void FormShow(ui::Component* sender);
    void B_PesquisaClick(ui::Component* sender);
    void Localizar1Click(ui::Component* sender);
    // Bound by no control: B_Pesquisa stays enabled with an empty box.
    void Word_SearchChange(ui::Component*) { B_Pesquisa->SetEnabled(!Word_Search->Text().empty()); }
    void DBGrid1KeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    void DBGrid1DblClick(ui::Component* sender) { B_OKClick(sender); }
    void DBGrid1TitleClick(ui::GridColumn* Column) { OrdenaPorTitulo(Column); }

private:
    bool wordSearch_ = false;
};

extern TF_PesquisaGlobal2* F_PesquisaGlobal2;
