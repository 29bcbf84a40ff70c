// Cost of a "Contendo" search of TF_PesquisaGlobal5 over 100,000 customers: the dialog's search
// (filter rewrite, bound word, query through the frame, single-hit count) while the dialog is open,
// against the same translated text run by raw sqlite3 on the same connection. Prints raw / dialog,
// from the two benchmarks' times and as the median of alternated pairs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/raw_sqlite.h"
#include "erpdb/install.h"
#include "frame/data/database.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "platform/db/connection.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/engine.h"
#include "platform/ui/application.h"

namespace {

const char* kCaller = "SELECT CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF FROM DRAVO_FIN.CLIENTE";
const char* kWord = "souza";

long Customers() {
    const char* e = std::getenv("RELP_BENCH_ROWS");
    return e ? std::atol(e) : 100000;
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        std::exit(1);
    }
}

struct Data {
    std::unique_ptr<db::Connection> conn;
    std::string dialogText;   // the dialog's query text after a search
    std::string translated;   // the same text as SQLite runs it
    std::string boundValue;   // the word as the dialog binds it
};

Data& Fixture() {
    static Data d = [] {
        Data x;
        x.conn = db::Connection::Open(":memory:");
        erpdb::CreateSchema(*x.conn);
        erpdb::Install(*x.conn);
        auto* db = relp_bench::RawHandle(*x.conn);
        const char* nomes[] = {"Silva", "Souza", "Oliveira", "Pereira", "Lima", "Carvalho", "Gonçalves", "Araújo"};
        const char* cidades[] = {"São Paulo", "Curitiba", "Belém", "Recife", "Natal"};
        Exec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"DRAVO_FIN.CLIENTE\" (CODIGO_CLIENTE, RAZAO_SOCIAL, CIDADE, UF, ATIVO) VALUES (?1, ?2, ?3, 'SP', 1)",
                           -1, &st, nullptr);
        uint64_t seed = 7;
        for (long c = 1; c <= Customers(); ++c) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            std::string razao = std::string("Comércio ") + nomes[(seed >> 33) % 8] + " " + std::to_string(c) + " Ltda";
            sqlite3_bind_int64(st, 1, c);
            sqlite3_bind_text(st, 2, razao.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, cidades[(seed >> 40) % 5], -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec(db, "COMMIT");
        return x;
    }();
    return d;
}

// Works the open dialog: runs the benchmark's iterations as searches, then cancels.
class BenchUser : public ui::AbsentUser {
public:
    BenchUser(benchmark::State& s, TF_PesquisaGlobal5& f) : state(s), dlg(f) {}
    void RunModal(ui::Form& form) override {
        dlg.Word_Search->SetText(kWord);
        for (auto _ : state) {
            ui::App().Dispatch(&dlg, [&] { dlg.B_LocalizaClick(&dlg); });  // several hits: the silent abort
            state.counters["rows"] = static_cast<double>(dlg.Query->Query().RecordCount());
        }
        Data& d = Fixture();
        d.dialogText = dlg.Query->Query().SQL().Text();
        d.boundValue = dlg.Query->Query().ParamByName(frame::pesquisa::kParametro).Value().ToString();
        form.SetModalResult(ui::mrCancel);
    }
    benchmark::State& state;
    TF_PesquisaGlobal5& dlg;
};

void BM_Dialog(benchmark::State& state) {
    Data& d = Fixture();
    frame::SetDatabaseConnection(d.conn.get());
    auto* dlg = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App());
    BenchUser user(state, *dlg);
    ui::App().SetUser(&user);
    dlg->Open(kCaller, 1, 2, 3, pgWordSearch, "");
    ui::App().SetUser(nullptr);
    ui::Free(dlg);
    db::dialect::Catalog cat;
    cat.declType = [&d](const std::string& t, const std::string& c) { return d.conn->GetEngine().ColumnDeclType(t, c); };
    d.translated = db::dialect::Translate(d.dialogText, cat).sql;
}

