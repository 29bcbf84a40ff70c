// The year's analytic statement of the standard and the new edition (by billing day, its largest
// print) in the preview, as a user meets it: "&Visualiza", the preview
// window prepares its pages, then Ctrl+End goes to the last page and the page is drawn at the
// window's zoom; against Ctrl+Home and drawing the first page in the same open preview (what
// any page of a short report costs). Prints the last page's seconds (target <= 1 s) and the
// ratio of the two. RELP_BENCH_ITEMS sets the invoice items of the seeded year (default 1,000,000).

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "bench/sales/sales_bench_common.h"
#include "platform/report/devices.h"
#include "platform/report/page_store.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"

namespace {

using namespace sales_bench;
using Clock = std::chrono::steady_clock;

struct Figuras {
    int pages = 0;
    double openSeconds = 0, lastSeconds = 0, firstSeconds = 0;
};

std::map<std::string, Figuras> figurasPor;  // by benchmark
Figuras figuras;                            // the one running
Clock::time_point clique;                   // "&Visualiza" pressed

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Works the preview window once it shows: goes to the last and the first page by their keys,
// drawing each page as the window shows it, and closes.
class PreviewUser : public ui::AbsentUser {
public:
    explicit PreviewUser(benchmark::State& s) : state_(s) {}
    void RunModal(ui::Form& form) override {
        auto* p = dynamic_cast<TF_Preview*>(&form);
        if (!p) return ui::AbsentUser::RunModal(form);
        // The page box has the focus when the window shows: the pages are ready once the user can act.
        p->NumEdit1->SetFocus();
        figuras.openSeconds = std::chrono::duration<double>(Clock::now() - clique).count();
        report::Viewer& v = p->ppViewer1;
        figuras.pages = v.PageCount();
        // One page move and the picture of the page the window then paints.
        auto vai = [&](ui::Key key) {
            const auto t = Clock::now();
            form.PressKey(key, ui::ssCtrl);
            const report::Bitmap b = report::RenderPage(v.Pages()->Tables(), *v.CurrentPage(), 96.0 * v.ZoomPercentage() / 100.0);
            benchmark::DoNotOptimize(b);
            return std::chrono::duration<double>(Clock::now() - t).count();
        };
        std::vector<double> ultima, primeira;
        for (auto _ : state_) {
            for (int i = 0; i < 7; ++i) {
                ultima.push_back(vai(ui::vk::End));
                if (v.AbsolutePageNo() != v.PageCount()) state_.SkipWithError("Ctrl+End did not reach the last page");
                primeira.push_back(vai(ui::vk::Home));
            }
        }
        figuras.lastSeconds = Mediana(ultima);
        figuras.firstSeconds = Mediana(primeira);
        form.SetModalResult(ui::mrCancel);
    }

private:
    benchmark::State& state_;
};

template <class Form>
void PreviewLastPage(benchmark::State& state, std::map<std::string, db::dialect::Catalog::Kind> rotinas, const char* nome) {
    auto b = MontaBancada<Form>(std::move(rotinas));
    if constexpr (std::is_same_v<Form, TF_RDemonstrativoResultadoVendaNovo>) b.form->cbAgruparDataFaturramento->SetChecked(true);
    frame::InstallReportDevices();
    figuras = {};
    PreviewUser user(state);
    ui::App().SetUser(&user);
    clique = Clock::now();
    ui::App().Dispatch(b.form->B_Visualiza, [&] { b.form->B_Visualiza->Click(); });
    ui::App().SetUser(nullptr);
    state.counters["pages"] = figuras.pages;
    state.counters["open_s"] = figuras.openSeconds;
    state.counters["last_page_s"] = figuras.lastSeconds;
    state.counters["first_page_s"] = figuras.firstSeconds;
    state.counters["peak_MB"] = PeakMb();
    figurasPor[nome] = figuras;
    ui::Free(b.form);
    frame::SetDatabaseConnection(nullptr);
}

using K = db::dialect::Catalog::Kind;

void BM_PreviewLastPageStandard(benchmark::State& state) {
    PreviewLastPage<TF_RDemonstrativoResultadoVendaFaturamento>(
        state, {{"DRAVO_MAT.CUSTO_MEDIO_COMPOSTO", K::Scalar}, {"DRAVO_FIN.CONVERSAO_MOEDAS2", K::Scalar}}, "standard");
}

void BM_PreviewLastPageNew(benchmark::State& state) {
    PreviewLastPage<TF_RDemonstrativoResultadoVendaNovo>(
        state, {{"DRAVO_MAT.CUSTO_MEDIO_CAPOTE", K::Scalar}, {"DRAVO_MAT.CUSTO_MEDIO", K::Scalar}, {"DRAVO_VEN.RATEIO_FRETE_ITEM", K::Scalar}},
        "new edition");
}

}  // namespace

BENCHMARK(BM_PreviewLastPageStandard)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PreviewLastPageNew)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto& [nome, f] : figurasPor)
        std::printf("%s preview of %d pages (opened in %.1f s): last page %.3f s (target <= 1 s), first page %.3f s, last / first %.2f\n",
                    nome.c_str(), f.pages, f.openSeconds, f.lastSeconds, f.firstSeconds, f.firstSeconds > 0 ? f.lastSeconds / f.firstSeconds : 0.0);
    ui::App().DestroyComponents();
    benchmark::Shutdown();
    return 0;
}
