// The new edition's pages pass the page-text check: the analytic layout under each of its breaks
// and the synthetic layouts, over the seeded year, with no text running into another.
#include <gtest/gtest.h>

#include "tests/sales_new/sales_new_fixture.h"

namespace {

class SalesNewPaginasTest : public SalesNewTest {
protected:
    static void SetUpTestSuite() { CreateDemoDb("sales_new_paginas"); }
};

TEST_F(SalesNewPaginasTest, EveryLayoutAndBreakOverTheSeededYearHasNoTextsThatMeet) {
    struct Case {
        int layout, quebra;
    } cases[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("layout " + std::to_string(c.layout) + ", quebra " + std::to_string(c.quebra));
        Ano2025(c.layout);
        f->rdgTipoRel->Choose(c.layout);
        if (c.layout == 0) f->rdgFormatoQuebra->Choose(c.quebra);
        ImprimeSemTextosQueSeEncontram();
    }
}

}  // namespace
