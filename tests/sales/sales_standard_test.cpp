// The standard statement's form, run and analytic layout against a small seeded demo database:
// the defaults of a fresh form, the currency switch, the validation messages with their focus and
// IN-list rows, the per-day figures against an independent sum over the base tables, and page 1.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <array>
#include <functional>
#include <map>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/preview.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/printer.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "tests/sales/sales_fixture.h"
#include "tests/support/data_sql.h"
#include "tests/support/linhas_total.h"



namespace {

TEST_F(SalesTest, FreshFormShowsTheSessionCompanyTodayAndTheNationalCurrency) {
    EXPECT_EQ(f->dbeEmpresa->Text(), frame::EmpresaAtual().ToString());
    const double hoje = std::floor(frame::DataHoraServidor());
    EXPECT_EQ(f->cxDataInicial->Date(), hoje);
    EXPECT_EQ(f->cxDataFinal->Date(), hoje);
    EXPECT_EQ(f->dbeMemoLinhaProdutos->Text(), "0");
    EXPECT_EQ(f->dbeTabelaPreco->Text(), "0");
    EXPECT_EQ(f->edtFiltrarMoeda->Value(), frame::BuscaConfiguracao("MOEDA_NACIONAL").ToDouble());
    EXPECT_EQ(f->txtFiltrarMoeda->Caption(), "REAL");
    EXPECT_FALSE(f->panel_2B->Visible());
    EXPECT_EQ(f->rdgTipoRel->ItemIndex(), 1);
    EXPECT_EQ(f->rdjVendas->ItemIndex(), 0);
    EXPECT_EQ(f->nomenclaturaRegistroExterior, "CNPJ");
}

TEST_F(SalesTest, ConvertingAndBackRestoresTheHeightAndTheFilterField) {
    const int altura = f->Height;
    f->rgMoeda->Choose(1);
    EXPECT_TRUE(f->panel_2B->Visible());
    EXPECT_EQ(f->Height, altura + f->panel_2B->Height);
    EXPECT_TRUE(f->edtFiltrarMoeda->ReadOnly);
    EXPECT_FALSE(f->btnFiltrarMoeda->Enabled());
    EXPECT_EQ(f->edtConverterPara->Value(), 1);
    f->rgMoeda->Choose(0);
    EXPECT_EQ(f->Height, altura);
    EXPECT_FALSE(f->panel_2B->Visible());
    EXPECT_EQ(f->edtConverterPara->Text(), "");
    EXPECT_EQ(f->edtFiltrarMoeda->Value(), 1);
    EXPECT_FALSE(f->btnConverterPara->Enabled());
}

TEST_F(SalesTest, MatrixFieldTakesTheTaxIdAndClearingItStopsTheFilter) {
    db::Query q;
    q.SetConnection(conn.get());
    q.SQL().SetText("SELECT CODIGO_CLIENTE, CGC FROM DRAVO_FIN.CLIENTE WHERE CGC = CGC_MATRIZ AND ID_ENTIDADE IS NOT NULL ORDER BY 1");
    q.Open();
    ASSERT_FALSE(q.IsEmpty());
    f->edtMatriz->SetValue(q.Fields(0).AsFloat());
    f->edtMatrizExit(f->edtMatriz);
    EXPECT_EQ(f->cnpjMatriz, q.Fields(1).AsString());
    EXPECT_NE(f->txtMatriz->Caption(), "<Todos>");
    f->edtMatriz->SetText("0");
    f->edtMatrizExit(f->edtMatriz);
    EXPECT_EQ(f->cnpjMatriz, "");
    EXPECT_EQ(f->txtMatriz->Caption(), "<Todos>");
    // A branch in the matrix field names the configured tax id.
    double filial = One("SELECT MIN(CODIGO_CLIENTE) FROM DRAVO_FIN.CLIENTE WHERE CGC <> CGC_MATRIZ");
    if (filial > 0) {
        ui::ScriptedUser user("expect message \"Este \\\"CNPJ\\\" não pertence a uma matriz!\"\nanswer ok\n");
        user.Attach();
        f->edtMatriz->SetValue(filial);
        EXPECT_THROW(f->edtMatrizExit(f->edtMatriz), rtl::EAbort);
        EXPECT_TRUE(user.Finished());
        EXPECT_EQ(f->cnpjMatriz, "");
    }
}

// Bad panels: the message, the field that ends focused, and the rows left under keys 2, 4, 5.
TEST_F(SalesTest, ValidationMessagesInOrderWithFocusAndInListRows) {
    struct Caso {
        const char* nome;
        std::function<void(TF_RDemonstrativoResultadoVendaFaturamento&)> prepara;
        const char* mensagem;
        const char* foco;  // "" = not checked
        int chave2, chave4, chave5;
    };
    const std::vector<Caso> casos = {
        {"armazem", [](auto& g) { g.dbeAlmoxarifado->SetValue(999); }, "Almoxarifado de Custo Inválido!", "dbeAlmoxarifado", 0, 0, 0},
        {"periodo_vazio", [](auto& g) { g.cxDataInicial->SetDate(0); }, "É necessário informar um período válido!", "cxDataInicial", 0, 0, 0},
        {"datas_invertidas", [](auto& g) { g.cxDataInicial->SetDate(45667); g.cxDataFinal->SetDate(45658); },
         "Data Inicial não pode ser maior que Data Final!", "cxDataInicial", 0, 0, 0},
        {"data_antes_de_1900", [](auto& g) { g.cxDataInicial->SetText("01/01/0001"); }, "Período não informado corretamente!", "cxDataInicial", 0, 0, 0},
        {"data_incompleta", [](auto& g) { g.cxDataFinal->SetText("31/03"); }, "Período não informado corretamente!", "cxDataFinal", 0, 0, 0},
        {"moeda", [](auto& g) { g.edtFiltrarMoeda->SetValue(0); }, "ATENÇÃO! Moeda não informado corretamente!", "edtFiltrarMoeda", 0, 0, 0},
        {"empresa_desconhecida", [](auto& g) { g.dbeEmpresa->SetText("1\n77"); }, "Empresa (77) não cadastrada!", "dbeEmpresa", 1, 0, 0},
        {"empresa_texto", [](auto& g) { g.dbeEmpresa->SetText("2\n1x"); }, "Empresa (1x) não cadastrada!", "dbeEmpresa", 1, 0, 0},
        {"empresa_nao_permitida", [](auto& g) { g.dbeEmpresa->SetText("4"); }, "Empresa (4) não cadastrada!", "dbeEmpresa", 0, 0, 0},
        {"tabela_desconhecida", [](auto& g) { g.dbeTabelaPreco->SetText("98765"); }, "Tabela de Preço ( 98765 ) não cadastrada!",
         "dbeTabelaPreco", 1, 0, 0},
        // Text in the price-table memo is an unknown table too, never the error form.
        {"tabela_texto", [](auto& g) { g.dbeTabelaPreco->SetText("abc"); }, "Tabela de Preço ( abc ) não cadastrada!",
         "dbeTabelaPreco", 1, 0, 0},
        {"tabela_fracao", [](auto& g) { g.dbeTabelaPreco->SetText("1,5"); }, "Tabela de Preço ( 1,5 ) não cadastrada!",
         "dbeTabelaPreco", 1, 0, 0},
        {"tabela_negativa", [](auto& g) { g.dbeTabelaPreco->SetText("-3"); }, "Tabela de Preço ( -3 ) não cadastrada!",
         "dbeTabelaPreco", 1, 0, 0},
        {"tabela_longa", [](auto& g) { g.dbeTabelaPreco->SetText("123456789012345"); },
         "Tabela de Preço ( 123456789012345 ) não cadastrada!", "dbeTabelaPreco", 1, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Painel();
        // Each case starts with no field focused: the one the last case focused would check itself.
        f->SetActiveControl(nullptr);
        f->dbeTabelaPreco->SetText("0");
        f->edtFiltrarMoeda->SetValue(1);
        c.prepara(*f);
        ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, c.mensagem, c.foco));
        EXPECT_EQ(ChaveCount(2), c.chave2);
        EXPECT_EQ(ChaveCount(4), c.chave4);
        EXPECT_EQ(ChaveCount(5), c.chave5);
    }
}

