// The synthetic per-customer, summary-only and returns-only layouts of the standard statement:
// a hand-made day whose figures are worked out by hand here, the product-line summary against an
// independent sum over the seeded invoices, the returns-only fallbacks and each layout's page.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/i18n/lang.h"
#include "platform/rtl/formats.h"
#include "reports/sales/standard/sales_standard_data.h"
#include "tests/sales/sales_fixture.h"
#include "tests/support/data_sql.h"

namespace {

class SalesLayoutsTest : public SalesTest {
protected:
    static constexpr double kDia = 46500;  // a day far from the seeded calendar
    double produto = 0, clienteA = 0, clienteB = 0, linha = 0;

    // Customer A: an item of 10 units (3 of them returned) and a bonus sale of 2; customer B: a
    // complement note of zero quantity (counts one unit) and an item with zero units.
    void DiaFeitoAMao(bool comVendas = true) {
        conn->Execute("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = 1058");  // money with two decimals
        for (auto [seq, desc, op, compl_] : {std::tuple{901, "VENDA TESTE", "V", 0}, std::tuple{902, "COMPLEMENTO TESTE", "V", 1},
                                             std::tuple{903, "BONIFICAÇÃO TESTE", "B", 0}})
            conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                          "VALUES (:s, :d, :o, :c, 1)",
                          {{"s", rtl::Variant(seq)}, {"d", rtl::Variant(desc)}, {"o", rtl::Variant(op)}, {"c", rtl::Variant(compl_)}});
        produto = One("SELECT MIN(SEQUENCIAL_PRODUTO) FROM DRAVO_VEN.PRODUTO WHERE CODIGO_UNIDADE_MEDIDA <> 'KG' AND SEQUENCIAL_LINHA IS NOT NULL");
        linha = One("SELECT SEQUENCIAL_LINHA FROM DRAVO_VEN.PRODUTO WHERE SEQUENCIAL_PRODUTO = " + std::to_string(produto));
        clienteA = One("SELECT MIN(CODIGO_CLIENTE) FROM DRAVO_FIN.CLIENTE");
        clienteB = One("SELECT MAX(CODIGO_CLIENTE) FROM DRAVO_FIN.CLIENTE");
        NotaTeste notas[] = {
            {9001, 901, 1, 10, 5, 1000, 10, 20, 100, 5, 15, 6, 30, 40, 8},
            {9002, 902, 1, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            {9003, 901, 1, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            {9005, 903, 1, 2, 1, 200, 5, 0, 20, 0, 0, 0, 0, 0, 0},
        };
        for (NotaTeste& n : notas) {
            n.cliente = n.seq == 9002 || n.seq == 9003 ? clienteB : clienteA;
            if (comVendas || n.seq == 9001 || n.seq == 9005) InsereNota(n, kDia, produto);
        }
        conn->Execute("INSERT INTO DRAVO_VEN.DEVOLUCAO_VENDA (SEQUENCIAL_DEVOLUCAO, ID_ITEM_NOTA, DATA_MOVIMENTO, QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO) "
                      "VALUES (9901, 9001, " + data_sql::Dia(46500) + ", 3, 1.5)");
        Painel();
        f->cxDataInicial->SetDate(kDia);
        f->cxDataFinal->SetDate(kDia);
    }
    void TemTextos(const std::string& t, std::initializer_list<const char*> textos) {
        for (const char* s : textos) EXPECT_NE(t.find(std::string(s) + "\n"), std::string::npos) << s << "\n" << t.substr(0, 3000);
    }
    // The common header and page footer of every layout.
    void CabecalhoERodape(const std::string& t) {
        TemTextos(t, {"Demonstrativo de Resultado de Venda", "VEN50", "Empresa:", "(01) Dravo Alimentos Ltda", "Almoxarifado Custo:",
                      "Período:", "Matriz:", "Moeda:", "Linha:", "Tabela Preço:", "Emissão:", "Página:", "DRAVO Sistemas"});
        EXPECT_NE(t.find("\n" + conn->User() + "\n"), std::string::npos);
    }
    static std::string Valor(double v) { return rtl::FormatFloat("#,0.00;-#,0.00", v); }
};

// The hand-made day's figures (country with two-decimal money): sales 1048 + 50 + 30 gross and
// 814 + 50 + 0 net; the return is 3/10 of the item (gross 314.4), the bonus sale 200 gross.
constexpr double kVendaLiquida = 864, kDevolucaoLiquida3 = 244.2 + 180;  // returns at the sales deductions
constexpr double kDevolucaoLiquida = 262.2;                               // returns deductions, bonus 0

TEST_F(SalesLayoutsTest, PerCustomerLayoutTotalsEachCustomerAndNetsThePeriodReturns) {
    DiaFeitoAMao();
    f->rdgTipoRel->SetItemIndex(2);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSinteticoCliente.get());
    db::Query& q = f->Q_RelatorioSinteticoCliente->Query();
    std::map<std::string, std::array<double, 3>> porCliente;  // gross, net, units
    for (q.First(); !q.Eof(); q.Next())
        porCliente[q.FieldByName("DESCRICAO_CLIENTE").AsString()] = {q.FieldByName("VENDA_BRUTA_CLIENTE").AsFloat(),
                                                                     q.FieldByName("TOTAL_VENDA_LIQUIDA_CLIENTE").AsFloat(),
                                                                     q.FieldByName("QUANTIDADE_CLIENTE").AsFloat()};
    ASSERT_EQ(porCliente.size(), 2u);
    const std::string a = std::to_string(static_cast<long long>(clienteA)), b = std::to_string(static_cast<long long>(clienteB));
    auto de = [&](const std::string& codigo) {
        for (auto& [k, v] : porCliente)
            if (k.rfind(codigo + " - ", 0) == 0) return v;
        ADD_FAILURE() << "no customer " << codigo;
        return std::array<double, 3>{};
    };
    EXPECT_NEAR(de(a)[0], 1048, 1e-6);
    EXPECT_NEAR(de(a)[1], 814, 1e-6);
    EXPECT_NEAR(de(a)[2], 10, 1e-9);
    EXPECT_NEAR(de(b)[0], 80, 1e-6);
    EXPECT_NEAR(de(b)[1], 50, 1e-6);
    EXPECT_NEAR(de(b)[2], 1, 1e-9);
    EXPECT_NEAR(q.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat(), kVendaLiquida, 1e-6);
    // The returns per customer: all of them are customer A's.
    db::Query& dev = f->Q_DevolucaoSinteticoCliente->Query();
    ASSERT_EQ(dev.RecordCount(), 2);
    for (dev.First(); !dev.Eof(); dev.Next()) EXPECT_EQ(dev.FieldByName("DESCRICAO_CLIENTE").AsString().rfind(a + " - ", 0), 0u);
    EXPECT_NEAR(dev.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat(), kDevolucaoLiquida3, 1e-6);
    report::Report& r = *f->PPR_ResultadoVendaSinteticoCliente;
    EXPECT_NEAR(r.Variable("vVendaLiqSintCli").value.ToDouble(), kVendaLiquida - kDevolucaoLiquida3, 1e-6);
    EXPECT_NEAR(r.Variable("vQtdeSintCli").value.ToDouble(), 11 - 5, 1e-9);
    EXPECT_NEAR(r.Variable("vPesoMedioSintCli").value.ToDouble(), (6 - 2.5) / 6, 1e-9);  // weights 5 + 1 (complement) less 1.5 + 1
    EXPECT_NEAR(r.Variable("vVendaBrutaSintCli").value.ToDouble(), 1128 - 514.4, 1e-6);
    const std::string t = Textos(r);
    CabecalhoERodape(t);
    TemTextos(t, {"Cliente:", "Total Cliente:", "Total Geral:", "Devoluções / Bonificações", "Total Cliente", "Total Líquido:",
                  "Total DEVOLUÇÃO:", "Total BONIFICAÇÃO TESTE:", "Produto", "Qtde", "Margem de", "Contribuição"});
    TemTextos(t, {Valor(1048).c_str(), Valor(80).c_str(), Valor(kVendaLiquida - kDevolucaoLiquida3).c_str()});
}

TEST_F(SalesLayoutsTest, SummaryOnlyLayoutNetsEachProductLine) {
    DiaFeitoAMao();
    f->rdgTipoRel->SetItemIndex(3);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaResumo.get());
    db::Query& q = f->Q_RelatorioSomenteResumo->Query();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("SEQUENCIAL_LINHA").AsFloat(), linha);
    EXPECT_NEAR(q.FieldByName("QUANTIDADE_FAT").AsFloat(), 11, 1e-9);
    EXPECT_NEAR(q.FieldByName("QUANTIDADE_DEV").AsFloat(), 5, 1e-9);  // the plain returned quantity and the bonus units
    EXPECT_NEAR(q.FieldByName("PESO_LIQUIDO").AsFloat(), 6 - 2.5, 1e-9);
    EXPECT_NEAR(q.FieldByName("TOTAL_VENDA_BRUTA").AsFloat(), 1128 - 514.4, 1e-6);
    // Here the bonus sale nets 0 on the returns side.
    EXPECT_NEAR(q.FieldByName("TOTAL_VENDA_LIQUIDA").AsFloat(), kVendaLiquida - kDevolucaoLiquida, 1e-6);
    EXPECT_NEAR(q.FieldByName("TOTAL_MEDIO_BRUTO").AsFloat(), std::round((1128 - 514.4) / 3.5 * 1000) / 1000, 1e-9);
    const std::string t = Textos(*f->PPR_ResultadoVendaResumo);
    CabecalhoERodape(t);
    TemTextos(t, {"Resumo por Linha de Produção", "Linha Produto", "Moeda", "(+) Faturamento", "(-) Devolução/Bonificação", "(=) Total",
                  "Venda Bruta", "Venda Líquida", "Valor Bruto", "Valor Líquido", "Total Bruto", "Total Líquido", "Médio Bruto", "Total:"});
    TemTextos(t, {Valor(kVendaLiquida - kDevolucaoLiquida).c_str(), Valor(1128 - 514.4).c_str()});
}

