// The preview's find across a long report: a word on the last page only of a listing of at least
// 20,000 pages (RELP_BENCH_ROWS rows, default 1,150,000), found from page 1 as Ctrl+F and Enter
// find it, against reading every page of the store once (what any reader of all the pages pays) in
// the same process and rounds. Counters: the find's seconds (target <= 2), its ratio to the read,
// and the peak memory the find adds against the peak of going to the last page and drawing it (the
// preview without the search; target: no more).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/report/listing_bench.h"
#include "platform/report/devices.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/report/viewer.h"

extern const unsigned char bench_listagem_find[];

namespace {

using listing_bench::Median;
using listing_bench::Seconds;

// The process's peak resident memory since the last Reset, in bytes.
struct Peak {
    static void Reset() { std::ofstream("/proc/self/clear_refs") << "5"; }
    static double Resident(const char* key) {
        std::ifstream f("/proc/self/status");
        std::string line;
        while (std::getline(f, line))
            if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::string(key).size()) * 1024;
        return 0;
    }
    // What the peak grew by, over the resident memory at Reset, while `work` ran.
    template <typename F>
    static double Growth(F&& work) {
        Reset();
        const double before = Resident("VmRSS:");
        work();
        return Resident("VmHWM:") - before;
    }
};

void BM_FindOnTheLastPage(benchmark::State& state) {
    listing_bench::Listing l(bench_listagem_find, listing_bench::Rows(1150000));
    // The word is on the row printed last, and nowhere else.
    l.conn->Execute("UPDATE vendas SET obs = 'Devoluções conferidas' WHERE codigo = " + std::to_string(listing_bench::Rows(1150000)));
    l.Bind();
    report::Viewer v;  // the preview's viewer at its window's size and page width
    v.SetReport(l.r.get());
    v.PrintToDevices();
    report::PageStore& store = *const_cast<report::PageStore*>(v.Pages());
    const int last = v.PageCount();
    if (last < 20000) {
        state.SkipWithError("the listing has fewer than 20,000 pages: raise RELP_BENCH_ROWS");
        return;
    }
    struct Counter : report::PageSink {
        size_t items = 0;
        void Take(const report::Document&, const report::Page& p) override { items += p.items.size(); }
    };
    const double dpi = 96.0 * v.ZoomPercentage() / 100.0;
    std::vector<double> find, ratio, findGrowth, viewGrowth;
    int foundOn = 0;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            v.GotoPage(1);
            viewGrowth.push_back(Peak::Growth([&] {
                v.LastPage();
                benchmark::DoNotOptimize(report::RenderPage(store.Tables(), *v.CurrentPage(), dpi));
            }));
            v.GotoPage(1);
            double seconds = 0;
            findGrowth.push_back(Peak::Growth([&] {
                seconds = Seconds([&] {
                    if (!v.Find("devolucoes", true)) state.SkipWithError("the word was not found");
                });
            }));
            foundOn = v.AbsolutePageNo();
            Counter c;
            const double read = Seconds([&] { store.Replay(c); });
            benchmark::DoNotOptimize(c.items);
            find.push_back(seconds);
            ratio.push_back(seconds / read);
        }
    }
    state.counters["pages"] = last;
    state.counters["found_on_page"] = foundOn;
    state.counters["find_seconds"] = Median(find);
    state.counters["find_over_reading_every_page"] = Median(ratio);
    state.counters["find_peak_growth_bytes"] = Median(findGrowth);
    state.counters["view_peak_growth_bytes"] = Median(viewGrowth);
}

BENCHMARK(BM_FindOnTheLastPage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