TEST_F(SalesTest, UnknownProductLineWarnsAndTheRunGoesOnWithAnEmptyKey) {
    Painel();
    f->dbeMemoLinhaProdutos->SetText("424242");
    ui::ScriptedUser user("expect message \"Campo Inválido: 424242\"\nanswer ok\n"
                          "expect message \"Não há dados para a Impressão do Relatório!\"\nanswer ok\n");
    user.Attach();
    Clica(f->B_Visualiza);
    EXPECT_TRUE(user.Finished());
    EXPECT_EQ(f->vFiltraLinhaProduto, 1);
    EXPECT_EQ(ChaveCount(5), 0);
}

TEST_F(SalesTest, CompanyHeaderNamesOneCompanyAndJoinsSeveral) {
    Painel();
    f->dbeEmpresa->SetText("1");
    Imprime();
    EXPECT_EQ(f->EmpresasCabecalho, "(01) Dravo Alimentos Ltda");
    f->dbeEmpresa->SetText("1\n\n2\n");
    Imprime();
    EXPECT_EQ(f->EmpresasCabecalho, "1 - 2");
    EXPECT_EQ(ChaveCount(2), 2);
    f->dbeEmpresa->SetText("");
    Imprime();
    EXPECT_EQ(f->EmpresasCabecalho, "<Todas>");
    EXPECT_EQ(f->Empresa, 0);
}

