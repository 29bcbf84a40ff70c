// The customer sales-results form: its edition data over the standard form, the product-line
// exit, the run steps it changes (key 22 and the purchase-cost block, one line, three layouts)
// and the analytic summary that re-opens the period totals every time it prints.
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"

#include "frame/data/U_RotinasBanco.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "reports/sales/common/ajustes_layout.h"
#include "reports/sales/common/parametros.h"
#include "reports/sales/common/pesquisas.h"
#include "reports/sales/customer/sales_customer_data.h"
#include "reports/sales/standard/sales_standard_data.h"

TF_RDemonstrativoResultadoVendaFaturamentoDalvor* F_RDemonstrativoResultadoVendaFaturamentoDalvor = nullptr;

namespace {

using T = TF_RDemonstrativoResultadoVendaFaturamentoDalvor;

std::string Num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", v);
    return b;
}

// The sequence number of a product-line code, or Null when there is no such line.
rtl::Variant SequencialLinha(double codigo) {
    return frame::BuscaValorCampo("dravo_ven.linha", "sequencial_linha", "codigo_linha", "", rtl::Variant(Num(codigo)));
}

}  // namespace

EdicaoResultadoVenda T::EdicaoCliente() {
    EdicaoResultadoVenda e;
    e.nome = "F_RDemonstrativoResultadoVendaFaturamentoDalvor";
    // The standard form, less what this edition has not, with this edition's tree over it.
    e.formulario = sales_standard::FormData();
    e.textos = sales_standard::TextTable();
    e.componentesRemovidos = {"Label_dbeMemoLinhaProdutos", "dbeMemoLinhaProdutos", "Label_Data",      "Label_DataA",
                              "Label_TabelaPreco",          "dbeTabelaPreco",       "Btn_TabelaPreco", "Lbl_TabelaPreco",
                              "CkBExibiTabelaPreco"};
    e.camada = reinterpret_cast<const unsigned char*>(DadosVendasCliente().Procura("F_RDemonstrativoResultadoVendaFaturamentoDalvor.form"));
    e.textosCamada = reinterpret_cast<const unsigned char*>(DadosVendasCliente().Procura("F_RDemonstrativoResultadoVendaFaturamentoDalvor.lang"));
    e.pacotes = {&DadosVendasCliente(), &DadosVendasPadrao(), &DadosVendasComum()};
    e.pesquisas = &sales_customer::Pesquisas();
    // The form is still being built here: the handler casts when it runs, not now.
    e.ligaEventos = [](TF_RDemonstrativoResultadoVendaFaturamento& f) {
        f.Bind("NumEdit6Exit", [&f](ui::Component* s) { static_cast<T&>(f).NumEdit6Exit(s); });
    };
    return e;
}

T::TF_RDemonstrativoResultadoVendaFaturamentoDalvor(ui::Component* owner)
    : TF_RDemonstrativoResultadoVendaFaturamento(owner, EdicaoCliente()) {
    TF_RDemonstrativoResultadoVendaFaturamentoDalvor_Members::BindMembers(*this);
    // The standard's price-table query and summary-only layout have no place in this edition.
    if (Q_TabelaPreco) ui::Free(Q_TabelaPreco);
    Q_TabelaPreco = nullptr;
    if (Q_RelatorioSomenteResumo) ui::Free(Q_RelatorioSomenteResumo);
    Q_RelatorioSomenteResumo = nullptr;
    PPR_ResultadoVendaResumo.reset();

    Q_ExecutaCusto = new ui::QueryComponent(this);
    Q_ExecutaCusto->Name = "Q_ExecutaCusto";
    Q_ExecutaCusto->Query().Name = "Q_ExecutaCusto";
    Q_ExecutaCusto->Query().DatabaseName = "Data_Base";
    Q_ExecutaCusto->Query().SQL().SetText(sales_customer::Sql("Q_ExecutaCusto"));
    Q_ExecutaCusto->Connect();

    const std::string ajustes = DadosVendasCliente().Texto("ajustes_layout.txt");
    for (report::Report* r : Relatorios()) sales_common::AjustaLayout(*r, ajustes);
}

// ---------------------------------------------------------------- form

void T::rgMoedaPropertiesChange(ui::Component* sender) {
    TF_RDemonstrativoResultadoVendaFaturamento::rgMoedaPropertiesChange(sender);
    // This form has fixed heights for the two modes instead of growing by the rate panel.
    Height = rgMoeda->ItemIndex() == 1 ? 637 : 591;
}

