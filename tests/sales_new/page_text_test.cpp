// The new edition's pages pass the page-text check over the seeded year: the analytic layout under
// each of its breaks and by billing day, the synthetic layouts and each option's returns-only layout.
#include <gtest/gtest.h>

#include "tests/sales_new/sales_new_fixture.h"
#include "tests/support/page_text_check.h"

namespace {

class SalesNewPaginasTest : public SalesNewTest {
protected:
    static void SetUpTestSuite() { CreateDemoDb("sales_new_paginas"); }
};

TEST_F(SalesNewPaginasTest, EveryLayoutAndBreakOverTheSeededYearHasNoTextsThatMeet) {
    if (pagecheck::kUnderSanitizer) GTEST_SKIP() << "ten year prints: the plain build runs them";
    // The analytic layout also by billing day: its day footers with their returns and net lines.
    struct Case {
        int layout, quebra;
        bool porDia;
    } cases[] = {{0, 0, false}, {0, 1, false}, {0, 2, false}, {0, 3, false}, {0, 0, true}, {1, 0, false}, {2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", quebra " + std::to_string(c.quebra) + (c.porDia ? ", by day" : ""));
        Ano2025(c.layout);
        f->rdgTipoRel->Choose(c.layout);
        if (c.layout == 0) f->rdgFormatoQuebra->Choose(c.quebra);
        f->cbAgruparDataFaturramento->SetChecked(c.porDia);
        ImprimeSemTextosQueSeEncontram();
        // Over the year's pages too, no returns title without rows or alone at a page's foot.
        if (c.porDia) {
            EXPECT_GT(TitulosDasDevolucoesSobreLinhas(Paginas(*f->RelatorioEscolhido)), 0);
        }
    }
    // The bonus category alone: returns and bonus sales, no sale, so each option's returns-only layout.
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE("somente devoluções, layout " + std::to_string(layout));
        Ano2025(layout);
        f->rdgTipoRel->Choose(layout);
        f->mmCatSaida->SetText("3");
        ImprimeSemTextosQueSeEncontram();
        EXPECT_NE(f->RelatorioEscolhido->name.find("Dev"), std::string::npos) << f->RelatorioEscolhido->name;
    }
}

}  // namespace
