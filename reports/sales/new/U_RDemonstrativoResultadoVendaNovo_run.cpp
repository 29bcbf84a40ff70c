// The run of the new sales-results statement (validation in order, IN-list keys 2, 3, 4 and 25,
// the parameter binding, the layout and its returns-only fallback) and the print-time hooks of
// its six layouts (header marks, the per-day returns, the period totals and the net lines).
#include <cmath>
#include <initializer_list>

#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/preview.h"
#include "platform/report/devices.h"
#include "platform/rtl/decimal15.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"
#include "platform/ui/application.h"
#include "platform/ui/date_edit.h"
#include "reports/sales/common/parametros_total.h"
#include "reports/sales/common/saida.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "reports/sales/new/sales_new_data.h"
#include "reports/sales/new/vendas_novo_util.h"

using namespace vendas_novo;

namespace {

// a / b, and 0 when the divisor is 0: no net line prints NaN
double Div(double a, double b) { return b == 0 ? 0 : rtl::Div15(a, b); }

// The terms added left to right as NUMBER adds them, each partial sum decimal.
double Soma15(std::initializer_list<double> termos) {
    // Each partial sum goes through Add15, so Soma15({a, b, c}) is Add15(Add15(Add15(0, a), b),
    // c).
    double t = 0;
    for (double x : termos) t = rtl::Add15(t, x);
    return t;
}

}  // namespace

// ---------------------------------------------------------------- layouts and their hooks

void TF_RDemonstrativoResultadoVendaNovo::CriaLayouts() {
    // The layouts are registered before any Load. Each one is then loaded by "Novo_" plus its
    // name, so "PPR_ResultadoVenda" loads "Novo_PPR_ResultadoVenda".
    sales_new::RegistraLayouts();
    using T = TF_RDemonstrativoResultadoVendaNovo;
    auto carrega = [](const char* nome) { return report::Report::Load(std::string("Novo_") + nome); };
    // rodapeTipo makes a group footer write "Total " + DESCRICAO_TIPO + ":" from q's current row
    // into ppLblTotalTipo. It captures r by reference, which stays valid while the member that
    // owns the report keeps it.
    auto rodapeTipo = [](report::Report& r, const char* banda, ui::QueryComponent* q) {
        r.BandByName(banda).BeforePrint = [&r, q](report::Band&, bool&) {
            r.Component("ppLblTotalTipo").caption = "Total " + q->Query().FieldByName("DESCRICAO_TIPO").AsString() + ":";
        };
    };
    // banda wraps a BeforePrint member function in a band callback, the same way bindN does for
    // form events.
    auto banda = [this](report::Report& r, const char* nome, void (T::*m)(report::Band&, bool&)) {
        r.BandByName(nome).BeforePrint = [this, m](report::Band& b, bool& p) { (this->*m)(b, p); };
    };

    PPR_ResultadoVenda = carrega("PPR_ResultadoVenda");
    PPR_ResultadoVenda->BindQuery("ppBDEPipeline1", Q_Relatorio->Query());
    // The returns are grouped by the day their period filter reads, the movement day.
    devolucoesDia_ = std::make_unique<sales_common::DevolucoesPorDia>(Q_Devolucoes->Query(), sales_new::Sql("Q_Devolucoes"),
                                                                      sales_new::Sql("Q_DevolucoesPeriodo"), "DIA_PERIODO");
    // In the analytic layout, pipeline 3 reads the day helper's pipeline. The returns-only
    // analytic layout binds Q_Devolucoes itself to that pipeline name.
    PPR_ResultadoVenda->BindPipeline("ppBDEPipeline3", devolucoesDia_->Pipeline());
    PPR_ResultadoVenda->BindQuery("ppBDETotal", Q_Total->Query());
    PPR_ResultadoVenda->BindQuery("ppBDEResumoProduto", Q_ResumoProduto->Query());
    // Per layout, the flags select the behaviour. Only this layout is analytic. The last three are
    // returns-only, and their BeforePrint also sets the sales and transfer marks, since no header
    // band hook is installed for them.
    PPR_ResultadoVenda->BeforePrint = [this](report::Report& r) { ReportBeforePrint(r, true, false); };
    PPR_ResultadoVenda->BandByName("ppHeaderBand1").BeforePrint = [this](report::Band&, bool&) { Cabecalhos(*PPR_ResultadoVenda); };
    banda(*PPR_ResultadoVenda, "ppGroupFooterBand2", &T::ppGroupFooterBand2BeforePrint);
    banda(*PPR_ResultadoVenda, "ppSummaryBand1", &T::ppSummaryBand1BeforePrint);
    rodapeTipo(PPR_ResultadoVenda->SubReport("ppSubReportDevolucao"), "ppGroupFooterBand3", Q_Devolucoes);

    PPR_ResultadoVendaSintetico = carrega("PPR_ResultadoVendaSintetico");
    PPR_ResultadoVendaSintetico->BindQuery("ppBDEPipeline2", Q_RelatorioSintetico->Query());
    PPR_ResultadoVendaSintetico->BindQuery("ppBDEPipeline4", Q_DevolucaoSintetico->Query());
    PPR_ResultadoVendaSintetico->BeforePrint = [this](report::Report& r) { ReportBeforePrint(r, false, false); };
    PPR_ResultadoVendaSintetico->BandByName("ppHeaderBand2").BeforePrint = [this](report::Band&, bool&) {
        Cabecalhos(*PPR_ResultadoVendaSintetico);
    };
    banda(*PPR_ResultadoVendaSintetico, "ppSummaryBand3", &T::ppSummaryBand3BeforePrint);
    rodapeTipo(PPR_ResultadoVendaSintetico->SubReport("ppSubReportDevolucao"), "ppGroupFooterBand6", Q_DevolucaoSintetico);

    PPR_ResultadoVendaSinteticoCliente = carrega("PPR_ResultadoVendaSinteticoCliente");
    PPR_ResultadoVendaSinteticoCliente->BindQuery("ppBDEPipeline5", Q_RelatorioSinteticoCliente->Query());
    PPR_ResultadoVendaSinteticoCliente->BindQuery("ppBDEPipeline6", Q_DevolucaoSinteticoCliente->Query());
    PPR_ResultadoVendaSinteticoCliente->BeforePrint = [this](report::Report& r) { ReportBeforePrint(r, false, false); };
    PPR_ResultadoVendaSinteticoCliente->BandByName("ppHeaderBand3").BeforePrint = [this](report::Band&, bool&) {
        Cabecalhos(*PPR_ResultadoVendaSinteticoCliente);
    };
    banda(*PPR_ResultadoVendaSinteticoCliente, "ppSummaryBand4", &T::ppSummaryBand4BeforePrint);
    rodapeTipo(PPR_ResultadoVendaSinteticoCliente->SubReport("ppSubReportDevolucao"), "ppGroupFooterBand4", Q_DevolucaoSinteticoCliente);

    ppReportDevAnalitico = carrega("ppReportDevAnalitico");
    ppReportDevAnalitico->BindQuery("ppBDEPipeline3", Q_Devolucoes->Query());
    ppReportDevAnalitico->BeforePrint = [this](report::Report& r) { ReportBeforePrint(r, false, true); };
    rodapeTipo(*ppReportDevAnalitico, "ppGroupFooterBand8", Q_Devolucoes);

    ppReportDevSintetico = carrega("ppReportDevSintetico");
    ppReportDevSintetico->BindQuery("ppBDEPipeline4", Q_DevolucaoSintetico->Query());
    ppReportDevSintetico->BeforePrint = [this](report::Report& r) { ReportBeforePrint(r, false, true); };
    rodapeTipo(*ppReportDevSintetico, "ppGroupFooterBand9", Q_DevolucaoSintetico);

    ppReportDevSinteticoCliente = carrega("ppReportDevSinteticoCliente");
    ppReportDevSinteticoCliente->BindQuery("ppBDEPipeline6", Q_DevolucaoSinteticoCliente->Query());
    ppReportDevSinteticoCliente->BeforePrint = [this](report::Report& r) { ReportBeforePrint(r, false, true); };
    rodapeTipo(*ppReportDevSinteticoCliente, "ppGroupFooterBand10", Q_DevolucaoSinteticoCliente);
}

