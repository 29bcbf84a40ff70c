// The run of the standard sales-results statement: validation in order, the IN-list keys of the
// companies, product lines and price tables, the parameter binding, the layout and its fallback.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/preview.h"
#include "platform/report/devices.h"
#include "platform/rtl/decimal15.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"
#include "platform/ui/application.h"
#include "platform/ui/date_edit.h"
#include "reports/sales/common/parametros.h"
#include "reports/sales/common/parametros_total.h"
#include "reports/sales/common/saida.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "reports/sales/standard/sales_standard_data.h"

namespace {

using sales_common::CodigoValido;
using sales_common::SetDate;
using sales_common::SetFloat;
using sales_common::SetNull;
using sales_common::SetString;
using sales_common::Trim;

// The rate as the user reads figures: two decimals with the decimal comma.
std::string FormataValor(double v) { return rtl::FormatFloat("0.00", v); }

}  // namespace

// Every report query is opened through this method. It closes the query, binds its parameters
// through the virtual ParametrosRelatorio (an edition can override that), then reopens it. Closing
// first lets the same query be reopened for another period or a single day with new values. The
// query is returned so callers can test IsEmpty on the result directly.
db::Query& TF_RDemonstrativoResultadoVendaFaturamento::AbrirQueryRelatorio(db::Query& q, rtl::TDateTime DataInicial,
                                                                          rtl::TDateTime DataFinal) {
    q.Close();
    ParametrosRelatorio(q, DataInicial, DataFinal);
    q.Open();
    return q;
}

// The parameters mix field values with run state: cnpjMatriz, vFiltraLinhaProduto,
// vSequencialTipoCliente, Empresa and TabelaPreco. The run state is set by the field exits and by
// steps 5 to 7 of B_VisualizaClick, so this is only meaningful after those steps.
// ppSummaryBand1BeforePrint binds the same currency, matrix, reason, line and table parameters in
// its own lambda, so a change here must be mirrored there.
void TF_RDemonstrativoResultadoVendaFaturamento::ParametrosRelatorio(db::Query& q, rtl::TDateTime DataInicial,
                                                                      rtl::TDateTime DataFinal) {
    SetFloat(q, "p_codigo_representante", dbeAgente->Value());
    SetFloat(q, "codigo_cliente", dbeCliente->Value());
    SetFloat(q, "sequencial_pedido", dbePedido->Value());
    SetFloat(q, "codigo_produto", dbeProduto->Value());
    SetDate(q, "p_data_inicial", DataInicial);
    SetDate(q, "p_data_final", DataFinal);
    // An empty CNPJ is bound as NULL instead of an empty string.
    if (cnpjMatriz.empty()) SetNull(q, "cliente_matriz");
    else SetString(q, "cliente_matriz", cnpjMatriz);
    SetFloat(q, "utiliza_quebra_motivo", ckbQuebraMotivoDevolucao->Checked() ? 1 : 0);
    SetFloat(q, "sequencial_linha", vFiltraLinhaProduto);
    SetFloat(q, "codigo_almoxarifado", dbeAlmoxarifado->Value());
    SetFloat(q, "sequencial_regiao_venda", edtRegiaoVendas->Value());
    SetFloat(q, "categoria_saida", edtCategoriaPedido->Value());
    SetFloat(q, "sequencial_tipo_cliente", vSequencialTipoCliente);
    // The sales type goes into two flags. Index 0 binds VENDAS "V" and TRANSFERENCIA " ". Index 1
    // binds " " and "R". Any other index binds both "V" and "R".
    const int cat = rdjVendas->ItemIndex();
    SetString(q, "VENDAS", cat == 1 ? " " : "V");
    SetString(q, "TRANSFERENCIA", cat == 0 ? " " : "R");
    SetFloat(q, "Empresa", Empresa);
    SetFloat(q, "TabelaPreco", TabelaPreco);
    // Index 0 of rgMoeda filters by one currency, and CODIGO_MOEDA is that currency. Otherwise the
    // figures are converted, and CODIGO_MOEDA is the target currency.
    const bool filtra = rgMoeda->ItemIndex() == 0;
    SetFloat(q, "FILTRA_MOEDA", filtra ? 1 : 0);
    SetFloat(q, "CODIGO_MOEDA", filtra ? edtFiltrarMoeda->Value() : edtConverterPara->Value());
    // When converting, rgConverterPara index 0 binds only the rate date and index 1 binds only the
    // fixed rate value. When filtering, both are NULL.
    if (!filtra && rgConverterPara->ItemIndex() == 0) SetDate(q, "DATA_COTACAO", edtDataCotacao->Date());
    else SetNull(q, "DATA_COTACAO");
    if (!filtra && rgConverterPara->ItemIndex() == 1) SetFloat(q, "VALOR_COTACAO", edtValorCotacao->Value());
    else SetNull(q, "VALOR_COTACAO");
    // CkBExibiTabelaPreco is nullptr in editions that remove the price-table group, so it is
    // tested before Checked is read.
    SetFloat(q, "LISTA_TABELA_PRECO", CkBExibiTabelaPreco && CkBExibiTabelaPreco->Checked() ? 1 : 0);
}

