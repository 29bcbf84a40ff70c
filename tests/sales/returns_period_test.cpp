// The returns of a whole period in one open (Q_DevolucoesPeriodo, which the analytic layout's day
// footers read day by day) against the per-day text (Q_Devolucoes bound to one day), over every
// day of a seeded year; and the printed day footers against the per-day figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "reports/sales/standard/sales_standard_data.h"
#include "tests/sales/sales_fixture.h"
#include "tests/support/devolucoes_periodo.h"

namespace {

class ReturnsPeriodTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaFaturamento> {
protected:
    ReturnsPeriodTest() : SalesFormTest("devolucoes.pdf") {}
    static void SetUpTestSuite() { CreateSeededDb("salesyear", 20000, 365); }
};

TEST_F(ReturnsPeriodTest, OneOpenForTheYearGivesEveryDaysRowsAndTotals) {
    constexpr double kFirst = 45658, kLast = 46022;  // 2025
    Painel(0);
    f->cxDataFinal->SetDate(kLast);
    // What each day footer printed: the day's net sales and quantity less its returns.
    devolucoes_periodo::PorDia rodapes;
    devolucoes_periodo::CapturaRodapes(*f->PPR_ResultadoVenda, "ppGroupFooterBand2", f->Q_Relatorio->Query(), "vVendaLiquida",
                                       "vQtdeLiquida", rodapes);
    Imprime();  // binds the returns query as the statement does
    // the day's sales side
    devolucoes_periodo::PorDia vendas = devolucoes_periodo::SomasPorDia(f->Q_Relatorio->Query(), "DATA_FATURAMENTO",
                                                                        "TOTAL_VENDA_LIQUIDA_DATA", "QUANTIDADE_GERAL_DATA");
    ASSERT_EQ(rodapes.size(), vendas.size());
    db::Query& binds = f->Q_Devolucoes->Query();

    for (int motivo : {0, 1}) {
        SCOPED_TRACE(motivo ? "returns broken down by reason" : "returns by product");
        int reasons = 0;
        auto doDia = [&](double d, db::Query& dia) {
            if (motivo == 0 && vendas.count(d)) {
                const double liquida = dia.IsEmpty() ? 0 : dia.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat();
                const double qtde = dia.IsEmpty() ? 0 : dia.FieldByName("QUANTIDADE_GERAL").AsFloat();
                EXPECT_NEAR(rodapes[d].first, vendas[d].first - liquida, 1e-6) << "net of day " << d;
                EXPECT_NEAR(rodapes[d].second, vendas[d].second - qtde, 1e-9) << "quantity of day " << d;
            }
            std::set<std::string> motivos;
            for (dia.First(); !dia.Eof(); dia.Next()) motivos.insert(dia.FieldByName("MOTIVO_DEVOLUCAO_BO").AsString());
            reasons = std::max(reasons, static_cast<int>(motivos.size()));
        };
        const auto n = devolucoes_periodo::ExpectCadaDiaComoAberturaDoDia(
            *conn, binds, sales_standard::Sql("Q_Devolucoes"), sales_standard::Sql("Q_DevolucoesPeriodo"), "DATA_FATURAMENTO", kFirst,
            kLast, {{"utiliza_quebra_motivo", rtl::Variant(motivo)}}, doDia);
        // Most days of the year have returns or bonus rows, many days several.
        EXPECT_GT(n.dias, 150);
        EXPECT_GT(n.linhas, n.dias + n.dias / 2);
        if (motivo) {
            EXPECT_GT(reasons, 1) << "the reasons break the rows down";
        }
    }
}

}  // namespace
