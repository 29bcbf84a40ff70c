// A 100,000-row grouped listing: paginating it into display lists and writing it as PDF, each
// against reading the same rows from the same query in this process; also the memory a prepared
// page keeps (the preview holds every page).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/devices.h"
#include "platform/report/report.h"

extern const unsigned char bench_listagem[];

namespace {

constexpr int kRows = 100000;

struct Data {
    std::unique_ptr<db::Connection> conn = db::Connection::Open(":memory:");
    db::Query q{conn.get()};
    Data() {
        conn->Execute(
            "CREATE TABLE vendas(cliente TEXT, codigo INTEGER, produto TEXT, data_emissao DATE, qtde INTEGER, "
            "preco REAL, valor REAL, obs TEXT)");
        conn->Execute(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "INSERT INTO vendas SELECT 'CLIENTE ' || (i / 100), i, 'PRODUTO NUMERO ' || (i % 977), 46000 + (i % 365), "
            "i % 50, (i % 1000) * 1.125, (i % 50) * (i % 1000) * 1.125, 'observação ' || i FROM n");
        q.SQL().SetText("SELECT * FROM vendas ORDER BY cliente, codigo");
    }
};

Data& D() {
    static Data d;
    return d;
}

// Baseline: open the query and read every field the listing prints, row by row.
void ReadRows(db::Query& q, benchmark::State* st) {
    q.Close();
    q.Open();
    size_t bytes = 0;
    for (q.First(); !q.Eof(); q.Next())
        for (int f = 0; f < q.FieldCount(); ++f) {
            rtl::Variant v = q.Fields(f).AsVariant();
            bytes += v.IsString() ? v.RawString().size() : 8;
        }
    benchmark::DoNotOptimize(bytes);
}

std::unique_ptr<report::Report> Listing(db::Query& q) {
    auto r = report::Report::FromJson(reinterpret_cast<const char*>(bench_listagem));
    r->BindQuery("pp", q);
    return r;
}

double g_read = 0, g_paginate = 0, g_pdf = 0;
int g_pages = 0;

void BM_ReadRows(benchmark::State& state) {
    for (auto _ : state) ReadRows(D().q, &state);
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_Paginate(benchmark::State& state) {
    auto r = Listing(D().q);
    for (auto _ : state) {
        D().q.Close();  // the pipeline opens it, as the read does
        r->Prepare();
        g_pages = r->PreparedPageCount();
    }
    state.counters["pages"] = g_pages;
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(g_pages), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_WritePdf(benchmark::State& state) {
    auto r = Listing(D().q);
    std::string path = (std::filesystem::temp_directory_path() / "relp-bench-listagem.pdf").string();
    // Printed as the user prints to a PDF file: each page goes to the file as it is finished.
    r->settings.device = report::DeviceType::PDFFile;
    r->settings.textFileName = path;
    for (auto _ : state) {
        D().q.Close();
        r->Print();
    }
    std::filesystem::remove(path);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(g_pages), benchmark::Counter::kIsIterationInvariantRate);
}

// The machine's speed drifts between benchmarks run seconds apart: the read, the pagination and
// the PDF are also timed in turn, round after round, and the ratios of each round kept.
constexpr int kRounds = 15;
std::vector<double> g_paginateRatios, g_pdfRatios;

void BM_Rounds(benchmark::State& state) {
    auto paginate = Listing(D().q);
    auto pdf = Listing(D().q);
    std::string path = (std::filesystem::temp_directory_path() / "relp-bench-listagem-rounds.pdf").string();
    pdf->settings.device = report::DeviceType::PDFFile;
    pdf->settings.textFileName = path;
    auto seconds = [](auto&& f) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            const double read = seconds([] { ReadRows(D().q, nullptr); });
            const double pag = seconds([&] {
                D().q.Close();
                paginate->Prepare();
            });
            const double out = seconds([&] {
                D().q.Close();
                pdf->Print();
            });
            g_paginateRatios.push_back(pag / read);
            g_pdfRatios.push_back(out / read);
        }
    }
    std::filesystem::remove(path);
}

BENCHMARK(BM_ReadRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Paginate)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Rounds)->Unit(benchmark::kMillisecond)->Iterations(1);

// Collects the per-iteration times to print the ratios the targets speak of.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            double t = r.GetAdjustedRealTime();
            if (r.benchmark_name().find("BM_ReadRows") == 0) g_read = t;
            if (r.benchmark_name().find("BM_Paginate") == 0) g_paginate = t;
            if (r.benchmark_name().find("BM_WritePdf") == 0) g_pdf = t;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    D();  // the table is built before anything is timed
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_read > 0) {
        std::cout << "pagination / read = " << g_paginate / g_read << " (target <= 2)\n";
        if (g_pdf > 0) std::cout << "pagination + PDF / read = " << g_pdf / g_read << " (target <= 10)\n";
        std::cout << "pages = " << g_pages << ", pages per second (pagination) = " << g_pages / (g_paginate / 1000)
                  << "\n";
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    if (!g_paginateRatios.empty()) {
        std::cout << "median of " << g_paginateRatios.size() << " rounds: pagination / read = " << median(g_paginateRatios)
                  << " (target <= 2), pagination + PDF / read = " << median(g_pdfRatios) << " (target <= 10)\n";
    }
    // Memory a prepared page keeps: the densest page of the listing.
    auto r = Listing(D().q);
    D().q.Close();
    r->Prepare();
    size_t maxBytes = 0, total = 0;
    for (const report::Page& p : r->PreparedPages().pages) {
        maxBytes = std::max(maxBytes, p.MemoryBytes());
        total += p.MemoryBytes();
    }
    std::cout << "memory per page: densest " << maxBytes / 1024.0 << " KB, average "
              << total / 1024.0 / static_cast<double>(r->PreparedPageCount()) << " KB (target < 50 KB)\n";
    benchmark::Shutdown();
    return 0;
}