// The checks run in a fixed order, and each failing field is passed to Recusa. Steps 5 to 7 fill
// the IN-list keys and the run fields that ParametrosRelatorio binds. Because of that, the quote
// check, the captions and the layout choice must come after them.
void TF_RDemonstrativoResultadoVendaFaturamento::B_VisualizaClick(ui::Component* Sender) {
    TF_Print_Form5::B_VisualizaClick(Sender);
    // 2. cost warehouse
    if (frame::BuscaValorCampo("dravo_mat.almoxarifado", "nome", "codigo_almoxarifado", "",
                               rtl::Variant(std::to_string(static_cast<long long>(dbeAlmoxarifado->Value()))))
            .IsNullOrEmpty()) {
        Recusa(dbeAlmoxarifado, "Almoxarifado de Custo Inválido!", ui::MsgKind::Warning, "Atenção");
    }
    // 3. period
    if (Trim(cxDataInicial->Text()).empty() || Trim(cxDataFinal->Text()).empty() || cxDataInicial->Text() == "  /  /    " ||
        cxDataFinal->Text() == "  /  /    ") {
        // The start field gets the message when it is the blank one; otherwise the end field does.
        const bool inicialVazia = Trim(cxDataInicial->Text()).empty() || cxDataInicial->Text() == "  /  /    ";
        Recusa(inicialVazia ? cxDataInicial : cxDataFinal, "É necessário informar um período válido!",
               ui::MsgKind::Information);
    }
    // HasDate is false when the text is not a valid date, even though the blank case passed the
    // check above.
    if (!cxDataInicial->HasDate() || !cxDataFinal->HasDate()) {
        // A field left with a text that is no date has just said why; the run then ends quietly.
        ui::DateEdit* errada = cxDataInicial->HasDate() ? cxDataFinal : cxDataInicial;
        // A message is given only if neither field has already refused its text, so the user does
        // not see two messages. The field is then focused and the run stops through Abort without
        // a further dialog.
        if (!cxDataInicial->Refused() && !cxDataFinal->Refused())
            Recusa(errada, "Período não informado corretamente!", ui::MsgKind::Information);
        if (errada->CanFocus()) SetActiveControl(errada);
        rtl::Abort();
    }
    // The end date may equal the start date; only an end before the start is refused, and the
    // refusal goes on the start field.
    if (cxDataFinal->Date() < cxDataInicial->Date()) {
        Recusa(cxDataInicial, "Data Inicial não pode ser maior que Data Final!", ui::MsgKind::Information);
    }
    // 4. currency
    const double moeda = rgMoeda->ItemIndex() == 0 ? edtFiltrarMoeda->Value() : edtConverterPara->Value();
    if (moeda == 0) {
        Recusa(rgMoeda->ItemIndex() == 0 ? edtFiltrarMoeda : edtConverterPara, "ATENÇÃO! Moeda não informado corretamente!",
               ui::MsgKind::Information);
    }
    // Only conversion by date reads edtDataCotacao, so that is the only mode in which the field
    // must hold a valid date.
    if (rgMoeda->ItemIndex() == 1 && rgConverterPara->ItemIndex() == 0) ui::RefuseBadDates({edtDataCotacao});
    // The second argument tells the shared check whether the conversion uses the rate date (true)
    // or a fixed rate value (false).
    if (rgMoeda->ItemIndex() == 1)
        sales_common::ConfereCotacao(moeda, rgConverterPara->ItemIndex() == 0, edtDataCotacao->Date(), edtValorCotacao->Value());
    // 5. companies, key 2
    AntesDasEmpresas();
    // Both the header and key 2 are cleared on every run, so companies from a previous run never
    // carry over.
    EmpresasCabecalho.clear();
    frame::LimpaClausulaIn(2);
    // Empresa 0 tells the queries not to filter by company. Empresa 1 tells them to use the list
    // in key 2.
    if (Trim(dbeEmpresa->Text()).empty()) {
        Empresa = 0;
        EmpresasCabecalho = "<Todas>";
    } else {
        Empresa = 1;
        int n = 0;
        std::string unica;
        // Each nonblank line is looked up on its own. The line "1" followed by "3" gives the
        // header "1 - 3". A single line "1" is replaced below by that company's razao_social.
        for (const auto& linha : dbeEmpresa->Lines()) {
            std::string t = Trim(linha);
            if (t.empty()) continue;
            db::Query& q = Q_Empresa->Query();
            q.Close();
            bool achou = false;
            // A line that is not a whole number is an unknown company, never text for the database.
            if (CodigoValido(t)) {
                q.ParamByName("codigo_empresa").SetAsString(t);
                Q_Empresa->Open();
                achou = !q.IsEmpty();
            }
            if (!achou) {
                Recusa(dbeEmpresa, "Empresa (" + linha + ") não cadastrada!", ui::MsgKind::Error);
            }
            // The value stored in the IN-list is the code read back from the company row,
            // converted to a 32-bit integer, not the text the user typed.
            frame::GravaClausulaIn(2, rtl::Variant(static_cast<int32_t>(q.FieldByName("codigo_empresa").AsFloat())));
            if (!EmpresasCabecalho.empty()) EmpresasCabecalho += " - ";
            EmpresasCabecalho += q.FieldByName("codigo_empresa").AsString();
            unica = q.FieldByName("razao_social").AsString();
            ++n;
        }
        // With exactly one company, the header shows its name instead of its code.
        if (n == 1) EmpresasCabecalho = unica;
    }
    // Product lines and price tables are resolved after the companies because the virtual
    // ListasDaExecucao fills keys 5 and 4.
    ListasDaExecucao();
    // The invoice quote check binds the full report parameters. It therefore has to run after
    // ListasDaExecucao has set vFiltraLinhaProduto and TabelaPreco.
    if (rgMoeda->ItemIndex() == 1) ConfereCotacoesDasNotas(cxDataInicial->Date(), cxDataFinal->Date());
    // The captions are built from the headers assembled above, so this must follow the company,
    // line and table steps.
    LegendasDosRelatorios();
    // 10. layout and query
    report::Report* rel = EscolheRelatorio(cxDataInicial->Date(), cxDataFinal->Date());
    RelatorioEscolhido = rel;
    // 11. output
    sales_common::SaidaRelatorio(this, *rel, Sender == B_Imprime);
}