TEST_F(SalesLayoutsTest, SyntheticLayoutEndsWithTheProductLineSummary) {
    DiaFeitoAMao();
    f->rdgTipoRel->SetItemIndex(1);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSintetico.get());
    db::Query& q = f->Q_ResumoFaturamento->Query();
    ASSERT_EQ(q.RecordCount(), 1);
    // In this summary the bonus sale counts on the returns side with its net value.
    EXPECT_NEAR(q.FieldByName("TOTAL_VENDA_DEV").AsFloat(), kDevolucaoLiquida3, 1e-6);
    EXPECT_NEAR(q.FieldByName("TOTAL_VENDA_LIQUIDA").AsFloat(), kVendaLiquida - kDevolucaoLiquida3, 1e-6);
    const std::string t = Textos(*f->PPR_ResultadoVendaSintetico);
    const size_t resumo = t.find("Resumo por Linha de Produção\n");
    ASSERT_NE(resumo, std::string::npos);
    EXPECT_GT(resumo, t.find("Total Líquido:\n"));  // below the net line
    EXPECT_NE(t.find(Valor(kVendaLiquida - kDevolucaoLiquida3) + "\n", resumo), std::string::npos);
}

// On the seeded period: sold units per product line equal an independent sum over the invoices.
TEST_F(SalesLayoutsTest, SummaryByLineMatchesTheSeededInvoices) {
    Painel(3);
    Imprime();
    db::Query& q = f->Q_RelatorioSomenteResumo->Query();
    ASSERT_GT(q.RecordCount(), 1);
    std::map<double, double> qtd;
    for (q.First(); !q.Eof(); q.Next()) qtd[q.FieldByName("SEQUENCIAL_LINHA").AsFloat()] += q.FieldByName("QUANTIDADE_FAT").AsFloat();
    db::Query b;
    b.SetConnection(conn.get());
    b.SQL().SetText(
        "SELECT p.SEQUENCIAL_LINHA, SUM(CASE WHEN c.NOTA_COMPLEMENTO = 1 AND NVL(i.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 "
        "                                    ELSE NVL(i.QUANTIDADE_UNITARIA, 0) END) "
        "  FROM DRAVO_VEN.NOTA_SAIDA ns "
        "  JOIN DRAVO_VEN.ITEM_NOTA_SAIDA i ON i.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA "
        "  JOIN DRAVO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
        "  JOIN DRAVO_VEN.CATEGORIA_PEDIDO c ON c.SEQUENCIAL_CATEGORIA_PEDIDO = ns.SEQUENCIAL_CATEGORIA_PEDIDO "
        " WHERE ns.CODIGO_EMPRESA = 1 AND c.OPERACAO_CATEGORIA = 'V' AND ns.SITUACAO_NOTA NOT IN ('C', 'R') AND ns.CODIGO_INDICE = 1 "
        "   AND ns.DATA_FATURAMENTO BETWEEN " + data_sql::Dia(45658) + " AND " + data_sql::FimDoDia(45667) + " "
        " GROUP BY p.SEQUENCIAL_LINHA");
    b.Open();
    int linhas = 0;
    for (b.First(); !b.Eof(); b.Next(), ++linhas) EXPECT_NEAR(qtd[b.Fields(0).AsFloat()], b.Fields(1).AsFloat(), 1e-6) << b.Fields(0).AsFloat();
    EXPECT_GT(linhas, 1);
}