// The order is relied on: indexes 0 to 2 are the sales layouts and 3 to 5 the returns-only ones,
// which the run's rotulo skips for the line captions.
std::vector<report::Report*> TF_RDemonstrativoResultadoVendaNovo::Layouts() {
    return {PPR_ResultadoVenda.get(), PPR_ResultadoVendaSintetico.get(), PPR_ResultadoVendaSinteticoCliente.get(),
            ppReportDevAnalitico.get(), ppReportDevSintetico.get(), ppReportDevSinteticoCliente.get()};
}

// ---------------------------------------------------------------- parameters

db::Query& TF_RDemonstrativoResultadoVendaNovo::AbrirQueryRelatorio(db::Query& q, rtl::TDateTime DataInicial,
                                                                   rtl::TDateTime DataFinal) {
    // The query is closed before binding, so each call reopens it with the form's current filters.
    // One binding serves the report queries, the currency check and the summaries.
    q.Close();
    SetFloat(q, "p_codigo_representante", dbeAgente->Value());
    SetFloat(q, "codigo_cliente", dbeCliente->Value());
    SetFloat(q, "sequencial_pedido", dbePedido->Value());
    SetFloat(q, "codigo_produto", dbeProduto->Value());
    SetDate(q, "p_data_inicial", DataInicial);
    SetDate(q, "p_data_final", DataFinal);
    SetFloat(q, "cfop", edtCFOP->Value());
    const std::string uf = Maiusculas(Trim(edtUF->Text()));
    // A blank state binds NULL rather than an empty string.
    if (uf.empty()) SetNull(q, "uf_cliente");
    else SetString(q, "uf_cliente", uf);
    SetFloat(q, "agrupar_faturamento", cbAgruparDataFaturramento->Checked() ? 1 : 0);
    SetFloat(q, "codigo_almoxarifado", dbeAlmoxarifado->Value());
    // The type of movement is bound as two marks. Index 0 binds VENDAS "V" and TRANSFERENCIA " ",
    // index 1 binds " " and "R", and any other index binds "V" and "R". The blank marks the kind
    // left out.
    const int cat = rdjVendas->ItemIndex();
    SetString(q, "VENDAS", cat == 1 ? " " : "V");
    SetString(q, "TRANSFERENCIA", cat == 0 ? " " : "R");
    // These four values are ListaMemo's flags: 0 for no filter, and 1 when the codes were written
    // to the IN lists of keys 2, 3, 4 and 25. They must therefore be set before any query opens.
    SetFloat(q, "EMPRESA", Empresa);
    SetFloat(q, "CATEGORIA_SAIDA", CategoriaSaida);
    SetFloat(q, "CATEGORIA_ENTRADA", CategoriaEntrada);
    SetFloat(q, "LINHA", Linha);
    SetFloat(q, "OPCAO_VALOR", rdgOpcaoValor->ItemIndex());
    // QUEBRA is bound only when the analytic type is chosen, the only type whose break option is
    // visible.
    if (rdgTipoRel->ItemIndex() == 0) SetFloat(q, "QUEBRA", rdgFormatoQuebra->ItemIndex());
    SetFloat(q, "APURAR_ICMS", CHK_RecuperaICMS->Checked() ? 1 : 0);
    // The query is opened here and returned, so a caller can test IsEmpty in the same expression.
    q.Open();
    return q;
}