// The check exists only in editions whose data has a "moedas_sem_cotacao" text; without it the run
// goes on unchecked.
void TF_RDemonstrativoResultadoVendaFaturamento::ConfereCotacoesDasNotas(rtl::TDateTime di, rtl::TDateTime df) {
    const std::string* sql = TextoSql("moedas_sem_cotacao");
    if (!sql) return;
    db::Query q;
    q.DatabaseName = "Data_Base";
    frame::PrepareQuery(q);
    q.SQL().SetText(*sql);
    // The check query receives exactly the same parameters as the report queries, so it looks at
    // the same invoices the statement will show.
    ParametrosRelatorio(q, di, df);
    q.Open();
    const db::Field& moeda = q.FieldByName("CODIGO_INDICE");
    // Only the first row is read. A non-null CODIGO_INDICE names a currency that lacks a quote,
    // and it is reported together with its DATA_COTACAO.
    if (!moeda.IsNull()) sales_common::RecusaSemCotacao(moeda.AsFloat(), q.FieldByName("DATA_COTACAO").AsDateTime());
}

void TF_RDemonstrativoResultadoVendaFaturamento::ListasDaExecucao() {
    // 6. product lines, key 5
    vFiltraLinhaProduto = 0;
    LinhaProdutoCabecalho.clear();
    frame::LimpaClausulaIn(5);
    if (dbeMemoLinhaProdutos) {
        std::string t = Trim(dbeMemoLinhaProdutos->Text());
        // A blank memo, or one holding just "0", means every product line.
        if (t.empty() || t == "0") {
            LinhaProdutoCabecalho = "<Todos>";
        } else {
            for (const auto& linha : dbeMemoLinhaProdutos->Lines()) {
                std::string l = Trim(linha);
                if (l.empty()) continue;
                // The filter flag is set for any nonblank line, before that line's lookup is known
                // to succeed.
                vFiltraLinhaProduto = 1;
                try {
                    // The user types a line code, but the key stores the line's sequencial_linha.
                    // When no sequence is found, an EConvertError is thrown so that the catch
                    // below handles that case the same way as any other failure.
                    rtl::Variant seq = frame::BuscaValorCampo("dravo_ven.linha", "sequencial_linha", "codigo_linha", "", rtl::Variant(l));
                    if (seq.IsNullOrEmpty()) throw rtl::EConvertError("'' não é um valor numérico válido");
                    frame::GravaClausulaIn(5, rtl::Variant(seq.ToDouble()));
                    if (!LinhaProdutoCabecalho.empty()) LinhaProdutoCabecalho += ", ";
                    LinhaProdutoCabecalho += l;
                } catch (const rtl::EAbort&) {
                    throw;
                } catch (const std::exception&) {
                    // Unlike companies and price tables, an unknown product line only raises a
                    // warning. The loop then moves to the next line.
                    ui::MessageDlg("Campo Inválido: " + linha, ui::MsgKind::Warning, ui::mbOK);
                }
            }
        }
    }
    // 7. price tables, key 4
    TabelaPrecoCabecalho.clear();
    frame::LimpaClausulaIn(4);
    // TabelaPreco is only assigned inside this branch. When the group is removed, it keeps
    // whatever value it already had.
    if (dbeTabelaPreco) {
        std::string t = Trim(dbeTabelaPreco->Text());
        if (t.empty() || t == "0") {
            TabelaPreco = 0;
            TabelaPrecoCabecalho = "<Todas>";
        } else {
            TabelaPreco = 1;
            for (const auto& linha : dbeTabelaPreco->Lines()) {
                std::string l = Trim(linha);
                if (l.empty()) continue;
                db::Query& q = Q_TabelaPreco->Query();
                q.Close();
                // A line that is not a whole number is an unknown table, never text for the database.
                bool achou = false;
                // A line that fails CodigoValido never opens the query and is refused as an
                // unregistered table.
                if (CodigoValido(l)) {
                    q.ParamByName("Numero_Tabela").SetAsString(l);
                    Q_TabelaPreco->Open();
                    achou = !q.IsEmpty();
                }
                if (!achou) {
                    Recusa(dbeTabelaPreco, "Tabela de Preço ( " + linha + " ) não cadastrada!", ui::MsgKind::Error);
                }
                // Key 4 stores the table's SEQUENCIAL_TABELA_PRECO, while the header shows its
                // NUMERO_TABELA, joined with " - ".
                frame::GravaClausulaIn(4, rtl::Variant(static_cast<int32_t>(q.FieldByName("SEQUENCIAL_TABELA_PRECO").AsFloat())));
                if (!TabelaPrecoCabecalho.empty()) TabelaPrecoCabecalho += " - ";
                TabelaPrecoCabecalho += q.FieldByName("NUMERO_TABELA").AsString();
            }
        }
    }
}

