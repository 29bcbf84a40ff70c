// The standard edition's pages pass the page-text check: each of its four layouts over the
// seeded year, and each option's returns-only layout over the year of the bonus category (returns
// and bonus sales, no sale), with no text running into another.
#include <gtest/gtest.h>

#include "tests/sales/sales_fixture.h"

namespace {

class SalesPaginasTest : public SalesTest {
protected:
    static void SetUpTestSuite() { CreateDemoDb("sales_paginas"); }
};

TEST_F(SalesPaginasTest, EveryLayoutOverTheSeededYearHasNoTextsThatMeet) {
    for (int layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Ano2025(layout);
        ImprimeSemTextosQueSeEncontram();
    }
    SomenteDevolucoesDoAnoSemTextosQueSeEncontram();
}

}  // namespace
