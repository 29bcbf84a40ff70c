// The new edition's analytic statement from "&Imprime" to its last page written (queries, engine,
// PDF device) against the same query texts, translated once, stepped in raw SQLite on the same
// connection: the sales query, the returns of each billing day, the period totals and the product
// summary. RELP_BENCH_ITEMS sets the invoice items of the seeded year (default 1,000,000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/database.h"
#include "frame/forms/preview.h"
#include "platform/db/connection.h"
#include "platform/db/dialect.h"
#include "platform/db/engine.h"
#include "platform/report/printer.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "reports/sales/new/sales_new_data.h"

namespace fs = std::filesystem;

namespace {

struct Texto {
    std::string sql;
    std::vector<std::string> params;
};

struct Data {
    std::unique_ptr<db::Connection> conn;
    std::map<std::string, Texto> textos;
    TF_RDemonstrativoResultadoVendaNovo* form = nullptr;
    double rawSeconds = 0;
};

Data& Fixture() {
    static Data d = [] {
        Data x;
        long items = 1000000;
        if (const char* e = std::getenv("RELP_BENCH_ITEMS")) items = std::atol(e);
        fs::path path = fs::temp_directory_path() / ("relp_sales_bench_" + std::to_string(items) + ".db");
        if (!fs::exists(path)) {
            erpdb::DemoOptions o;
            o.items = items;
            o.days = 365;
            erpdb::CreateDemoDatabase(path.string(), o);
        }
        x.conn = db::Connection::Open(path.string());
        erpdb::Install(*x.conn);
        frame::SetDatabaseConnection(x.conn.get());
        db::dialect::Catalog cat;
        db::Connection* c = x.conn.get();
        // The ERP routines the text calls, under the engine names the connection registered them by.
        cat.routine = [](const std::string& name, std::string& engineName) {
            using K = db::dialect::Catalog::Kind;
            static const std::map<std::string, K> known = {{"DRAVO.EMPRESAS_PERMITIDAS", K::Table},
                                                           {"DRAVO_MAT.CUSTO_MEDIO_CAPOTE", K::Scalar},
                                                           {"DRAVO_MAT.CUSTO_MEDIO", K::Scalar},
                                                           {"DRAVO_VEN.RATEIO_FRETE_ITEM", K::Scalar}};
            auto it = known.find(name);
            if (it == known.end()) return K::None;
            engineName = "ora_";
            for (char ch : name) engineName += ch == '.' ? std::string("__") : std::string(1, ch);
            return it->second;
        };
        cat.columns = [c](const std::string& t) { return c->GetEngine().TableColumns(t); };
        cat.declType = [c](const std::string& t, const std::string& col) { return c->GetEngine().ColumnDeclType(t, col); };
        for (const char* q : {"Q_Relatorio", "Q_Devolucoes", "Q_Total", "Q_ResumoProduto"}) {
            auto tr = db::dialect::Translate(sales_new::Sql(q), cat);
            x.textos[q] = {tr.sql, tr.params};
        }
        x.form = ui::CreateForm<TF_RDemonstrativoResultadoVendaNovo>(nullptr);
        x.form->Show();
        x.form->dbeEmpresa->SetText("1");
        x.form->dbeAlmoxarifado->SetValue(1);
        x.form->cxDataInicial->SetDate(45658);  // the year 2025
        x.form->cxDataFinal->SetDate(46022);
        x.form->rdgTipoRel->SetItemIndex(0);
        x.form->cbAgruparDataFaturramento->SetChecked(true);
        return x;
    }();
    return d;
}

// The panel's binds, by the upper-case names of the translated text.
void Bind(sqlite3_stmt* st, const std::vector<std::string>& params, double inicio = 45658, double fim = 46022) {
    const std::map<std::string, double> valores = {{"P_DATA_INICIAL", inicio}, {"P_DATA_FINAL", fim}, {"CODIGO_ALMOXARIFADO", 1},
                                                   {"EMPRESA", 1}, {"AGRUPAR_FATURAMENTO", 1}};
    for (size_t i = 0; i < params.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::string& p = params[i];
        if (p == "VENDAS") sqlite3_bind_text(st, n, "V", -1, SQLITE_STATIC);
        else if (p == "TRANSFERENCIA") sqlite3_bind_text(st, n, " ", -1, SQLITE_STATIC);
        else if (p == "UF_CLIENTE") sqlite3_bind_null(st, n);
        else {
            auto it = valores.find(p);
            sqlite3_bind_double(st, n, it == valores.end() ? 0.0 : it->second);
        }
    }
}

// Steps a text to its end; the first column's values of the rows when `primeira` is given.
long Roda(sqlite3* db, const Texto& t, double inicio, double fim, std::vector<double>* primeira = nullptr) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, t.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return -1;
    Bind(st, t.params, inicio, fim);
    long rows = 0;
    const int cols = sqlite3_column_count(st);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) sum += sqlite3_column_double(st, c);
        if (primeira) primeira->push_back(sqlite3_column_double(st, 0));
        ++rows;
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return rows;
}

void BM_RawQueries(benchmark::State& state) {
    Data& d = Fixture();
    auto* db = static_cast<sqlite3*>(d.conn->GetEngine().NativeHandle());
    sqlite3_exec(db, "DELETE FROM \"DRAVO.CLAUSULA_IN\" WHERE CHAVE = 2; INSERT INTO \"DRAVO.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (2, 1)",
                 nullptr, nullptr, nullptr);
    // The billing dates of the sales query, found once: the day footers re-open the returns for each.
    Texto datas = d.textos["Q_Relatorio"];
    datas.sql = "SELECT DISTINCT DATA_FATURAMENTO FROM (" + datas.sql + ")";
    std::vector<double> dias;
    Roda(db, datas, 45658, 46022, &dias);
    long rows = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        rows = Roda(db, d.textos["Q_Relatorio"], 45658, 46022);
        if (rows < 0) {
            state.SkipWithError(sqlite3_errmsg(db));
            return;
        }
        for (double dia : dias) Roda(db, d.textos["Q_Devolucoes"], dia, dia);
        Roda(db, d.textos["Q_Total"], 45658, 46022);
        Roda(db, d.textos["Q_ResumoProduto"], 45658, 46022);
        d.rawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["days"] = static_cast<double>(dias.size());
}

// The same queries through the form, the report engine and the PDF device.
void BM_AnalyticStatement(benchmark::State& state) {
    Data& d = Fixture();
    report::SetPrinters({});
    frame::InstallReportDevices();
    const std::string pdf = (fs::temp_directory_path() / "relp_sales_novo_bench.pdf").string();
    int pages = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
        user.Attach();
        ui::App().Dispatch(d.form->B_Imprime, [&] { d.form->B_Imprime->Click(); });
        pages = d.form->PPR_ResultadoVenda->PreparedPageCount();
        ui::App().SetUser(nullptr);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["pages"] = pages;
    if (d.rawSeconds > 0) state.counters["ratio_to_raw"] = seconds / d.rawSeconds;
}

}  // namespace

BENCHMARK(BM_RawQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
