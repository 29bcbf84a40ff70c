// The customer statement's form, run and layouts against a small seeded demo database: the
// defaults of a fresh form, the fixed heights, the validation messages with their focus and
// IN-list rows, the purchase cost of the run, the figures of each layout against sums over the
// base tables, and the pages.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/preview.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/i18n/lang.h"
#include "platform/report/devices.h"
#include "platform/report/printer.h"
#include "platform/rtl/exception.h"
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "tests/support/data_sql.h"
#include "tests/support/linhas_total.h"
#include "tests/support/sales_form_test.h"


namespace {

class ClienteTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaFaturamentoDalvor> {
protected:
    ClienteTest() : SalesFormTest("cliente.pdf") {}
    // Four months, so that purchases exist before the panel's period.
    static void SetUpTestSuite() { CreateSalesDb("sales_cliente", 120); }

    // A valid panel over days 61 to 75 of the demo calendar (purchases exist before them); the
    // warehouse stays the form's own default.
    void Painel(int layout = 0) {
        f->dbeEmpresa->SetText("1");
        f->cxDataInicial->SetDate(45658 + 60);
        f->cxDataFinal->SetDate(45658 + 74);
        f->rdgTipoRel->SetItemIndex(layout);
    }
};

TEST_F(ClienteTest, FreshFormHasOneProductLineNoPriceTablesWarehouseOneAndFixedHeights) {
    EXPECT_EQ(f->dbeLinhaProduto->Value(), 0);
    EXPECT_EQ(f->dbeLinhaProduto->TabOrder, 5);
    EXPECT_EQ(f->dbeMemoLinhaProdutos, nullptr);
    EXPECT_EQ(f->dbeTabelaPreco, nullptr);
    EXPECT_EQ(f->Btn_TabelaPreco, nullptr);
    EXPECT_EQ(f->CkBExibiTabelaPreco, nullptr);
    EXPECT_EQ(f->Q_TabelaPreco, nullptr);
    EXPECT_EQ(f->PPR_ResultadoVendaResumo, nullptr);
    EXPECT_EQ(f->dbeAlmoxarifado->Value(), 1);
    EXPECT_EQ(f->rdgTipoRel->Items.size(), 3u);
    EXPECT_EQ(f->rdgTipoRel->ItemIndex(), 1);
    EXPECT_EQ(f->Caption(), "Demonstrativo de Resultado de Vendas");
    EXPECT_EQ(ui::Need<ui::Label>(*f, "Label_DataInicial")->Caption(), "Data Inicial");
    EXPECT_EQ(ui::Need<ui::Label>(*f, "Label_DataFinal")->Caption(), "Data Final");
    EXPECT_EQ(f->dbeEmpresa->Text(), frame::EmpresaAtual().ToString());
    // Filter mode at show, conversion mode and back: fixed heights.
    EXPECT_EQ(f->Height, 591);
    f->rgMoeda->Choose(1);
    EXPECT_EQ(f->Height, 637);
    EXPECT_TRUE(f->panel_2B->Visible());
    f->rgMoeda->Choose(0);
    EXPECT_EQ(f->Height, 591);
    // Before it is shown, the form has its design height.
    ui::Owned<TF_RDemonstrativoResultadoVendaFaturamentoDalvor> g(ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamentoDalvor>(nullptr));
    EXPECT_EQ(g->Height, 606);
}

TEST_F(ClienteTest, ProductLineExit) {
    f->dbeLinhaProduto->SetValue(0);
    f->NumEdit6Exit(f->dbeLinhaProduto);
    EXPECT_EQ(f->lblLinha->Caption(), "<Todos>");
    f->dbeLinhaProduto->SetValue(20);
    f->NumEdit6Exit(f->dbeLinhaProduto);
    EXPECT_EQ(f->lblLinha->Caption(), "LINHA PANIFICAÇÃO");
    {
        ui::ScriptedUser user("expect message \"A linha informada não foi encontrada!\"\nanswer ok\n");
        user.Attach();
        f->dbeLinhaProduto->SetValue(77);
        f->NumEdit6Exit(f->dbeLinhaProduto);
        EXPECT_TRUE(user.Finished());
        EXPECT_EQ(f->lblLinha->Caption(), "");
        EXPECT_EQ(f->ActiveControl(), f->dbeLinhaProduto);
        ui::App().SetUser(nullptr);
    }
}

// Bad panels: the message, the field that ends focused, and the rows left under keys 2 and 22
// (one of each is there before the run).
TEST_F(ClienteTest, ValidationMessagesInOrderWithFocusAndInListRows) {
    struct Caso {
        const char* nome;
        std::function<void(TF_RDemonstrativoResultadoVendaFaturamentoDalvor&)> prepara;
        const char* mensagem;
        const char* foco;  // "" = not checked
        int chave2, chave22;
    };
    const std::vector<Caso> casos = {
        {"armazem_desconhecido", [](auto& g) { g.dbeAlmoxarifado->SetValue(999); }, "Almoxarifado de Custo Inválido!", "dbeAlmoxarifado", 1, 1},
        {"armazem_zero", [](auto& g) { g.dbeAlmoxarifado->SetValue(0); }, "Almoxarifado de Custo Inválido!", "dbeAlmoxarifado", 1, 1},
        {"periodo_vazio", [](auto& g) { g.cxDataFinal->SetDate(0); }, "É necessário informar um período válido!", "cxDataFinal", 1, 1},
        {"datas_invertidas", [](auto& g) { g.cxDataInicial->SetDate(45740); g.cxDataFinal->SetDate(45730); },
         "Data Inicial não pode ser maior que Data Final!", "cxDataInicial", 1, 1},
        {"moeda", [](auto& g) { g.edtFiltrarMoeda->SetValue(0); }, "ATENÇÃO! Moeda não informado corretamente!", "edtFiltrarMoeda", 1, 1},
        {"linha_desconhecida", [](auto& g) { g.dbeLinhaProduto->SetValue(77); }, "A linha informada não foi encontrada!",
         "dbeLinhaProduto", 1, 1},
        {"empresa_desconhecida", [](auto& g) { g.dbeEmpresa->SetText("1\n77"); }, "Empresa (77) não cadastrada!", "dbeEmpresa", 1, 0},
        {"empresa_nao_permitida", [](auto& g) { g.dbeEmpresa->SetText("4"); }, "Empresa (4) não cadastrada!", "dbeEmpresa", 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Painel();
        // Each case starts with no field focused: the one the last case focused would check itself.
        f->dbeAlmoxarifado->SetValue(1);
        f->SetActiveControl(nullptr);
        f->dbeAlmoxarifado->SetValue(1);
        f->dbeLinhaProduto->SetValue(0);
        f->edtFiltrarMoeda->SetValue(1);
        conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN");
        conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 3)");
        conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO, CARACTER) VALUES (22, 1.5, '1001')");
        c.prepara(*f);
        ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, c.mensagem, c.foco));
        EXPECT_EQ(ChaveCount(2), c.chave2);
        EXPECT_EQ(ChaveCount(22), c.chave22);
    }
}

