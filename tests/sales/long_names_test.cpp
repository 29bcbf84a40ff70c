// The standard edition's analytic layout with product names as long as the schema allows: each
// name whole in the PDF's text, wrapped in its row where the column is narrower, and the largest
// totals still whole beside them.
#include <gtest/gtest.h>

#include "tests/sales/sales_fixture.h"

namespace {

TEST_F(SalesTest, AnalyticLayoutPrintsEveryLongNameWholeAndTheLargestTotalsWhole) {
    Painel(0);
    ImprimeNomesLongosInteiros();
    EXPECT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
}

}  // namespace