// This walks every layout the edition has, not only the one about to print.
void TF_RDemonstrativoResultadoVendaFaturamento::LegendasDosRelatorios() {
    // 8-9. header captions and the currency/price-table column of every layout
    for (report::Report* r : Relatorios()) {
        for (const char* n : {"ppLblEmpresa", "ppLblLinha", "ppLblTabelaPreco"}) {
            // A layout without one of the three labels simply skips it.
            report::Element* e = r->FindComponent(n);
            if (!e) continue;
            e->caption = std::string(n) == "ppLblEmpresa" ? EmpresasCabecalho
                         : std::string(n) == "ppLblLinha" ? LinhaProdutoCabecalho
                                                          : TabelaPrecoCabecalho;
        }
        // ColunaMoeda is applied to each layout in the same loop, after its captions are set.
        ColunaMoeda(*r);
    }
}

report::Report* TF_RDemonstrativoResultadoVendaFaturamento::SomenteDevolucoes(report::Report* layout, ui::QueryComponent* query,
                                                                              rtl::TDateTime di, rtl::TDateTime df) {
    // The returns-only layout is returned only when its returns query has rows; otherwise nullptr
    // signals that there is no data at all.
    return AbrirQueryRelatorio(query->Query(), di, df).IsEmpty() ? nullptr : layout;
}

