// The preview's pages kept in the page store: going to a page (the first, the last, page 10,000 and
// back to the first), read from the temporary file and drawn at the window's zoom, against drawing
// the same page held in memory, in the same process and the same rounds. The listing has more than
// 10,000 pages (RELP_BENCH_ROWS rows, default 600,000). Counters: each move's ratio (target <= 2),
// the pages, and the bytes a page takes in the file against in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/report/listing_bench.h"
#include "platform/report/devices.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/report/viewer.h"

extern const unsigned char bench_listagem_store[];

namespace {

using listing_bench::Median;
using listing_bench::Seconds;

void BM_GoToPage(benchmark::State& state) {
    listing_bench::Listing l(bench_listagem_store, listing_bench::Rows(600000));
    l.Bind();
    report::Viewer v;  // the preview's viewer at its window's size and page width
    v.SetReport(l.r.get());
    v.PrintToDevices();
    const report::PageStore& store = *v.Pages();
    const int last = v.PageCount();
    if (last < 10000) {
        state.SkipWithError("the listing has fewer than 10,000 pages: raise RELP_BENCH_ROWS");
        return;
    }
    const double dpi = 96.0 * v.ZoomPercentage() / 100.0;
    struct Move {
        const char* name;
        int page;
        report::Page inMemory;  // the same page as the preview kept it before the store
        std::vector<double> ratios;
    };
    std::vector<Move> moves = {{"first", 1, {}, {}}, {"last", last, {}, {}}, {"page_10000", 10000, {}, {}}, {"back_to_first", 1, {}, {}}};
    for (Move& m : moves) {
        v.GotoPage(m.page);
        m.inMemory = *v.CurrentPage();
    }
    // Between rounds the page shown is one far from every move's, so each move reads its page
    // from the file (the store keeps only the pages around the one shown).
    const int away = last / 2;
    for (auto _ : state) {
        for (int round = 0; round < 7; ++round) {
            v.GotoPage(away);
            for (Move& m : moves) {
                const double go = Seconds([&] {
                    v.GotoPage(m.page);
                    benchmark::DoNotOptimize(report::RenderPage(store.Tables(), *v.CurrentPage(), dpi));
                });
                const double draw =
                    Seconds([&] { benchmark::DoNotOptimize(report::RenderPage(store.Tables(), m.inMemory, dpi)); });
                m.ratios.push_back(go / draw);
            }
        }
    }
    for (const Move& m : moves) state.counters[std::string(m.name) + "_over_memory"] = Median(m.ratios);
    state.counters["pages"] = last;
    state.counters["file_bytes_per_page"] = static_cast<double>(store.FileBytes()) / last;
    state.counters["encoded_bytes_per_page"] = static_cast<double>(store.PageBytes()) / last;
    double memory = 0;
    for (const Move& m : moves) memory = std::max(memory, static_cast<double>(m.inMemory.MemoryBytes()));
    state.counters["memory_bytes_densest_move"] = memory;
}

BENCHMARK(BM_GoToPage)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
