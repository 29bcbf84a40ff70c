// Cost of the dialect layer: a report-shaped query (joins, group by day and product, sums, a window
// sum) over generated invoice items, once through db::Query and once as the same translated text
// run by raw sqlite3 on the same connection. Prints raw time / layer time (target: at least 0.9).
// Also a hierarchical query against a raw recursive one.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/raw_sqlite.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/query.h"

namespace {

// Oracle-style text with three named parameters. RunRaw binds the translated text by position, 1,
// 2, 3, taking them as empresa, ini, fim. The "+ 0.99999" takes in the whole last day, since the
// dates are day counts with the time of day as a fraction.
const char* kReport =
    "SELECT TRUNC(n.data_emissao) DIA, p.codigo PRODUTO, p.descricao, SUM(i.quantidade) QTD,\n"
    "       SUM(i.quantidade * i.preco) VALOR,\n"
    "       SUM(SUM(i.quantidade * i.preco)) OVER (PARTITION BY p.codigo) TOTAL_PRODUTO\n"
    "  FROM dravo_ven.nota_fiscal n\n"
    "  JOIN dravo_ven.item_nota i ON i.nota = n.numero\n"
    "  JOIN dravo_mat.produto p ON p.codigo = i.produto\n"
    " WHERE n.empresa = :empresa\n"
    "   AND n.data_emissao BETWEEN :ini AND :fim + 0.99999\n"
    " GROUP BY TRUNC(n.data_emissao), p.codigo, p.descricao\n"
    " ORDER BY 1, 2";

// Without the variable, one million invoice items. A value atol cannot read gives 0, and then no
// items or accounts are generated.
long Rows() {
    const char* e = std::getenv("RELP_BENCH_ROWS");
    return e ? std::atol(e) : 1000000;
}

// The connection, the two raw texts and the report's date range, shared by all three report
// benchmarks. The reporting range is ini..fim.
struct Data {
    std::unique_ptr<db::Connection> conn;
    std::string translated;
    std::string binary;  // the same text with binary arithmetic: native SUM, no rounding of results
    rtl::TDateTime ini = 0, fim = 0;
};

// Any failure prints SQLite's message and ends the process, so no benchmark runs over a half-built
// fixture.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err);
        std::exit(1);
    }
}

