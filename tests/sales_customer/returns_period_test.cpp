// The customer edition's returns of a whole period in one open (its Q_DevolucoesPeriodo, which the
// analytic layout's day footers read day by day) against its per-day text over every day of a
// seeded year, and the printed day footers against the day's sales less its returns.
#include <gtest/gtest.h>

#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "reports/sales/customer/sales_customer_data.h"
#include "tests/support/devolucoes_periodo.h"
#include "tests/support/sales_form_test.h"

namespace {

class ClienteDevolucoesPeriodoTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaFaturamentoDalvor> {
protected:
    ClienteDevolucoesPeriodoTest() : SalesFormTest("cliente_devolucoes.pdf") {}
    static void SetUpTestSuite() { CreateSeededDb("clienteyear", 20000, 365); }
};

TEST_F(ClienteDevolucoesPeriodoTest, OneOpenForTheYearGivesEveryDaysRowsAndTotals) {
    constexpr double kFirst = 45658, kLast = 46022;  // 2025
    f->dbeEmpresa->SetText("1");
    f->cxDataInicial->SetDate(kFirst);
    f->cxDataFinal->SetDate(kLast);
    f->rdgTipoRel->SetItemIndex(0);
    // What each day footer printed: the day's net sales and quantity less its returns.
    devolucoes_periodo::PorDia rodapes;
    db::Query& rel = f->Q_Relatorio->Query();
    devolucoes_periodo::CapturaRodapes(*f->PPR_ResultadoVenda, "ppGroupFooterBand2", rel, "vVendaLiquida", "vQtdeLiquida", rodapes);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
    db::Query& dev = f->Q_Devolucoes->Query();
    // The analytic print read the period's returns, opened once.
    EXPECT_EQ(dev.SQL().Text(), sales_customer::Sql("Q_DevolucoesPeriodo"));
    const int comDevolucoes = devolucoes_periodo::ExpectRodapesVendasMenosDevolucoes(
        rodapes, devolucoes_periodo::SomasPorDia(rel, "DATA_FATURAMENTO", "TOTAL_VENDA_LIQUIDA_DATA", "QUANTIDADE_GERAL_DATA"),
        devolucoes_periodo::SomasPorDia(dev, "DATA_FATURAMENTO", "TOTAL_VENDA_LIQUIDA_GERAL", "QUANTIDADE_GERAL"), 1e-6, 1e-9);
    EXPECT_GT(comDevolucoes, 150);

    // Each day of the period text is that day's per-day open, with and without the reason break.
    for (int motivo : {0, 1}) {
        SCOPED_TRACE(motivo ? "returns broken down by reason" : "returns by product");
        const auto n = devolucoes_periodo::ExpectCadaDiaComoAberturaDoDia(
            *conn, dev, sales_customer::Sql("Q_Devolucoes"), sales_customer::Sql("Q_DevolucoesPeriodo"), "DATA_FATURAMENTO", kFirst,
            kLast, {{"utiliza_quebra_motivo", rtl::Variant(motivo)}});
        EXPECT_GT(n.dias, 150);
        EXPECT_GT(n.linhas, n.dias + n.dias / 2);
    }
}

}  // namespace
