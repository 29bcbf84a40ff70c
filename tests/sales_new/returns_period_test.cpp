// The new edition's returns of a whole period in one open (its Q_DevolucoesPeriodo, grouped by the
// movement day its period filter reads, which the analytic layout's day footers read day by day)
// against its per-day text over every day of a seeded year, and the printed day footers against
// the day's sales less that day's returns.
#include <gtest/gtest.h>

#include "reports/sales/new/sales_new_data.h"
#include "tests/sales_new/sales_new_fixture.h"
#include "tests/support/devolucoes_periodo.h"

namespace {

class SalesNewDevolucoesPeriodoTest : public SalesNewTest {
protected:
    static void SetUpTestSuite() { CreateSeededDb("sales_new_year", 20000, 365); }
};

TEST_F(SalesNewDevolucoesPeriodoTest, OneOpenForTheYearGivesEveryMovementDaysRowsAndTotals) {
    constexpr double kFirst = 45658, kLast = 46022;  // 2025
    // Returns moved on another day than their billing day, or the grouping column would not matter.
    EXPECT_GT(One("SELECT COUNT(*) FROM DRAVO_VEN.V_RELACAO_FATURAMENTO WHERE OPERACAO_CATEGORIA = 'D' "
                  "AND TRUNC(DATA_MOVIMENTO) <> TRUNC(DATA_FATURAMENTO)"),
              0);
    Painel(0);
    f->cxDataFinal->SetDate(kLast);
    f->cbAgruparDataFaturramento->SetChecked(true);
    // What each day footer printed: the day's quantity and gross less its returns.
    devolucoes_periodo::PorDia rodapes;
    db::Query& rel = f->Q_Relatorio->Query();
    devolucoes_periodo::CapturaRodapes(*f->PPR_ResultadoVenda, "ppGroupFooterBand2", rel, "vQtdeLiquida", "vVendaBrutaLiq", rodapes);
    Imprime();
    ASSERT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
    db::Query& dev = f->Q_Devolucoes->Query();
    // The analytic print read the period's returns, opened once.
    EXPECT_EQ(dev.SQL().Text(), sales_new::Sql("Q_DevolucoesPeriodo"));
    const int comDevolucoes = devolucoes_periodo::ExpectRodapesVendasMenosDevolucoes(
        rodapes, devolucoes_periodo::SomasPorDia(rel, "DATA_FATURAMENTO", "QUANTIDADE_GERAL_DATA", "VENDA_BRUTA_GERAL_DATA"),
        devolucoes_periodo::SomasPorDia(dev, "DIA_PERIODO", "QUANTIDADE_GERAL", "VENDA_BRUTA_GERAL"), 1e-9, 1e-6);
    EXPECT_GT(comDevolucoes, 150);

    // Each movement day of the period text is that day's per-day open.
    const auto n = devolucoes_periodo::ExpectCadaDiaComoAberturaDoDia(*conn, dev, sales_new::Sql("Q_Devolucoes"),
                                                                      sales_new::Sql("Q_DevolucoesPeriodo"), "DIA_PERIODO", kFirst, kLast);
    EXPECT_GT(n.dias, 150);
    EXPECT_GT(n.linhas, n.dias + n.dias / 2);
}

}  // namespace