// Per day: net sales, cost and margin of the analytic query equal an independent sum over the
// invoices (another text, same meaning), in a country whose money keeps two decimals.
TEST_F(SalesTest, AnalyticDayTotalsMatchTheBaseTables) {
    conn->Execute("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = 1058");
    Painel(0);
    Imprime();
    db::Query& rel = f->Q_Relatorio->Query();
    ASSERT_FALSE(rel.IsEmpty());
    std::map<double, std::array<double, 3>> dia;  // net, cost, margin
    std::map<double, int> grupos;
    for (rel.First(); !rel.Eof(); rel.Next()) {
        double d = rel.FieldByName("DATA_FATURAMENTO").AsFloat();
        dia[d] = {rel.FieldByName("TOTAL_VENDA_LIQUIDA_DATA").AsFloat(), rel.FieldByName("CUSTO_TOTAL_GERAL_DATA").AsFloat(),
                  rel.FieldByName("APURACAO_GERAL_DATA").AsFloat()};
        ++grupos[d];
    }
    db::Query q;
    q.SetConnection(conn.get());
    // Units per item: the weight for kilograms, else the quantity; a complement note's zero counts one.
    const std::string u =
        "(CASE WHEN p.CODIGO_UNIDADE_MEDIDA = 'KG' THEN "
        "   (CASE WHEN c.NOTA_COMPLEMENTO = 1 AND NVL(i.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(i.QUANTIDADE_PESO, 0) END) "
        " ELSE (CASE WHEN c.NOTA_COMPLEMENTO = 1 AND NVL(i.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(i.QUANTIDADE_UNITARIA, 0) END) END)";
    q.SQL().SetText(
        "SELECT ns.DATA_FATURAMENTO, "
        " SUM(CASE WHEN " + u + " = 0 THEN 0 "
        "          ELSE NVL(i.VALOR_PRODUTO_ITEM, 0) - NVL(i.COMISSAO, 0) - NVL(i.VALOR_ICMS, 0) - NVL(i.VALOR_PIS, 0) "
        "               - NVL(i.VALOR_COFINS, 0) - NVL(i.DESCONTO_ITEM, 0) END) LIQ, "
        " SUM(ROUND(NVL(DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(i.SEQUENCIAL_PRODUTO, ns.DATA_FATURAMENTO, ns.CODIGO_EMPRESA, 1, i.QUANTIDADE_PESO), 0) "
        "     * " + u + ", 4)) CUSTO "
        "FROM DRAVO_VEN.NOTA_SAIDA ns "
        "JOIN DRAVO_VEN.ITEM_NOTA_SAIDA i ON i.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA "
        "JOIN DRAVO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
        "JOIN DRAVO_VEN.CATEGORIA_PEDIDO c ON c.SEQUENCIAL_CATEGORIA_PEDIDO = ns.SEQUENCIAL_CATEGORIA_PEDIDO "
        "WHERE ns.CODIGO_EMPRESA = 1 AND c.OPERACAO_CATEGORIA = 'V' AND ns.SITUACAO_NOTA NOT IN ('C', 'R') "
        "  AND ns.CODIGO_INDICE = 1 "
        "  AND ns.DATA_FATURAMENTO BETWEEN " + data_sql::Dia(45658) + " AND " + data_sql::FimDoDia(45667) + " "
        "GROUP BY ns.DATA_FATURAMENTO");
    q.Open();
    int dias = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        double d = std::floor(q.Fields(0).AsFloat());
        ASSERT_TRUE(dia.count(d)) << d;
        const double tol = 0.006 * grupos[d] + 0.01;
        EXPECT_NEAR(dia[d][0], q.Fields(1).AsFloat(), tol) << d;
        EXPECT_NEAR(dia[d][1], q.Fields(2).AsFloat(), tol) << d;
        EXPECT_NEAR(dia[d][2], q.Fields(1).AsFloat() - q.Fields(2).AsFloat(), 2 * tol) << d;
        ++dias;
    }
    EXPECT_EQ(dias, static_cast<int>(dia.size()));
    EXPECT_GT(dias, 3);
}

TEST_F(SalesTest, AnalyticFirstPageCarriesHeaderColumnsAndFooter) {
    Painel(0);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
    const report::Document& d = Paginas(*f->PPR_ResultadoVenda);
    ASSERT_GE(d.pages.size(), 1u);
    const std::string t = d.Texts(0);
    for (const char* s : {"Demonstrativo de Resultado de Venda", "VEN50", "Empresa:", "(01) Dravo Alimentos Ltda", "Almoxarifado Custo:",
                          "1 - ALMOXARIFADO CENTRAL", "Período:", "01/01/2025", "10/01/2025", "Moeda:", "Data Faturamento:", "Agente:",
                          "Produto", "Documento", "Qtde", "Venda", "Bruta", "Líquida", "Margem de", "Contribuição", "Total Agente:",
                          "Emissão:", "Página:", "DRAVO Sistemas"})
        EXPECT_NE(t.find(std::string(s) + "\n"), std::string::npos) << s << "\n" << t.substr(0, 2000);
    // The database user sits in the page footer.
    EXPECT_NE(t.find("\n" + conn->User() + "\n"), std::string::npos);
    // The last page ends with the period totals.
    const std::string last = d.Texts(static_cast<int>(d.pages.size()) - 1);
    for (const char* s : {"Total Vendas Período:", "Total Dev./Bonificações Período:", "Total Líquido Período:"})
        EXPECT_NE(last.find(s), std::string::npos) << s;
}

