// The standard edition's pages pass the page-text check: each of its four layouts over the
// suite's seeded calendar, with no text running into another.
#include <gtest/gtest.h>

#include "tests/sales/sales_fixture.h"

namespace {

using SalesPaginasTest = SalesTest;

TEST_F(SalesPaginasTest, EveryLayoutOverTheSeededCalendarHasNoTextsThatMeet) {
    for (int layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Painel(layout);
        f->cxDataFinal->SetDate(45658 + 39);
        ImprimeSemTextosQueSeEncontram();
    }
}

}  // namespace
