// The standard edition's pages pass the page-text check: each of its four layouts over the
// suite's seeded calendar, with no text running into another.
#include <gtest/gtest.h>

#include "tests/sales/sales_fixture.h"
#include "tests/support/page_text_check.h"

namespace {

using SalesPaginasTest = SalesTest;

TEST_F(SalesPaginasTest, EveryLayoutOverTheSeededCalendarHasNoTextsThatMeet) {
    for (int layout = 0; layout < 4; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        Painel(layout);
        f->cxDataFinal->SetDate(45658 + 39);
        Imprime();
        ASSERT_NE(f->RelatorioEscolhido, nullptr);
        const report::Document& d = f->RelatorioEscolhido->PreparedPages();
        ASSERT_GT(d.pages.size(), 0u);
        std::vector<std::string> faults = pagecheck::Faults(d, 40);
        EXPECT_TRUE(faults.empty()) << f->RelatorioEscolhido->name << ", " << d.pages.size() << " páginas:\n"
                                    << pagecheck::Report(faults);
    }
}

}  // namespace