// A day with returns and a bonus sale but no sales: the synthetic options fall back to their own
// returns layouts, the summary-only layout lists the returns side, and an empty day is refused.
TEST_F(SalesLayoutsTest, ReturnsOnlyDaysUseTheReturnsLayoutOfEachOption) {
    DiaFeitoAMao(false);
    f->rdjVendas->SetItemIndex(1);  // transfers only: the item and bonus stay, no sales match
    using T = TF_RDemonstrativoResultadoVendaFaturamento;
    for (auto [opcao, layout, extra] : {std::tuple{1, &T::ppReportDevSintetico, "Total Motivo Devolução:"},
                                        std::tuple{2, &T::ppReportDevSinteticoCliente, "Cliente:"},
                                        std::tuple{0, &T::ppReportDevAnalitico, "Total DEVOLUÇÃO:"}}) {
        f->rdgTipoRel->SetItemIndex(opcao);
        ImprimeSemTextosQueSeEncontram();
        report::Report* r = (f.get()->*layout).get();
        ASSERT_EQ(f->RelatorioEscolhido, r) << opcao;
        const std::string t = Textos(*r);
        CabecalhoERodape(t);
        TemTextos(t, {"Devoluções / Bonificações", "Total Devoluções/Bonificações:", "Vendas", "Transferência", extra});
        EXPECT_FALSE(r->Component("ppChkVendas").checked) << opcao;
        EXPECT_TRUE(r->Component("ppChkTransferencia").checked) << opcao;
    }
    EXPECT_NEAR(f->Q_DevolucaoSinteticoCliente->Query().FieldByName("QUANTIDADE_GERAL").AsFloat(), 5, 1e-9);
    f->rdgTipoRel->SetItemIndex(3);
    Imprime();
    EXPECT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaResumo.get());
    EXPECT_NEAR(f->Q_RelatorioSomenteResumo->Query().FieldByName("QUANTIDADE_LIQUIDA").AsFloat(), -5, 1e-9);
    // A day with nothing at all: the summary-only layout has no fallback.
    f->cxDataInicial->SetDate(kDia + 1);
    f->cxDataFinal->SetDate(kDia + 1);
    f->RelatorioEscolhido = nullptr;
    ui::ScriptedUser user("expect message \"Não há dados para a Impressão do Relatório!\"\nanswer ok\n");
    user.Attach();
    Clica(f->B_Visualiza);
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(f->RelatorioEscolhido, nullptr);
}

}  // namespace