// rdgTipoRel picks the layout: 0 analytic, 1 synthetic, 2 synthetic by client, any other index the
// summary by product line. When a layout's sales query is empty, the matching returns-only layout
// is tried instead.
report::Report* TF_RDemonstrativoResultadoVendaFaturamento::EscolheRelatorio(rtl::TDateTime di, rtl::TDateTime df) {
    report::Report* rel = nullptr;
    switch (rdgTipoRel->ItemIndex()) {
        case 0:
            rel = PPR_ResultadoVenda.get();
            if (AbrirQueryRelatorio(Q_Relatorio->Query(), di, df).IsEmpty()) {
                // Q_Devolucoes is switched to its per-day text before SomenteDevolucoes opens it
                // for the whole period.
                TextoDevolucoes(false);
                rel = SomenteDevolucoes(ppReportDevAnalitico.get(), Q_Devolucoes, di, df);
            } else {
                // When there are sales, the period returns are opened and indexed once here, so
                // the day footer does not query again for each day.
                AbreDevolucoesPeriodo(di, df);
            }
            break;
        case 1:
            rel = PPR_ResultadoVendaSintetico.get();
            // The synthetic layout with sales also opens the billing summary. The by-client layout
            // opens nothing more.
            if (AbrirQueryRelatorio(Q_RelatorioSintetico->Query(), di, df).IsEmpty())
                rel = SomenteDevolucoes(ppReportDevSintetico.get(), Q_DevolucaoSintetico, di, df);
            else
                AbrirQueryRelatorio(Q_ResumoFaturamento->Query(), di, df);
            break;
        case 2:
            rel = PPR_ResultadoVendaSinteticoCliente.get();
            if (AbrirQueryRelatorio(Q_RelatorioSinteticoCliente->Query(), di, df).IsEmpty())
                rel = SomenteDevolucoes(ppReportDevSinteticoCliente.get(), Q_DevolucaoSinteticoCliente, di, df);
            break;
        default:
            // The summary by product line has no returns-only fallback.
            rel = PPR_ResultadoVendaResumo.get();
            if (AbrirQueryRelatorio(Q_RelatorioSomenteResumo->Query(), di, df).IsEmpty()) rel = nullptr;
            break;
    }
    // A nullptr result covers every case with nothing to print. The message is shown and the run
    // stops.
    if (!rel) {
        ui::MessageDlg("Não há dados para a Impressão do Relatório!", ui::MsgKind::Information, ui::mbOK);
        rtl::Abort();
    }
    return rel;
}

void TF_RDemonstrativoResultadoVendaFaturamento::ColunaMoeda(report::Report& r) {
    const bool tabela = CkBExibiTabelaPreco && CkBExibiTabelaPreco->Checked();
    // This checks the suffixes '1' to '9' on each of the three name patterns. For example, with
    // the box checked, ppLblTabela3 is shown, ppLblMoeda3 reads "Preço" and ppDBMoeda3 is bound to
    // NUMERO_TABELA. Unchecked, they become hidden, "Moeda" and CIFRA_CONVERSAO.
    for (char k = '1'; k <= '9'; ++k) {
        if (report::Element* e = r.FindComponent(std::string("ppLblTabela") + k)) e->visible = tabela;
        if (report::Element* e = r.FindComponent(std::string("ppLblMoeda") + k)) e->caption = tabela ? "Preço" : "Moeda";
        if (report::Element* e = r.FindComponent(std::string("ppDBMoeda") + k)) e->dataField = tabela ? "NUMERO_TABELA" : "CIFRA_CONVERSAO";
    }
}

// ---------------------------------------------------------------- layout hooks

void TF_RDemonstrativoResultadoVendaFaturamento::Cabecalhos(report::Report& r) {
    // The boxes follow the VENDAS and TRANSFERENCIA binding. Index 0 checks only sales, index 1
    // only transfers, and any other index checks both.
    const int cat = rdjVendas->ItemIndex();
    if (report::Element* e = r.FindComponent("ppChkVendas")) e->checked = cat != 1;
    if (report::Element* e = r.FindComponent("ppChkTransferencia")) e->checked = cat != 0;
}