// Built once, on the first call, as a function-local static. Tables are created through the layer
// with Oracle types and schema-qualified names, while the raw inserts address them by the quoted
// single names seen below. Loading runs in one transaction, the index is built after the rows, and
// ANALYZE gives the planner statistics.
Data& Fixture() {
    static Data d = [] {
        Data x;
        x.conn = db::Connection::Open(":memory:");
        x.conn->Execute("CREATE TABLE DRAVO_MAT.PRODUTO (CODIGO NUMBER(9) PRIMARY KEY, DESCRICAO VARCHAR2(60))");
        x.conn->Execute("CREATE TABLE DRAVO_VEN.NOTA_FISCAL (NUMERO NUMBER(9) PRIMARY KEY, EMPRESA NUMBER(4), DATA_EMISSAO DATE)");
        x.conn->Execute("CREATE TABLE DRAVO_VEN.ITEM_NOTA (NOTA NUMBER(9), PRODUTO NUMBER(9), QUANTIDADE NUMBER(15,3), PRECO NUMBER(15,2))");
        auto* db = relp_bench::RawHandle(*x.conn);
        Exec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"DRAVO_MAT.PRODUTO\" VALUES (?1, ?2)", -1, &st, nullptr);
        for (int p = 1; p <= 500; ++p) {
            std::string name = "Produto " + std::to_string(p);
            sqlite3_bind_int(st, 1, p);
            sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        long items = Rows();
        // Five items per invoice: item i belongs to invoice 1 + i/5, so items 0..4 go to invoice
        // 1.
        long notes = items / 5;
        x.ini = rtl::EncodeDate(2025, 1, 1);
        x.fim = rtl::EncodeDate(2025, 12, 31);
        uint64_t seed = 12345;
        // A linear congruential generator with a fixed seed, so every run builds the same data. It
        // keeps the high bits (>> 33) and reduces them modulo n.
        auto rnd = [&seed](uint64_t n) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return (seed >> 33) % n;
        };
        sqlite3_prepare_v2(db, "INSERT INTO \"DRAVO_VEN.NOTA_FISCAL\" VALUES (?1, ?2, ?3)", -1, &st, nullptr);
        for (long n = 1; n <= notes; ++n) {
            sqlite3_bind_int64(st, 1, n);
            // Companies 1..3, so the report's empresa = 1 keeps about a third of the invoices.
            sqlite3_bind_int(st, 2, static_cast<int>(1 + rnd(3)));
            // One of 365 days from ini, plus a random second of that day as a fraction. TRUNC then
            // groups the invoices by day.
            sqlite3_bind_double(st, 3, x.ini + static_cast<double>(rnd(365)) + static_cast<double>(rnd(86400)) / 86400.0);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, "INSERT INTO \"DRAVO_VEN.ITEM_NOTA\" VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr);
        for (long i = 0; i < items; ++i) {
            sqlite3_bind_int64(st, 1, 1 + i / 5);
            sqlite3_bind_int(st, 2, static_cast<int>(1 + rnd(500)));
            // Quantity 0.1..100.0 in steps of 0.1. Price (100 + 0..99999) / 100, which is
            // 1.00..1000.99.
            sqlite3_bind_double(st, 3, static_cast<double>(1 + rnd(1000)) / 10.0);
            sqlite3_bind_double(st, 4, static_cast<double>(100 + rnd(100000)) / 100.0);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec(db, "CREATE INDEX \"DRAVO_VEN.ITEM_NOTA_I1\" ON \"DRAVO_VEN.ITEM_NOTA\" (NOTA)");
        Exec(db, "COMMIT");
        Exec(db, "ANALYZE");
        // the very text db::Query prepares: the same catalog (column types by table) and writer
        x.translated = x.conn->EngineText(kReport);
        // The binary text is the translated one with the layer's decimal helpers replaced.
        // ora_r15( becomes a bare "(", which keeps the parentheses balanced. Each search starts
        // again from the beginning, and ends because no replacement contains what it replaced. A
        // helper that is absent leaves the text as it is.
        x.binary = x.translated;
        auto swap = [&x](const std::string& from, const std::string& to) {
            for (size_t at; (at = x.binary.find(from)) != std::string::npos;) x.binary.replace(at, from.size(), to);
        };
        swap("ora_sum(", "sum(");
        swap("ora_r15(", "(");
        swap("ora_add(", "bench_add(");
        // Registered on the raw handle, so the binary text can be prepared there. It adds its two
        // arguments as doubles.
        sqlite3_create_function_v2(db, "bench_add", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   [](sqlite3_context* c, int, sqlite3_value** v) {
                                       sqlite3_result_double(c, sqlite3_value_double(v[0]) + sqlite3_value_double(v[1]));
                                   },
                                   nullptr, nullptr, nullptr);
        return x;
    }();
    return d;
}

// Preparation and binding happen inside the timed loop, as the layer's Close and Open happen
// inside its loop. Each row reads every column with the type the report yields: day as a double,
// product as an integer, description as text, and the three sums as doubles. The rows counter
// keeps the last iteration's count.
void RunRaw(benchmark::State& state, const std::string& sql) {
    Data& d = Fixture();
    auto* db = relp_bench::RawHandle(*d.conn);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        sqlite3_bind_int(st, 1, 1);
        sqlite3_bind_double(st, 2, d.ini);
        sqlite3_bind_double(st, 3, d.fim);
        double sum = 0;
        long rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_double(st, 0) + sqlite3_column_int(st, 1) + sqlite3_column_double(st, 3) +
                   sqlite3_column_double(st, 4) + sqlite3_column_double(st, 5);
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = static_cast<double>(rows);
    }
}

void BM_RawSqlite(benchmark::State& state) { RunRaw(state, Fixture().translated); }
// What decimal NUMBER costs: the same statement with binary sums and products.
void BM_RawBinary(benchmark::State& state) { RunRaw(state, Fixture().binary); }