// ---------------------------------------------------------------- the run

int TF_RDemonstrativoResultadoVendaNovo::ListaMemo(ui::Memo* memo, ui::QueryComponent* consulta, const char* parametro,
                                                   const char* colunaGrava, const char* colunaCodigo, const char* colunaUnica,
                                                   int chave, const std::string& mensagem, std::string& cabecalho) {
    // The header and the IN list of chave are cleared first, so a rerun never keeps the previous
    // run's codes.
    cabecalho.clear();
    frame::LimpaClausulaIn(chave);
    // A blank memo means all: the header is "<Todas>" and the flag 0 leaves the IN list unused.
    if (Trim(memo->Text()).empty()) {
        cabecalho = "<Todas>";
        return 0;
    }
    int n = 0;
    std::string unica;
    for (const auto& linha : memo->Lines()) {
        const std::string t = Trim(linha);
        if (t.empty()) continue;
        db::Query& q = consulta->Query();
        q.Close();
        bool achou = false;
        // A line that is not a whole number is an unknown code, never text for the database.
        if (InteiroValido(t)) {
            // The code is bound as the trimmed text of the line; the found row then supplies the
            // stored value.
            q.ParamByName(parametro).SetAsString(t);
            consulta->Open();
            achou = !q.IsEmpty();
        }
        // A code with no row, or one that is not a whole number, is refused with the line as
        // typed, for example "Empresa ( 7) não cadastrada!".
        if (!achou) {
            Recusa(memo, mensagem + " (" + linha + ") não cadastrada!", ui::MsgKind::Error);
        }
        // The stored column's value goes into the IN list of chave as a 32-bit integer.
        frame::GravaClausulaIn(chave, rtl::Variant(static_cast<int32_t>(q.FieldByName(colunaGrava).AsFloat())));
        // Codes are joined with " - ", so lines "1", blank and "5" give "1 - 5"; the blank line is
        // skipped and not counted.
        if (!cabecalho.empty()) cabecalho += " - ";
        cabecalho += q.FieldByName(colunaCodigo).AsString();
        unica = q.FieldByName(colunaUnica).AsString();
        ++n;
    }
    // With exactly one code, the header shows its colunaUnica text instead of the code, such as
    // the company's razao_social.
    if (n == 1) cabecalho = unica;
    // The return is 1 whenever the memo had text, which tells the queries to filter by the IN
    // list.
    return 1;
}

// Every amount is taken in national currency at its invoice's billing-day quote: an invoice whose
// currency has none up to that day stops the run (the form has no rate to type), naming both.
void TF_RDemonstrativoResultadoVendaNovo::ConfereCotacoesDasNotas(rtl::TDateTime di, rtl::TDateTime df) {
    // This check uses a query of its own: the "novo_moedas_sem_cotacao" SQL with the run's full
    // binding. It therefore depends on the IN lists and flags the run sets first.
    db::Query q;
    q.DatabaseName = "Data_Base";
    frame::PrepareQuery(q);
    q.SQL().SetText(sales_new::Sql("novo_moedas_sem_cotacao"));
    AbrirQueryRelatorio(q, di, df);
    // No row lets the run go on. Otherwise only the first row's currency and billing day appear in
    // the message.
    if (q.IsEmpty()) return;
    ui::MessageDlg("Moeda " + Inteiro(q.FieldByName("CODIGO_INDICE").AsFloat()) + " sem cotação até " +
                       rtl::FormatDateTime("dd/mm/yyyy", q.FieldByName("DATA_FATURAMENTO").AsDateTime()) + ": cadastre a cotação.",
                   ui::MsgKind::Information, ui::mbOK);
    rtl::Abort();
}

