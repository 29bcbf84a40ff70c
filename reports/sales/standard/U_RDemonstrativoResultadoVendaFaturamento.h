// TF_RDemonstrativoResultadoVendaFaturamento: the parameter form of the standard sales-results
// statement. Its component tree and texts live in the .form file; this class holds the handlers
// of the fields, the run of "&Visualiza"/"&Imprime" and the print-time hooks of its layouts.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "frame/controls/numedit.h"
#include "frame/forms/print_form5.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"

class TF_RDemonstrativoResultadoVendaFaturamento : public TF_Print_Form5 {
public:
    explicit TF_RDemonstrativoResultadoVendaFaturamento(ui::Component* owner);
    const char* ClassName() const override { return "TF_RDemonstrativoResultadoVendaFaturamento"; }

    ui::Panel *Panel_1, *panel_2, *panel_2B, *Panel_3, *Panel_4;
    ui::Memo *dbeEmpresa, *dbeMemoLinhaProdutos, *dbeTabelaPreco;
    TNumEdit *dbeAgente, *edtMatriz, *dbeCliente, *dbePedido, *dbeProduto, *dbeAlmoxarifado, *edtRegiaoVendas,
        *edtCategoriaPedido, *edtTipoCliente, *edtFiltrarMoeda, *edtConverterPara, *edtValorCotacao;
    ui::SpeedButton *B_Empresa, *B_Agente, *btnMatriz, *B_Cliente, *B_Pedido, *B_Linha, *B_Produto, *B_Almoxarifado,
        *B_RegiaoVendas, *b_CategoriaPedido, *b_TipoPedido, *Btn_TabelaPreco, *btnFiltrarMoeda, *btnConverterPara;
    ui::Label *lblEmpresa, *lblAgente, *txtMatriz, *lblCliente, *Label13, *lblLinha, *lblProduto, *lblAlmoxarifado,
        *lblRegiaoVendas, *lblCategoriaPedido, *lblTipoCliente, *Lbl_TabelaPreco, *txtFiltrarMoeda, *txtConverterPara;
    ui::DateEdit *cxDataInicial, *cxDataFinal, *edtDataCotacao;
    ui::CheckBox *ckbQuebraMotivoDevolucao, *CkBExibiTabelaPreco;
    ui::RadioGroup *rgMoeda, *rgConverterPara, *rdjVendas, *rdgTipoRel;

    // The queries of the statement (texts embedded beside this file) and the seven layouts.
    ui::QueryComponent *Q_Relatorio, *Q_Devolucoes, *Q_Total, *Q_Empresa, *Q_TabelaPreco, *Q_RelatorioSintetico, *Q_DevolucaoSintetico;
    std::unique_ptr<report::Report> PPR_ResultadoVenda, PPR_ResultadoVendaSintetico, ppReportDevAnalitico;

    void FormShow(ui::Component* sender);
    void B_VisualizaClick(ui::Component* Sender);
    void rgMoedaPropertiesChange(ui::Component* sender);

    // Field exits and search buttons.
    void dbeEmpresaExit(ui::Component*);
    void NumEdit3Exit(ui::Component*);
    void edtMatrizExit(ui::Component*);
    void NumEdit4Exit(ui::Component*);
    void dbePedidoExit(ui::Component*);
    void dbeMemoLinhaProdutosExit(ui::Component*);
    void NumEdit8Exit(ui::Component*);
    void dbeAlmoxarifadoExit(ui::Component*);
    void edtRegiaoVendasExit(ui::Component*);
    void edtCategoriaPedidoExit(ui::Component*);
    void edtTipoClienteExit(ui::Component*);
    void dbeTabelaPrecoExit(ui::Component*);
    void edtFiltrarMoedaExit(ui::Component*);
    void edtConverterParaExit(ui::Component*);

    // Layout hooks.
    void ReportBeforePrint(report::Report& r, const char* imagem, const char* lblMatriz, const char* lblMoeda,
                           const char* txtMoeda, const char* bandaMotivoCab, const char* bandaMotivoRod, bool somenteDevolucao);
    void ppGroupFooterBand2BeforePrint(report::Band& band, bool& print);
    void ppSummaryBand1BeforePrint(report::Band& band, bool& print);
    void ppSummaryBand3BeforePrint(report::Band& band, bool& print);

    // Private fields the run and the layouts share.
    std::string EmpresasCabecalho;
    rtl::TDateTime DataDevolucao = 0;
    int Empresa = 0;
    int vFiltraLinhaProduto = 0;
    std::string nomenclaturaRegistroExterior;
    std::string cnpjMatriz;
    double vSequencialTipoCliente = 0;
    std::string TabelaPrecoCabecalho;
    std::string LinhaProdutoCabecalho;
    std::string vLinhaProdutos;
    int TabelaPreco = 0;
    bool AbriuResumos = false;

    // The layout chosen by the last run (for tests and the demo's page files).
    report::Report* RelatorioEscolhido = nullptr;

private:
    db::Query& AbrirQueryRelatorio(db::Query& query, rtl::TDateTime DataInicial, rtl::TDateTime DataFinal);
    std::string ListaLinhasProduto() const;
    void LimpaMemoExcluidos(ui::Memo* memo, int chave);
    void Pesquisa(ui::Control* campo, const std::string& sql, int result, int field, int op);
    void SaidaCodigo(TNumEdit* campo, const char* tabela, const char* coluna, const char* chave, ui::Label* rotulo,
                     char quandoZero, char naoEncontrado, const char* textoZero, const char* mensagem);
    void Cabecalhos(report::Report& r);
    void ColunaMoeda(report::Report& r);
    void GravaPaginasDemo(report::Report& r);
    std::map<std::string, std::string> sql_;
};

extern TF_RDemonstrativoResultadoVendaFaturamento* F_RDemonstrativoResultadoVendaFaturamento;
