// TF_PesquisaGlobal5: the shared look-up dialog of the report forms. The caller hands it a select;
// the user filters its rows by one column, an operator and a case option, and gets one field of
// the chosen row back. `F_PesquisaGlobal5` is created at start-up and reused by every look-up.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "frame/forms/TF_PesquisaGlobal5_members.h"
#include "frame/forms/pesquisa_base.h"
#include "platform/rtl/variant.h"

// Values a caller's select names as parameters (name without the colon, value).
using VinculosPesquisa = std::vector<std::pair<std::string, rtl::Variant>>;

// List only, or list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

class TF_PesquisaGlobal5 : public TF_PesquisaPalavra, public TF_PesquisaGlobal5_Members {
public:
    explicit TF_PesquisaGlobal5(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaGlobal5"; }


    // The value of field ResultField (from 1) of the row chosen with OK; Null on cancel or without
    // a row. DefaultField and DefaultOperator count from 1; OrderField may be empty. `binds` are
    // the values of the select's own parameters; they stay bound while the user filters and sorts.
    rtl::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                      const std::string& OrderField, const VinculosPesquisa& binds = {});

    void FormShow(ui::Component* sender);
    void QueryAfterOpen(db::Query& dataSet);
    void B_LocalizaClick(ui::Component* sender);
    void Pesquisar1Click(ui::Component* sender) { B_LocalizaClick(sender); }
    void OK1Click(ui::Component* sender) { B_OKClick(sender); }
    void Cancela1Click(ui::Component* sender) { B_CancelaClick(sender); }
    void Localizar1Click(ui::Component* sender);
    void Word_SearchChange(ui::Component* sender);
    void Word_SearchKeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    void DBGrid1DblClick(ui::Component* sender) { B_OKClick(sender); }
    void DBGrid1TitleClick(ui::GridColumn* Column) { OrdenaPorTitulo(Column); }

protected:
    // Steps of Open up to the modal show; returns the modal result. Open reads the result from it.
    int Abre(const std::string& SQL, int DefaultField, int DefaultOperator, pgStyle Style, const std::string& OrderField,
             const VinculosPesquisa& binds = {});
    // A search that found exactly one row confirms it.
    virtual void AcertoUnico() { B_OK->Click(); }

private:
    bool wordSearch_ = false;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;
