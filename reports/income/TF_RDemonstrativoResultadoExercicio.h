// TF_RDemonstrativoResultadoExercicio: the income statement's parameter form, its run and the
// print-time handlers of its layout. The component tree and the queries' SQL are data files beside
// this; the handlers here bind every value and chain the dependent queries after the main one.
#pragma once

#include <memory>
#include <string>

#include "frame/controls/numedit.h"
#include "frame/forms/print_form5.h"
#include "platform/report/report.h"
#include "platform/ui/controls.h"
#include "platform/ui/grid.h"
#include "reports/income/TF_RDemonstrativoResultadoExercicio_members.h"

namespace rtl {
class TStringList;
}

class TF_RDemonstrativoResultadoExercicio : public TF_Print_Form5, public TF_RDemonstrativoResultadoExercicio_Members {
public:
    explicit TF_RDemonstrativoResultadoExercicio(ui::Component* owner);
    ~TF_RDemonstrativoResultadoExercicio() override;
    const char* ClassName() const override { return "TF_RDemonstrativoResultadoExercicio"; }


    // The run's queries, on the library's database.
    db::Query Qr_Relatorio, Qr_Recebimentos, Qr_Pagamento, Qr_DespesaContabil, Qr_LucroBrutoAtualizado,
        Qr_LucroLiquido;
    std::unique_ptr<report::Report> ppReport;

    // Filled by the run, printed in the page header: the memo lines joined with ",".
    std::string Almoxarifado, DesconsideraContas, DesconsideraGrupo, CategoriaCompra;

    void FormShow(ui::Component* sender);
    void B_VisualizaClick(ui::Component* Sender);
    void Qr_RelatorioAfterOpen(db::Query& dataSet);
    void Qr_DespesaContabilAfterOpen(db::Query& dataSet);
    void cbxEmpresaCloseUp(ui::Component* sender);
    void cbxEmpresaExit(ui::Component* sender);
    void ChkBxMovimentacaoBancariaClick(ui::Component* sender);
    void Edt_ContaContabilExit(ui::Component* sender);
    void Edt_FamiliaExit(ui::Component* sender);
    void Edt_GrupoExit(ui::Component* sender);
    void Edt_ContaContabilKeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    void Edt_FamiliaKeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    void Edt_GrupoKeyDown(ui::Component* sender, ui::Key& key, unsigned shift);
    void Btn_PesquisaEmpenhoClick(ui::Component* sender);
    void Btn_PesquisaFamiliaClick(ui::Component* sender);
    void Btn_PesquisaGrupoClick(ui::Component* sender);
    void Btn_PesquisaAlmoxarifadoClick(ui::Component* sender);
    void Btn_PesquisaDesconsiderarContaClick(ui::Component* sender);
    void Btn_PesquisaDesconsiderarGrupoClick(ui::Component* sender);
    void Btn_CategoriaCompraClick(ui::Component* sender);

    // Print-time handlers of ppReport.
    void ppReportBeforePrint(report::Report& report);
    void ppGroupFooterBand1BeforePrint(report::Band& band, bool& printBand);
    void ppDetailBand2AfterPrint(report::Band& band);
    void ppRegion2Print(report::Element& region);

    // The key of the chosen row of a company list (0 when none is chosen).
    static int ChaveEmpresa(const ui::ComboBox& combo, const ui::QueryComponent& lista);
    // The options the run sets on the layout from the check boxes.
    void AjustaLayout();
    // After a preview, the pages as PDF and PNG files in the host's output folder, when it names one.
    void GravaPaginas();

private:
    void CarregaAlmoxarifados();
    // Clears the key and writes the memo's lines under it; a line that is not a whole number
    // names the field, focuses the memo and aborts before any row of the key is written.
    void GravaMemo(int chave, ui::Memo& memo, const std::string& campo, std::string* lista);
    void CarregaEmpresas(ui::QueryComponent& q, ui::ComboBox& combo);
    void PesquisaMultipla(ui::Memo& memo, int chave, const std::string& campo, const std::string& sql, int defaultOperator,
                          const std::function<void(db::Query&)>& binds);
    bool logotipoCarregado_ = false;
};

// ValidaPeriodo: warns, focuses and returns false for an empty or reversed period.
bool ValidaPeriodo(ui::DateEdit* inicial, ui::DateEdit* final_, rtl::TDateTime dataInicial, rtl::TDateTime dataFinal);

// The current database user, from "Data_Base".
std::string UsuarioBanco();

// The income statement's SQL texts by name ("Qr_Relatorio" ... and the look-ups of consultas.sql).
const std::string& SqlDemonstrativo(const std::string& nome);

// The entry point's work: creates the form with the application as owner and shows it.
void Ex_F_RDemonstrativoResultadoExercicio_Impl(uint8_t modal);
