// The customer edition's pages pass the page-text check: each of its layouts over the seeded
// year, with its layout adjustments applied, has no text running into another; so has each
// option's returns-only layout over the year of the bonus category (returns, no sale).
#include <gtest/gtest.h>

#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "tests/support/sales_form_test.h"

namespace {

class ClientePaginasTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaFaturamentoDalvor> {
protected:
    ClientePaginasTest() : SalesFormTest("cliente_paginas.pdf") {}
    static void SetUpTestSuite() { CreateDemoDb("sales_cliente_paginas"); }
};

TEST_F(ClientePaginasTest, EveryLayoutOverTheSeededYearHasNoTextsThatMeet) {
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Ano2025(layout);
        ImprimeSemTextosQueSeEncontram();
    }
    SomenteDevolucoesDoAnoSemTextosQueSeEncontram();
}

}  // namespace