// The run's key 22 against the purchases of the seeded database, worked out here from the raw
// rows: the first of the nested windows that holds a purchase, its average price.
TEST_F(ClienteTest, RunCostsEveryOrderedProductFromItsPurchases) {
    struct Compra { double dia, qtd, valor; };
    auto esperado = [&](const std::function<std::string(const char*)>& empresas) {
        const double I = 45658 + 60, F = 45658 + 74;
        std::map<std::string, std::vector<Compra>> compras;
        auto q = Sql("SELECT DISTINCT p.CODIGO_PRODUTO FROM DRAVO_VEN.PEDIDO pe JOIN DRAVO_VEN.ITEM_PEDIDO ip ON ip.SEQUENCIAL_PEDIDO = pe.SEQUENCIAL_PEDIDO "
                     "JOIN DRAVO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO WHERE pe.DATA_EMISSAO >= " +
                     data_sql::Dia(I - 60) + " AND pe.DATA_EMISSAO <= " + data_sql::Dia(F) + empresas("pe"));
        for (q->First(); !q->Eof(); q->Next()) compras[q->Fields(0).AsString()];
        auto c = Sql("SELECT p.CODIGO_PRODUTO, ne.DATA_ENTRADA, ie.QUANTIDADE, ie.VALOR_TOTAL FROM DRAVO_MAT.NOTA_ENTRADA ne "
                     "JOIN DRAVO_MAT.ITEM_ENTRADA ie ON ie.SEQUENCIAL_NOTA_ENTRADA = ne.SEQUENCIAL_NOTA_ENTRADA "
                     "JOIN DRAVO_VEN.PRODUTO p ON p.CODIGO_MATERIAL = ie.CODIGO_MATERIAL "
                     "WHERE ne.SITUACAO = 'F' AND ie.QUANTIDADE > 0 AND ne.SEQUENCIAL_CATEGORIA_ENTRADA IN "
                     "(SELECT SEQUENCIAL_CATEGORIA_ENTRADA FROM DRAVO_MAT.CATEGORIA_NOTA_ENTRADA)" + empresas("ne"));
        for (c->First(); !c->Eof(); c->Next())
            if (compras.count(c->Fields(0).AsString()))
                compras[c->Fields(0).AsString()].push_back({c->Fields(1).AsFloat(), c->Fields(2).AsFloat(), c->Fields(3).AsFloat()});
        std::map<std::string, double> r;
        for (auto& [produto, lista] : compras)
            for (double inicio : {I, I - 30, I - 60, I - 90}) {
                double q2 = 0, v = 0;
                for (const Compra& k : lista)
                    if (k.dia >= inicio && k.dia <= F) q2 += k.qtd, v += k.valor;
                if (q2 == 0) continue;
                if (v / q2 > 0) r[produto] = v / q2;
                break;
            }
        return r;
    };
    auto chave22 = [&] {
        std::map<std::string, double> r;
        auto q = Sql("SELECT CARACTER, NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 22");
        for (q->First(); !q->Eof(); q->Next()) r[q->Fields(0).AsString()] = q->Fields(1).AsFloat();
        return r;
    };
    auto compara = [&](const std::map<std::string, double>& a, const std::map<std::string, double>& b) {
        ASSERT_EQ(a.size(), b.size());
        for (auto& [k, v] : a) {
            ASSERT_TRUE(b.count(k)) << k;
            EXPECT_NEAR(v, b.at(k), 1e-9) << k;
        }
    };
    // Company 1; then an empty memo (every company); then a blank line among two companies.
    Painel(1);
    Imprime();
    compara(chave22(), esperado([](const char* t) { return std::string(" AND ") + t + ".CODIGO_EMPRESA = 1"; }));
    EXPECT_GT(ChaveCount(22), 5);
    f->dbeEmpresa->SetText("");
    Imprime();
    EXPECT_EQ(ChaveCount(2), 0);
    compara(chave22(), esperado([](const char*) { return std::string(); }));
    f->dbeEmpresa->SetText("1\n\n2");
    Imprime();
    EXPECT_EQ(ChaveCount(2), 2);
    compara(chave22(), esperado([](const char* t) { return std::string(" AND ") + t + ".CODIGO_EMPRESA IN (1, 2)"; }));
}

