// The percentages of the standard statement's total lines read back from the printed pages: each
// sales total's "%" is that line's margin over its gross, never a sum of the rows' percentages,
// and the returns totals, whose column set has no percentage, print none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/sales/sales_fixture.h"
#include "tests/support/linhas_total.h"

namespace {

using linhas_total::PercentualDaPropriaLinha;
using linhas_total::SemPercentual;

TEST_F(SalesTest, AnalyticTotalsPrintTheirOwnMarginPercentageAndReturnsNone) {
    Painel(0);
    f->ckbQuebraMotivoDevolucao->SetChecked(true);
    Imprime();
    const report::Document& d = Paginas(*f->PPR_ResultadoVenda);
    for (const char* rotulo : {"Total Agente:", "Total Data:", "Total Vendas Período:"}) PercentualDaPropriaLinha(d, rotulo, "Contribuição");
    for (const char* rotulo : {"Total Motivo Devolução:", "Total DEVOLUÇÃO:", "Total Devoluções/Bonificações:"}) SemPercentual(d, rotulo);
}

TEST_F(SalesTest, SyntheticTotalsPrintTheirOwnMarginPercentageAndReturnsNone) {
    struct Caso {
        int layout;
        std::vector<const char*> vendas;
    };
    for (const Caso& c : {Caso{1, {"Total Geral:"}}, Caso{2, {"Total Cliente:", "Total Geral:"}}}) {
        SCOPED_TRACE(c.layout);
        Painel(c.layout);
        f->ckbQuebraMotivoDevolucao->SetChecked(true);
        Imprime();
        const report::Document& d = Paginas(*f->RelatorioEscolhido);
        for (const char* rotulo : c.vendas) PercentualDaPropriaLinha(d, rotulo, "Contribuição");
        for (const char* rotulo : {"Total Motivo Devolução:", "Total DEVOLUÇÃO:"}) SemPercentual(d, rotulo);
    }
}

}  // namespace

namespace {

// The synthetic and per-customer layouts sum the same rows' nets for the period, so they print the
// same "Total Geral:" net for the same panel, on the seeded period and on the whole calendar.
TEST_F(SalesTest, SyntheticAndPerCustomerLayoutsPrintTheSamePeriodNet) {
    for (double fim : {45667.0, 45697.0}) {
        SCOPED_TRACE(fim);
        double liquido[2];
        for (int layout : {1, 2}) {
            Painel(layout);
            f->cxDataFinal->SetDate(fim);
            Imprime();
            liquido[layout - 1] = linhas_total::Valor(Paginas(*f->RelatorioEscolhido), "Total Geral:", "Líquida");
        }
        ASSERT_FALSE(std::isnan(liquido[0]));
        EXPECT_DOUBLE_EQ(liquido[0], liquido[1]);
        EXPECT_NEAR(f->Q_RelatorioSintetico->Query().FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat(),
                    f->Q_RelatorioSinteticoCliente->Query().FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat(), 1e-6);
    }
}

}  // namespace

namespace {

// Every total line of the analytic statement prints its unit price and payment term; the
// period's price is its gross over the units of all its rows (at the price scale), the term the
// rows' average term.
TEST_F(SalesTest, AnalyticTotalLinesPrintTheirUnitPriceAndPaymentTerm) {
    Painel(0);
    Imprime();
    const report::Document& d = Paginas(*f->PPR_ResultadoVenda);
    const long preco = linhas_total::BordaDoTitulo(d, "Preço"), prazo = linhas_total::BordaDoTitulo(d, "Prazo");
    ASSERT_GT(preco, 0);
    ASSERT_GT(prazo, 0);
    for (const char* rotulo : {"Total Agente:", "Total Data:", "Total Vendas Período:"})
        for (const auto& l : linhas_total::Linhas(d, rotulo)) {
            EXPECT_TRUE(l.valores.count(preco)) << rotulo << " page " << l.pagina;
            EXPECT_TRUE(l.valores.count(prazo)) << rotulo << " page " << l.pagina;
        }
    db::Query& q = f->Q_Relatorio->Query();
    double bruta = 0, unidades = 0, somaPrazo = 0, prazos = 0, escala = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        bruta += q.FieldByName("VENDA_BRUTA").AsFloat();
        unidades += q.FieldByName("UNIDADES").AsFloat();
        somaPrazo += q.FieldByName("PRAZO_SOMA").AsFloat();
        prazos += q.FieldByName("PRAZO_CONTA").AsFloat();
        escala = std::max(escala, q.FieldByName("ESCALA_PRECO").AsFloat());
    }
    ASSERT_GT(unidades, 0);
    ASSERT_GT(prazos, 0);
    EXPECT_NEAR(linhas_total::Valor(d, "Total Vendas Período:", "Preço"), std::round(bruta / unidades * std::pow(10, escala)) / std::pow(10, escala), 1e-9);
    EXPECT_NEAR(linhas_total::Valor(d, "Total Vendas Período:", "Prazo"), std::round(somaPrazo / prazos), 0.5);
}

}  // namespace

namespace {

// The one rule of every sales total line of the standard edition: its margin is its own printed
// net less its own printed cost, its % that margin over its own gross.
TEST_F(SalesTest, EveryTotalLineIsItsOwnNetLessItsOwnCost) {
    using linhas_total::LinhaDeTotal;
    struct Caso {
        int layout;
        std::vector<LinhaDeTotal> linhas;
    };
    for (const Caso& c : {Caso{0, {{"Total Agente:"}, {"Total Data:"}, {"Total Vendas Período:"}}}, Caso{1, {{"Total Geral:"}}},
                          Caso{2, {{"Total Cliente:"}, {"Total Geral:"}}}}) {
        SCOPED_TRACE(c.layout);
        Painel(c.layout);
        f->cxDataFinal->SetDate(45697);
        Imprime();
        linhas_total::MargemDaPropriaLinha(Paginas(*f->RelatorioEscolhido), c.linhas);
    }
}

// In reais, a currency of no decimals here, a row's margin prints rounded to units: its % is that
// printed margin over its gross, not the margin before rounding.
TEST_F(SalesTest, ARowsPercentageComesFromTheMarginItPrints) {
    Painel(1);
    f->cxDataFinal->SetDate(45697);
    Imprime();
    db::Query& q = f->Q_RelatorioSintetico->Query();
    int arredondadas = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const double bruta = q.FieldByName("VENDA_BRUTA").AsFloat(), margem = q.FieldByName("APURACAO").AsFloat();
        ASSERT_EQ(margem, std::round(margem));  // scale 0
        const double antes = std::round(q.FieldByName("TOTAL_VENDA_LIQUIDA").AsFloat() * 100) / 100 - q.FieldByName("CUSTO_TOTAL").AsFloat();
        arredondadas += std::fabs(antes - margem) > 0.01;
        const double esperado = bruta == 0 ? 0 : std::round(margem / bruta * 10000) / 100;
        EXPECT_NEAR(q.FieldByName("PERC_LIQUIDO_ITEM").AsFloat(), esperado, 1e-9) << q.FieldByName("CODIGO_PRODUTO").AsString();
    }
    EXPECT_GT(arredondadas, 0);
}

}  // namespace