void TF_RDemonstrativoResultadoVendaNovo::B_VisualizaClick(ui::Component* Sender) {
    // The base class's click runs before any of the checks below.
    TF_Print_Form5::B_VisualizaClick(Sender);
    // 2. cost warehouse
    if (frame::BuscaValorCampo("dravo_mat.almoxarifado", "nome", "codigo_almoxarifado", "",
                               rtl::Variant(Inteiro(dbeAlmoxarifado->Value())))
            .IsNullOrEmpty()) {
        // The warehouse must exist in its table; its exit only rejects 0.
        Recusa(dbeAlmoxarifado, "Almoxarifado de Custo Inválido!", ui::MsgKind::Warning, "Atenção");
    }
    // 3. period
    if (Trim(cxDataInicial->Text()).empty() || Trim(cxDataFinal->Text()).empty() || cxDataInicial->Text() == "  /  /    " ||
        cxDataFinal->Text() == "  /  /    ") {
        const bool inicialVazia = Trim(cxDataInicial->Text()).empty() || cxDataInicial->Text() == "  /  /    ";
        Recusa(inicialVazia ? cxDataInicial : cxDataFinal, "É necessário informar um período válido!",
               ui::MsgKind::Information);
    }
    // The order is compared only when both fields hold dates. A final date before the initial one
    // is refused on the initial field.
    if (cxDataInicial->HasDate() && cxDataFinal->HasDate() && cxDataFinal->Date() < cxDataInicial->Date()) {
        Recusa(cxDataInicial, "Data Inicial não pode ser maior que Data Final!", ui::MsgKind::Information);
    }
    if (!cxDataInicial->HasDate() || !cxDataFinal->HasDate()) {
        // A field left with a text that is no date has just said why; the run then ends quietly.
        ui::DateEdit* errada = cxDataInicial->HasDate() ? cxDataFinal : cxDataInicial;
        // The message is skipped when either field was already refused, so only one message
        // appears before the abort.
        if (!cxDataInicial->Refused() && !cxDataFinal->Refused())
            Recusa(errada, "Período não informado corretamente!", ui::MsgKind::Information);
        if (errada->CanFocus()) SetActiveControl(errada);
        rtl::Abort();
    }
    // rotulo writes a caption into every layout that has the named element; soVendas limits it to
    // indexes 0 to 2 of Layouts().
    auto rotulo = [this](const char* nome, const std::string& texto, bool soVendas) {
        const std::vector<report::Report*> todos = Layouts();
        for (size_t i = 0; i < todos.size(); ++i) {
            if (soVendas && i >= 3) continue;
            if (report::Element* e = todos[i]->FindComponent(nome)) e->caption = texto;
        }
    };
    // 4. companies, key 2
    Empresa = ListaMemo(dbeEmpresa, Q_Empresa, "codigo_empresa", "codigo_empresa", "codigo_empresa", "razao_social", 2, "Empresa",
                        EmpresasCabecalho);
    rotulo("ppLblEmpresa", EmpresasCabecalho, false);
    // 5. outbound categories, key 3
    CategoriaSaida = ListaMemo(mmCatSaida, qryCatSaida, "CODIGO", "CODIGO", "CODIGO", "DESCRICAO", 3, "Categoria de Saída",
                               CategoriasCabecalho);
    // CategoriasCabecalho is shared by both category lists, so each caption must be written before
    // the next ListaMemo call overwrites it.
    rotulo("ppLblCatSaida", CategoriasCabecalho, false);
    // 6. inbound categories, key 4
    CategoriaEntrada = ListaMemo(mmCatEntrada, qryCatEntrada, "CODIGO", "CODIGO", "CODIGO", "DESCRICAO", 4, "Categoria de Entrada",
                                 CategoriasCabecalho);
    rotulo("ppLblCatEntrada", CategoriasCabecalho, false);
    // 7. product lines, key 25 (the returns-only layouts print their query's column there)
    Linha = ListaMemo(mmLinha, qryLinha, "CODIGO_LINHA", "CODIGO", "CODIGO_LINHA", "DESCRICAO", 25, "Linha", LinhasCabecalho);
    rotulo("ppLblLinha", LinhasCabecalho, true);
    // 8. layout and query; with no sales the returns-only layout of the option, even empty
    const rtl::TDateTime di = cxDataInicial->Date(), df = cxDataFinal->Date();
    // The currency check comes after every IN list and flag is set, since its query binds them,
    // and before any layout query is opened.
    ConfereCotacoesDasNotas(di, df);
    report::Report* rel = nullptr;
    switch (rdgTipoRel->ItemIndex()) {
        case 0:
            rel = PPR_ResultadoVenda.get();
            // With no analytic sales rows, the run falls back to the returns-only analytic layout.
            // The day helper is set with Texto(false), and Q_Devolucoes is opened for the whole
            // period.
            if (AbrirQueryRelatorio(Q_Relatorio->Query(), di, df).IsEmpty()) {
                rel = ppReportDevAnalitico.get();
                devolucoesDia_->Texto(false);
                AbrirQueryRelatorio(Q_Devolucoes->Query(), di, df);
            } else if (cbAgruparDataFaturramento->Checked()) {
                // Only the day footers read the returns in this layout.
                devolucoesDia_->Texto(true);
                AbrirQueryRelatorio(Q_Devolucoes->Query(), di, df);
                // Indexa runs after the open, so the day lookups of ppGroupFooterBand2 search the
                // rows just fetched. Without grouping, the returns are not opened here.
                devolucoesDia_->Indexa();
            }
            break;
        case 1:
            rel = PPR_ResultadoVendaSintetico.get();
            // A synthetic run with no sales rows takes the returns-only synthetic layout and opens
            // its returns query.
            if (AbrirQueryRelatorio(Q_RelatorioSintetico->Query(), di, df).IsEmpty()) {
                rel = ppReportDevSintetico.get();
                AbrirQueryRelatorio(Q_DevolucaoSintetico->Query(), di, df);
            }
            break;
        // Index 2 and any other index take the per-client synthetic layout, with the same
        // fallback.
        default:
            rel = PPR_ResultadoVendaSinteticoCliente.get();
            if (AbrirQueryRelatorio(Q_RelatorioSinteticoCliente->Query(), di, df).IsEmpty()) {
                rel = ppReportDevSinteticoCliente.get();
                AbrirQueryRelatorio(Q_DevolucaoSinteticoCliente->Query(), di, df);
            }
            break;
    }
    RelatorioEscolhido = rel;
    // 9. output
    sales_common::SaidaRelatorio(this, *rel, Sender == B_Imprime, "Novo_");
}

