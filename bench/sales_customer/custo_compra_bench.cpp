// The customer edition's purchase-cost block (key 22 of the IN-list table) over a seeded year,
// against the same result written by hand as one SQLite statement on the same connection. Both
// must give the same rows; the ratio of their times is printed. RELP_BENCH_ITEMS sets the
// invoice items of the seeded year (default 1,000,000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "bench/raw_sqlite.h"
#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "reports/sales/customer/sales_customer_data.h"

namespace fs = std::filesystem;

namespace {

// The block's meaning, written for SQLite: products ordered from 60 days before the period to its
// end, their purchases back to 90 days before it, the nearest window with a purchase averaged.
constexpr const char* kAgregado = R"(
WITH k AS (SELECT NUMERO FROM "DRAVO.CLAUSULA_IN" WHERE CHAVE = 2),
todas AS (SELECT (NOT EXISTS (SELECT 1 FROM k)) OR EXISTS (SELECT 1 FROM k WHERE NUMERO = 0) AS t),
prod AS (SELECT DISTINCT p.SEQUENCIAL_PRODUTO, p.CODIGO_PRODUTO, p.CODIGO_MATERIAL
           FROM "DRAVO_VEN.PEDIDO" pe
           JOIN "DRAVO_VEN.ITEM_PEDIDO" ip ON ip.SEQUENCIAL_PEDIDO = pe.SEQUENCIAL_PEDIDO
           JOIN "DRAVO_VEN.PRODUTO" p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO
          WHERE pe.DATA_EMISSAO BETWEEN ?1 - 60 AND ?2
            AND ((SELECT t FROM todas) OR pe.CODIGO_EMPRESA IN (SELECT NUMERO FROM k))),
compras AS (SELECT pr.SEQUENCIAL_PRODUTO, pr.CODIGO_PRODUTO, ie.VALOR_TOTAL v, ie.QUANTIDADE q,
                   CASE WHEN ne.DATA_ENTRADA >= ?1 THEN 1 WHEN ne.DATA_ENTRADA >= ?1 - 30 THEN 2
                        WHEN ne.DATA_ENTRADA >= ?1 - 60 THEN 3 ELSE 4 END j
              FROM prod pr
              JOIN "DRAVO_MAT.ITEM_ENTRADA" ie ON ie.CODIGO_MATERIAL = pr.CODIGO_MATERIAL
              JOIN "DRAVO_MAT.NOTA_ENTRADA" ne ON ne.SEQUENCIAL_NOTA_ENTRADA = ie.SEQUENCIAL_NOTA_ENTRADA
              JOIN "DRAVO_MAT.CATEGORIA_NOTA_ENTRADA" ce ON ce.SEQUENCIAL_CATEGORIA_ENTRADA = ne.SEQUENCIAL_CATEGORIA_ENTRADA
             WHERE ne.DATA_ENTRADA BETWEEN ?1 - 90 AND ?2 AND ne.SITUACAO = 'F' AND ie.QUANTIDADE > 0
               AND ((SELECT t FROM todas) OR ne.CODIGO_EMPRESA IN (SELECT NUMERO FROM k))),
primeira AS (SELECT SEQUENCIAL_PRODUTO, MIN(j) j FROM compras GROUP BY SEQUENCIAL_PRODUTO)
INSERT INTO "DRAVO.CLAUSULA_IN" (CHAVE, NUMERO, CARACTER)
SELECT 22, 1.0 * SUM(c.v) / SUM(c.q), c.CODIGO_PRODUTO
  FROM compras c JOIN primeira f ON f.SEQUENCIAL_PRODUTO = c.SEQUENCIAL_PRODUTO AND f.j = c.j
 GROUP BY c.SEQUENCIAL_PRODUTO, c.CODIGO_PRODUTO
HAVING 1.0 * SUM(c.v) / SUM(c.q) > 0
)";

// State shared by both benchmarks and main: the fixture, plus the time, row count and sum of each
// side's last iteration. The counts start at -1, so if only one side ran, its count cannot equal
// the other's and main reports a difference.
struct Data {
    std::unique_ptr<db::Connection> conn;
    sqlite3* raw = nullptr;
    double inicial = 0, final_ = 0;
    double oursSeconds = 0, rawSeconds = 0;
    long oursRows = -1, rawRows = -1;
    double oursSum = 0, rawSum = 0;
};