namespace {

// The form's texts in Spanish and English, and a run in English: options are read by position.
TEST_F(SalesLayoutsTest, FormTextsFollowTheLanguageAndTheRunStillWorks) {
    auto& d = i18n::MainDispatcher();
    d.SetActiveLanguage(i18n::kEnglish);
    EXPECT_EQ(f->Caption(), "Sales Results Statement");
    EXPECT_EQ(f->FindControl("Label_dbeAlmoxarifado")->Caption(), "Cost Warehouse");
    EXPECT_EQ(f->ckbQuebraMotivoDevolucao->Caption(), "Break Returns by Reason");
    EXPECT_EQ(f->rdgTipoRel->Items, (std::vector<std::string>{"Detailed", "Summary", "Summary by Customer", "Totals Only"}));
    EXPECT_EQ(f->B_Visualiza->Caption(), "&View");  // the base form's own table
    d.SetActiveLanguage(i18n::kSpanish);
    EXPECT_EQ(f->rdjVendas->Items[0], "Solo Ventas");
    EXPECT_EQ(f->FindControl("Label_Data")->Caption(), "Fecha Facturación");
    d.SetActiveLanguage(i18n::kEnglish);
    DiaFeitoAMao();
    f->rdgTipoRel->SetItemIndex(3);
    Imprime();
    EXPECT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaResumo.get());
    d.SetActiveLanguage(i18n::kPortuguese);
    EXPECT_EQ(f->rdgTipoRel->Items[3], "Somente Resumo");
    EXPECT_EQ(f->Caption(), "Demonstrativo de Resultado de Vendas");
}

}  // namespace