TEST_F(SalesTest, PrintingTwiceReusesTheReportAndReopensThePeriodTotals) {
    Painel(0);
    Imprime();
    ASSERT_TRUE(f->AbriuResumos);
    const int paginas = f->PPR_ResultadoVenda->PreparedPageCount();
    Imprime();
    EXPECT_TRUE(f->AbriuResumos);
    EXPECT_EQ(f->PPR_ResultadoVenda->PreparedPageCount(), paginas);
    // Period totals: the sales side is the query's total, the net side the difference.
    db::Query& tot = f->Q_Total->Query();
    db::Query& rel = f->Q_Relatorio->Query();
    EXPECT_NEAR(tot.FieldByName("VENDA_BRUTA_L").AsFloat(),
                rel.FieldByName("VENDA_BRUTA_GERAL").AsFloat() - tot.FieldByName("VENDA_BRUTA_D").AsFloat(), 1e-6);
}

// A hand-made day: an invoice item, a complement note of zero quantity, a zero-unit item, a foreign
// currency invoice, a bonus sale and a return of 3 of the 10 units; figures worked out by hand.
TEST_F(SalesTest, HandMadeDayFiguresOfTheAnalyticQueries) {
    conn->Execute("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = 1058");
    conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                  "VALUES (901, 'VENDA TESTE', 'V', 0, 1)");
    conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                  "VALUES (902, 'COMPLEMENTO TESTE', 'V', 1, 1)");
    conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                  "VALUES (903, 'BONIFICAÇÃO TESTE', 'B', 0, 1)");
    const double produto = One("SELECT MIN(SEQUENCIAL_PRODUTO) FROM DRAVO_VEN.PRODUTO WHERE CODIGO_UNIDADE_MEDIDA <> 'KG'");
    const double dia = 46500;  // a day far from the seeded calendar
    const double custo = One("SELECT NVL(DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(" + std::to_string(produto) + ", " + data_sql::Dia(46500) + ", 1, 1, 5), 0) FROM DUAL");
    const NotaTeste notas[] = {
        {9001, 901, 1, 10, 5, 1000, 10, 20, 100, 5, 15, 6, 30, 40, 8},
        {9002, 902, 1, 0, 0, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {9003, 901, 1, 0, 0, 30, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {9004, 901, 2, 4, 2, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {9005, 903, 1, 2, 1, 200, 5, 0, 20, 0, 0, 0, 0, 0, 0},
    };
    for (const NotaTeste& n : notas) InsereNota(n, dia, produto);
    conn->Execute("INSERT INTO DRAVO_VEN.DEVOLUCAO_VENDA (SEQUENCIAL_DEVOLUCAO, ID_ITEM_NOTA, DATA_MOVIMENTO, QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO) "
                  "VALUES (9901, 9001, " + data_sql::Dia(46500) + ", 3, 1.5)");
    Painel(0);
    f->cxDataInicial->SetDate(dia);
    f->cxDataFinal->SetDate(dia);
    Imprime();
    db::Query& rel = f->Q_Relatorio->Query();
    ASSERT_EQ(rel.RecordCount(), 3);  // the foreign-currency invoice is filtered out
    // 814 = 1000 - 10 - 100 - 6 - 30 - 40 for the item; the complement counts one unit; the zero-unit item nets 0.
    EXPECT_NEAR(rel.FieldByName("TOTAL_VENDA_LIQUIDA_DATA").AsFloat(), 814 + 50, 1e-6);
    EXPECT_NEAR(rel.FieldByName("QUANTIDADE_GERAL_DATA").AsFloat(), 11, 1e-9);
    EXPECT_NEAR(rel.FieldByName("VENDA_BRUTA_GERAL_DATA").AsFloat(), 1048 + 50 + 30, 1e-6);
    EXPECT_NEAR(rel.FieldByName("CUSTO_TOTAL_GERAL_DATA").AsFloat(), std::round(custo * 11 * 1e4) / 1e4, 1e-3);
    for (rel.First(); !rel.Eof(); rel.Next())
        if (rel.FieldByName("UNIDADES").AsFloat() == 0) {
            EXPECT_EQ(rel.FieldByName("PRECO_VENDA").AsFloat(), 0);
            EXPECT_EQ(rel.FieldByName("PESO_MEDIO").AsFloat(), 0);
            EXPECT_EQ(rel.FieldByName("VENDA_LIQUIDA1").AsFloat(), 0);
        }
    // The day's returns: 3/10 of the item with the returns deductions, and the bonus sale with net 0.
    db::Query& dev = f->Q_Devolucoes->Query();
    ASSERT_EQ(dev.RecordCount(), 2);
    EXPECT_NEAR(dev.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat(), 262.2, 1e-6);
    EXPECT_NEAR(dev.FieldByName("QUANTIDADE_GERAL").AsFloat(), 5, 1e-9);
    EXPECT_NEAR(dev.FieldByName("VENDA_BRUTA_GERAL").AsFloat(), 314.4 + 200, 1e-6);
    // Period totals: returns net with the sales deductions (and the discount off the gross) plus the bonus at 180.
    db::Query& tot = f->Q_Total->Query();
    EXPECT_NEAR(tot.FieldByName("TOTAL_VENDA_LIQUIDA_D").AsFloat(), (314.4 - 6 - (3 + 30 + 10.8 + 6 + 12 + 2.4)) + 180, 1e-6);
    EXPECT_NEAR(tot.FieldByName("VENDA_BRUTA_D").AsFloat(), (314.4 - 12) + 200, 1e-6);
    EXPECT_NEAR(tot.FieldByName("TOTAL_VENDA_LIQUIDA_L").AsFloat(), 864 - tot.FieldByName("TOTAL_VENDA_LIQUIDA_D").AsFloat(), 1e-6);
    // The day footer's net line: the day's sales minus the day's returns.
    EXPECT_NEAR(f->PPR_ResultadoVenda->Variable("vVendaLiquida").value.ToDouble(), 864 - 262.2, 1e-6);
    EXPECT_NEAR(f->PPR_ResultadoVenda->Variable("vQtdeLiquida").value.ToDouble(), 11 - 5, 1e-9);
    // In the foreign currency only that invoice is listed, unconverted.
    f->edtFiltrarMoeda->SetValue(2);
    Imprime();
    ASSERT_EQ(rel.RecordCount(), 1);
    EXPECT_NEAR(rel.FieldByName("VENDA_BRUTA").AsFloat(), 500, 1e-6);
    // Returns only (no sales in the chosen currency for the bonus day): the returns-only layout.
    f->edtFiltrarMoeda->SetValue(1);
    f->rdjVendas->SetItemIndex(1);  // transfers only: no sales rows
    Imprime();
    EXPECT_EQ(f->RelatorioEscolhido, f->ppReportDevAnalitico.get());
    EXPECT_NE(Paginas(*f->ppReportDevAnalitico).Texts(0).find("Devoluções / Bonificações"), std::string::npos);
}

// An invoice without an agent and two agents of the same name on one day, all of one product: each
// row carries its own agent's totals (the agentless one totals alone), the day totals cover all
// four rows, and the rows of one agent stay together.
TEST_F(SalesTest, AgentTotalsCountAnInvoiceWithoutAgentAndKeepAgentsOfTheSameNameApart) {
    conn->Execute("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = 1058");
    conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                  "VALUES (911, 'VENDA TESTE', 'V', 0, 1)");
    const double produto = One("SELECT MIN(SEQUENCIAL_PRODUTO) FROM DRAVO_VEN.PRODUTO WHERE CODIGO_UNIDADE_MEDIDA <> 'KG'");
    const double agenteA = One("SELECT MIN(CODIGO_REPRESENTANTE) FROM DRAVO_FIN.REPRESENTANTE");
    const double agenteB = One("SELECT MAX(CODIGO_REPRESENTANTE) FROM DRAVO_FIN.REPRESENTANTE");
    ASSERT_NE(agenteA, agenteB);
    conn->Execute("UPDATE DRAVO_FIN.REPRESENTANTE SET RAZAO_SOCIAL = (SELECT RAZAO_SOCIAL FROM DRAVO_FIN.REPRESENTANTE WHERE CODIGO_REPRESENTANTE = :a) "
                  "WHERE CODIGO_REPRESENTANTE = :b",
                  {{"a", rtl::Variant(agenteA)}, {"b", rtl::Variant(agenteB)}});
    const double dia = 46600;  // a day far from the seeded calendar
    // invoice, agent (0: none), value
    const std::array<std::array<double, 3>, 4> notas = {{{9101, agenteA, 100}, {9102, agenteB, 200}, {9103, 0, 400}, {9104, agenteA, 800}}};
    for (const auto& n : notas) {
        InsereNota({static_cast<int>(n[0]), 911, 1, 1, 1, n[2], 0, 0, 0, 0, 0, 0, 0, 0, 0}, dia, produto);
        conn->Execute(n[1] ? "UPDATE DRAVO_VEN.NOTA_SAIDA SET CODIGO_REPRESENTANTE = :a WHERE SEQUENCIAL_NOTA_SAIDA = :s"
                           : "UPDATE DRAVO_VEN.NOTA_SAIDA SET CODIGO_REPRESENTANTE = NULL WHERE SEQUENCIAL_NOTA_SAIDA = :s",
                      {{"a", rtl::Variant(n[1])}, {"s", rtl::Variant(n[0])}});
    }
    Painel(0);
    f->cxDataInicial->SetDate(dia);
    f->cxDataFinal->SetDate(dia);
    Imprime();
    db::Query& rel = f->Q_Relatorio->Query();
    ASSERT_EQ(rel.RecordCount(), 4);
    std::map<double, double> porAgente;  // agent (0: none) -> the gross of its rows
    std::vector<double> ordem;            // the agent of each row, in the query's order
    for (rel.First(); !rel.Eof(); rel.Next()) {
        const double agente = rel.FieldByName("CODIGO_REPRESENTANTE").IsNull() ? 0 : rel.FieldByName("CODIGO_REPRESENTANTE").AsFloat();
        porAgente[agente] += rel.FieldByName("VENDA_BRUTA").AsFloat();
        ordem.push_back(agente);
    }
    EXPECT_EQ(porAgente, (std::map<double, double>{{0, 400}, {agenteA, 900}, {agenteB, 200}}));
    for (rel.First(); !rel.Eof(); rel.Next()) {
        const double agente = rel.FieldByName("CODIGO_REPRESENTANTE").IsNull() ? 0 : rel.FieldByName("CODIGO_REPRESENTANTE").AsFloat();
        EXPECT_NEAR(rel.FieldByName("VENDA_BRUTA_GERAL_AGENTE").AsFloat(), porAgente[agente], 1e-6) << agente;
        EXPECT_NEAR(rel.FieldByName("QUANTIDADE_GERAL_AGENTE").AsFloat(), agente == agenteA ? 2 : 1, 1e-9) << agente;
        EXPECT_NEAR(rel.FieldByName("VENDA_BRUTA_GERAL_DATA").AsFloat(), 1500, 1e-6);
        EXPECT_NEAR(rel.FieldByName("VENDA_BRUTA_GERAL").AsFloat(), 1500, 1e-6);
    }
    // The two rows of agent A are neighbours, not split by agent B of the same name.
    const auto primeiro = std::find(ordem.begin(), ordem.end(), agenteA);
    ASSERT_NE(primeiro, ordem.end());
    ASSERT_NE(primeiro + 1, ordem.end());
    EXPECT_EQ(*(primeiro + 1), agenteA);
}

TEST_F(SalesTest, SyntheticNetLineIsTheSalesTotalLessThePeriodReturns) {
    Painel(1);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSintetico.get());
    db::Query& ven = f->Q_RelatorioSintetico->Query();
    db::Query& dev = f->Q_DevolucaoSintetico->Query();
    ASSERT_FALSE(ven.IsEmpty());
    ASSERT_TRUE(f->AbriuResumos);
    const double devLiq = dev.IsEmpty() ? 0 : dev.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat();
    const double devQtd = dev.IsEmpty() ? 0 : dev.FieldByName("QUANTIDADE_GERAL").AsFloat();
    report::Report& r = *f->PPR_ResultadoVendaSintetico;
    EXPECT_NEAR(r.Variable("vVendaLiqSint").value.ToDouble(), ven.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat() - devLiq, 1e-6);
    EXPECT_NEAR(r.Variable("vQtdeSint").value.ToDouble(), ven.FieldByName("QUANTIDADE_GERAL").AsFloat() - devQtd, 1e-9);
    EXPECT_NEAR(r.Variable("vBonificacaoSint").value.ToDouble(), ven.FieldByName("DESCONTO_GERAL").AsFloat(), 1e-9);
    // One line per product: the product codes are unique and ordered.
    double anterior = -1;
    for (ven.First(); !ven.Eof(); ven.Next()) {
        EXPECT_GT(ven.FieldByName("CODIGO_PRODUTO").AsFloat(), anterior);
        anterior = ven.FieldByName("CODIGO_PRODUTO").AsFloat();
    }
    const std::string t = Textos(r);
    for (const char* s : {"Total Geral:", "Total Líquido:"}) EXPECT_NE(t.find(s), std::string::npos) << s;
}

}  // namespace

