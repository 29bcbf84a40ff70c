// The income statement's pages pass the page-text check, with and without the cost-object break:
// on the suite's hand-made company and over the seeded year of company 1.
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

// The database the demo command seeds (two years from 2025), for a year's statement of company 1.
class IncomeAnoTest : public IncomeTest {
protected:
    static void SetUpTestSuite() {
        RegisterNumEdit();
        CreateSeededDb("income_ano", erpdb::DemoOptions{}.items, erpdb::DemoOptions{}.days);
    }
    void Dados() override { frame::SetEmpresa(1); }
};

TEST_F(IncomeAnoTest, SeededYearWithAndWithoutTheCostObjectBreakHasNoTextsThatMeet) {
    if (pagecheck::kUnderSanitizer) GTEST_SKIP() << "two year statements: the plain build runs them";
    size_t paginas[2] = {};
    for (bool quebra : {false, true}) {
        SCOPED_TRACE(quebra ? "com objeto de custo" : "sem objeto de custo");
        form->Edt_DataInicio->SetDate(rtl::EncodeDate(2025, 1, 1));
        form->Edt_DataFim->SetDate(rtl::EncodeDate(2025, 12, 31));
        form->Edt_DataBase->SetDate(rtl::EncodeDate(2025, 12, 31));
        form->ChkBxMovimentacaoBancaria->SetChecked(true);
        form->ChkBxQuebrarObjetoCusto->SetChecked(quebra);
        Visualiza();
        form->ppReport->Prepare();
        const report::Document& d = form->ppReport->PreparedPages();
        ASSERT_GT(d.pages.size(), 0u) << LastMessage();
        paginas[quebra] = d.pages.size();
        std::vector<std::string> faults = pagecheck::Faults(d, 40);
        EXPECT_TRUE(faults.empty()) << d.pages.size() << " páginas:\n" << pagecheck::Report(faults);
        // The year's groups print (the seeded first group among them), not an empty statement.
        EXPECT_NE(d.Texts(0).find("01/01/2025 a 31/12/2025"), std::string::npos) << d.Texts(0);
        EXPECT_NE(d.Texts(0).find("GRÃOS"), std::string::npos) << d.Texts(0);
    }
    RecordProperty("paginas_sem_quebra", static_cast<int>(paginas[0]));
    RecordProperty("paginas_com_quebra", static_cast<int>(paginas[1]));
}

}  // namespace