namespace {

// The currency-or-price-table column in its nine places across the layouts and their sub-reports.
TEST_F(SalesLayoutsTest, PriceTableColumnSwitchesInAllNinePlaces) {
    DiaFeitoAMao();
    f->CkBExibiTabelaPreco->SetChecked(true);
    f->rdgTipoRel->SetItemIndex(3);
    Imprime();
    using T = TF_RDemonstrativoResultadoVendaFaturamento;
    const std::unique_ptr<report::Report> T::*layouts[] = {&T::PPR_ResultadoVenda, &T::PPR_ResultadoVendaSintetico,
                                                           &T::PPR_ResultadoVendaSinteticoCliente, &T::PPR_ResultadoVendaResumo,
                                                           &T::ppReportDevAnalitico, &T::ppReportDevSintetico, &T::ppReportDevSinteticoCliente};
    for (char k = '1'; k <= '9'; ++k) {
        int lugares = 0;
        for (auto l : layouts) {
            report::Report& r = *(f.get()->*l);
            report::Element* titulo = r.FindComponent(std::string("ppLblMoeda") + k);
            if (!titulo) continue;
            ++lugares;
            EXPECT_EQ(titulo->caption, "Preço") << k;
            EXPECT_TRUE(r.Component(std::string("ppLblTabela") + k).visible) << k;
            EXPECT_EQ(r.Component(std::string("ppDBMoeda") + k).dataField, "NUMERO_TABELA") << k;
        }
        EXPECT_EQ(lugares, 1) << k;
    }
    // Every layout's header names the run's filters.
    for (auto l : layouts) {
        report::Report& r = *(f.get()->*l);
        EXPECT_EQ(r.Component("ppLblEmpresa").caption, "(01) Dravo Alimentos Ltda") << r.name;
        EXPECT_EQ(r.Component("ppLblTabelaPreco").caption, "<Todas>") << r.name;
    }
}

}  // namespace

namespace {

// Which figures are totals is data of each layout: every footer and summary figure under a summed
// column is marked (so the load checks its twelve digits), none under a unit price, average, term
// or percentage; and every layout of the edition loads with that check.
TEST(SalesLayoutMarksTest, TotalsAreMarkedUnderTheSummedColumnsOfEveryLayout) {
    sales_standard::RegistraLayouts();
    for (const char* nome : {"PPR_ResultadoVenda", "PPR_ResultadoVendaSintetico", "PPR_ResultadoVendaSinteticoCliente",
                             "PPR_ResultadoVendaResumo", "ppReportDevAnalitico", "ppReportDevSintetico",
                             "ppReportDevSinteticoCliente"}) {
        SCOPED_TRACE(nome);
        std::unique_ptr<report::Report> r;
        ASSERT_NO_THROW(r = report::Report::Load(nome));
        size_t conferidas = 0;
        const auto erros = linhas_total::TotaisMalMarcados(*r, &conferidas);
        EXPECT_TRUE(erros.empty()) << pagecheck::Report(erros);
        EXPECT_GE(conferidas, 10u) << "the footers' figures were compared with their columns";
        EXPECT_TRUE(report::FiguresWithoutRoom(*r, report::kTotalDigits).empty());
    }
}

}  // namespace