// A hand-made day after the seeded calendar: two products, one bought the week before (cost 4 a
// unit under key 22) and one never bought; a sale of each with every tax, a return of 3 of the 10
// units and a bonus sale. Figures worked out by hand.
TEST_F(ClienteTest, HandMadeDayNetDeductsOnlyCommissionDiscountAndExpenses) {
    conn->Execute("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = 1058");
    conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                  "VALUES (901, 'VENDA TESTE', 'V', 0, 1)");
    conn->Execute("INSERT INTO DRAVO_VEN.CATEGORIA_PEDIDO (SEQUENCIAL_CATEGORIA_PEDIDO, DESCRICAO, OPERACAO_CATEGORIA, NOTA_COMPLEMENTO, ATIVA) "
                  "VALUES (903, 'BONIFICAÇÃO TESTE', 'B', 0, 1)");
    const double dia = 46500;
    for (int k = 0; k < 2; ++k) {
        conn->Execute("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, CODIGO_MATERIAL, "
                      "CODIGO_UNIDADE_MEDIDA, PESO_LIQUIDO, ATIVO) VALUES (:s, :c, :d, 1, :m, 'UN', 0.5, 1)",
                      {{"s", rtl::Variant(9101 + k)}, {"c", rtl::Variant(std::to_string(99101 + k))},
                       {"d", rtl::Variant(std::string(k ? "SEM COMPRA" : "COM COMPRA"))}, {"m", rtl::Variant(79101 + k)}});
        conn->Execute("INSERT INTO DRAVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, DATA_EMISSAO) VALUES (:p, 1, :d)",
                      {{"p", rtl::Variant(9101 + k)}, {"d", rtl::Variant::FromDate(dia)}});
        conn->Execute("INSERT INTO DRAVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) "
                      "VALUES (:p, :p, :s, 10)",
                      {{"p", rtl::Variant(9101 + k)}, {"s", rtl::Variant(9101 + k)}});
    }
    conn->Execute("INSERT INTO DRAVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, DATA_ENTRADA, SITUACAO, SEQUENCIAL_CATEGORIA_ENTRADA) "
                  "VALUES (9101, 1, :d, 'F', 1)", {{"d", rtl::Variant::FromDate(dia - 7)}});
    conn->Execute("INSERT INTO DRAVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, QUANTIDADE, VALOR_TOTAL) "
                  "VALUES (9101, 9101, 79101, 50, 200)");
    struct Nota {
        int seq, categoria, produto;
        double qtd, valor, comissao, frete, icms, st, ipi, pis, cofins, desconto, desp;
    };
    const Nota notas[] = {
        {9001, 901, 9101, 10, 1000, 10, 20, 100, 5, 15, 6, 30, 40, 8},
        {9002, 901, 9102, 2, 300, 3, 0, 30, 0, 0, 0, 0, 0, 2},
        {9003, 903, 9101, 2, 200, 5, 0, 20, 0, 0, 0, 0, 0, 0},
    };
    for (const Nota& n : notas) {
        conn->Execute("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                      "DATA_EMISSAO, DATA_FATURAMENTO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, SEQUENCIAL_PEDIDO, SEQUENCIAL_CATEGORIA_PEDIDO, "
                      "CODIGO_INDICE, SITUACAO_NOTA) VALUES (:s, 1, :s, '1', :d, :d, "
                      "(SELECT MIN(CODIGO_CLIENTE) FROM DRAVO_FIN.CLIENTE), (SELECT MIN(CODIGO_REPRESENTANTE) FROM DRAVO_FIN.REPRESENTANTE), "
                      ":s, :c, 1, 'N')",
                      {{"s", rtl::Variant(n.seq)}, {"d", rtl::Variant::FromDate(dia)}, {"c", rtl::Variant(n.categoria)}});
        conn->Execute("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_UNITARIA, "
                      "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM, COMISSAO, VALOR_FRETE, VALOR_ICMS, ICMS_ST, VALOR_IPI, VALOR_PIS, VALOR_COFINS, "
                      "DESCONTO_ITEM, DESPESAS_ACESSORIAS) VALUES (:s, :s, :p, :q, :w, :v, :co, :f, :i, :st, :ipi, :pis, :cof, :de, :da)",
                      {{"s", rtl::Variant(n.seq)}, {"p", rtl::Variant(n.produto)}, {"q", rtl::Variant(n.qtd)}, {"w", rtl::Variant(n.qtd / 2)},
                       {"v", rtl::Variant(n.valor)}, {"co", rtl::Variant(n.comissao)}, {"f", rtl::Variant(n.frete)}, {"i", rtl::Variant(n.icms)},
                       {"st", rtl::Variant(n.st)}, {"ipi", rtl::Variant(n.ipi)}, {"pis", rtl::Variant(n.pis)}, {"cof", rtl::Variant(n.cofins)},
                       {"de", rtl::Variant(n.desconto)}, {"da", rtl::Variant(n.desp)}});
    }
    conn->Execute("INSERT INTO DRAVO_VEN.DEVOLUCAO_VENDA (SEQUENCIAL_DEVOLUCAO, ID_ITEM_NOTA, DATA_MOVIMENTO, QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO) "
                  "VALUES (9901, 9001, " + data_sql::Dia(46500) + ", 3, 1.5)");
    Painel(0);
    f->cxDataInicial->SetDate(dia);
    f->cxDataFinal->SetDate(dia);
    Imprime();
    EXPECT_NEAR(One("SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 22 AND CARACTER = '99101'"), 4, 1e-12);
    EXPECT_EQ(One("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 22 AND CARACTER = '99102'"), 0);
    db::Query& rel = f->Q_Relatorio->Query();
    ASSERT_EQ(rel.RecordCount(), 2);
    // Net: 1000 - 10 - 40 (ICMS, PIS/COFINS and ST/IPI stay in their columns); 300 - 3.
    EXPECT_NEAR(rel.FieldByName("TOTAL_VENDA_LIQUIDA_DATA").AsFloat(), 950 + 297, 1e-6);
    // Gross: product + freight + expenses, without ST/IPI.
    EXPECT_NEAR(rel.FieldByName("VENDA_BRUTA_GERAL_DATA").AsFloat(), 1028 + 302, 1e-6);
    EXPECT_NEAR(rel.FieldByName("STIPI_GERAL_DATA").AsFloat(), 20, 1e-9);
    EXPECT_NEAR(rel.FieldByName("ICMS_GERAL_DATA").AsFloat(), 130, 1e-9);
    // Cost: 4 a unit from the purchase, unconverted; nothing for the product never bought.
    EXPECT_NEAR(rel.FieldByName("CUSTO_TOTAL_GERAL_DATA").AsFloat(), 40, 1e-9);
    EXPECT_NEAR(rel.FieldByName("APURACAO_GERAL").AsFloat(), 1247 - 40, 1e-6);
    // The day's returns: 3/10 of the sale less its commission and expenses; the bonus nets 0.
    db::Query& dev = f->Q_Devolucoes->Query();
    ASSERT_EQ(dev.RecordCount(), 2);
    EXPECT_NEAR(dev.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat(), 308.4 - 6 - (3 + 2.4), 1e-6);
    EXPECT_NEAR(dev.FieldByName("VENDA_BRUTA_GERAL").AsFloat(), 308.4 + 200, 1e-6);
    EXPECT_NEAR(dev.FieldByName("CUSTO_TOTAL_GERAL").AsFloat(), 12 + 8, 1e-9);
    // The day footer: the day's sales less its returns, margin over the net gross.
    report::Report& r = *f->PPR_ResultadoVenda;
    const double liquida = 1247 - (308.4 - 6 - (3 + 2.4));
    EXPECT_NEAR(r.Variable("vVendaLiquida").value.ToDouble(), liquida, 1e-6);
    EXPECT_NEAR(r.Variable("vPercMargemContrib").value.ToDouble(), (liquida - (40 - 20)) / (1330 - 508.4) * 100, 1e-6);
    // Period totals keep the composite average cost of the returns, and the gross less the discount.
    db::Query& tot = f->Q_Total->Query();
    const double composto = One("SELECT NVL(DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(9101, " + data_sql::Dia(46500) + ", 1, 1, 1.5), 0) FROM DUAL");
    EXPECT_NEAR(tot.FieldByName("VENDA_BRUTA_D").AsFloat(), (308.4 - 12) + 200, 1e-6);
    EXPECT_NEAR(tot.FieldByName("CUSTO_TOTAL_D").AsFloat(),
                std::round(composto * 3 * 100) / 100 + std::round(One("SELECT NVL(DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(9101, " + data_sql::Dia(46500) + ", 1, 1, 1), 0) FROM DUAL") * 2 * 100) / 100,
                0.011);
    // The summary re-opens the period totals every time it prints.
    tot.Close();
    bool imprime = true;
    f->ppSummaryBand1BeforePrint(r.BandByName("ppSummaryBand1"), imprime);
    EXPECT_TRUE(tot.Active());
    // A returned product never bought keeps no cost in the returns.
    conn->Execute("INSERT INTO DRAVO_VEN.DEVOLUCAO_VENDA (SEQUENCIAL_DEVOLUCAO, ID_ITEM_NOTA, DATA_MOVIMENTO, QUANTIDADE_DEVOLVIDA, PESO_DEVOLVIDO) "
                  "VALUES (9902, 9002, " + data_sql::Dia(46500) + ", 1, 0.5)");
    Imprime();
    bool achou = false;
    for (dev.First(); !dev.Eof(); dev.Next())
        if (dev.FieldByName("CODIGO_PRODUTO").AsFloat() == 99102) {
            achou = true;
            EXPECT_TRUE(dev.FieldByName("CUSTO_TOTAL").IsNull());
        }
    EXPECT_TRUE(achou);
}

