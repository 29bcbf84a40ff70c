// The new statement's form and run on the seeded demo database: defaults, the break option's
// switch, the validation table with focus and IN-list rows, the parameters each query takes,
// the layouts' pages.
#include <cmath>
#include <functional>

#include "frame/data/U_RotinasBanco.h"
#include "platform/rtl/exception.h"
#include "platform/report/devices.h"
#include "tests/sales_new/sales_new_fixture.h"

namespace {

TEST_F(SalesNewTest, EveryLayoutPrints) {
    for (int layout = 0; layout < 3; ++layout) {
        SCOPED_TRACE(layout);
        Painel(layout);
        f->cbAgruparDataFaturramento->SetChecked(true);
        Imprime();
        ASSERT_NE(f->RelatorioEscolhido, nullptr);
        EXPECT_GT(f->RelatorioEscolhido->PreparedPageCount(), 0);
        EXPECT_NE(Textos().find("VEN066"), std::string::npos);
        if (const char* d = std::getenv("NEW12_PNG"))
            for (int p = 0; p < f->RelatorioEscolhido->PreparedPageCount() && p < 3; ++p)
                report::WritePng(f->RelatorioEscolhido->PreparedPages(), p, std::string(d) + "/l" + std::to_string(layout) + "_p" + std::to_string(p + 1) + ".png");
    }
}

}  // namespace
