// TF_RDemonstrativoResultadoVendaNovo: the parameter form of the new sales-results statement.
// Its component tree and texts live in the .form file, its SQL in sql/ and its layouts in
// layouts/; this class holds the field handlers, the run and the print-time hooks.
#pragma once

#include <memory>
#include <string>

#include "frame/controls/numedit.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/print_form5.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"
#include "reports/sales/common/devolucoes_dia.h"
#include "reports/sales/new/TF_RDemonstrativoResultadoVendaNovo_members.h"

class TF_RDemonstrativoResultadoVendaNovo : public TF_Print_Form5, public TF_RDemonstrativoResultadoVendaNovo_Members {
public:
    explicit TF_RDemonstrativoResultadoVendaNovo(ui::Component* owner);
    const char* ClassName() const override { return "TF_RDemonstrativoResultadoVendaNovo"; }


    ui::QueryComponent *Q_Relatorio, *Q_Devolucoes, *Q_ResumoProduto, *Q_Total, *Q_RelatorioSintetico, *Q_DevolucaoSintetico,
        *Q_RelatorioSinteticoCliente, *Q_DevolucaoSinteticoCliente, *Q_Empresa, *qryCatSaida, *qryCatEntrada, *qryLinha;
    std::unique_ptr<report::Report> PPR_ResultadoVenda, PPR_ResultadoVendaSintetico, PPR_ResultadoVendaSinteticoCliente,
        ppReportDevAnalitico, ppReportDevSintetico, ppReportDevSinteticoCliente;

    void FormShow(ui::Component* sender);
    void B_VisualizaClick(ui::Component* Sender);
    void rdgTipoRelPropertiesChange(ui::Component* sender);

    // Field exits.
    void dbeEmpresaExit(ui::Component*);
    void NumEdit3Exit(ui::Component*);
    void NumEdit4Exit(ui::Component*);
    void NumEdit8Exit(ui::Component*);
    void dbePedidoExit(ui::Component*);
    void dbeAlmoxarifadoExit(ui::Component*);
    void edtCFOPExit(ui::Component*);
    void edtUFExit(ui::Component*);
    void mmCatSaidaExit(ui::Component*);
    void mmCatEntradaExit(ui::Component*);
    void mmLinhaExit(ui::Component*);
    void btnUFClick(ui::Component*);

    // Layout hooks.
    void ReportBeforePrint(report::Report& r, bool analitico, bool somenteDevolucao);
    void TotalDevolucoesSoComLinhas(report::Report& r, bool temLinhas);
    void ConfereCotacoesDasNotas(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal);
    void ppGroupFooterBand2BeforePrint(report::Band& band, bool& print);
    void ppSummaryBand1BeforePrint(report::Band& band, bool& print);
    void ppSummaryBand3BeforePrint(report::Band& band, bool& print);
    void ppSummaryBand4BeforePrint(report::Band& band, bool& print);

    // Private fields the run and the layouts share.
    std::string EmpresasCabecalho;
    std::string CategoriasCabecalho;
    std::string LinhasCabecalho;
    rtl::TDateTime DataDevolucao = 0;
    int Empresa = 0;
    int CategoriaSaida = 0;
    int CategoriaEntrada = 0;
    int Linha = 0;
    bool AbriuResumo = false;

    // The layout chosen by the last run (for tests and the demo's page files).
    report::Report* RelatorioEscolhido = nullptr;

    db::Query& AbrirQueryRelatorio(db::Query& query, rtl::TDateTime DataInicial, rtl::TDateTime DataFinal);

private:
    // The analytic layout's returns: opened once for the period and read by each day footer.
    std::unique_ptr<sales_common::DevolucoesPorDia> devolucoesDia_;
    void Pesquisa(ui::Control* campo, const std::string& sql, int result, int field, int op, bool sempreSaida = false,
                  const VinculosPesquisa& binds = {});
    void SaidaCodigo(TNumEdit* campo, const char* tabela, const char* coluna, const char* chave, ui::Label* rotulo);
    // One memo of codes into its IN-list key: returns the flag and fills the header text.
    int ListaMemo(ui::Memo* memo, ui::QueryComponent* consulta, const char* parametro, const char* colunaGrava,
                  const char* colunaCodigo, const char* colunaUnica, int chave, const std::string& mensagem,
                  std::string& cabecalho);
    void CriaLayouts();
    void Cabecalhos(report::Report& r);
    std::vector<report::Report*> Layouts();
};

extern TF_RDemonstrativoResultadoVendaNovo* F_RDemonstrativoResultadoVendaNovo;
