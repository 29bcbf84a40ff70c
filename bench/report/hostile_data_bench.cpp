// What hostile stored data costs a print: a company logo at the decoder's limit (16,384 x 4,096
// pixels, 1 bit, 8 MB) drawn in a 28 x 14 mm header box, against a logo of the box's own size; and a
// name of 10,000 and 100,000 characters wrapped in a 60 mm column, against one of 2,000. Each case
// prints to PDF and draws every page as the preview does; the figures are ratios to the baseline.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/devices.h"
#include "platform/report/report.h"

namespace {

constexpr const char* kLayout = R"({
  "name": "rHostil",
  "page": {"paper": "A4", "orientation": "portrait", "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "font": {"name": "Arial", "size": 7},
  "pipeline": "pp",
  "pageHeader": {"name": "cab", "height": 16, "elements": [
    {"type": "image", "name": "logo", "left": 0, "top": 0, "width": 28, "height": 14, "stretchImage": true},
    {"type": "label", "name": "titulo", "caption": "Produtos", "left": 30, "top": 0, "width": 100, "height": 5}]},
  "detail": {"name": "det", "height": 3.5, "elements": [
    {"type": "dbtext", "name": "codigo", "field": "CODIGO", "left": 0, "top": 0, "width": 15, "height": 3.5},
    {"type": "dbtext", "name": "nome", "field": "NOME", "left": 16, "top": 0, "width": 60, "height": 3.5,
     "wordWrap": true, "stretch": true},
    {"type": "dbtext", "name": "valor", "field": "VALOR", "format": "#,0.00", "left": 80, "top": 0, "width": 25,
     "height": 3.5, "align": "right"}]}
})";

// A 1-bit bitmap file of w x h pixels with a diagonal pattern.
std::string Bmp1(int w, int h) {
    const size_t stride = static_cast<size_t>((w + 31) / 32 * 4), offset = 14 + 40 + 8;
    std::string s(offset + stride * static_cast<size_t>(h), '\0');
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int k = 0; k < n; ++k) s[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    s[0] = 'B', s[1] = 'M';
    put(2, static_cast<uint32_t>(s.size()), 4);
    put(10, static_cast<uint32_t>(offset), 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(w), 4);
    put(22, static_cast<uint32_t>(h), 4);
    put(26, 1, 2);
    put(28, 1, 2);
    put(46, 2, 4);
    put(54 + 4, 0xFFFFFF, 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 8) {
            unsigned char byte = 0;
            for (int b = 0; b < 8; ++b) byte = static_cast<unsigned char>(byte << 1 | (((x + b + y) / 64) & 1));
            s[offset + stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] = static_cast<char>(byte);
        }
    return s;
}

// A product name of n characters: words of 3 to 11 letters, as a pasted description would be.
std::string Name(size_t n) {
    std::string s;
    for (unsigned i = 0; s.size() < n; ++i) {
        s += std::string(3 + i % 9, static_cast<char>('a' + i % 26));
        s += ' ';
    }
    s.resize(n);
    return s;
}

struct Run {
    double seconds = 0, peakMb = 0;
    int pages = 0;
};

// The resident high-water mark since ResetPeak, in MB.
double PeakMb() {
    double kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
        std::fclose(f);
    }
    return kb / 1024.0;
}
void ResetPeak() {
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Thirty product rows, the third holding `name`, printed to PDF and every page drawn at 96 dpi.
Run PrintOnce(const std::string& logo, const std::string& name) {
    auto conn = db::Connection::Open(":memory:");
    conn->Execute("CREATE TABLE produtos(codigo INTEGER, nome TEXT, valor REAL)");
    for (int i = 1; i <= 30; ++i)
        conn->Execute("INSERT INTO produtos VALUES (:c, :n, :v)",
                      {{"c", rtl::Variant(i)}, {"n", rtl::Variant(i == 3 ? name : "Produto " + std::to_string(i))},
                       {"v", rtl::Variant(i * 10.5)}});
    db::Query q(conn.get());
    q.SQL().SetText("SELECT codigo, nome, valor FROM produtos ORDER BY codigo");
    ResetPeak();
    const double before = PeakMb();
    const auto t0 = std::chrono::steady_clock::now();
    auto r = report::Report::FromJson(kLayout);
    r->BindQuery("pp", q);
    r->Component("logo").SetPictureFromBytes(logo);
    r->Prepare();
    const report::Document& doc = r->PreparedPages();
    const std::string pdf = (std::filesystem::temp_directory_path() / "relp-bench-hostil.pdf").string();
    report::WritePdf(doc, pdf);
    for (int p = 0; p < r->PreparedPageCount(); ++p) benchmark::DoNotOptimize(report::RenderPage(doc, p, 96));
    Run out{std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), PeakMb() - before,
            r->PreparedPageCount()};
    std::filesystem::remove(pdf);
    return out;
}

std::map<std::string, Run> g_runs;

void Case(benchmark::State& state, const std::string& key, const std::string& logo, const std::string& name) {
    Run run;
    for (auto _ : state) run = PrintOnce(logo, name);
    state.counters["pages"] = run.pages;
    state.counters["peak_growth_MB"] = run.peakMb;
    g_runs[key] = run;
}

const std::string& SmallLogo() {
    static const std::string b = Bmp1(331, 165);  // the box at 300 dpi
    return b;
}
const std::string& HostileLogo() {
    static const std::string b = Bmp1(16384, 4096);
    return b;
}

void BM_SmallLogo(benchmark::State& s) { Case(s, "logo_small", SmallLogo(), Name(50)); }
void BM_HostileLogo(benchmark::State& s) { Case(s, "logo_hostile", HostileLogo(), Name(50)); }
void BM_Name2k(benchmark::State& s) { Case(s, "name_2000", SmallLogo(), Name(2000)); }
void BM_Name10k(benchmark::State& s) { Case(s, "name_10000", SmallLogo(), Name(10000)); }
void BM_Name100k(benchmark::State& s) { Case(s, "name_100000", SmallLogo(), Name(100000)); }

}  // namespace

BENCHMARK(BM_SmallLogo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HostileLogo)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Name2k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Name10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Name100k)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    auto ratio = [](const std::string& a, const std::string& b) {
        return g_runs.count(a) && g_runs.count(b) && g_runs[b].seconds > 0 ? g_runs[a].seconds / g_runs[b].seconds : 0.0;
    };
    std::printf("hostile logo / logo of the box's size: %.2f (%.3f s against %.3f s; resident peak grew %.1f MB against %.1f MB)\n",
                ratio("logo_hostile", "logo_small"), g_runs["logo_hostile"].seconds, g_runs["logo_small"].seconds,
                g_runs["logo_hostile"].peakMb, g_runs["logo_small"].peakMb);
    for (const char* k : {"name_10000", "name_100000"}) {
        const double chars = std::stod(std::string(k).substr(5));
        // 1 is linear in the name's length; the baseline's fixed cost makes it smaller still.
        std::printf("%s: %.2f s, %d pages; time per character against the 2,000-character name: %.2f\n", k, g_runs[k].seconds,
                    g_runs[k].pages, ratio(k, "name_2000") * 2000.0 / chars);
    }
    struct mallinfo2 mi = mallinfo2();
    std::printf("heap in use at the end: %.1f MB\n", static_cast<double>(mi.uordblks) / 1048576.0);
    benchmark::Shutdown();
    return 0;
}