// Built once, on the first call, as a function-local static, so both benchmarks and main share one
// connection and one seeded file.
Data& Fixture() {
    static Data d = [] {
        Data x;
        long items = 1000000;
        if (const char* e = std::getenv("RELP_BENCH_ITEMS")) items = std::atol(e);
        // The file is named by item count and reused when it exists, so only the first run at a
        // given count pays for seeding. For example, RELP_BENCH_ITEMS=50000 gives
        // relp_sales_bench_50000.db in the temp directory.
        const fs::path path = fs::temp_directory_path() / ("relp_sales_bench_" + std::to_string(items) + ".db");
        if (!fs::exists(path)) {
            erpdb::DemoOptions o;
            o.items = items;
            o.days = 365;
            erpdb::CreateDemoDatabase(path.string(), o);
        }
        x.conn = db::Connection::Open(path.string());
        // Runs on every open, whether the file was just seeded or reused.
        erpdb::Install(*x.conn);
        // A raw handle on the same connection, so the hand-written statement sees the same tables
        // and the key-2 rows written below.
        x.raw = relp_bench::RawHandle(*x.conn);
        // The seeded year's second half, so all four windows reach into seeded purchases.
        x.inicial = rtl::EncodeDate(2025, 7, 1);
        x.final_ = rtl::EncodeDate(2025, 12, 31);
        // Key 2 is left holding only company 1. In kAgregado this makes `todas` false, since k is
        // neither empty nor holds 0, so both CTEs filter by CODIGO_EMPRESA IN (1).
        x.conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 2");
        x.conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 1)");
        return x;
    }();
    return d;
}

// Rows and the sum of key 22, then the key emptied for the next run.
void Resultado(Data& d, long& linhas, double& soma) {
    // TOTAL returns 0.0 rather than NULL when key 22 has no rows, so soma is always a number.
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(d.raw, R"(SELECT COUNT(*), TOTAL(NUMERO) FROM "DRAVO.CLAUSULA_IN" WHERE CHAVE = 22)", -1, &s, nullptr);
    if (sqlite3_step(s) == SQLITE_ROW) {
        linhas = sqlite3_column_int64(s, 0);
        soma = sqlite3_column_double(s, 1);
    }
    sqlite3_finalize(s);
    // Without this delete, each iteration would add to the previous rows, and the next side's
    // count would include them.
    d.conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 22");
}

// The query is built inside the loop, so its preparation is part of the timed span. The count and
// the clearing of key 22 run after the clock stops.
void Bloco(benchmark::State& state) {
    Data& d = Fixture();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        db::Query q;
        q.SetConnection(d.conn.get());
        q.SQL().SetText(sales_customer::Sql("Q_ExecutaCusto"));
        q.ParamByName("p_data_inicial").SetAsDateTime(d.inicial);
        q.ParamByName("p_data_final").SetAsDateTime(d.final_);
        q.ExecSQL();
        // Overwritten each iteration: only the last of the three runs reaches main.
        d.oursSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Resultado(d, d.oursRows, d.oursSum);
    }
    state.counters["rows"] = static_cast<double>(d.oursRows);
}

// ?1 and ?2 are bound as the numbers EncodeDate returned. The statement's arithmetic (?1 - 60, ?1
// - 90) counts one unit as one day.
void AgregadoSqlite(benchmark::State& state) {
    Data& d = Fixture();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(d.raw, kAgregado, -1, &s, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(d.raw));
            return;
        }
        sqlite3_bind_double(s, 1, d.inicial);
        sqlite3_bind_double(s, 2, d.final_);
        // On a step error, the statement is still finalized, and the time and key-22 result are
        // still recorded.
        if (sqlite3_step(s) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(d.raw));
        sqlite3_finalize(s);
        d.rawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        Resultado(d, d.rawRows, d.rawSum);
    }
    state.counters["rows"] = static_cast<double>(d.rawRows);
}

// Registered first, so the hand-written statement runs before the block. Both sides get exactly
// three iterations.
BENCHMARK(AgregadoSqlite)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(Bloco)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const Data& d = Fixture();
    // Equal means the same row count and sums within a relative 1e-6 plus an absolute 1e-9. For
    // example, a raw sum of 1000 allows a gap of about 0.001.
    const bool iguais = d.oursRows == d.rawRows && std::fabs(d.oursSum - d.rawSum) <= 1e-6 * std::fabs(d.rawSum) + 1e-9;
    // The ratio is block time over hand-written time, printed as 0 when the hand-written side
    // never recorded a time.
    std::printf("bloco de custo de compra: %.3f s, agregado em sqlite3: %.3f s, razão %.2f; chave 22: %ld linhas (%s)\n",
                d.oursSeconds, d.rawSeconds, d.rawSeconds > 0 ? d.oursSeconds / d.rawSeconds : 0.0, d.oursRows,
                iguais ? "iguais ao agregado" : "DIFERENTES do agregado");
    benchmark::Shutdown();
    // The exit status is 1 when the results differ, so a script can fail on it.
    return iguais ? 0 : 1;
}
