// Translation time of a long list: a query whose IN list holds n distinct binds against the same
// query with n literals. The counter binds_per_literals is bind time / literal time in the same
// run (target: at most 10 at 20,000 items); the cost must grow with the list, not with its square.
// Times are the thread's CPU time, which other work on a busy machine does not stretch.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "platform/db/connection.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/engine.h"
#include "platform/db/query.h"

namespace {

struct Texts {
    std::string binds, literals;
};

Texts ListOf(long n) {
    Texts t;
    t.binds = "SELECT n.NUMERO, n.VALOR FROM DRAVO_VEN.NOTA n WHERE n.EMPRESA = :empresa AND n.NUMERO IN (";
    t.literals = "SELECT n.NUMERO, n.VALOR FROM DRAVO_VEN.NOTA n WHERE n.EMPRESA = 1 AND n.NUMERO IN (";
    for (long i = 0; i < n; ++i) {
        const char* sep = i ? ", " : "";
        t.binds += sep + std::string(":nota_") + std::to_string(i);
        t.literals += sep + std::to_string(100000 + i);
    }
    t.binds += ")";
    t.literals += ")";
    return t;
}

db::Connection& Conn() {
    static std::unique_ptr<db::Connection> c = [] {
        auto x = db::Connection::Open(":memory:");
        x->Execute("CREATE TABLE DRAVO_VEN.NOTA (NUMERO NUMBER(9) PRIMARY KEY, EMPRESA NUMBER(4), VALOR NUMBER(15,2))");
        return x;
    }();
    return *c;
}

db::dialect::Catalog CatalogOf(db::Connection& c) {
    db::dialect::Catalog cat;
    cat.declType = [&c](const std::string& t, const std::string& col) { return c.GetEngine().ColumnDeclType(t, col); };
    cat.columns = [&c](const std::string& t) { return c.GetEngine().TableColumns(t); };
    return cat;
}

double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const std::string& sql, const db::dialect::Catalog& cat) {
    const double start = CpuNow();
    db::dialect::Translation tr = db::dialect::Translate(sql, cat);
    benchmark::DoNotOptimize(tr.sql.data());
    return CpuNow() - start;
}

// Both texts in every iteration, so the ratio sees one machine load; the iteration's time is the
// bind text's.
void BM_TranslateBindList(benchmark::State& state) {
    const Texts t = ListOf(state.range(0));
    const db::dialect::Catalog cat = CatalogOf(Conn());
    double binds = 0, literals = 0;
    for (auto _ : state) {
        literals += Seconds(t.literals, cat);
        double b = Seconds(t.binds, cat);
        binds += b;
        state.SetIterationTime(b);
    }
    state.counters["binds_per_literals"] = literals > 0 ? binds / literals : 0;
    state.counters["items"] = static_cast<double>(state.range(0));
}

// The road a report takes: the text set on a query, every parameter given by name and the query
// opened; a comment of its own makes each run a text the connection has not translated yet.
double OpenSeconds(db::Query& q, const std::string& sql, long binds, long run) {
    const std::string text = sql + " /* " + std::to_string(run) + " */";
    const double start = CpuNow();
    q.Close();
    q.SQL().SetText(text);
    if (binds > 0) {
        q.ParamByName("empresa").SetAsInteger(1);
        for (long i = 0; i < binds; ++i) q.ParamByName("nota_" + std::to_string(i)).SetAsInteger(100000 + i);
    }
    q.Open();
    benchmark::DoNotOptimize(q.RecordCount());
    return CpuNow() - start;
}

void BM_OpenBindList(benchmark::State& state) {
    const Texts t = ListOf(state.range(0));
    db::Query q(&Conn());
    double binds = 0, literals = 0;
    long run = 0;
    for (auto _ : state) {
        literals += OpenSeconds(q, t.literals, 0, ++run);
        double b = OpenSeconds(q, t.binds, state.range(0), run);
        binds += b;
        state.SetIterationTime(b);
    }
    state.counters["binds_per_literals"] = literals > 0 ? binds / literals : 0;
    state.counters["items"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_OpenBindList)->Arg(2500)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_TranslateBindList)->Arg(2500)->Arg(10000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