// ---------------------------------------------------------------- print-time hooks

void TF_RDemonstrativoResultadoVendaNovo::Cabecalhos(report::Report& r) {
    // The marks follow the VENDAS and TRANSFERENCIA binding: index 0 checks only sales, index 1
    // only transfers, and any other index checks both.
    const int cat = rdjVendas->ItemIndex();
    if (report::Element* e = r.FindComponent("ppChkVendas")) e->checked = cat != 1;
    if (report::Element* e = r.FindComponent("ppChkTransferencia")) e->checked = cat != 0;
}

void TF_RDemonstrativoResultadoVendaNovo::ReportBeforePrint(report::Report& r, bool analitico, bool somenteDevolucao) {
    // DataDevolucao is reset, so the first day footer of each print repositions the returns even
    // if its day equals the last one seen. AbriuResumo is reset so each summary opens its queries
    // once per print.
    if (analitico) DataDevolucao = 0;
    AbriuResumo = false;
    if (report::Element* logo = r.FindComponent("ppImage")) {
        // A tag of 1 marks a logo already loaded, so the company picture is read only on a
        // layout's first print.
        if (logo->visible && logo->tag == 0) {
            logo->tag = 1;
            try {
                if (auto bmp = frame::LogotipoEmpresa()) logo->SetPictureFromBytes(bmp->Bytes());
            } catch (const std::exception&) {
                // A logo that cannot be read leaves the header without it.
            }
        }
    }
    // Each value option checks its own mark; with any other index neither mark is checked.
    if (report::Element* e = r.FindComponent("ppChkGerencial")) e->checked = rdgOpcaoValor->ItemIndex() == 0;
    if (report::Element* e = r.FindComponent("ppChkComercial")) e->checked = rdgOpcaoValor->ItemIndex() == 1;
    if (report::Element* e = r.FindComponent("ppChkApurarIcms")) e->checked = CHK_RecuperaICMS->Checked();
    // In the analytic layout, the grpData header and footer show only when grouping by billing day
    // is checked.
    if (analitico) {
        report::Group& g = r.GroupByName("grpData");
        g.header->visible = cbAgruparDataFaturramento->Checked();
        g.footer->visible = cbAgruparDataFaturramento->Checked();
    }
    // The returns-only layouts set their sales and transfer marks here, since they have no header
    // band hook.
    if (somenteDevolucao) Cabecalhos(r);
}

// A returns sub-report without rows prints neither its title nor its "Total Devoluções/Bonificações:"
// line: a day without returns would show a title over nothing and a lone zero under the one sum.
void TF_RDemonstrativoResultadoVendaNovo::TotalDevolucoesSoComLinhas(report::Report& r, bool temLinhas) {
    // Both bands are hidden or shown together, and only when the sub-report defines them.
    report::Report& dev = r.SubReport("ppSubReportDevolucao");
    if (report::Band* b = dev.summary.get()) b->visible = temLinhas;
    if (report::Band* b = dev.title.get()) b->visible = temLinhas;
}

