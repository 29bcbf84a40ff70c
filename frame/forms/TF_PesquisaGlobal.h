// TF_PesquisaGlobal: the first generation of the look-up dialog, created at start-up as
// `F_PesquisaGlobal` though no report opens it. The caller writes the text of `Query`, with the
// parameter WordSearch in its filter; the dialog binds the typed word with the search mode's wildcards.
#pragma once

#include <vector>

#include "frame/forms/TF_PesquisaGlobal_members.h"
#include "frame/forms/pesquisa_base.h"
#include "platform/rtl/variant.h"

class TF_PesquisaGlobal : public TF_PesquisaBase, public TF_PesquisaGlobal_Members {
public:
    explicit TF_PesquisaGlobal(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaGlobal"; }


    int ResultField = 1;      // from 1
    bool WordSearch = false;  // show the search panel

    // The result field of the row chosen with OK (every field of it kept for GetResults), or Null.
    rtl::Variant Open();
    // A copy of field `index` (from 1) of the last confirmed row; Null outside it.
    rtl::Variant GetResults(int index) const;

    void FormShow(ui::Component* sender);
    void B_PesquisaClick(ui::Component* sender);
    void Pesquisar2Click(ui::Component* sender);
    void DBGrid1DblClick(ui::Component* sender) { B_OKClick(sender); }
    void DBGrid1TitleClick(ui::GridColumn* Column);

private:
    void LigaWordSearch();
    std::vector<rtl::Variant> Results;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;
