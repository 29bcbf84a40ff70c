// TF_PesquisaGlobal5: the shared look-up dialog of the report forms. The caller hands it a select;
// the user filters its rows by one column, an operator and a case option, and gets one field of
// the chosen row back. `F_PesquisaGlobal5` is created at start-up and reused by every look-up.
#pragma once

#include <string>
#include <vector>

#include "frame/forms/base_forms5.h"
#include "frame/forms/pesquisa_filtro.h"
#include "platform/rtl/variant.h"

// List only, or list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

class TF_PesquisaGlobal5 : public TF_Global_Form5 {
public:
    explicit TF_PesquisaGlobal5(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaGlobal5"; }

    ui::SpeedButton *B_OK, *B_Cancela, *B_Localiza, *B_Tabela;
    ui::Panel* Panel1;
    ui::ComboBox *ComboBox1, *ComboBox2;
    ui::Edit* Word_Search;
    ui::RadioButton *RadioMaiuscula, *RadioMinuscula, *RadioIdentico;
    ui::DBGrid* DBGrid1;
    ui::DataSource* DataSource1;
    ui::QueryComponent* Query;
    ui::PopupMenu *PopupMenu1, *PopupMenu2;
    ui::MenuItem *Pesquisar1, *OK1, *Cancela1, *Localizar1;

    // The value of field ResultField (from 1) of the row chosen with OK; Null on cancel or without
    // a row. DefaultField and DefaultOperator count from 1; OrderField may be empty.
    rtl::Variant Open(const std::string& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                      const std::string& OrderField);

    void FormShow(ui::Component* sender);
    void QueryAfterOpen(db::Query& dataSet);
    void B_LocalizaClick(ui::Component* sender);
    void B_OKClick(ui::Component* sender);
    void B_CancelaClick(ui::Component* sender);
    void Pesquisar1Click(ui::Component* sender) { B_LocalizaClick(sender); }
    void OK1Click(ui::Component* sender) { B_OKClick(sender); }
    void Cancela1Click(ui::Component* sender) { B_CancelaClick(sender); }
    void Localizar1Click(ui::Component* sender);
    void Word_SearchChange(ui::Component* sender);
    void Word_SearchKeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    void DBGrid1DblClick(ui::Component* sender) { B_OKClick(sender); }
    void DBGrid1TitleClick(ui::GridColumn* Column);

protected:
    // Steps of Open up to the modal show; returns the modal result. Open reads the result from it.
    int Abre(const std::string& SQL, int DefaultField, int DefaultOperator, pgStyle Style, const std::string& OrderField);
    // A search that found exactly one row confirms it.
    virtual void AcertoUnico() { B_OK->Click(); }

private:
    bool wordSearch_ = false;
    std::vector<std::string> campos_;  // the opened query's field names, for the column checks
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

namespace frame::pesquisa {
// The case option of the three radio buttons of a search panel.
Caixa CaixaEscolhida(const ui::RadioButton* maiusculas, const ui::RadioButton* minusculas);
// Selects entry `index` (from 0) of a drop-down list; none when the list has no such entry.
void Preseleciona(ui::ComboBox* combo, int index);
}  // namespace frame::pesquisa