// The customer and matrix searches title their tax-id column with the configured name.
TEST_F(SalesTest, TaxIdColumnOfTheCustomerSearchesCarriesTheConfiguredName) {
    conn->Execute("UPDATE DRAVO.CONFIG_DRAVO SET NOMENCLATURA_REGISTRO_EXTERIOR = 'RUC'");
    F_PesquisaGlobal5 = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App());  // the application frees it
    f.reset(ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamento>(nullptr));
    f->Show();
    struct Titulos : ui::ScriptedUser {
        Titulos() : ui::ScriptedUser("") { Attach(); }
        void RunModal(ui::Form& form) override {
            if (auto* d = dynamic_cast<TF_PesquisaGlobal5*>(&form)) {
                db::Query& q = d->Query->Query();
                std::string t;
                for (int i = 0; i < q.FieldCount(); ++i) t += q.Fields(i).FieldName() + "|";
                vistos.push_back(t);
            }
            form.SetModalResult(ui::mrCancel);
        }
        std::vector<std::string> vistos;
    };
    for (ui::Control* b : {static_cast<ui::Control*>(f->btnMatriz), static_cast<ui::Control*>(f->B_Cliente)}) {
        Titulos user;
        b->Click();
        ui::App().SetUser(nullptr);
        ASSERT_EQ(user.vistos.size(), 1u) << b->Name;
        EXPECT_NE(user.vistos[0].find("|RUC|"), std::string::npos) << b->Name << ": " << user.vistos[0];
        EXPECT_EQ(user.vistos[0].find("CNPJ"), std::string::npos) << b->Name << ": " << user.vistos[0];
    }
    F_PesquisaGlobal5 = nullptr;
}

