// The customer edition's analytic layout (the standard one with the edition's adjustments) with
// product names as long as the schema allows: each name whole in the PDF's text, and the largest
// totals whole beside them.
#include <gtest/gtest.h>

#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "tests/support/sales_form_test.h"

namespace {

class ClienteNomesLongosTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaFaturamentoDalvor> {
protected:
    ClienteNomesLongosTest() : SalesFormTest("cliente_nomes.pdf") {}
    static void SetUpTestSuite() { CreateSalesDb("sales_cliente_nomes", 40); }
};

TEST_F(ClienteNomesLongosTest, AnalyticLayoutPrintsEveryLongNameWholeAndTheLargestTotalsWhole) {
    Painel(0);
    ImprimeNomesLongosInteiros();
    EXPECT_EQ(f->RelatorioEscolhido, f->PPR_ResultadoVenda.get());
}

}  // namespace
