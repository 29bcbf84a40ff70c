// TF_RDemonstrativoResultadoVendaFaturamento: the parameter form of the standard sales-results
// statement. Its component tree and texts live in the .form file; this class holds the handlers
// of the fields, the run of "&Visualiza"/"&Imprime" and the print-time hooks of its layouts.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/controls/numedit.h"
#include "frame/forms/print_form5.h"
#include "platform/report/pipeline.h"
#include "platform/report/report.h"
#include "platform/rtl/datetime.h"
#include "reports/sales/common/dados.h"
#include "reports/sales/common/devolucoes_dia.h"
#include "reports/sales/common/pesquisas.h"
#include "reports/sales/standard/TF_RDemonstrativoResultadoVendaFaturamento_members.h"

class TF_RDemonstrativoResultadoVendaFaturamento;

// What an edition of the statement brings to the form: its component tree and text table, its
// data files (Q_<name>.sql and <layout>.json, looked up by component name, own package first),
// its search table, and the handlers its tree names beyond the standard ones.
struct EdicaoResultadoVenda {
    std::string nome = "F_RDemonstrativoResultadoVendaFaturamento";  // the form's name
    const unsigned char* formulario = nullptr;
    const unsigned char* textos = nullptr;  // nullptr: no translations
    // An edition built on another's form: the components it does not have, then its own tree over
    // what is left and its texts (nullptr: none).
    std::vector<std::string> componentesRemovidos;
    const unsigned char* camada = nullptr;
    const unsigned char* textosCamada = nullptr;
    std::vector<const sales_common::Pacote*> pacotes;
    const std::vector<sales_common::PesquisaBotao>* pesquisas = nullptr;
    // Runs before the tree loads, so the tree's event names find their handlers.
    std::function<void(TF_RDemonstrativoResultadoVendaFaturamento&)> ligaEventos;
};