// The conversion line of the header shows a typed rate with the decimal comma.
TEST_F(SalesTest, ConversionLineShowsTheTypedRateWithTheDecimalComma) {
    Painel(1);
    f->rgMoeda->Choose(1);
    f->rgConverterPara->Choose(1);
    f->edtValorCotacao->SetValue(5.25);
    Imprime();
    ASSERT_NE(f->RelatorioEscolhido, nullptr);
    const std::string t = Paginas(*f->RelatorioEscolhido).Texts(0);
    EXPECT_NE(t.find("Valor Cotação: 5,25"), std::string::npos) << t.substr(0, 1500);
    EXPECT_EQ(t.find("5.25"), std::string::npos);
}

// Converting to a currency that has no quote on or before the rate date, or at a typed rate of 0,
// stops the run with its message instead of printing every amount as 0,00; a weekend rate date
// reads the Friday quote and runs.
TEST_F(SalesTest, ConversionWithoutARateStopsTheRunWithItsMessage) {
    conn->Execute("INSERT INTO DRAVO_FIN.INDICE (CODIGO_INDICE, CIFRA, DESCRICAO) VALUES (3, 'EU$', 'EURO')");
    auto converte = [this](double moeda, int modo, double data, double valor) {
        Painel(1);
        f->rgMoeda->Choose(1);
        f->edtConverterPara->SetValue(moeda);
        f->rgConverterPara->Choose(modo);
        f->edtDataCotacao->SetDate(data);
        f->edtValorCotacao->SetValue(valor);
    };
    converte(3, 0, 45667, 0);
    ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, "Moeda 3 sem cotação até 10/01/2025: informe a cotação ou o valor.", ""));
    // A rate date that is no date is named by the field itself, which takes the focus.
    converte(3, 0, 45667, 0);
    f->edtDataCotacao->SetText("31/02/2025");
    {
        ui::ScriptedUser user("expect message Data inexistente: \"31/02/2025\". Confira o dia e o mês.\nanswer ok\n");
        user.Attach();
        Clica(f->B_Visualiza);
        EXPECT_TRUE(user.Finished());
        ui::App().SetUser(nullptr);
        EXPECT_EQ(f->ActiveControl(), f->edtDataCotacao);
    }
    converte(2, 1, 45667, 0);
    ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Imprime, "Moeda 2 sem cotação até 10/01/2025: informe a cotação ou o valor.", ""));
    // A quote on Friday 03/01/2025: the day before has none, Sunday 05/01 reads Friday's.
    conn->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (3, " + data_sql::Dia(45660) + ", 6)");
    converte(3, 0, 45659, 0);
    ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, "Moeda 3 sem cotação até 02/01/2025: informe a cotação ou o valor.", ""));
    // Each currency's gross unconverted, then in euros at Sunday's rate date: reais / 6 and dollars
    // at Friday's dollar quote / 6 (reais print in units here: a tenth a row).
    double bruta[2];
    for (int moeda : {1, 2}) {
        Painel(1);
        f->rgMoeda->Choose(0);
        f->edtFiltrarMoeda->SetValue(moeda);
        Imprime();
        db::Query& q = f->Q_RelatorioSintetico->Query();
        bruta[moeda - 1] = q.IsEmpty() ? 0 : q.FieldByName("VENDA_BRUTA_GERAL").AsFloat();
    }
    const double dolar = One("SELECT DRAVO_FIN.VALOR_INDICE(2, " + data_sql::Dia(45662) + ") FROM DUAL");
    converte(3, 0, 45662, 0);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSintetico.get());
    db::Query& q = f->Q_RelatorioSintetico->Query();
    EXPECT_GT(bruta[0], 0);
    EXPECT_NEAR(q.FieldByName("VENDA_BRUTA_GERAL").AsFloat(), (bruta[0] + bruta[1] * dolar) / 6, 0.1 * q.RecordCount());
}

