// The analytic statement from "&Imprime" to its last page written (query, engine, PDF device)
// against the same query text, translated once, stepped in raw SQLite on the same connection.
// RELP_BENCH_ITEMS sets the invoice items of the seeded year (default 1,000,000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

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
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "reports/sales/standard/sales_standard_data.h"

namespace fs = std::filesystem;

namespace {

struct Data {
    std::unique_ptr<db::Connection> conn;
    std::string translated;
    std::vector<std::string> params;
    TF_RDemonstrativoResultadoVendaFaturamento* form = nullptr;
    double rawSeconds = 0, formSeconds = 0;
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
                                                           {"DRAVO_MAT.CUSTO_MEDIO_COMPOSTO", K::Scalar},
                                                           {"DRAVO_FIN.CONVERSAO_MOEDAS2", K::Scalar}};
            auto it = known.find(name);
            if (it == known.end()) return K::None;
            engineName = "ora_";
            for (char ch : name) engineName += ch == '.' ? std::string("__") : std::string(1, ch);
            return it->second;
        };
        cat.columns = [c](const std::string& t) { return c->GetEngine().TableColumns(t); };
        cat.declType = [c](const std::string& t, const std::string& col) { return c->GetEngine().ColumnDeclType(t, col); };
        auto tr = db::dialect::Translate(sales_standard::Sql("Q_Relatorio"), cat);
        x.translated = tr.sql;
        x.params = tr.params;
        x.form = ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamento>(nullptr);
        x.form->Show();
        x.form->dbeEmpresa->SetText("1");
        x.form->dbeAlmoxarifado->SetValue(1);
        x.form->cxDataInicial->SetDate(45658);  // the year 2025
        x.form->cxDataFinal->SetDate(46022);
        x.form->rdgTipoRel->SetItemIndex(0);
        return x;
    }();
    return d;
}

// The panel's binds, by the upper-case names of the translated text.
void Bind(sqlite3_stmt* st, const std::vector<std::string>& params) {
    const std::map<std::string, double> valores = {
        {"P_DATA_INICIAL", 45658}, {"P_DATA_FINAL", 46022}, {"CODIGO_ALMOXARIFADO", 1}, {"EMPRESA", 1}, {"FILTRA_MOEDA", 1},
        {"CODIGO_MOEDA", 1},       {"UTILIZA_QUEBRA_MOTIVO", 1}};
    for (size_t i = 0; i < params.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::string& p = params[i];
        if (p == "VENDAS") sqlite3_bind_text(st, n, "V", -1, SQLITE_STATIC);
        else if (p == "TRANSFERENCIA") sqlite3_bind_text(st, n, " ", -1, SQLITE_STATIC);
        else if (p == "CLIENTE_MATRIZ" || p == "DATA_COTACAO" || p == "VALOR_COTACAO") sqlite3_bind_null(st, n);
        else {
            auto it = valores.find(p);
            sqlite3_bind_double(st, n, it == valores.end() ? 0.0 : it->second);
        }
    }
}

double PeakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

void BM_RawQuery(benchmark::State& state) {
    Data& d = Fixture();
    auto* db = static_cast<sqlite3*>(d.conn->GetEngine().NativeHandle());
    // The IN-list row of the company filter, as the run writes it.
    sqlite3_exec(db, "DELETE FROM \"DRAVO.CLAUSULA_IN\" WHERE CHAVE = 2; INSERT INTO \"DRAVO.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (2, 1)",
                 nullptr, nullptr, nullptr);
    long rows = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, d.translated.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            return;
        }
        Bind(st, d.params);
        rows = 0;
        const int cols = sqlite3_column_count(st);
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) sum += sqlite3_column_double(st, c);
            ++rows;
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(sum);
        d.rawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_MB"] = PeakMb();
}

void BM_AnalyticStatement(benchmark::State& state) {
    Data& d = Fixture();
    report::SetPrinters({});
    frame::InstallReportDevices();
    const std::string pdf = (fs::temp_directory_path() / "relp_sales_bench.pdf").string();
    int pages = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
        user.Attach();
        ui::App().Dispatch(d.form->B_Imprime, [&] { d.form->B_Imprime->Click(); });
        pages = d.form->PPR_ResultadoVenda->PreparedPageCount();
        ui::App().SetUser(nullptr);
        d.formSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = PeakMb();
    if (d.rawSeconds > 0) state.counters["ratio_to_raw"] = d.formSeconds / d.rawSeconds;
}

}  // namespace

BENCHMARK(BM_RawQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