void TF_RDemonstrativoResultadoVendaFaturamento::ReportBeforePrint(report::Report& r, const char* imagem, const char* lblMatriz,
                                                                    const char* lblMoeda, const char* txtMoeda,
                                                                    const char* bandaMotivoCab, const char* bandaMotivoRod,
                                                                    bool somenteDevolucao) {
    // Clearing the flag at every print makes the summary hooks open their totals or returns once
    // per print.
    AbriuResumos = false;
    report::Element& logo = r.Component(imagem);
    // The tag marks a logo that has already been loaded, so the company logo is read only the
    // first time the layout prints. A hidden logo is never read.
    if (logo.visible && logo.tag == 0) {
        logo.tag = 1;
        try {
            if (auto bmp = frame::LogotipoEmpresa()) logo.SetPictureFromBytes(bmp->Bytes());
        } catch (const std::exception&) {
            // A logo that cannot be read leaves the header without it.
        }
    }
    const bool motivo = ckbQuebraMotivoDevolucao->Checked();
    // The reason header and footer bands follow the reason checkbox. A layout without those bands
    // is left untouched.
    if (report::Band* b = r.FindBand(bandaMotivoCab)) b->visible = motivo;
    if (report::Band* b = r.FindBand(bandaMotivoRod)) b->visible = motivo;
    if (somenteDevolucao) Cabecalhos(r);
    // A matrix code of 12 gives "12 - " followed by txtMatriz's caption. A code of 0 shows the
    // caption alone.
    r.Component(lblMatriz).caption =
        edtMatriz->Value() != 0 ? std::to_string(static_cast<long long>(edtMatriz->Value())) + " - " + txtMatriz->Caption() : txtMatriz->Caption();
    const bool filtra = rgMoeda->ItemIndex() == 0;
    // The currency's symbol is looked up in the index table by its whole-number code.
    auto cifra = [](double codigo) {
        return frame::BuscaValorCampo("DRAVO_FIN.INDICE", "CIFRA", "CODIGO_INDICE", "",
                                      rtl::Variant(std::to_string(static_cast<long long>(codigo))))
            .ToString();
    };
    if (filtra) {
        r.Component(lblMoeda).caption = "Moeda:";
        r.Component(txtMoeda).caption = cifra(edtFiltrarMoeda->Value()) + " - " + txtFiltrarMoeda->Caption();
    } else {
        r.Component(lblMoeda).caption = "Moeda Convertida:";
        std::string t = cifra(edtConverterPara->Value()) + " - " + txtConverterPara->Caption();
        // Conversion by date shows the rate date and the rate. Conversion by value keeps the same
        // spacing with an empty date.
        if (rgConverterPara->ItemIndex() == 0)
            t += "      Data: " + edtDataCotacao->Text() + "      Valor Cotação: " + FormataValor(edtValorCotacao->Value());
        else
            t += std::string("      Data:           ") + "      Valor Cotação: " + FormataValor(edtValorCotacao->Value());
        r.Component(txtMoeda).caption = t;
    }
}

void TF_RDemonstrativoResultadoVendaFaturamento::TextoDevolucoes(bool periodo) {
    // Editions without the period text have no devolucoesDia_, and the call does nothing.
    if (devolucoesDia_) devolucoesDia_->Texto(periodo);
}

// In editions with the period text, this sets that text, opens the returns once for the whole
// period and indexes them by day, so that Posiciona can later find each day.
void TF_RDemonstrativoResultadoVendaFaturamento::AbreDevolucoesPeriodo(rtl::TDateTime DataInicial,
                                                                        rtl::TDateTime DataFinal) {
    if (!devolucoesDia_) return;
    devolucoesDia_->Texto(true);
    AbrirQueryRelatorio(Q_Devolucoes->Query(), DataInicial, DataFinal);
    devolucoesDia_->Indexa();
}

// This is the day footer of the analytic layout. DataDevolucao remembers the last day read, so the
// returns are repositioned or reopened only when the day changes.
void TF_RDemonstrativoResultadoVendaFaturamento::ppGroupFooterBand2BeforePrint(report::Band&, bool&) {
    db::Query& rel = Q_Relatorio->Query();
    const rtl::TDateTime d = rel.FieldByName("DATA_FATURAMENTO").AsFloat();
    const bool porPeriodo = devolucoesDia_ && devolucoesDia_->PorPeriodo();
    if (d != DataDevolucao) {
        // With the period text, the footer moves within the rows already opened. Otherwise
        // Q_Devolucoes is reopened for that single day, from d to d.
        if (porPeriodo) devolucoesDia_->Posiciona(d);
        else AbrirQueryRelatorio(Q_Devolucoes->Query(), d, d);
    }
    DataDevolucao = d;
    db::Query& dev = Q_Devolucoes->Query();
    // The day's totals are on each of its rows.
    const bool semDevolucoes = porPeriodo ? devolucoesDia_->DiaVazio() : dev.IsEmpty();
    // A day without returns counts as zero for every returns figure, so the net figures equal that
    // day's sales.
    auto dv = [&](const char* c) { return semDevolucoes ? 0.0 : dev.FieldByName(c).AsFloat(); };
    auto rv = [&](const char* c) { return rel.FieldByName(c).AsFloat(); };
    report::Report& r = *PPR_ResultadoVenda;
    auto set = [&](const char* v, double x) { r.Variable(v).value = rtl::Variant(x); };
    set("vQtdeLiquida", rtl::Sub15(rv("QUANTIDADE_GERAL_DATA"), dv("QUANTIDADE_GERAL")));
    set("vPesoLiquido", rtl::Sub15(rv("PESO_GERAL_DATA"), dv("PESO_GERAL")));
    set("vPesoMedioLiq", rtl::Sub15(rv("PESO_MEDIO_GERAL_DATA"), dv("PESO_MEDIO_GERAL")));
    const double bruta = rtl::Sub15(rv("VENDA_BRUTA_GERAL_DATA"), dv("VENDA_BRUTA_GERAL"));
    set("vVendaBrutaLiq", bruta);
    set("vComissaoLiquida", rtl::Sub15(rv("COMISSAO_GERAL_DATA"), dv("COMISSAO_GERAL")));
    set("vIcmsLiquido", rtl::Sub15(rv("ICMS_GERAL_DATA"), dv("ICMS_GERAL")));
    set("vPisCofinsLiq", rtl::Sub15(rv("PIS_COFINS_GERAL_DATA"), dv("PIS_COFINS_GERAL")));
    set("vSTIPILiq", rtl::Sub15(rv("STIPI_GERAL_DATA"), dv("STIPI_GERAL")));
    // The day's discount and accessory expenses, like every other figure of this footer.
    set("vBonificacao", rtl::Sub15(rv("DESCONTO_GERAL_DATA"), dv("DESCONTO_GERAL")));
    set("vDespesasAcessorias", rtl::Sub15(rv("DESP_ACESSORIAS_GERAL_DATA"), dv("DESPESAS_ACESSORIAS_GERAL")));
    const double liquida = rtl::Sub15(rv("TOTAL_VENDA_LIQUIDA_DATA"), dv("TOTAL_VENDA_LIQUIDA_GERAL"));
    const double custo = rtl::Sub15(rv("CUSTO_TOTAL_GERAL_DATA"), dv("CUSTO_TOTAL_GERAL"));
    set("vVendaLiquida", liquida);
    set("vCustoTotalLiq", custo);
    const double margem = rtl::Sub15(liquida, custo);
    set("vMargemContrib", margem);
    // The margin percentage is taken on the net gross sale. With a net sale of 1000, a cost of 800
    // and a net gross sale of 1250, the margin is 200 and the percentage 16. A net gross sale of
    // zero gives 0.
    const double perc = bruta == 0 ? 0 : rtl::Mul15(rtl::Div15(margem, bruta), 100);
    set("vPercMargemContrib", perc);
    set("vPercMargemContribVisivel", perc);
}