// Converting meets an invoice in a currency with no quote up to the rate date: its items would count
// in quantity and weight with every value 0, so the run stops with the target's message naming that
// currency and the date (today for a typed rate). A quote after the date is none; one on it converts;
// a cancelled invoice, or filtering by currency, leaves the run alone.
TEST_F(SalesTest, AnInvoiceCurrencyWithoutAQuoteStopsTheConversion) {
    conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                  "VALUES (931, 'VENDA TESTE', 'V', 0, 1)");
    conn->Execute("INSERT INTO DRAVO_FIN.INDICE (CODIGO_INDICE, CIFRA, DESCRICAO) VALUES (6, 'L$', 'LIBRA')");
    const double produto = One("SELECT MIN(SEQUENCIAL_PRODUTO) FROM DRAVO_VEN.PRODUTO WHERE CODIGO_UNIDADE_MEDIDA <> 'KG'");
    const double dia = 46700;  // a day far from the seeded calendar
    InsereNota({9301, 931, 1, 3, 3, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}, dia, produto);  // R$ 1.000
    InsereNota({9302, 931, 6, 2, 2, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0}, dia, produto);   // L$ 100
    const std::string data = rtl::FormatDateTime("dd/mm/yyyy", dia);
    const std::string hoje = rtl::FormatDateTime("dd/mm/yyyy", std::floor(frame::DataHoraServidor()));
    auto painel = [&](int moeda, int modo) {
        Painel(1);
        f->cxDataInicial->SetDate(dia);
        f->cxDataFinal->SetDate(dia);
        f->rgMoeda->Choose(moeda);
        if (moeda == 0) return;
        f->edtConverterPara->SetValue(1);
        f->rgConverterPara->Choose(modo);
        f->edtDataCotacao->SetDate(dia);
        f->edtValorCotacao->SetValue(1);
    };
    auto bruta = [&] {
        db::Query& q = f->Q_RelatorioSintetico->Query();
        return q.IsEmpty() ? 0.0 : q.FieldByName("VENDA_BRUTA_GERAL").AsFloat();
    };
    painel(1, 0);
    ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, "Moeda 6 sem cotação até " + data + ": informe a cotação ou o valor.", ""));
    painel(1, 1);
    ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Imprime, "Moeda 6 sem cotação até " + hoje + ": informe a cotação ou o valor.", ""));
    // Filtering by the national currency never converts, and runs.
    painel(0, 0);
    Imprime();
    EXPECT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSintetico.get());
    EXPECT_NEAR(bruta(), 1000, 1e-9);
    // The day after the rate date is still no quote for it.
    conn->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (6, :d, 7)", {{"d", rtl::Variant::FromDate(dia + 1)}});
    painel(1, 0);
    ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, "Moeda 6 sem cotação até " + data + ": informe a cotação ou o valor.", ""));
    // A quote on the day converts the pounds into reais at 7.
    conn->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (6, :d, 7)", {{"d", rtl::Variant::FromDate(dia)}});
    painel(1, 0);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSintetico.get());
    EXPECT_NEAR(bruta(), 1700, 1e-9);
    // A cancelled invoice in a currency without a quote is not in the statement and stops nothing.
    conn->Execute("DELETE FROM DRAVO_FIN.COTACAO_INDICE WHERE CODIGO_INDICE = 6");
    conn->Execute("UPDATE DRAVO_VEN.NOTA_SAIDA SET SITUACAO_NOTA = 'C' WHERE SEQUENCIAL_NOTA_SAIDA = 9302");
    painel(1, 0);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSintetico.get());
    EXPECT_NEAR(bruta(), 1000, 1e-9);
}

