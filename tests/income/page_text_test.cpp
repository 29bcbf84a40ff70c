// The income statement's pages pass the page-text check, with and without the cost-object break:
// on the suite's hand-made company and over the seeded year of company 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/income/income_fixture.h"
#include "tests/support/page_text_check.h"

namespace {

using IncomePaginasTest = IncomeTest;

TEST_F(IncomePaginasTest, StatementWithAndWithoutTheCostObjectBreakHasNoTextsThatMeet) {
    for (bool quebra : {false, true}) {
        SCOPED_TRACE(quebra ? "com objeto de custo" : "sem objeto de custo");
        const report::Document& d = PreparaComQuebra(quebra);
        ASSERT_GT(d.pages.size(), 0u) << LastMessage();
        std::vector<std::string> faults = pagecheck::Faults(d, 40);
        EXPECT_TRUE(faults.empty()) << d.pages.size() << " páginas:\n" << pagecheck::Report(faults);
    }
}

// Long header lists end in "…" and the count of codes left out instead of running under the next
// caption, and the account prints its code as the expense lines do, without a thousands separator.
TEST_F(IncomePaginasTest, LongHeaderListsEndInTheirCountAndTheAccountReadsAsItsLines) {
    auto codigos = [](int primeiro, int n) {
        std::string t;
        for (int i = 0; i < n; ++i) t += std::to_string(primeiro + i) + "\n";
        return t;
    };
    // The account first: leaving it for another one empties the excluded accounts.
    form->Edt_ContaContabil->SetValue(7702);
    form->Edt_ContaContabilExit(form->Edt_ContaContabil);
    // A family, so the excluded groups are kept.
    form->Edt_Familia->SetValue(7701);
    form->Edt_FamiliaExit(form->Edt_Familia);
    form->MAlmoxarifado->SetText("7701\n" + codigos(88001, 29));
    form->MDesconsideraContas->SetText(codigos(3101, 12));
    form->MDesconsideraGrupo->SetText(codigos(9901, 40));
    form->MCategoriaCompra->SetText(codigos(101, 3));
    Visualiza();
    form->ppReport->Prepare();
    const report::Document& d = form->ppReport->PreparedPages();
    ASSERT_GT(d.pages.size(), 0u) << LastMessage();
    EXPECT_TRUE(pagecheck::Faults(d, 40).empty()) << pagecheck::Report(pagecheck::Faults(d, 40));
    struct Caso {
        const char* rotulo;
        std::string inicio, fim;
    };
    for (const Caso& c : {Caso{"ppAlmoxarifado", "7701,88001", ")"}, Caso{"ppDesconsiderarContas", "3101,", ")"},
                          Caso{"ppDesconsiderarGrupos", "9901,", ")"}, Caso{"ppCategoriaCompra", "101,102,103", "103"}}) {
        const std::string t = form->ppReport->Component(c.rotulo).caption;
        SCOPED_TRACE(c.rotulo + std::string(": ") + t);
        EXPECT_EQ(t.rfind(c.inicio, 0), 0u);
        EXPECT_EQ(t.substr(t.size() - c.fim.size()), c.fim);
        EXPECT_NE(d.Texts(0).find(t), std::string::npos);
        if (c.fim == ")") {
            // The codes shown and the count left out add up to the whole list.
            const size_t mais = t.find("…(+");
            ASSERT_NE(mais, std::string::npos);
            const int mostrados = static_cast<int>(std::count(t.begin(), t.begin() + static_cast<long>(mais), ',')) + 1;
            const int fora = std::stoi(t.substr(mais + std::string("…(+").size()));
            EXPECT_EQ(mostrados + fora, c.inicio == "7701,88001" ? 30 : c.inicio == "3101," ? 12 : 40);
        }
    }
    EXPECT_NE(d.Texts(0).find("7702 - "), std::string::npos) << d.Texts(0);
    EXPECT_EQ(d.Texts(0).find("7.702"), std::string::npos) << d.Texts(0);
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