void TF_RDemonstrativoResultadoVendaNovo::ppGroupFooterBand2BeforePrint(report::Band&, bool&) {
    db::Query& rel = Q_Relatorio->Query();
    // This is the billing day of the current sales row. The returns are repositioned only when the
    // day changes, so consecutive footers of one day share one lookup.
    const rtl::TDateTime d = rel.FieldByName("DATA_FATURAMENTO").AsFloat();
    if (d != DataDevolucao) devolucoesDia_->Posiciona(d);
    DataDevolucao = d;
    db::Query& dev = Q_Devolucoes->Query();
    // The day's totals are on each of its rows.
    auto dv = [&](const char* c) { return devolucoesDia_->DiaVazio() ? 0.0 : dev.FieldByName(c).AsFloat(); };
    auto rv = [&](const char* c) { return rel.FieldByName(c).AsFloat(); };
    report::Report& r = *PPR_ResultadoVenda;
    TotalDevolucoesSoComLinhas(r, !devolucoesDia_->DiaVazio());
    auto set = [&](const char* v, double x) { r.Variable(v).value = rtl::Variant(x); };
    // Each net figure is the day's sales total less the day's returns; a quantity of 120 with 20
    // returned gives 100. An empty day subtracts 0.
    const double qtd = rtl::Sub15(rv("QUANTIDADE_GERAL_DATA"), dv("QUANTIDADE_GERAL"));
    const double bruta = rtl::Sub15(rv("VENDA_BRUTA_GERAL_DATA"), dv("VENDA_BRUTA_GERAL"));
    const double comissao = rtl::Sub15(rv("COMISSAO_GERAL_DATA"), dv("COMISSAO_GERAL"));
    const double icms = rtl::Sub15(rv("ICMS_GERAL_DATA"), dv("ICMS_GERAL"));
    const double pis = rtl::Sub15(rv("PIS_COFINS_GERAL_DATA"), dv("PIS_COFINS_GERAL"));
    const double stipi = rtl::Sub15(rv("STIPI_GERAL_DATA"), dv("STIPI_GERAL"));
    const double frete = rtl::Sub15(rv("FRETE_GERAL_DATA"), dv("FRETE_GERAL"));
    const double custo = rtl::Sub15(rv("CUSTO_TOTAL_GERAL_DATA"), dv("CUSTO_TOTAL_GERAL"));
    // The day's discount and accessory expenses, like every other figure of this footer.
    const double bonificacao = rtl::Sub15(rv("DESCONTO_GERAL_DATA"), dv("DESCONTO_GERAL"));
    const double despesas = rtl::Sub15(rv("DESP_ACESSORIAS_GERAL_DATA"), dv("DESPESAS_ACESSORIAS_GERAL"));
    set("vQtdeLiquida", qtd);
    set("vPesoLiquido", rtl::Sub15(rv("PESO_GERAL_DATA"), dv("PESO_GERAL")));
    set("vPesoMedioLiq", rtl::Sub15(rv("PESO_MEDIO_GERAL_DATA"), dv("PESO_MEDIO_GERAL")));
    set("vVendaBrutaLiq", bruta);
    set("vComissaoLiquida", comissao);
    set("vIcmsLiquido", icms);
    set("vPisCofinsLiq", pis);
    set("vSTIPILiq", stipi);
    set("vCustoTotalLiq", custo);
    set("vBonificacao", bonificacao);
    set("vDespesasAcessorias", despesas);
    set("vFreteLiquido", frete);
    // With bruta 1000 and deductions summing 300, liquida is 700. With custo 500, the margin is
    // 200 and the percentage is 200 / 1000 * 100 = 20. A bruta of 0 gives 0 through Div.
    const double liquida = rtl::Sub15(bruta, Soma15({comissao, frete, icms, pis, stipi, despesas, bonificacao}));
    set("vVendaLiquida", liquida);
    const double margem = rtl::Sub15(liquida, custo);
    set("vMargemContrib", margem);
    const double perc = rtl::Mul15(Div(margem, bruta), 100);
    set("vPercMargemContrib", perc);
    set("vPercLucroAnalitico", perc);
}