// Parameters are set again after each Close, and the six fields are looked up after each Open. The
// description is touched through its raw string, as the raw side touches column_text, so both
// sides do the same work per row.
void BM_Query(benchmark::State& state) {
    Data& d = Fixture();
    db::Query q(d.conn.get());
    q.SQL().SetText(kReport);
    for (auto _ : state) {
        q.Close();
        q.ParamByName("empresa").SetAsInteger(1);
        q.ParamByName("ini").SetAsDateTime(d.ini);
        q.ParamByName("fim").SetAsDateTime(d.fim);
        q.Open();
        double sum = 0;
        db::Field& dia = q.FieldByName("DIA");
        db::Field& prod = q.FieldByName("PRODUTO");
        db::Field& desc = q.FieldByName("DESCRICAO");
        db::Field& qtd = q.FieldByName("QTD");
        db::Field& val = q.FieldByName("VALOR");
        db::Field& tot = q.FieldByName("TOTAL_PRODUTO");
        for (q.First(); !q.Eof(); q.Next()) {
            sum += dia.AsDateTime() + prod.AsInteger() + qtd.AsFloat() + val.AsFloat() + tot.AsFloat();
            benchmark::DoNotOptimize(desc.AsVariant().RawString().data());
        }
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = static_cast<double>(q.RecordCount());
    }
}

BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawBinary)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A hierarchical query (START WITH / CONNECT BY over an indexed parent column) against a
// hand-written recursive query on the same connection; the layer keeps Oracle's loop test and order.
const char* kTree =
    "SELECT LEVEL, c.ID, c.NOME, c.VALOR FROM DRAVO_FIS.CONTA c START WITH c.PAI IS NULL CONNECT BY PRIOR c.ID = c.PAI";
// the baseline: the same rows in the same order, with binary arithmetic and no loop test
const char* kRaw =
    "WITH RECURSIVE h(ID, NOME, VALOR, L, K) AS (SELECT ID, NOME, VALOR, 1, printf('%010d', ID) FROM \"DRAVO_FIS.CONTA\" "
    "WHERE PAI IS NULL UNION ALL SELECT c.ID, c.NOME, c.VALOR, h.L + 1, h.K || printf('%010d', c.ID) FROM \"DRAVO_FIS.CONTA\" c "
    "JOIN h ON c.PAI = h.ID) SELECT L, ID, NOME, VALOR FROM h ORDER BY K";

// a chart of accounts of one account per 50 invoice items (20,000 by default)
db::Connection& TreeConn() {
    // A connection of its own, apart from Fixture's. For id > 10, the parent is 1 + (id·7919) %
    // (id/10 + 1), which is always in 1..id/10 + 1 and so below id. The accounts therefore form
    // ten trees with no loops. For id = 25: 197975 % 3 = 2, so the parent is 3.
    static std::unique_ptr<db::Connection> conn = [] {
        auto c = db::Connection::Open(":memory:");
        c->Execute("CREATE TABLE DRAVO_FIS.CONTA (ID NUMBER(9) PRIMARY KEY, PAI NUMBER(9), NOME VARCHAR2(40), VALOR NUMBER(15,2))");
        auto* db = relp_bench::RawHandle(*c);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"DRAVO_FIS.CONTA\" VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr);
        // ten roots, every other account under one of the first tenth of the accounts before it
        for (long id = 1; id <= Rows() / 50; ++id) {
            sqlite3_bind_int64(st, 1, id);
            if (id <= 10) sqlite3_bind_null(st, 2);
            else sqlite3_bind_int64(st, 2, 1 + (id * 7919) % (id / 10 + 1));
            std::string name = "Conta " + std::to_string(id);
            sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            // Values 0.0..99.9, repeating every thousand accounts.
            sqlite3_bind_double(st, 4, static_cast<double>(id % 1000) / 10.0);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        // One string, three statements, which sqlite3_exec runs in turn. The index on PAI serves
        // both the CONNECT BY join and the recursive join c.PAI = h.ID.
        sqlite3_exec(db, "CREATE INDEX \"DRAVO_FIS.CONTA_PAI\" ON \"DRAVO_FIS.CONTA\" (PAI); COMMIT; ANALYZE", nullptr, nullptr, nullptr);
        return c;
    }();
    return *conn;
}

// The K path key joins ten-digit, zero-padded ids. A child's key extends its parent's, so ORDER BY
// K lists the tree depth-first, with siblings in id order.
void BM_RawRecursive(benchmark::State& state) {
    auto* db = relp_bench::RawHandle(TreeConn());
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kRaw, -1, &st, nullptr);
        double sum = 0;
        long rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_int(st, 0) + sqlite3_column_int(st, 1) + sqlite3_column_double(st, 3);
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = static_cast<double>(rows);
    }
}

