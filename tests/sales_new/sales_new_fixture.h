// The fixture of the new sales-results tests: a seeded demo database file per suite, a fresh
// form on its connection per test (inside a transaction that is rolled back), and the presses of
// the report buttons as the application runs them.
#pragma once

#include <string>

#include "frame/forms/TF_PesquisaGlobal5.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "tests/support/sales_form_test.h"

class SalesNewTest : public SalesFormTest<TF_RDemonstrativoResultadoVendaNovo> {
protected:
    SalesNewTest() : SalesFormTest("vendas_novo.pdf") {}
    static void SetUpTestSuite() { CreateSalesDb("sales_new", 40); }

    // The form's searches open the application's global search form.
    void BeforeForm() override { F_PesquisaGlobal5 = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App()); }
    void AfterForm() override { F_PesquisaGlobal5 = nullptr; }  // the application frees it with its components

    using SalesFormTest::Textos;
    // Every page's texts of the layout the last run chose.
    std::string Textos() {
        report::Report* r = f->RelatorioEscolhido;
        return r ? Textos(*r) : std::string();
    }
};
