// The returns of a whole period in one open (Q_DevolucoesPeriodo, which the analytic layout's day
// footers read day by day) against the per-day text (Q_Devolucoes bound to one day), over every
// day of a seeded year; and the printed day footers against the per-day figures.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reports/sales/standard/sales_standard_data.h"
#include "tests/sales/sales_fixture.h"
#include "tests/support/devolucoes_periodo.h"

namespace {

class ReturnsPeriodTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaFaturamento> {
protected:
    ReturnsPeriodTest() : SalesFormTest("devolucoes.pdf") {}
    static void SetUpTestSuite() { CreateSeededDb("salesyear", 20000, 365); }
};

using LinhaDevolucao = devolucoes_periodo::Linha;
using devolucoes_periodo::LeLinha;
constexpr auto ExpectSameReturnRows = devolucoes_periodo::ExpectMesmasLinhas;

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
    db::Query dia, periodo;
    dia.SetConnection(conn.get());
    dia.SQL().SetText(sales_standard::Sql("Q_Devolucoes"));
    periodo.SetConnection(conn.get());
    periodo.SQL().SetText(sales_standard::Sql("Q_DevolucoesPeriodo"));
    // The columns that echo the bound dates differ by design; every other column is compared.
    const std::set<std::string> echo = {"P_DATA_INICIAL", "P_DATA_FINAL"};

    for (int motivo : {0, 1}) {
        SCOPED_TRACE(motivo ? "returns broken down by reason" : "returns by product");
        for (int i = 0; i < binds.ParamCount(); ++i) {
            const db::Param& p = binds.Params(i);
            for (db::Query* q : {&dia, &periodo}) {
                db::Param& to = q->ParamByName(p.Name());
                if (p.IsNull()) to.Clear();
                else to.SetAsVariant(p.Value());
            }
        }
        periodo.Close();
        periodo.ParamByName("utiliza_quebra_motivo").SetAsFloat(motivo);
        periodo.ParamByName("p_data_inicial").SetAsDateTime(kFirst);
        periodo.ParamByName("p_data_final").SetAsDateTime(kLast);
        periodo.Open();

        dia.Close();
        dia.ParamByName("utiliza_quebra_motivo").SetAsFloat(motivo);
        dia.Open();
        std::vector<std::string> columns;
        for (int c = 0; c < dia.FieldCount(); ++c)
            if (!echo.count(dia.Fields(c).FieldName())) columns.push_back(dia.Fields(c).FieldName());
        ASSERT_GT(columns.size(), 20u);

        std::map<double, std::vector<LinhaDevolucao>> byDay;
        for (periodo.First(); !periodo.Eof(); periodo.Next())
            byDay[periodo.FieldByName("DATA_FATURAMENTO").AsFloat()].push_back(LeLinha(periodo, columns));

        int days = 0, rows = 0, reasons = 0;
        for (double d = kFirst; d <= kLast; ++d) {
            dia.Close();
            dia.ParamByName("p_data_inicial").SetAsDateTime(d);
            dia.ParamByName("p_data_final").SetAsDateTime(d);
            dia.Open();
            if (motivo == 0 && vendas.count(d)) {
                const double liquida = dia.IsEmpty() ? 0 : dia.FieldByName("TOTAL_VENDA_LIQUIDA_GERAL").AsFloat();
                const double qtde = dia.IsEmpty() ? 0 : dia.FieldByName("QUANTIDADE_GERAL").AsFloat();
                EXPECT_NEAR(rodapes[d].first, vendas[d].first - liquida, 1e-6) << "net of day " << d;
                EXPECT_NEAR(rodapes[d].second, vendas[d].second - qtde, 1e-9) << "quantity of day " << d;
            }
            std::vector<LinhaDevolucao> perDay;
            std::set<std::string> motivos;
            for (dia.First(); !dia.Eof(); dia.Next()) {
                perDay.push_back(LeLinha(dia, columns));
                motivos.insert(dia.FieldByName("MOTIVO_DEVOLUCAO_BO").AsString());
            }
            auto it = byDay.find(d);
            ExpectSameReturnRows(perDay, it == byDay.end() ? std::vector<LinhaDevolucao>{} : it->second, columns, d);
            if (it != byDay.end()) byDay.erase(it);
            days += perDay.empty() ? 0 : 1;
            rows += static_cast<int>(perDay.size());
            reasons = std::max(reasons, static_cast<int>(motivos.size()));
        }
        EXPECT_TRUE(byDay.empty()) << "rows on a day outside the year";
        // Most days of the year have returns or bonus rows, many days several.
        EXPECT_GT(days, 150);
        EXPECT_GT(rows, days + days / 2);
        if (motivo) {
            EXPECT_GT(reasons, 1) << "the reasons break the rows down";
        }
    }
}

}  // namespace