void BM_TreeQuery(benchmark::State& state) {
    db::Query q(&TreeConn());
    q.SQL().SetText(kTree);
    for (auto _ : state) {
        q.Close();
        q.Open();
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            // Columns by position, LEVEL, ID, NOME, VALOR, the same order the raw query reads.
            sum += q.Fields(0).AsInteger() + q.Fields(1).AsInteger() + q.Fields(3).AsFloat();
            benchmark::DoNotOptimize(q.Fields(2).AsVariant().RawString().data());
        }
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = static_cast<double>(q.RecordCount());
    }
}

BENCHMARK(BM_RawRecursive)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_TreeQuery)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Only iteration runs with a positive iteration count are kept; aggregates are skipped.
// GetAdjustedCPUTime is the CPU time per iteration in the benchmark's unit, here milliseconds.
// Samples build up across calls, and every call sorts them again and takes the upper middle. So
// with interleaved repetitions arriving one at a time, times always holds the median of all
// repetitions seen so far.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // The median repetition of each: robust against bursts of other work on the machine.
        for (const auto& r : runs) {
            if (r.iterations <= 0 || r.run_type != Run::RT_Iteration) continue;
            samples[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
        }
        for (auto& [name, v] : samples) {
            std::sort(v.begin(), v.end());
            times[name] = v[v.size() / 2];
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Left sorted by each ReportRuns, so main reads the minimum and maximum as front() and back().
    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions interleaved in random order, so both sides see the same machine load.
    std::vector<char*> args(argv, argv + argc);
    std::string rep = "--benchmark_repetitions=5", mix = "--benchmark_enable_random_interleaving=true";
    bool hasRep = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) hasRep = true;
    // A repetition count from the caller is kept. Interleaving is always added.
    if (!hasRep) args.push_back(rep.data());
    args.push_back(mix.data());
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    // Generating the data here keeps it out of the first benchmark's timing.
    Fixture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Checked with count first, so a benchmark that was filtered out gives 0 and the ratio is
    // skipped.
    double raw = reporter.times.count("BM_RawSqlite") ? reporter.times["BM_RawSqlite"] : 0;
    double layer = reporter.times.count("BM_Query") ? reporter.times["BM_Query"] : 0;
    if (raw > 0 && layer > 0) {
        std::printf("dialect layer ratio (raw sqlite CPU time / db::Query CPU time, median repetitions): %.3f (target >= 0.9)\n",
                    raw / layer);
        // How far the repetitions lie apart: a ratio is worth only as much as its spread allows.
        for (const char* name : {"BM_RawSqlite", "BM_Query"}) {
            const auto& v = reporter.samples[name];
            double med = reporter.times[name];
            std::printf("  %-12s %zu repetitions: median %.2f ms, min %.2f, max %.2f, spread (max - min) / median %.1f%%\n", name,
                        v.size(), med, v.front(), v.back(), med > 0 ? 100.0 * (v.back() - v.front()) / med : 0.0);
        }
        const auto& r = reporter.samples["BM_RawSqlite"];
        const auto& l = reporter.samples["BM_Query"];
        // The extremes pair the fastest raw repetition with the slowest layer one, and the
        // reverse. For raw 88..92 ms and layer 98..104 ms, the range is 88/104 = 0.846 to 92/98 =
        // 0.939.
        std::printf("  ratio range over the repetitions: %.3f .. %.3f\n", r.front() / l.back(), r.back() / l.front());
        // Below 1 means the decimal NUMBER text costs more. A binary median of 60 ms against a raw
        // median of 90 ms gives 0.667.
        double binary = reporter.times.count("BM_RawBinary") ? reporter.times["BM_RawBinary"] : 0;
        if (binary > 0)
            std::printf("decimal NUMBER ratio (raw binary-arithmetic text / raw decimal text, median): %.3f, range %.3f .. %.3f\n",
                        binary / raw, reporter.samples["BM_RawBinary"].front() / r.back(),
                        reporter.samples["BM_RawBinary"].back() / r.front());
    }
    // Above 1 means the layer's hierarchical query runs faster than the raw recursive one.
    double tree = reporter.times.count("BM_RawRecursive") ? reporter.times["BM_RawRecursive"] : 0;
    double treeLayer = reporter.times.count("BM_TreeQuery") ? reporter.times["BM_TreeQuery"] : 0;
    if (tree > 0 && treeLayer > 0)
        std::printf("hierarchical query ratio (raw recursive CPU time / db::Query CPU time, median): %.3f\n", tree / treeLayer);
    benchmark::Shutdown();
    return 0;
}
