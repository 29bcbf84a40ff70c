// Demo generator throughput: rows per second of erpdb::CreateDemoDatabase against the same rows
// (read back from its output) bulk-inserted with raw sqlite3 prepared statements into the same
// schema, with the same pragmas, one transaction and the same indexes. Prints the ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "erpdb/schema.h"
#include "erpdb/seed.h"

namespace {

// Both benchmarks generate with this item count, so they handle the same rows.
const int64_t kItems = 100000;

// The baseline's own handle runs the same scripts straight on the engine.
void RawExec(sqlite3* db, std::string_view sql) {
    // sqlite3_exec may fail without setting err, hence the fallback to the handle's message. Any
    // failure ends the whole process.
    char* err = nullptr;
    if (sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        std::exit(1);
    }
}

// Prefixed with the process id, so two runs at once do not share a file.
std::string Temp(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name)).string();
}

using Value = std::variant<std::monostate, int64_t, double, std::string, std::vector<unsigned char>>;
// Cells are row-major: row r, column i sits at index r * columns + i.
struct Table {
    std::string name;
    int columns = 0;
    std::vector<Value> cells;  // row-major
};
std::vector<Table>& Rows() {
    static std::vector<Table> rows;
    return rows;
}
int64_t RowCount() {
    int64_t n = 0;
    // The max keeps a zero column count from dividing by zero.
    for (auto& t : Rows()) n += static_cast<int64_t>(t.cells.size()) / std::max(1, t.columns);
    return n;
}

// The generator's own output, kept in memory as the baseline's input.
void LoadRows(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid", -1,
                       &st, nullptr);
    std::vector<std::string> names;
    while (sqlite3_step(st) == SQLITE_ROW) names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (auto& n : names) {
        Table t{n, 0, {}};
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + n + "\" ORDER BY rowid").c_str(), -1, &st, nullptr);
        t.columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < t.columns; ++i) {
                // The type is taken per cell, not per column, so a column holding mixed storage
                // classes keeps each value's own class.
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: t.cells.emplace_back(static_cast<int64_t>(sqlite3_column_int64(st, i))); break;
                case SQLITE_FLOAT: t.cells.emplace_back(sqlite3_column_double(st, i)); break;
                case SQLITE_TEXT: t.cells.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)))); break;
                case SQLITE_BLOB: {
                    auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
                    t.cells.emplace_back(std::vector<unsigned char>(p, p + sqlite3_column_bytes(st, i)));
                    break;
                }
                default: t.cells.emplace_back(std::monostate{});
                }
            }
        }
        sqlite3_finalize(st);
        Rows().push_back(std::move(t));
    }
    sqlite3_close(db);
}

// Each iteration generates the whole file again at the same path. Only the last iteration's file
// is read back, and only if no rows were loaded yet.
void BM_Generator(benchmark::State& state) {
    std::string path = Temp("seed_bench_gen.db");
    int64_t rows = 0;
    for (auto _ : state) {
        erpdb::DemoOptions o;
        o.items = kItems;
        rows = erpdb::CreateDemoDatabase(path, o).rows;
    }
    state.counters["rows"] = static_cast<double>(rows);
    // An iteration-invariant rate multiplies the value by the iteration count and divides by
    // elapsed time. For example, 300,000 rows over 5 iterations in 2.5 s gives 600,000 rows/s.
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsIterationInvariantRate);
    if (Rows().empty()) LoadRows(path);
    std::filesystem::remove(path);
}

void BM_RawSqliteInsert(benchmark::State& state) {
    std::string path = Temp("seed_bench_raw.db");
    // The same options as BM_Generator, so the rows match. The file made here sits at the
    // baseline's path and is removed by the first iteration.
    if (Rows().empty()) {  // run alone: make the same rows first, outside the timing
        erpdb::DemoOptions o;
        o.items = kItems;
        erpdb::CreateDemoDatabase(path, o);
        LoadRows(path);
    }
    for (auto _ : state) {
        // Each iteration starts from a missing file, so the schema script always runs on an empty
        // database.
        std::filesystem::remove(path);
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        for (const char* p : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF", "PRAGMA locking_mode=EXCLUSIVE",
                              "PRAGMA cache_size=-262144", "PRAGMA temp_store=MEMORY"})
            sqlite3_exec(db, p, nullptr, nullptr, nullptr);
        // The schema comes before the transaction, and the indexes are built after all inserts but
        // before COMMIT. ANALYZE runs last, outside the transaction.
        RawExec(db, erpdb::SchemaSql());
        RawExec(db, "BEGIN");
        for (auto& t : Rows()) {
            if (t.name == "DRAVO_MAT.VERSAO_MOVIMENTO") continue;  // the index script adds its row
            // One positional ? per column read by SELECT *. This depends on the schema listing the
            // columns in that same order.
            std::string sql = "INSERT INTO \"" + t.name + "\" VALUES (";
            for (int i = 0; i < t.columns; ++i) sql += i ? ",?" : "?";
            sql += ")";
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
            for (size_t r = 0; r < t.cells.size(); r += static_cast<size_t>(t.columns)) {
                for (int i = 0; i < t.columns; ++i) {
                    const Value& v = t.cells[r + static_cast<size_t>(i)];
                    if (auto* x = std::get_if<int64_t>(&v)) sqlite3_bind_int64(st, i + 1, *x);
                    else if (auto* d = std::get_if<double>(&v)) sqlite3_bind_double(st, i + 1, *d);
                    else if (auto* s = std::get_if<std::string>(&v)) sqlite3_bind_text(st, i + 1, s->data(), static_cast<int>(s->size()), SQLITE_STATIC);
                    else if (auto* b = std::get_if<std::vector<unsigned char>>(&v)) sqlite3_bind_blob(st, i + 1, b->data(), static_cast<int>(b->size()), SQLITE_STATIC);
                    else sqlite3_bind_null(st, i + 1);
                }
                sqlite3_step(st);
                // Reset keeps the bindings, and every column is bound again for the next row.
                sqlite3_reset(st);
            }
            sqlite3_finalize(st);
        }
        RawExec(db, erpdb::IndexSql());
        RawExec(db, "COMMIT");
        RawExec(db, "ANALYZE");
        sqlite3_close(db);
    }
    // The counter is the number of rows read back from the generator's output, not a count of
    // inserts made here.
    double rows = static_cast<double>(RowCount());
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(path);
}

// BM_Generator is registered first, so in a full run the baseline reuses its rows. A filtered run
// of the baseline alone makes them itself.
BENCHMARK(BM_Generator)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawSqliteInsert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only runs that have iterations and a rows_per_s counter are kept, keyed by full benchmark
    // name.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            auto it = r.counters.find("rows_per_s");
            if (r.iterations > 0 && it != r.counters.end()) rate[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> rate;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double gen = 0, raw = 0;
    for (const auto& [name, r] : reporter.rate) {
        // Prefix match, because the reported names carry suffixes such as the min_time setting.
        if (name.rfind("BM_Generator", 0) == 0) gen = r;
        if (name.rfind("BM_RawSqliteInsert", 0) == 0) raw = r;
    }
    // Printed only when both rates were captured.
    if (gen > 0 && raw > 0)
        std::printf("seed generator ratio (generator rows/s / raw sqlite insert rows/s): %.3f\n", gen / raw);
    benchmark::Shutdown();
    return 0;
}