void TF_RDemonstrativoResultadoVendaNovo::ppSummaryBand1BeforePrint(report::Band&, bool&) {
    // The summary may be reached more than once in one print; AbriuResumo opens the totals only
    // the first time.
    if (AbriuResumo) return;
    db::Query& rel = Q_Relatorio->Query();
    // Without sales rows, neither the totals nor the product summary is opened.
    if (!rel.IsEmpty()) {
        sales_common::FiltrosTotal filtros;
        filtros.agente = dbeAgente->Value();
        filtros.cliente = dbeCliente->Value();
        filtros.pedido = dbePedido->Value();
        filtros.produto = dbeProduto->Value();
        filtros.almoxarifado = dbeAlmoxarifado->Value();
        filtros.empresa = Empresa;
        filtros.dataInicial = cxDataInicial->Date();
        filtros.dataFinal = cxDataFinal->Date();
        // proprios binds the filters FiltrosTotal does not carry: CFOP, state, value option, the
        // category and line flags, and ICMS.
        auto proprios = [this](db::Query& q) {
            SetFloat(q, "cfop", edtCFOP->Value());
            const std::string uf = Maiusculas(Trim(edtUF->Text()));
            if (uf.empty()) SetNull(q, "uf_cliente");
            else SetString(q, "uf_cliente", uf);
            SetFloat(q, "opcao_valor", rdgOpcaoValor->ItemIndex());
            SetFloat(q, "CATEGORIA_SAIDA", CategoriaSaida);
            SetFloat(q, "CATEGORIA_ENTRADA", CategoriaEntrada);
            SetFloat(q, "LINHA", Linha);
            SetFloat(q, "APURAR_ICMS", CHK_RecuperaICMS->Checked() ? 1 : 0);
        };
        sales_common::AbreTotal(Q_Total->Query(), rel, filtros, proprios);
        // The product summary is opened with the same binding and period as the sales query.
        AbrirQueryRelatorio(Q_ResumoProduto->Query(), cxDataInicial->Date(), cxDataFinal->Date());
    }
    AbriuResumo = true;
}

namespace {

// The net line of a synthetic summary: the sales totals S less the period's returns D.
struct LinhaLiquida {
    // Each field holds a figure set into one variable of the synthetic summaries.
    double qtd, peso, preco, bruta, comissao, icms, pis, stipi, frete, vendaLiquidaUni, percLiquida, percCusto, custoUni, margemUni,
        bonificacao, despesas, margem, percMargem, liquida;
};

LinhaLiquida Liquida(db::Query& ven, db::Query& dev, const char* despVenda) {
    // s and d read 0 when their query has no row, so an empty returns side subtracts nothing and
    // an empty sales side leaves only the returns, negated.
    auto s = [&](const char* c) { return ven.IsEmpty() ? 0.0 : ven.FieldByName(c).AsFloat(); };
    auto d = [&](const char* c) { return dev.IsEmpty() ? 0.0 : dev.FieldByName(c).AsFloat(); };
    // An empty returns query counts as not 'KG' and subtracts nothing.
    const bool kg = !dev.IsEmpty() && dev.FieldByName("UNIDADE").AsString() == "KG";
    LinhaLiquida l{};
    l.qtd = rtl::Sub15(s("QUANTIDADE_GERAL"), d("QUANTIDADE_GERAL"));
    l.peso = rtl::Sub15(s("PESO_GERAL"), d("PESO_GERAL"));
    l.bruta = rtl::Sub15(s("VENDA_BRUTA_GERAL"), d("VENDA_BRUTA_GERAL"));
    // The price is per weight when the returns are in KG and per quantity otherwise. A bruta of
    // 500 over a weight of 250 gives 2; a zero divisor gives 0.
    l.preco = Div(l.bruta, kg ? l.peso : l.qtd);
    l.comissao = rtl::Sub15(s("COMISSAO_GERAL"), d("COMISSAO_GERAL"));
    l.icms = rtl::Sub15(s("ICMS_GERAL"), d("ICMS_GERAL"));
    l.pis = rtl::Sub15(s("PIS_COFINS_GERAL"), d("PIS_COFINS_GERAL"));
    l.stipi = rtl::Sub15(s("STIPI_GERAL"), d("STIPI_GERAL"));
    l.frete = s("FRETE_GERAL");  // the returns' freight is not subtracted
    const double liquidaTotal = rtl::Sub15(s("TOTAL_VENDA_LIQUIDA_GERAL"), d("TOTAL_VENDA_LIQUIDA_GERAL"));
    const double custoTotal = rtl::Sub15(s("CUSTO_TOTAL_GERAL"), d("CUSTO_TOTAL_GERAL"));
    // The unit values are per net weight; a net weight of 0 makes them 0 through Div.
    l.vendaLiquidaUni = Div(liquidaTotal, l.peso);
    l.percLiquida = rtl::Mul15(Div(liquidaTotal, l.bruta), 100);
    l.percCusto = rtl::Mul15(Div(custoTotal, l.bruta), 100);
    l.custoUni = Div(custoTotal, l.peso);
    l.margemUni = rtl::Sub15(l.vendaLiquidaUni, l.custoUni);
    // The discount is taken from the sales alone; nothing is subtracted for returns.
    l.bonificacao = s("DESCONTO_GERAL");
    // despVenda names the sales column for expenses, which differs between the two synthetic
    // layouts. The returns column is always DESPESAS_ACESSORIAS_GERAL.
    l.despesas = rtl::Sub15(s(despVenda), d("DESPESAS_ACESSORIAS_GERAL"));
    // The margin is the difference of the APURACAO_GERAL columns, not computed from the figures
    // above.
    l.margem = rtl::Sub15(s("APURACAO_GERAL"), d("APURACAO_GERAL"));
    // The percentage is 0 when either the margin or the gross is 0. A margin of 150 over a gross
    // of 600 gives 25.
    l.percMargem = l.margem != 0 && l.bruta != 0 ? rtl::Mul15(rtl::Div15(l.margem, l.bruta), 100) : 0;
    // The net sale deducts the same seven terms, in the same order, as the analytic day footer.
    l.liquida = rtl::Sub15(l.bruta, Soma15({l.comissao, l.frete, l.icms, l.pis, l.stipi, l.despesas, l.bonificacao}));
    return l;
}

}  // namespace