// The period totals are opened at most once per print, and not at all when the analytic sales
// query is empty.
void TF_RDemonstrativoResultadoVendaFaturamento::ppSummaryBand1BeforePrint(report::Band&, bool&) {
    db::Query& rel = Q_Relatorio->Query();
    if (AbriuResumos || rel.IsEmpty()) return;
    sales_common::FiltrosTotal filtros;
    filtros.agente = dbeAgente->Value();
    filtros.cliente = dbeCliente->Value();
    filtros.pedido = dbePedido->Value();
    filtros.produto = dbeProduto->Value();
    filtros.almoxarifado = dbeAlmoxarifado->Value();
    filtros.empresa = Empresa;
    filtros.dataInicial = cxDataInicial->Date();
    filtros.dataFinal = cxDataFinal->Date();
    // These are the parameters the shared FiltrosTotal does not carry, bound from the run state
    // and fields the same way as in ParametrosRelatorio.
    auto proprios = [this](db::Query& q) {
        SetFloat(q, "sequencial_linha", vFiltraLinhaProduto);
        SetFloat(q, "TabelaPreco", TabelaPreco);
        // The run's currency, matrix and reason choices too, so the period totals follow them.
        if (cnpjMatriz.empty()) SetNull(q, "cliente_matriz");
        else SetString(q, "cliente_matriz", cnpjMatriz);
        const bool filtra = rgMoeda->ItemIndex() == 0;
        SetFloat(q, "FILTRA_MOEDA", filtra ? 1 : 0);
        SetFloat(q, "CODIGO_MOEDA", filtra ? edtFiltrarMoeda->Value() : edtConverterPara->Value());
        if (!filtra && rgConverterPara->ItemIndex() == 0) SetDate(q, "DATA_COTACAO", edtDataCotacao->Date());
        else SetNull(q, "DATA_COTACAO");
        if (!filtra && rgConverterPara->ItemIndex() == 1) SetFloat(q, "VALOR_COTACAO", edtValorCotacao->Value());
        else SetNull(q, "VALOR_COTACAO");
        SetFloat(q, "utiliza_quebra_motivo", ckbQuebraMotivoDevolucao->Checked() ? 1 : 0);
        SetFloat(q, "LISTA_TABELA_PRECO", CkBExibiTabelaPreco && CkBExibiTabelaPreco->Checked() ? 1 : 0);
    };
    // The sales query is passed along with the filters, and AbriuResumos then blocks a second
    // opening during the same print.
    sales_common::AbreTotal(Q_Total->Query(), rel, filtros, proprios);
    AbriuResumos = true;
}