// Per day of the seeded calendar: net sales and cost of the analytic query against a sum over the
// invoices (another text, same meaning) with the run's key-22 costs.
TEST_F(ClienteTest, AnalyticDayTotalsMatchTheBaseTables) {
    conn->Execute("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = 1058");
    Painel(0);
    Imprime();
    db::Query& rel = f->Q_Relatorio->Query();
    ASSERT_FALSE(rel.IsEmpty());
    std::map<double, std::pair<double, double>> dia;
    std::map<double, int> linhas;
    for (rel.First(); !rel.Eof(); rel.Next()) {
        double d = rel.FieldByName("DATA_FATURAMENTO").AsFloat();
        dia[d] = {rel.FieldByName("TOTAL_VENDA_LIQUIDA_DATA").AsFloat(), rel.FieldByName("CUSTO_TOTAL_GERAL_DATA").AsFloat()};
        ++linhas[d];
    }
    const std::string u =
        "(CASE WHEN p.CODIGO_UNIDADE_MEDIDA = 'KG' THEN "
        "   (CASE WHEN c.NOTA_COMPLEMENTO = 1 AND NVL(i.QUANTIDADE_PESO, 0) = 0 THEN 1 ELSE NVL(i.QUANTIDADE_PESO, 0) END) "
        " ELSE (CASE WHEN c.NOTA_COMPLEMENTO = 1 AND NVL(i.QUANTIDADE_UNITARIA, 0) = 0 THEN 1 ELSE NVL(i.QUANTIDADE_UNITARIA, 0) END) END)";
    auto q = Sql("SELECT ns.DATA_FATURAMENTO, "
                 " SUM(CASE WHEN " + u + " = 0 THEN 0 "
                 "          ELSE NVL(i.VALOR_PRODUTO_ITEM, 0) - NVL(i.COMISSAO, 0) - NVL(i.DESCONTO_ITEM, 0) END), "
                 " SUM(ROUND(NVL((SELECT k.NUMERO FROM DRAVO.CLAUSULA_IN k WHERE k.CHAVE = 22 AND k.CARACTER = p.CODIGO_PRODUTO), 0) * " + u + ", 4)) "
                 "FROM DRAVO_VEN.NOTA_SAIDA ns "
                 "JOIN DRAVO_VEN.ITEM_NOTA_SAIDA i ON i.SEQUENCIAL_NOTA_SAIDA = ns.SEQUENCIAL_NOTA_SAIDA "
                 "JOIN DRAVO_VEN.PRODUTO p ON p.SEQUENCIAL_PRODUTO = i.SEQUENCIAL_PRODUTO "
                 "JOIN DRAVO_VEN.CATEGORIA_PEDIDO c ON c.SEQUENCIAL_CATEGORIA_PEDIDO = ns.SEQUENCIAL_CATEGORIA_PEDIDO "
                 "WHERE ns.CODIGO_EMPRESA = 1 AND c.OPERACAO_CATEGORIA = 'V' AND ns.SITUACAO_NOTA NOT IN ('C', 'R') AND ns.CODIGO_INDICE = 1 "
                 "  AND ns.DATA_FATURAMENTO BETWEEN " + data_sql::Dia(45718) + " AND " + data_sql::FimDoDia(45732) + " GROUP BY ns.DATA_FATURAMENTO");
    int dias = 0;
    for (q->First(); !q->Eof(); q->Next()) {
        double d = std::floor(q->Fields(0).AsFloat());
        ASSERT_TRUE(dia.count(d)) << d;
        EXPECT_NEAR(dia[d].first, q->Fields(1).AsFloat(), 1e-6 * linhas[d] + 1e-6) << d;
        EXPECT_NEAR(dia[d].second, q->Fields(2).AsFloat(), 1e-6) << d;
        ++dias;
    }
    EXPECT_EQ(dias, static_cast<int>(dia.size()));
    EXPECT_GT(dias, 5);
}

