// TF_PesquisaGlobal5Report: the look-up dialog of the report forms for entities that can be active
// or inactive. Its arguments travel in `parametrosPesquisa`; it searches as soon as it shows, can
// let the user tick rows (the ticks live only in the query's cached rows) and returns a list.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/TF_PesquisaGlobal5Report_members.h"
#include "platform/rtl/string_list.h"

struct TParametrosPesquisa {
    std::string Sql;
    rtl::Variant ResultField = rtl::Variant(1);
    rtl::Variant DefaultField = rtl::Variant(2);
    rtl::Variant DefaultOperator = rtl::Variant(3);  // "Contendo"
    std::string nomeCampoAtivo;                       // upper case; empty for none
    pgStyle Style = pgWordSearch;                     // not read: the search panel always shows
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaPalavra, public TF_PesquisaGlobal5Report_Members {
public:
    explicit TF_PesquisaGlobal5Report(ui::Component* owner);
    const char* ClassName() const override { return "TF_PesquisaGlobal5Report"; }

    TParametrosPesquisa parametrosPesquisa;

    std::vector<ui::GridColumn*> colunas;  // the eleven columns: check box, nine data columns, grdAtivo
    bool ColunasLarguraAutomatica = true;  // columns share the grid's width

    // The result field of the chosen row, or of every ticked row with multi-selection; nullptr
    // when the user cancelled or the look-up failed. The parameters are reset afterwards.
    std::unique_ptr<rtl::TStringList> Open();
    void LimpaParametros();
    void MontaConsulta();

    void FormCreate(ui::Component* sender) { LimpaParametros(); }
    void FormShow(ui::Component* sender);
    void FormCloseQuery(ui::Component* sender, bool& canClose);
    void B_LocalizaClick(ui::Component* sender);
    void Localizar1Click(ui::Component* sender);
    void Word_SearchChange(ui::Component*) { B_Localiza->SetEnabled(!Word_Search->Text().empty()); }
    void Word_SearchKeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    void chkAtivosClick(ui::Component* sender);
    void chkInativosClick(ui::Component* sender) { chkAtivosClick(sender); }
    void b_SelecionarTodosClick(ui::Component*) { MarcaTodos(Marca::Todos); }
    void b_DesmarcarTodosClick(ui::Component*) { MarcaTodos(Marca::Nenhum); }
    void b_InverterSelecaoClick(ui::Component*) { MarcaTodos(Marca::Inverte); }
    void cxGrid1DBTableView1DblClick(ui::Component* sender);
    // A selected row white on dark blue; otherwise black, or red for an inactive row while the
    // active filter shows.
    void cxGrid1DBTableView1CustomDrawCell(ui::DBGrid& grid, int recNo, ui::GridColumn* column, ui::CellStyle& style);

private:
    enum class Marca { Todos, Nenhum, Inverte };
    void MarcaTodos(Marca m);
    std::unique_ptr<rtl::TStringList> MontaResultado();
    bool mostrando_ = false;
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