// One product sold in reais (scale 0 in this country) and in dollars, converted to dollars: the
// synthetic layouts print it once, rounded to the dollar's two places, on the sales and the returns
// side; its margin is its net less its cost and its % that margin over its gross.
TEST_F(SalesTest, AProductSoldInTwoCurrenciesPrintsOnceInTheConversionCurrency) {
    conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                  "VALUES (921, 'VENDA TESTE', 'V', 0, 1)");
    const double produto = One("SELECT MIN(SEQUENCIAL_PRODUTO) FROM DRAVO_VEN.PRODUTO WHERE CODIGO_UNIDADE_MEDIDA <> 'KG'");
    const double dia = 46700;  // a day far from the seeded calendar
    InsereNota({9201, 921, 1, 3, 3, 1000, 0, 0, 0, 0, 0, 0, 0, 0, 0}, dia, produto);  // R$ 1.000
    InsereNota({9202, 921, 2, 2, 2, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0}, dia, produto);   // US$ 100
    conn->Execute("INSERT INTO DRAVO_VEN.DEVOLUCAO_VENDA (SEQUENCIAL_DEVOLUCAO, ID_ITEM_NOTA, DATA_MOVIMENTO, QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO) "
                  "VALUES (9921, 9201, :d, 1, 1), (9922, 9202, :d, 1, 1)", {{"d", rtl::Variant::FromDate(dia)}});
    for (int layout : {1, 2}) {
        SCOPED_TRACE(layout);
        Painel(layout);
        f->cxDataInicial->SetDate(dia);
        f->cxDataFinal->SetDate(dia);
        f->rgMoeda->Choose(1);
        f->edtConverterPara->SetValue(2);
        f->rgConverterPara->Choose(1);
        f->edtValorCotacao->SetValue(5.25);
        Imprime();
        db::Query& v = (layout == 1 ? f->Q_RelatorioSintetico : f->Q_RelatorioSinteticoCliente)->Query();
        ASSERT_EQ(v.RecordCount(), 1);
        v.First();
        // 1.000 / 5,25 = 190,476... rounded to 2 places once the rows are one, plus the 100 dollars.
        EXPECT_NEAR(v.FieldByName("VENDA_BRUTA").AsFloat(), 290.48, 1e-9);
        EXPECT_EQ(v.FieldByName("QUANTIDADE").AsFloat(), 5);
        db::Query& d = (layout == 1 ? f->Q_DevolucaoSintetico : f->Q_DevolucaoSinteticoCliente)->Query();
        EXPECT_EQ(d.RecordCount(), 1);
        const report::Document& pg = Paginas(*f->RelatorioEscolhido);
        EXPECT_EQ(linhas_total::Linhas(pg, "Total Geral:").size(), 1u);
        linhas_total::MargemDaPropriaLinha(pg, {{"Total Geral:"}});
        linhas_total::PercentualDaPropriaLinha(pg, "Total Geral:", "Contribuição");
    }
}
