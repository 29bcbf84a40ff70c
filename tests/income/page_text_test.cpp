// The income statement's pages pass the page-text check, with and without the cost-object break.
#include <gtest/gtest.h>

#include "tests/income/income_fixture.h"
#include "tests/support/page_text_check.h"

namespace {

using IncomePaginasTest = IncomeTest;

TEST_F(IncomePaginasTest, StatementWithAndWithoutTheCostObjectBreakHasNoTextsThatMeet) {
    for (bool quebra : {false, true}) {
        SCOPED_TRACE(quebra ? "com objeto de custo" : "sem objeto de custo");
        form->ChkBxQuebrarObjetoCusto->SetChecked(quebra);
        Visualiza();
        form->ppReport->Prepare();
        const report::Document& d = form->ppReport->PreparedPages();
        ASSERT_GT(d.pages.size(), 0u) << LastMessage();
        std::vector<std::string> faults = pagecheck::Faults(d, 40);
        EXPECT_TRUE(faults.empty()) << d.pages.size() << " páginas:\n" << pagecheck::Report(faults);
    }
}

}  // namespace
