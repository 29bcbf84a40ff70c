// The standard edition's analytic year in the preview against its print, in one process: the print
// ("&Imprime" to a PDF file) first, then "&Visualiza" with a user who notes when the window first
// lets them look (the first page on show while the rest is laid out) and when the run is over.
// The moment the preview window is shown (the statement's queries read, its layout about to run)
// is noted by a window system that only keeps time, as is the longest wait between two turns the
// work gives the event loop once the first page shows (a key waits at most that long, and the
// desktop's 40 ms between its turns; target: a key answered within 100 ms). Counters: the first page's seconds against the larger of 2 s and a tenth of the print's (target
// <= 1), the preview's whole time over the print's (target <= 1.15), and the preview's memory peak
// less the print's (target <= 64 MB). RELP_BENCH_ITEMS sets the seeded year's invoice items
// (default 1,000,000).
#include <algorithm>
#include <cstdio>

#include "bench/sales/sales_bench_common.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"

namespace {

using namespace sales_bench;
using Clock = std::chrono::steady_clock;

struct Figures {
    double printSeconds = 0, printPeak = 0;
    double shownSeconds = -1, firstPageSeconds = -1, previewSeconds = 0, previewPeak = 0;
    double longestGapMs = 0;  // between two turns of the event loop once the first page is on show
    std::string gapBetween;   // what the work said at either end of it
    int pages = 0, pagesAtFirstLook = 0;
} figures;

Clock::time_point pressed;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Looks once the first page is on show, then waits for the run to end and closes the window.
class LookingUser : public ui::AbsentUser {
public:
    void WhileWorking(ui::Form& form) override {
        if (figures.firstPageSeconds >= 0) return;
        figures.firstPageSeconds = Since(pressed);
        if (auto* p = dynamic_cast<TF_Preview*>(&form)) figures.pagesAtFirstLook = p->ppViewer1.PageCount();
    }
    void RunModal(ui::Form& form) override {
        auto* p = dynamic_cast<TF_Preview*>(&form);
        if (!p) return ui::AbsentUser::RunModal(form);
        figures.previewSeconds = Since(pressed);
        figures.pages = p->ppViewer1.PageCount();
        form.SetModalResult(ui::mrCancel);
    }
};

// No desktop: only the moment the preview's window would open.
class Stopwatch : public ui::WindowSystem {
public:
    void FormShown(ui::Form& form) override {
        if (dynamic_cast<TF_Preview*>(&form) && figures.shownSeconds < 0) figures.shownSeconds = Since(pressed);
    }
    void FormHidden(ui::Form&) override {}
    void Invalidate() override {}
    void ShowPopupMenu(ui::PopupMenu&, ui::Form&, int, int) override {}
    // Each step of the work is a turn the desktop's loop gets for the person's input.
    bool KeepAlive(const std::string& status) override {
        const auto now = Clock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
        if (figures.firstPageSeconds >= 0 && last_ != Clock::time_point{} && gap > figures.longestGapMs) {
            figures.longestGapMs = gap;
            figures.gapBetween = lastStatus_ + " / " + status;
        }
        last_ = now;
        lastStatus_ = status;
        return true;
    }
    void WorkDone() override {}

private:
    Clock::time_point last_{};
    std::string lastStatus_;
};

using K = db::dialect::Catalog::Kind;
const std::map<std::string, K> kRotinas = {{"DRAVO_MAT.CUSTO_MEDIO_COMPOSTO", K::Scalar}, {"DRAVO_FIN.CONVERSAO_MOEDAS2", K::Scalar}};

void BM_PrintYear(benchmark::State& state) {
    auto b = MontaBancada<TF_RDemonstrativoResultadoVendaFaturamento>(kRotinas);
    frame::InstallReportDevices();
    report::SetPrinters({});
    const std::string pdf = (fs::temp_directory_path() / "relp_sales_preview_open_bench.pdf").string();
    for (auto _ : state) {
        ResetPeak();
        const auto t = Clock::now();
        state.counters["pages"] = Imprime(b.form, pdf);
        figures.printSeconds = Since(t);
        figures.printPeak = PeakMb();
    }
    fs::remove(pdf);
    state.counters["print_s"] = figures.printSeconds;
    state.counters["peak_MB"] = figures.printPeak;
    ui::Free(b.form);
    frame::SetDatabaseConnection(nullptr);
}

void BM_PreviewYear(benchmark::State& state) {
    auto b = MontaBancada<TF_RDemonstrativoResultadoVendaFaturamento>(kRotinas);
    frame::InstallReportDevices();
    LookingUser user;
    Stopwatch watch;
    for (auto _ : state) {
        figures.firstPageSeconds = figures.shownSeconds = -1;
        figures.longestGapMs = 0;
        ui::App().SetUser(&user);
        ui::App().SetWindowSystem(&watch);
        ResetPeak();
        pressed = Clock::now();
        ui::App().Dispatch(b.form->B_Visualiza, [&] { b.form->B_Visualiza->Click(); });
        figures.previewPeak = PeakMb();
        ui::App().SetWindowSystem(nullptr);
        ui::App().SetUser(nullptr);
    }
    const double allowed = std::max(2.0, 0.1 * figures.printSeconds);
    state.counters["pages"] = figures.pages;
    state.counters["first_page_s"] = figures.firstPageSeconds;
    state.counters["window_shown_s"] = figures.shownSeconds;
    state.counters["longest_gap_ms"] = figures.longestGapMs;
    state.counters["first_page_after_window_s"] = figures.firstPageSeconds - figures.shownSeconds;
    state.counters["first_page_over_allowed"] = figures.firstPageSeconds / allowed;
    state.counters["preview_s"] = figures.previewSeconds;
    state.counters["preview_over_print"] = figures.printSeconds > 0 ? figures.previewSeconds / figures.printSeconds : 0;
    state.counters["peak_MB"] = figures.previewPeak;
    state.counters["peak_over_print_MB"] = figures.previewPeak - figures.printPeak;
    ui::Free(b.form);
    frame::SetDatabaseConnection(nullptr);
}

}  // namespace

BENCHMARK(BM_PrintYear)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PreviewYear)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Figures& f = figures;
    std::printf("print %.1f s (peak %.0f MB); preview of %d pages: window shown at %.2f s (the queries read), first page %.2f s "
                "(%d pages made then; allowed %.1f s), "
                "whole %.1f s (%.2f of the print, target <= 1.15), peak %.0f MB (%+.0f MB over the print, target <= 64); "
                "longest wait for the event loop after the first page %.1f ms (%s)\n",
                f.printSeconds, f.printPeak, f.pages, f.shownSeconds, f.firstPageSeconds, f.pagesAtFirstLook, std::max(2.0, 0.1 * f.printSeconds),
                f.previewSeconds, f.printSeconds > 0 ? f.previewSeconds / f.printSeconds : 0.0, f.previewPeak,
                f.previewPeak - f.printPeak, f.longestGapMs, f.gapBetween.c_str());
    ui::App().DestroyComponents();
    benchmark::Shutdown();
    return 0;
}
