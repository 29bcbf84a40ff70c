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

    // The analytic layout by billing day: its "Devoluções / Bonificações" title prints only over a
    // day's returns and keeps with its first row, so there are as many titles as returns totals,
    // each followed on its own page by a returns row (the type header between them at most).
    // Returns the number of days whose returns printed.
    int TitulosDasDevolucoesSobreLinhas(const report::Document& d) {
        int titulos = 0, textos = 0, totais = 0;
        for (size_t p = 0; p < d.pages.size(); ++p) {
            const report::Page& pg = d.pages[p];
            for (const report::Item& it : pg.items)
                if (it.kind == report::ItemKind::Text && pg.Text(it) == "Devoluções / Bonificações") ++textos;
            for (size_t i = 0; i < pg.bands.size(); ++i) {
                const std::string& nome = d.BandNameAt(pg.bands[i].name);
                if (nome == "ppSummaryDev85") ++totais;
                if (nome != "ppTitleDev48") continue;
                ++titulos;
                size_t j = i + 1;
                while (j < pg.bands.size() && d.BandNameAt(pg.bands[j].name) == "ppGroupHeaderTipo69") ++j;
                EXPECT_TRUE(j < pg.bands.size() && d.BandNameAt(pg.bands[j].name) == "ppDetailDev50")
                    << "page " << p + 1 << ": the title is followed by "
                    << (j < pg.bands.size() ? d.BandNameAt(pg.bands[j].name) : std::string("the page's end"));
            }
        }
        EXPECT_EQ(titulos, totais);
        EXPECT_EQ(textos, totais);
        return totais;
    }

    using SalesFormTest::Textos;
    // Every page's texts of the layout the last run chose.
    std::string Textos() {
        report::Report* r = f->RelatorioEscolhido;
        return r ? Textos(*r) : std::string();
    }
};