void TF_RDemonstrativoResultadoVendaNovo::ppSummaryBand3BeforePrint(report::Band&, bool&) {
    // The returns query is opened once per print. The sales query is already open from the run,
    // which in the fallback opened this returns query too.
    if (!AbriuResumo) {
        AbrirQueryRelatorio(Q_DevolucaoSintetico->Query(), cxDataInicial->Date(), cxDataFinal->Date());
        AbriuResumo = true;
    }
    const LinhaLiquida l = Liquida(Q_RelatorioSintetico->Query(), Q_DevolucaoSintetico->Query(), "DESP_ACESSORIAS_GERAL");
    report::Report& r = *PPR_ResultadoVendaSintetico;
    // The returns title and total line show only when the period has returns.
    TotalDevolucoesSoComLinhas(r, !Q_DevolucaoSintetico->Query().IsEmpty());
    auto set = [&](const char* v, double x) { r.Variable(v).value = rtl::Variant(x); };
    set("vQtdeSint", l.qtd);
    set("vPesoSint", l.peso);
    set("vPrecoVendaSint", l.preco);
    set("vVendaBrutaSint", l.bruta);
    set("vComissaoSint", l.comissao);
    set("vIcmsSint", l.icms);
    set("vPisCofinsSint", l.pis);
    set("vSTIPISint", l.stipi);
    set("vValorFreteLiquidoSint", l.frete);
    set("vVendaLiquidaUniSint", l.vendaLiquidaUni);
    set("vPercValorVendaLiqSint", l.percLiquida);
    set("vPercCustoSint", l.percCusto);
    set("vCustoUniSint", l.custoUni);
    set("vCustoSint", l.margemUni);
    set("vBonificacaoSint", l.bonificacao);
    set("vDespesasAcessoriasSint", l.despesas);
    set("vMargemContribSint", l.margem);
    set("vPercMargemContribSint", l.percMargem);
    set("vPercentualLucro", l.percMargem);
    set("vVendaLiqSint", l.liquida);
}

// Same as the synthetic summary, for the per-client layout, whose sales column for expenses is
// DESPESAS_ACESSORIAS_GERAL.
void TF_RDemonstrativoResultadoVendaNovo::ppSummaryBand4BeforePrint(report::Band&, bool&) {
    if (!AbriuResumo) {
        AbrirQueryRelatorio(Q_DevolucaoSinteticoCliente->Query(), cxDataInicial->Date(), cxDataFinal->Date());
        AbriuResumo = true;
    }
    const LinhaLiquida l =
        Liquida(Q_RelatorioSinteticoCliente->Query(), Q_DevolucaoSinteticoCliente->Query(), "DESPESAS_ACESSORIAS_GERAL");
    report::Report& r = *PPR_ResultadoVendaSinteticoCliente;
    TotalDevolucoesSoComLinhas(r, !Q_DevolucaoSinteticoCliente->Query().IsEmpty());
    auto set = [&](const char* v, double x) { r.Variable(v).value = rtl::Variant(x); };
    set("vQtdeSintCli", l.qtd);
    set("vPesoSintCli", l.peso);
    set("vPrecoVendaSintCli", l.preco);
    set("vVendaBrutaSintCli", l.bruta);
    set("vComissaoSintCli", l.comissao);
    set("vIcmsSintCli", l.icms);
    set("vPisCofinsSintCli", l.pis);
    set("vSTIPISintCli", l.stipi);
    set("vValorFreteSintCli", l.frete);
    set("vVendaLinquidaUniSintCli", l.vendaLiquidaUni);
    set("vPercentualVendaLiquida", l.percLiquida);
    set("vPercCustoSintCli", l.percCusto);
    set("vCustoUniSintCli", l.custoUni);
    set("vCustoSintCli", l.margemUni);
    set("vBonificacaoSintCli", l.bonificacao);
    set("vDespAcessoriasSintCli", l.despesas);
    set("vMargemContribSintCli", l.margem);
    set("vPercMargemContribSintCli", l.percMargem);
    set("vPercLucro", l.percMargem);
    set("vVendaLiqSintCli", l.liquida);
}