void T::NumEdit6Exit(ui::Component*) {
    if (dbeLinhaProduto->Value() == 0) {
        lblLinha->SetCaption("<Todos>");
        return;
    }
    rtl::Variant d = frame::BuscaValorCampo("dravo_ven.linha", "descricao", "codigo_linha", "", rtl::Variant(Num(dbeLinhaProduto->Value())));
    if (!d.IsNullOrEmpty()) {
        lblLinha->SetCaption(d.ToString());
        return;
    }
    ui::MessageDlg("A linha informada não foi encontrada!", ui::MsgKind::Information, ui::mbOK, Caption());
    lblLinha->SetCaption("");
    dbeLinhaProduto->SetFocus();
}

// One line: products of that line only.
std::vector<std::string> T::LinhasDaPesquisaProduto() {
    if (dbeLinhaProduto->Value() == 0) return {};
    return {sales_common::TextoInteiro(dbeLinhaProduto->Value())};
}

// ---------------------------------------------------------------- run

void T::AntesDasEmpresas() {
    // An unknown line is refused here, before keys 2 and 22 are emptied.
    if (dbeLinhaProduto->Value() != 0 && SequencialLinha(dbeLinhaProduto->Value()).IsNullOrEmpty()) {
        ui::MessageDlg("A linha informada não foi encontrada!", ui::MsgKind::Information, ui::mbOK, Caption());
        dbeLinhaProduto->SetFocus();
        rtl::Abort();
    }
    frame::LimpaClausulaIn(22);
}

void T::ListasDaExecucao() {
    // The queries take the line's sequence number as sequencial_linha (0 = every line).
    vFiltraLinhaProduto = dbeLinhaProduto->Value() == 0 ? 0 : static_cast<int>(SequencialLinha(dbeLinhaProduto->Value()).ToDouble());
    db::Query& q = Q_ExecutaCusto->Query();
    q.Close();
    q.ParamByName("p_data_inicial").SetAsDateTime(cxDataInicial->Date());
    q.ParamByName("p_data_final").SetAsDateTime(cxDataFinal->Date());
    q.ExecSQL();
}

void T::LegendasDosRelatorios() {
    // Only the companies: the line caption comes from the queries, and there are no price tables.
    for (report::Report* r : Relatorios()) {
        if (report::Element* e = r->FindComponent("ppLblEmpresa")) e->caption = EmpresasCabecalho;
        ColunaMoeda(*r);
    }
}

report::Report* T::EscolheRelatorio(rtl::TDateTime di, rtl::TDateTime df) {
    // A period without sales prints the returns-only layout, empty or not.
    auto somenteDevolucoes = [&](report::Report* layout, ui::QueryComponent* q) {
        AbrirQueryRelatorio(q->Query(), di, df);
        return layout;
    };
    switch (rdgTipoRel->ItemIndex()) {
        case 0:
            if (AbrirQueryRelatorio(Q_Relatorio->Query(), di, df).IsEmpty()) {
                TextoDevolucoes(false);
                return somenteDevolucoes(ppReportDevAnalitico.get(), Q_Devolucoes);
            }
            AbreDevolucoesPeriodo(di, df);
            return PPR_ResultadoVenda.get();
        case 1:
            if (AbrirQueryRelatorio(Q_RelatorioSintetico->Query(), di, df).IsEmpty())
                return somenteDevolucoes(ppReportDevSintetico.get(), Q_DevolucaoSintetico);
            AbrirQueryRelatorio(Q_ResumoFaturamento->Query(), di, df);
            return PPR_ResultadoVendaSintetico.get();
        default:
            if (AbrirQueryRelatorio(Q_RelatorioSinteticoCliente->Query(), di, df).IsEmpty())
                return somenteDevolucoes(ppReportDevSinteticoCliente.get(), Q_DevolucaoSinteticoCliente);
            return PPR_ResultadoVendaSinteticoCliente.get();
    }
}

// ---------------------------------------------------------------- layout hooks

void T::ppSummaryBand1BeforePrint(report::Band& band, bool& print) {
    // The period totals are bound and opened again every time the band prints.
    AbriuResumos = false;
    TF_RDemonstrativoResultadoVendaFaturamento::ppSummaryBand1BeforePrint(band, print);
}