// Conversion mode: the money columns are multiplied by the rate, the purchase cost is not.
TEST_F(ClienteTest, ConversionConvertsTheMoneyButNotThePurchaseCost) {
    conn->Execute("UPDATE DRAVO.CONFIG_DRAVO SET CODIGO_PAIS_EMPRESA = 1058");
    Painel(1);
    // To the calendar's end: the panel's fortnight holds no dollar sale that was not cancelled.
    f->cxDataFinal->SetDate(45658 + 119);
    f->edtFiltrarMoeda->SetValue(1);
    Imprime();
    db::Query& ven = f->Q_RelatorioSintetico->Query();
    const double bruta1 = ven.FieldByName("VENDA_BRUTA_GERAL").AsFloat(), custo1 = ven.FieldByName("CUSTO_TOTAL_GERAL").AsFloat();
    f->edtFiltrarMoeda->SetValue(2);
    Imprime();
    ASSERT_FALSE(ven.IsEmpty()) << "dollar sales in the period";
    const double custo2 = ven.FieldByName("CUSTO_TOTAL_GERAL").AsFloat();
    f->rgMoeda->Choose(1);
    f->edtConverterPara->SetValue(1);
    f->rgConverterPara->SetItemIndex(1);
    f->edtValorCotacao->SetValue(5);
    Imprime();
    // Every currency is listed: the cost is the plain sum of both currencies' costs.
    EXPECT_NEAR(ven.FieldByName("CUSTO_TOTAL_GERAL").AsFloat(), custo1 + custo2, 1e-6);
    EXPECT_GT(ven.FieldByName("VENDA_BRUTA_GERAL").AsFloat(), bruta1);
}

