// The returns of a whole period in one open (Q_DevolucoesPeriodo) against the per-day open the day
// footers make (Q_Devolucoes bound to one day), over every day of a seeded year.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reports/sales/standard/sales_standard_data.h"
#include "tests/sales/sales_fixture.h"

namespace {

class ReturnsPeriodTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaFaturamento> {
protected:
    ReturnsPeriodTest() : SalesFormTest("devolucoes.pdf") {}
    static void SetUpTestSuite() { CreateSeededDb("salesyear", 20000, 365); }
};

using LinhaDevolucao = std::vector<rtl::Variant>;

// The current row's values of `columns`, read by name.
LinhaDevolucao LeLinha(db::Query& q, const std::vector<std::string>& columns) {
    LinhaDevolucao r;
    for (const std::string& c : columns) r.push_back(q.FieldByName(c).AsVariant());
    return r;
}

void ExpectSameReturnRows(const std::vector<LinhaDevolucao>& perDay, const std::vector<LinhaDevolucao>& fromPeriod,
                    const std::vector<std::string>& columns, double day) {
    ASSERT_EQ(perDay.size(), fromPeriod.size()) << "rows of day " << day;
    for (size_t i = 0; i < perDay.size(); ++i)
        for (size_t c = 0; c < columns.size(); ++c) {
            const rtl::Variant &a = perDay[i][c], &b = fromPeriod[i][c];
            if (a.IsNumeric() && b.IsNumeric()) {
                // The same sums, perhaps added in another order.
                EXPECT_NEAR(a.ToDouble(), b.ToDouble(), 1e-9 * std::max(1.0, std::fabs(a.ToDouble())))
                    << columns[c] << ", row " << i << " of day " << day;
            } else {
                EXPECT_EQ(a.ToString(), b.ToString()) << columns[c] << ", row " << i << " of day " << day;
            }
        }
}

TEST_F(ReturnsPeriodTest, OneOpenForTheYearGivesEveryDaysRowsAndTotals) {
    constexpr double kFirst = 45658, kLast = 46022;  // 2025
    Painel(0);
    f->cxDataFinal->SetDate(kLast);
    Imprime();  // binds the returns query as the statement does
    db::Query& dia = f->Q_Devolucoes->Query();

    db::Query periodo;
    periodo.SetConnection(conn.get());
    periodo.SQL().SetText(sales_standard::Sql("Q_DevolucoesPeriodo"));
    // The columns that echo the bound dates differ by design; every other column is compared.
    const std::set<std::string> echo = {"P_DATA_INICIAL", "P_DATA_FINAL"};

    for (int motivo : {0, 1}) {
        SCOPED_TRACE(motivo ? "returns broken down by reason" : "returns by product");
        for (int i = 0; i < dia.ParamCount(); ++i) {
            const db::Param& p = dia.Params(i);
            db::Param& to = periodo.ParamByName(p.Name());
            if (p.IsNull()) to.Clear();
            else to.SetAsVariant(p.Value());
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
