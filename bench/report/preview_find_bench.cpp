// The preview's find across a long report: a word on the last page only of a listing of at least
// 20,000 pages (RELP_BENCH_ROWS rows, default 1,150,000), found from page 1 as Ctrl+F and Enter
// find it, against reading every page of the store once (what any reader of all the pages pays) in
// the same process and rounds. Counters: the find's seconds (target <= 2), its ratio to the read,
// and the peak memory the find adds against the peak of going to the last page and drawing it (the
// preview without the search; target: no more).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/devices.h"
#include "platform/report/page_store.h"
#include "platform/report/report.h"
#include "platform/report/viewer.h"

extern const unsigned char bench_listagem_find[];

namespace {

using Clock = std::chrono::steady_clock;

int Rows() {
    const char* e = std::getenv("RELP_BENCH_ROWS");
    const int n = e ? std::atoi(e) : 1150000;
    return n > 0 ? n : 1150000;
}

struct Listing {
    std::unique_ptr<db::Connection> conn = db::Connection::Open(":memory:");
    db::Query q{conn.get()};
    std::unique_ptr<report::Report> r = report::Report::FromJson(reinterpret_cast<const char*>(bench_listagem_find));
    Listing() {
        conn->Execute(
            "CREATE TABLE vendas(cliente TEXT, codigo INTEGER, produto TEXT, data_emissao DATE, qtde INTEGER, "
            "preco REAL, valor REAL, obs TEXT)");
        conn->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(Rows()) +
                      ") INSERT INTO vendas SELECT 'CLIENTE ' || printf('%06d', i / 100), i, 'PRODUTO NUMERO ' || (i % 977), "
                      "46000 + (i % 365), i % 50, (i % 1000) * 1.125, (i % 50) * (i % 1000) * 1.125, 'observação ' || i FROM n");
        // The word is on the row printed last, and nowhere else.
        conn->Execute("UPDATE vendas SET obs = 'Devoluções conferidas' WHERE codigo = " + std::to_string(Rows()));
        q.SQL().SetText("SELECT * FROM vendas ORDER BY cliente, codigo");
        r->BindQuery("pp", q);
    }
};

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

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename F>
double Seconds(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_FindOnTheLastPage(benchmark::State& state) {
    Listing l;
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