// Neither sales nor returns: the empty returns-only layout, without a message.
TEST_F(ClienteTest, EmptyPeriodPrintsTheEmptyReturnsLayout) {
    const std::pair<report::Report*, ui::QueryComponent*> devolucoes[] = {
        {f->ppReportDevAnalitico.get(), f->Q_Devolucoes},
        {f->ppReportDevSintetico.get(), f->Q_DevolucaoSintetico},
        {f->ppReportDevSinteticoCliente.get(), f->Q_DevolucaoSinteticoCliente},
    };
    for (int layout : {0, 1, 2}) {
        SCOPED_TRACE(layout);
        Painel(layout);
        f->cxDataInicial->SetDate(47000);
        f->cxDataFinal->SetDate(47001);
        Imprime();
        ASSERT_NE(devolucoes[layout].first, nullptr);
        ASSERT_EQ(f->RelatorioEscolhido, devolucoes[layout].first);
        EXPECT_TRUE(devolucoes[layout].second->Query().IsEmpty());
        EXPECT_NE(Textos(*devolucoes[layout].first).find("Devoluções / Bonificações"), std::string::npos);
    }
}

TEST_F(ClienteTest, PagesCarryTheContributionColumnsTheLineAndNoPriceTables) {
    Painel(0);
    f->dbeLinhaProduto->SetValue(10);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
    const std::string t = Textos(*f->PPR_ResultadoVenda);
    for (const char* s : {"Demonstrativo de Resultado de Venda", "VEN50", "Empresa:", "(01) Dravo Alimentos Ltda", "Linha:",
                          "10 - LINHA CEREAIS", "Contribuição", "R$", "Total Agente:", "Total Líquido:", "Total Vendas Período:",
                          "Total Líquido Período:", "Emissão:", "Página:"})
        EXPECT_NE(t.find(std::string(s) + "\n"), std::string::npos) << s;
    for (const char* s : {"Tabela Preço:", "Margem de", "Tabela"}) EXPECT_EQ(t.find(std::string(s) + "\n"), std::string::npos) << s;
    // Only line 10's products are listed.
    db::Query& rel = f->Q_Relatorio->Query();
    for (rel.First(); !rel.Eof(); rel.Next())
        EXPECT_EQ(One("SELECT l.CODIGO_LINHA FROM DRAVO_VEN.PRODUTO p JOIN DRAVO_VEN.LINHA l ON l.SEQUENCIAL_LINHA = p.SEQUENCIAL_LINHA "
                      "WHERE p.CODIGO_PRODUTO = '" + rel.FieldByName("CODIGO_PRODUTO").AsString() + "'"),
                  10);
    if (const char* d = std::getenv("CLIENTE_PNG"))
        for (int p = 0; p < f->PPR_ResultadoVenda->PreparedPageCount(); ++p)
            report::WritePng(Paginas(*f->PPR_ResultadoVenda), p, std::string(d) + "/analitico_" + std::to_string(p + 1) + ".png");
    f->rdgTipoRel->SetItemIndex(1);
    f->dbeLinhaProduto->SetValue(0);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSintetico.get());
    const std::string s2 = Textos(*f->PPR_ResultadoVendaSintetico);
    for (const char* s : {"Contribuição", "Total Geral:", "Total Líquido:"}) EXPECT_NE(s2.find(std::string(s) + "\n"), std::string::npos) << s;
    // The synthetic net line: the sales total less the period's returns.
    db::Query& ven = f->Q_RelatorioSintetico->Query();
    db::Query& dev = f->Q_DevolucaoSintetico->Query();
    const double devLiq = dev.IsEmpty() ? 0 : dev.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat();
    EXPECT_NEAR(f->PPR_ResultadoVendaSintetico->Variable("vVendaLiqSint").value.ToDouble(),
                ven.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat() - devLiq, 1e-6);
    // Its product-line summary: no returns gross, no average gross; the lines' net adds up to the
    // sales side's net (which carries ST/IPI) less the returns side's.
    db::Query& res = f->Q_ResumoFaturamento->Query();
    ASSERT_FALSE(res.IsEmpty());
    double fat = 0, devr = 0, liq = 0;
    for (res.First(); !res.Eof(); res.Next()) {
        fat += res.FieldByName("TOTAL_VENDA_FAT").AsFloat();
        devr += res.FieldByName("TOTAL_VENDA_DEV").AsFloat();
        liq += res.FieldByName("TOTAL_VENDA_LIQUIDA").AsFloat();
    }
    EXPECT_NEAR(liq, fat - devr, 1e-6);
    EXPECT_NEAR(fat, ven.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat() + ven.FieldByName("STIPI_GERAL").AsFloat(), 0.5 * res.RecordCount() + 0.01);  // money without decimals here
    for (const char* s : {"Resumo por Linha de Produção", "Venda Bruta", "Total Bruto"}) EXPECT_NE(s2.find(std::string(s) + "\n"), std::string::npos) << s;
    for (const char* s : {"Valor Bruto", "Médio Bruto"}) EXPECT_EQ(s2.find(std::string(s) + "\n"), std::string::npos) << s;
    if (const char* d = std::getenv("CLIENTE_PNG"))
        for (int p = 0; p < f->PPR_ResultadoVendaSintetico->PreparedPageCount(); ++p)
            report::WritePng(Paginas(*f->PPR_ResultadoVendaSintetico), p, std::string(d) + "/sintetico_" + std::to_string(p + 1) + ".png");
    // Per customer: one group per customer, its totals, and the period's net line.
    f->rdgTipoRel->SetItemIndex(2);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSinteticoCliente.get());
    const std::string s3 = Textos(*f->PPR_ResultadoVendaSinteticoCliente);
    for (const char* s : {"Cliente:", "Total Cliente:", "Total Geral:", "Total Líquido:", "Contribuição"})
        EXPECT_NE(s3.find(std::string(s) + "\n"), std::string::npos) << s;
    db::Query& cli = f->Q_RelatorioSinteticoCliente->Query();
    db::Query& devCli = f->Q_DevolucaoSinteticoCliente->Query();
    const double devCliLiq = devCli.IsEmpty() ? 0 : devCli.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat();
    EXPECT_NEAR(f->PPR_ResultadoVendaSinteticoCliente->Variable("vVendaLiqSintCli").value.ToDouble(),
                cli.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat() - devCliLiq, 1e-6);
    if (const char* d = std::getenv("CLIENTE_PNG"))
        for (int p = 0; p < f->PPR_ResultadoVendaSinteticoCliente->PreparedPageCount(); ++p)
            report::WritePng(Paginas(*f->PPR_ResultadoVendaSinteticoCliente), p, std::string(d) + "/cliente_" + std::to_string(p + 1) + ".png");
}

}  // namespace