void TF_RDemonstrativoResultadoVendaFaturamento::ppSummaryBand3BeforePrint(report::Band&, bool&) {
    // The two synthetic summaries differ in the variable suffix, the name of the sales expense
    // column and the names of the average and expense variables.
    ResumoSintetico(*PPR_ResultadoVendaSintetico, Q_RelatorioSintetico->Query(), *Q_DevolucaoSintetico, "Sint", "DESP_ACESSORIAS_GERAL",
                    "vPrecoMedioSint", "vDespesasAcessoriasSint");
}

void TF_RDemonstrativoResultadoVendaFaturamento::ppSummaryBand4BeforePrint(report::Band&, bool&) {
    ResumoSintetico(*PPR_ResultadoVendaSinteticoCliente, Q_RelatorioSinteticoCliente->Query(), *Q_DevolucaoSinteticoCliente,
                    "SintCli", "DESPESAS_ACESSORIAS_GERAL", "vPesoMedioSintCli", "vDespAcessoriasSintCli");
}

// The net line of a synthetic summary: the sales query's overall totals less the returns query's,
// the returns query opened once per run. The variables are named v<Figure><sufixo>.
void TF_RDemonstrativoResultadoVendaFaturamento::ResumoSintetico(report::Report& r, db::Query& ven, ui::QueryComponent& devolucoes,
                                                                  const std::string& sufixo, const char* despesasVendas,
                                                                  const char* varPesoMedio, const char* varDespesas) {
    // The shared AbriuResumos flag makes the returns query open once per print, with the form's
    // period.
    if (!AbriuResumos) {
        AbrirQueryRelatorio(devolucoes.Query(), cxDataInicial->Date(), cxDataFinal->Date());
        AbriuResumos = true;
    }
    db::Query& dev = devolucoes.Query();
    // An empty query counts as zero, so a summary with no returns shows the sales totals
    // unchanged.
    auto dv = [&](const char* c) { return dev.IsEmpty() ? 0.0 : dev.FieldByName(c).AsFloat(); };
    auto vv = [&](const char* c) { return ven.IsEmpty() ? 0.0 : ven.FieldByName(c).AsFloat(); };
    auto set = [&](const std::string& v, double x) { r.Variable(v).value = rtl::Variant(x); };
    const double qtd = rtl::Sub15(vv("QUANTIDADE_GERAL"), dv("QUANTIDADE_GERAL"));
    const double peso = rtl::Sub15(vv("PESO_GERAL"), dv("PESO_GERAL"));
    const double bruta = rtl::Sub15(vv("VENDA_BRUTA_GERAL"), dv("VENDA_BRUTA_GERAL"));
    const double liquida = rtl::Sub15(vv("TOTAL_VENDA_LIQUIDA_GERAL"), dv("TOTAL_VENDA_LIQUIDA_GERAL"));
    const double custo = rtl::Sub15(vv("CUSTO_TOTAL_GERAL"), dv("CUSTO_TOTAL_GERAL"));
    set("vQtde" + sufixo, qtd);
    set("vPeso" + sufixo, peso);
    set("vVendaBruta" + sufixo, bruta);
    set("vComissao" + sufixo, rtl::Sub15(vv("COMISSAO_GERAL"), dv("COMISSAO_GERAL")));
    set("vIcms" + sufixo, rtl::Sub15(vv("ICMS_GERAL"), dv("ICMS_GERAL")));
    set("vPisCofins" + sufixo, rtl::Sub15(vv("PIS_COFINS_GERAL"), dv("PIS_COFINS_GERAL")));
    set("vSTIPI" + sufixo, rtl::Sub15(vv("STIPI_GERAL"), dv("STIPI_GERAL")));
    set("vVendaLiq" + sufixo, liquida);
    set("vCusto" + sufixo, custo);
    set(varDespesas, rtl::Sub15(vv(despesasVendas), dv("DESPESAS_ACESSORIAS_GERAL")));
    set("vBonificacao" + sufixo, vv("DESCONTO_GERAL"));
    set(varPesoMedio, qtd != 0 && peso != 0 ? rtl::Div15(peso, qtd) : 0);
    const double margem = rtl::Sub15(liquida, custo);
    set("vMargemContrib" + sufixo, margem);
    // The percentage is 0 unless both the margin and the net gross sale are nonzero.
    const double perc = margem != 0 && bruta != 0 ? rtl::Mul15(rtl::Div15(margem, bruta), 100) : 0;
    set("vPercMargemContrib" + sufixo, perc);
    set("vPercMargemContrib" + sufixo + "Visivel", perc);
}
