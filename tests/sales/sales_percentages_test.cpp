// The percentages of the standard statement's total lines read back from the printed pages: each
// sales total's "%" is that line's margin over its gross, never a sum of the rows' percentages,
// and the returns totals, whose column set has no percentage, print none.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/sales/sales_fixture.h"
#include "tests/support/linhas_total.h"

namespace {

using linhas_total::BordaDoTitulo;
using linhas_total::Linhas;

class SalesPercentagesTest : public SalesTest {
protected:
    // Every line of `rotulo` prints margin / gross × 100 (rounded to 2) under "%".
    void PercentualDaPropriaLinha(const report::Document& d, const std::string& rotulo, const char* tituloMargem) {
        const long bruta = BordaDoTitulo(d, "Bruta"), margem = BordaDoTitulo(d, tituloMargem), perc = BordaDoTitulo(d, "%");
        ASSERT_GT(bruta, 0);
        ASSERT_GT(margem, 0);
        ASSERT_GT(perc, 0);
        const auto linhas = Linhas(d, rotulo);
        ASSERT_FALSE(linhas.empty()) << rotulo;
        int comBruta = 0;
        for (const auto& l : linhas) {
            ASSERT_TRUE(l.valores.count(bruta) && l.valores.count(margem)) << rotulo << " page " << l.pagina;
            ASSERT_TRUE(l.valores.count(perc)) << rotulo << " prints no percentage, page " << l.pagina;
            const double g = l.valores.at(bruta), m = l.valores.at(margem);
            const double esperado = g == 0 ? 0 : std::round(m / g * 10000) / 100;
            EXPECT_NEAR(l.valores.at(perc), esperado, 0.011) << rotulo << " page " << l.pagina << ": " << m << " / " << g;
            comBruta += g != 0;
        }
        EXPECT_GT(comBruta, 0) << rotulo;
    }
    // No line of `rotulo` prints a figure in the "%" column.
    static void SemPercentual(const report::Document& d, const std::string& rotulo, long perc) {
        const auto linhas = Linhas(d, rotulo);
        ASSERT_FALSE(linhas.empty()) << rotulo;
        for (const auto& l : linhas) EXPECT_EQ(l.valores.count(perc), 0u) << rotulo << " page " << l.pagina;
    }
};

TEST_F(SalesPercentagesTest, AnalyticTotalsPrintTheirOwnMarginPercentageAndReturnsNone) {
    Painel(0);
    f->ckbQuebraMotivoDevolucao->SetChecked(true);
    Imprime();
    const report::Document& d = f->PPR_ResultadoVenda->PreparedPages();
    for (const char* rotulo : {"Total Agente:", "Total Data:", "Total Vendas Período:"}) PercentualDaPropriaLinha(d, rotulo, "Contribuição");
    const long perc = BordaDoTitulo(d, "%");
    for (const char* rotulo : {"Total Motivo Devolução:", "Total DEVOLUÇÃO:", "Total Devoluções/Bonificações:"}) SemPercentual(d, rotulo, perc);
}

TEST_F(SalesPercentagesTest, SyntheticTotalsPrintTheirOwnMarginPercentageAndReturnsNone) {
    struct Caso {
        int layout;
        std::vector<const char*> vendas;
    };
    for (const Caso& c : {Caso{1, {"Total Geral:"}}, Caso{2, {"Total Cliente:", "Total Geral:"}}}) {
        SCOPED_TRACE(c.layout);
        Painel(c.layout);
        f->ckbQuebraMotivoDevolucao->SetChecked(true);
        Imprime();
        const report::Document& d = f->RelatorioEscolhido->PreparedPages();
        for (const char* rotulo : c.vendas) PercentualDaPropriaLinha(d, rotulo, "Contribuição");
        const long perc = BordaDoTitulo(d, "%");
        for (const char* rotulo : {"Total Motivo Devolução:", "Total DEVOLUÇÃO:"}) SemPercentual(d, rotulo, perc);
    }
}

}  // namespace