namespace {

// Each sales total line prints its own margin over its gross; the returns totals print none.
TEST_F(ClienteTest, TotalLinesPrintTheirOwnMarginPercentageAndReturnsNone) {
    struct Caso {
        int layout;
        std::vector<const char*> vendas, devolucoes;
    };
    for (const Caso& c : {Caso{0, {"Total Agente:", "Total Vendas Período:"}, {"Total DEVOLUÇÃO:", "Total Devoluções/Bonificações:"}},
                          Caso{1, {"Total Geral:"}, {"Total DEVOLUÇÃO:"}}, Caso{2, {"Total Cliente:", "Total Geral:"}, {"Total DEVOLUÇÃO:"}}}) {
        SCOPED_TRACE(c.layout);
        Painel(c.layout);
        Imprime();
        const report::Document& d = Paginas(*f->RelatorioEscolhido);
        for (const char* rotulo : c.vendas) linhas_total::PercentualDaPropriaLinha(d, rotulo, "Contribuição");
        for (const char* rotulo : c.devolucoes) linhas_total::SemPercentual(d, rotulo);
    }
}

}  // namespace

namespace {

// The synthetic and per-customer layouts print the same period net for the same panel.
TEST_F(ClienteTest, SyntheticAndPerCustomerLayoutsPrintTheSamePeriodNet) {
    linhas_total::MesmoLiquidoGeral([this](int layout) -> const report::Document& {
        Painel(layout);
        Imprime();
        return Paginas(*f->RelatorioEscolhido);
    });
}

}  // namespace

namespace {

// The form follows the language dispatcher: its own texts and its options in Spanish and English.
TEST_F(ClienteTest, FormTextsFollowTheLanguage) {
    auto& d = i18n::MainDispatcher();
    d.SetActiveLanguage(i18n::kEnglish);
    EXPECT_EQ(f->Caption(), "Sales Results Statement");
    EXPECT_EQ(f->FindControl("Label_dbeLinhaProduto")->Caption(), "Product Line");
    EXPECT_EQ(f->rdgTipoRel->Items, (std::vector<std::string>{"Detailed", "Summary", "Summary by Customer"}));
    EXPECT_EQ(f->ckbQuebraMotivoDevolucao->Caption(), "Break Returns by Reason");
    d.SetActiveLanguage(i18n::kSpanish);
    EXPECT_EQ(f->FindControl("Label_DataInicial")->Caption(), "Fecha Inicial");
    EXPECT_EQ(f->rdjVendas->Items[0], "Solo Ventas");
    d.SetActiveLanguage(i18n::kPortuguese);
    EXPECT_EQ(f->FindControl("Label_dbeLinhaProduto")->Caption(), "Linha Produto");
    EXPECT_EQ(f->rdgTipoRel->Items[2], "Sintético por Cliente");
}

}  // namespace

