// Cost of a hierarchical query: a chart of accounts (START WITH / CONNECT BY over an indexed parent
// column) through db::Query against a hand-written recursive query run by raw sqlite3 on the same
// connection. Prints raw time / layer time; the layer keeps Oracle's loop test and row order.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/query.h"

namespace {

// LEVEL is 1 at each root, and each parent comes before its children; kRaw gets the same order by
// sorting on a path of ten-digit IDs, e.g. 00000000030000000025 for account 25 under root 3.
const char* kTree =
    "SELECT LEVEL, c.ID, c.NOME, c.VALOR FROM DRAVO_FIS.CONTA c START WITH c.PAI IS NULL CONNECT BY PRIOR c.ID = c.PAI";
// the baseline: the same rows in the same order, with binary arithmetic and no loop test
const char* kRaw =
    "WITH RECURSIVE h(ID, NOME, VALOR, L, K) AS (SELECT ID, NOME, VALOR, 1, printf('%010d', ID) FROM \"DRAVO_FIS.CONTA\" "
    "WHERE PAI IS NULL UNION ALL SELECT c.ID, c.NOME, c.VALOR, h.L + 1, h.K || printf('%010d', c.ID) FROM \"DRAVO_FIS.CONTA\" c "
    "JOIN h ON c.PAI = h.ID) SELECT L, ID, NOME, VALOR FROM h ORDER BY K";

// 20,000 accounts when RELP_BENCH_ROWS is unset; a non-numeric value parses as 0 and leaves the
// table empty.
long Rows() {
    const char* e = std::getenv("RELP_BENCH_ROWS");
    return e ? std::atol(e) : 20000;
}

// Built once, on the first call, and shared by both benchmarks; main calls it first so the fill
// stays out of every timing.
db::Connection& Conn() {
    static std::unique_ptr<db::Connection> conn = [] {
        auto c = db::Connection::Open(":memory:");
        c->Execute("CREATE TABLE DRAVO_FIS.CONTA (ID NUMBER(9) PRIMARY KEY, PAI NUMBER(9), NOME VARCHAR2(40), VALOR NUMBER(15,2))");
        // The fill goes around the layer: one prepared insert is bound, stepped and reset per row,
        // inside one transaction that is committed after the loop.
        auto* db = static_cast<sqlite3*>(c->GetEngine().NativeHandle());
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO \"DRAVO_FIS.CONTA\" VALUES (?1, ?2, ?3, ?4)", -1, &st, nullptr);
        // ten roots, every other account under one of the first tenth of the accounts before it
        for (long id = 1; id <= Rows(); ++id) {
            sqlite3_bind_int64(st, 1, id);
            // IDs 1 to 10 are roots. A later parent falls in 1..id/10+1, always below id, so the
            // tree has no cycles: for id 25, 197975 % 3 = 2, so the parent is 3.
            if (id <= 10) sqlite3_bind_null(st, 2);
            else sqlite3_bind_int64(st, 2, 1 + (id * 7919) % (id / 10 + 1));
            std::string name = "Conta " + std::to_string(id);
            // SQLITE_TRANSIENT makes SQLite copy the text, since name dies with this pass of the
            // loop.
            sqlite3_bind_text(st, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 4, static_cast<double>(id % 1000) / 10.0);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        // The index is built after the bulk insert, then COMMIT runs, then ANALYZE, so the planner
        // has statistics for the parent join; exec runs the three in order.
        sqlite3_exec(db, "CREATE INDEX \"DRAVO_FIS.CONTA_PAI\" ON \"DRAVO_FIS.CONTA\" (PAI); COMMIT; ANALYZE", nullptr, nullptr, nullptr);
        return c;
    }();
    return *conn;
}

void BM_RawRecursive(benchmark::State& state) {
    auto* db = static_cast<sqlite3*>(Conn().GetEngine().NativeHandle());
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, kRaw, -1, &st, nullptr);
        double sum = 0;
        long rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Column 0 is L, 1 is ID and 3 is VALOR, the same three that BM_Query sums; NOME is
            // fetched as text and kept live.
            sum += sqlite3_column_int(st, 0) + sqlite3_column_int(st, 1) + sqlite3_column_double(st, 3);
            benchmark::DoNotOptimize(sqlite3_column_text(st, 2));
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = static_cast<double>(rows);
    }
}

// The text is set once; Close comes before Open so that each iteration runs the query afresh.
void BM_Query(benchmark::State& state) {
    db::Query q(&Conn());
    q.SQL().SetText(kTree);
    for (auto _ : state) {
        q.Close();
        q.Open();
        double sum = 0;
        for (q.First(); !q.Eof(); q.Next()) {
            sum += q.Fields(0).AsInteger() + q.Fields(1).AsInteger() + q.Fields(3).AsFloat();
            benchmark::DoNotOptimize(q.Fields(2).AsVariant().RawString().data());
        }
        benchmark::DoNotOptimize(sum);
        state.counters["rows"] = static_cast<double>(q.RecordCount());
    }
}

BENCHMARK(BM_RawRecursive)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Query)->Unit(benchmark::kMillisecond)->MinTime(0.5);

class Times : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Only per-iteration runs are kept, not aggregates; a later run of the same function
        // overwrites an earlier one.
        for (const auto& r : runs)
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration) cpu[r.run_name.function_name] = r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpu;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Conn();
    Times t;
    benchmark::RunSpecifiedBenchmarks(&t);
    // Printed only when both benchmarks ran, since a filter can drop one and the map then yields
    // 0; 40 ms raw against 50 ms through the layer prints 0.800.
    if (t.cpu["BM_RawRecursive"] > 0 && t.cpu["BM_Query"] > 0)
        std::printf("hierarchical query ratio (raw recursive CPU time / db::Query CPU time): %.3f\n",
                    t.cpu["BM_RawRecursive"] / t.cpu["BM_Query"]);
    benchmark::Shutdown();
    return 0;
}