// The dialog's query text as SQLite runs it, stepped with every column read: the rows.
long RawSearch(Data& d) {
    auto* db = relp_bench::RawHandle(*d.conn);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, d.translated.c_str(), -1, &st, nullptr);
    // The translated text numbers its one parameter as the dialog's query does (not always ?1).
    for (int i = 1; i <= sqlite3_bind_parameter_count(st); ++i) sqlite3_bind_text(st, i, d.boundValue.c_str(), -1, SQLITE_TRANSIENT);
    long rows = 0;
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_double(st, 0);
        benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
        benchmark::DoNotOptimize(sqlite3_column_text(st, 3));
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return rows;
}

void BM_RawSqlite(benchmark::State& state) {
    Data& d = Fixture();
    if (d.translated.empty()) {
        state.SkipWithError("run BM_Dialog first");
        return;
    }
    for (auto _ : state) state.counters["rows"] = static_cast<double>(RawSearch(d));
}

// Dialog and raw searches taken in turns, so that both sides of each pair meet the same load on a
// shared machine: the median of the pairs' ratios (raw / dialog), on the wall clock and the CPU's.
struct Pairs {
    std::vector<double> wall, cpu;
};
Pairs pairs;

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

class PairsUser : public ui::AbsentUser {
public:
    PairsUser(benchmark::State& s, TF_PesquisaGlobal5& f) : state(s), dlg(f) {}
    void RunModal(ui::Form& form) override {
        Data& d = Fixture();
        dlg.Word_Search->SetText(kWord);
        for (auto _ : state) {
            const auto w0 = std::chrono::steady_clock::now();
            const double c0 = ThreadCpu();
            ui::App().Dispatch(&dlg, [&] { dlg.B_LocalizaClick(&dlg); });
            const auto w1 = std::chrono::steady_clock::now();
            const double c1 = ThreadCpu();
            RawSearch(d);
            const auto w2 = std::chrono::steady_clock::now();
            const double c2 = ThreadCpu();
            pairs.wall.push_back(std::chrono::duration<double>(w2 - w1) / std::chrono::duration<double>(w1 - w0));
            pairs.cpu.push_back((c2 - c1) / (c1 - c0));
        }
        form.SetModalResult(ui::mrCancel);
    }
    benchmark::State& state;
    TF_PesquisaGlobal5& dlg;
};

void BM_Pairs(benchmark::State& state) {
    Data& d = Fixture();
    if (d.translated.empty()) {
        state.SkipWithError("run BM_Dialog first");
        return;
    }
    frame::SetDatabaseConnection(d.conn.get());
    auto* dlg = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App());
    PairsUser user(state, *dlg);
    ui::App().SetUser(&user);
    dlg->Open(kCaller, 1, 2, 3, pgWordSearch, "");
    ui::App().SetUser(nullptr);
    ui::Free(dlg);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

BENCHMARK(BM_Dialog)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Pairs)->Unit(benchmark::kMillisecond)->Iterations(60);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs)
            if (r.iterations > 0) {
                times[r.benchmark_name()] = r.GetAdjustedRealTime();
                cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times, cpu;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Fixture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [](const std::map<std::string, double>& m) {
        double raw = 0, dialog = 0;
        for (const auto& [name, t] : m) {
            if (name.rfind("BM_RawSqlite", 0) == 0) raw = t;
            if (name.rfind("BM_Dialog", 0) == 0) dialog = t;
        }
        return raw > 0 && dialog > 0 ? raw / dialog : 0.0;
    };
    // CPU time too: on a shared machine the wall clock also counts the neighbours' work.
    std::printf("search dialog ratio (raw sqlite time / dialog search time): %.3f wall, %.3f cpu\n", ratio(reporter.times),
                ratio(reporter.cpu));
    std::printf("search dialog ratio, median of %zu alternated pairs: %.3f wall, %.3f cpu (target >= 0.8)\n", pairs.wall.size(),
                Median(pairs.wall), Median(pairs.cpu));
    frame::SetDatabaseConnection(nullptr);
    ui::App().DestroyComponents();
    benchmark::Shutdown();
    return 0;
}
