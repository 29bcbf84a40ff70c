// The new edition's analytic layout with product names as long as the schema allows: each name
// whole in the PDF's text, with no text over another.
#include <gtest/gtest.h>

#include "tests/sales_new/sales_new_fixture.h"

namespace {

TEST_F(SalesNewTest, AnalyticLayoutPrintsEveryLongNameWholeAndTheLargestTotalsWhole) {
    Painel(0);
    f->rdgTipoRel->Choose(0);
    ImprimeNomesLongosInteiros({});
    EXPECT_EQ(f->RelatorioEscolhido->name, "PPR_ResultadoVenda");
}

}  // namespace