class TF_RDemonstrativoResultadoVendaFaturamento
    : public TF_Print_Form5, public TF_RDemonstrativoResultadoVendaFaturamento_Members {
public:
    explicit TF_RDemonstrativoResultadoVendaFaturamento(ui::Component* owner);
    const char* ClassName() const override { return "TF_RDemonstrativoResultadoVendaFaturamento"; }
    // The standard edition's data.
    static EdicaoResultadoVenda EdicaoPadrao();

    // The fields are members generated from the form data; those an edition removes (the product-line
    // memo, the price-table group) stay nullptr.

    // The queries of the statement and the seven layouts; those the edition's data lacks are nullptr.
    ui::QueryComponent *Q_Relatorio = nullptr, *Q_Devolucoes = nullptr, *Q_Total = nullptr, *Q_Empresa = nullptr,
                       *Q_TabelaPreco = nullptr, *Q_RelatorioSintetico = nullptr, *Q_DevolucaoSintetico = nullptr,
                       *Q_ResumoFaturamento = nullptr, *Q_RelatorioSinteticoCliente = nullptr,
                       *Q_DevolucaoSinteticoCliente = nullptr, *Q_RelatorioSomenteResumo = nullptr;
    std::unique_ptr<report::Report> PPR_ResultadoVenda, PPR_ResultadoVendaSintetico, PPR_ResultadoVendaSinteticoCliente,
        PPR_ResultadoVendaResumo, ppReportDevAnalitico, ppReportDevSintetico, ppReportDevSinteticoCliente;

    virtual void FormShow(ui::Component* sender);
    virtual void B_VisualizaClick(ui::Component* Sender);
    virtual void rgMoedaPropertiesChange(ui::Component* sender);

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

    // Layout hooks (virtual where an edition prints other figures).
    void ReportBeforePrint(report::Report& r, const char* imagem, const char* lblMatriz, const char* lblMoeda,
                           const char* txtMoeda, const char* bandaMotivoCab, const char* bandaMotivoRod, bool somenteDevolucao);
    virtual void ppGroupFooterBand2BeforePrint(report::Band& band, bool& print);
    virtual void ppSummaryBand1BeforePrint(report::Band& band, bool& print);
    virtual void ppSummaryBand3BeforePrint(report::Band& band, bool& print);
    virtual void ppSummaryBand4BeforePrint(report::Band& band, bool& print);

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

protected:
    // An edition's form: its own tree, data and searches over this form's handlers.
    TF_RDemonstrativoResultadoVendaFaturamento(ui::Component* owner, const EdicaoResultadoVenda& edicao);

    // The steps of the run an edition changes, in their order in B_VisualizaClick.
    virtual void AntesDasEmpresas() {}              // before the company memo fills key 2
    virtual void ListasDaExecucao();                // product lines (key 5) and price tables (key 4)
    // Converting: stops the run when a currency of its invoices has no quote up to the rate date.
    void ConfereCotacoesDasNotas(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal);
    virtual void LegendasDosRelatorios();           // header captions and currency/price-table columns
    virtual report::Report* EscolheRelatorio(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal);
    // The parameters of a report query for a period (AbrirQueryRelatorio closes, binds, opens).
    virtual void ParametrosRelatorio(db::Query& query, rtl::TDateTime DataInicial, rtl::TDateTime DataFinal);
    // A search's select, before the dialog opens (restrictions by the other fields).
    virtual void AjustaPesquisa(const std::string& button, std::string& sql, VinculosPesquisa& binds);
    // The line codes that restrict the product search (none: every line).
    virtual std::vector<std::string> LinhasDaPesquisaProduto();
    void TituloRegistro(std::string& sql) const;
    db::Query& AbrirQueryRelatorio(db::Query& query, rtl::TDateTime DataInicial, rtl::TDateTime DataFinal);
    // The query text of the edition (nullptr when it has none) and a layout loaded from its data.
    const std::string* TextoSql(const std::string& nome);
    std::unique_ptr<report::Report> CarregaLayout(const std::string& nome);
    // Returns-only fallback: opens the returns query of a layout option, nullptr when it is empty too.
    report::Report* SomenteDevolucoes(report::Report* layout, ui::QueryComponent* query, rtl::TDateTime DataInicial,
                                      rtl::TDateTime DataFinal);
    void Pesquisa(ui::Control* campo, const std::string& sql, int result, int field, int op, const VinculosPesquisa& binds = {});
    void LimpaMemoExcluidos(ui::Memo* memo, int chave);
    void SaidaCodigo(TNumEdit* campo, const char* tabela, const char* coluna, const char* chave, ui::Label* rotulo,
                     char quandoZero, char naoEncontrado, const char* textoZero, const char* mensagem);
    // Every layout the edition has, in the order of the form.
    std::vector<report::Report*> Relatorios() const;
    void Cabecalhos(report::Report& r);
    void ColunaMoeda(report::Report& r);
    void ResumoSintetico(report::Report& r, db::Query& vendas, ui::QueryComponent& devolucoes, const std::string& sufixo,
                         const char* despesasVendas, const char* varPesoMedio, const char* varDespesas);
    EdicaoResultadoVenda edicao_;

private:
    void Constroi();
    void LigaRelatorios();
    void TotalTipo(report::Report& r, const char* banda, const char* rotulo, ui::QueryComponent* query);
    std::string ListaLinhasProduto() const;
    std::map<std::string, std::string> textos_;  // resolved SQL texts by query name

    // The analytic layout's returns, opened once for the period and read day by day by the day
    // footer, where the edition has the period text beside its per-day one: Q_Devolucoes runs
    // the period text for that layout and its per-day text for the returns-only one.
    const std::string* textoDevolucoesDia_ = nullptr;
    const std::string* textoDevolucoesPeriodo_ = nullptr;
    std::unique_ptr<sales_common::DevolucoesPorDia> devolucoesDia_;

protected:
    // Q_Devolucoes with its per-day text (false) or its period text (true), where it has both.
    void TextoDevolucoes(bool periodo);
    // The analytic layout's returns for the period, when the edition has the period text.
    void AbreDevolucoesPeriodo(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal);
};

extern TF_RDemonstrativoResultadoVendaFaturamento* F_RDemonstrativoResultadoVendaFaturamento;