// The customer edition converts too: a target currency without a quote up to the rate date, or a
// typed rate of 0, stops the run with its message; Sunday's rate date reads Friday's quote.
TEST_F(ClienteTest, ConversionWithoutARateStopsTheRunWithItsMessage) {
    conn->Execute("INSERT INTO DRAVO_FIN.INDICE (CODIGO_INDICE, CIFRA, DESCRICAO) VALUES (3, 'EU$', 'EURO')");
    conn->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (3, " + data_sql::Dia(45723) + ", 6)");  // Friday 07/03/2025
    struct Caso {
        double moeda;
        int modo;
        double data, valor;
        const char* mensagem;  // nullptr: the run prints
    };
    const Caso casos[] = {
        {3, 0, 45722, 0, "Moeda 3 sem cotação até 06/03/2025: informe a cotação ou o valor."},
        {2, 1, 45725, 0, "Moeda 2 sem cotação até 09/03/2025: informe a cotação ou o valor."},
        {2, 1, 45725, -1, "Moeda 2 sem cotação até 09/03/2025: informe a cotação ou o valor."},
        {3, 0, 45725, 0, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem ? c.mensagem : "imprime");
        Painel(1);
        f->rgMoeda->Choose(1);
        f->edtConverterPara->SetValue(c.moeda);
        f->rgConverterPara->SetItemIndex(c.modo);
        f->edtDataCotacao->SetDate(c.data);
        f->edtValorCotacao->SetValue(c.valor);
        if (c.mensagem) {
            ASSERT_NO_FATAL_FAILURE(Recusa(f->B_Visualiza, c.mensagem, ""));
            continue;
        }
        Imprime();
        ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVendaSintetico.get());
        EXPECT_GT(f->Q_RelatorioSintetico->Query().FieldByName("VENDA_BRUTA_GERAL").AsFloat(), 0);
    }
}

// The agent's total line prints the agent's own margin over its own gross, also when the agent's
// last row has no cost: here the product that ends every agent's list has lost its purchases, so
// it costs nothing. Every sales total line keeps margin = net − cost.
TEST_F(ClienteTest, AgentTotalWhoseLastRowHasNoCostPrintsItsOwnPercentage) {
    Painel(0);
    const std::string ultimo =
        "SELECT MAX(DESCRICAO_PRODUTO) FROM DRAVO_VEN.V_RELACAO_FATURAMENTO WHERE CODIGO_EMPRESA = 1 AND OPERACAO_CATEGORIA = 'V' "
        "AND DATA_FATURAMENTO BETWEEN " + data_sql::Dia(45658 + 60) + " AND " + data_sql::Dia(45658 + 75);
    conn->Execute("DELETE FROM DRAVO_MAT.ITEM_ENTRADA WHERE CODIGO_MATERIAL IN (SELECT CODIGO_MATERIAL FROM DRAVO_VEN.PRODUTO "
                  "WHERE DESCRICAO = (" + ultimo + "))");
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
    // Some agent's last row is the costless product.
    db::Query& q = f->Q_Relatorio->Query();
    int semCustoNoFim = 0;
    for (q.First(); !q.Eof(); q.Next()) semCustoNoFim += q.FieldByName("CUSTO_TOTAL").AsFloat() == 0 && q.FieldByName("PERCENTUAL").AsFloat() == 0 &&
                                                       q.FieldByName("PERC_MARGEM_AGENTE").AsFloat() != 0;
    EXPECT_GT(semCustoNoFim, 0);
    const report::Document& d = Paginas(*f->PPR_ResultadoVenda);
    linhas_total::PercentualDaPropriaLinha(d, "Total Agente:", "Contribuição");
    linhas_total::MargemDaPropriaLinha(d, {{"Total Agente:"}, {"Total Vendas Período:"}});
}

// Each sales total line of the synthetic layouts: margin = its net − its cost, % from that margin.
TEST_F(ClienteTest, SyntheticTotalLinesAreTheirOwnNetLessTheirOwnCost) {
    for (auto [layout, linhas] : {std::pair{1, std::vector<linhas_total::LinhaDeTotal>{{"Total Geral:"}}},
                                  std::pair{2, std::vector<linhas_total::LinhaDeTotal>{{"Total Cliente:"}, {"Total Geral:"}}}}) {
        SCOPED_TRACE(layout);
        Painel(layout);
        Imprime();
        linhas_total::MargemDaPropriaLinha(Paginas(*f->RelatorioEscolhido), linhas);
    }
}
