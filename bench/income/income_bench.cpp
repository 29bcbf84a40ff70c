// The income statement over a seeded demo database (RELP_BENCH_ITEMS invoice items, 1,000,000 by
// default): the form's run with its six chained queries and the layout, against the same six texts,
// as the dialect layer translates them, stepped in raw SQLite in the same process. Each side runs
// once untimed first, so both are measured warm. Prints the ratio.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/raw_sqlite.h"
#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/controls/numedit.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "platform/db/connection.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/engine.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"
#include "reports/income/TF_RDemonstrativoResultadoExercicio.h"

namespace {

// Stands in for the person at the screen: any modal form is closed as cancelled and any message is
// answered OK, so the form's run never waits for input.
class CancelUser : public ui::ScriptedUser {
public:
    CancelUser() : ui::ScriptedUser("") {}
    void RunModal(ui::Form& f) override { f.SetModalResult(ui::mrCancel); }
    int AnswerMessage(const ui::MessageRecord&) override { return ui::mrOk; }
};

// Fixture state shared by the three benchmarks. Parameter values are keyed in lower case, because
// both the raw side and the layer side lower-case parameter names before they look them up.
struct Data {
    std::unique_ptr<db::Connection> conn;
    std::map<std::string, rtl::Variant> binds;
    std::map<std::string, double> ratio;
};

// Built once, on the first call. The seeded file stays in the temporary directory under its item
// count, e.g. income_bench_5000.db for RELP_BENCH_ITEMS=5000, and is seeded only when missing, so
// only the first run pays for seeding.
Data& Fixture() {
    static Data d = [] {
        Data x;
        long items = 1000000;
        if (const char* v = std::getenv("RELP_BENCH_ITEMS")) items = std::atol(v);
        auto path = std::filesystem::temp_directory_path() / ("income_bench_" + std::to_string(items) + ".db");
        if (!std::filesystem::exists(path)) {
            erpdb::DemoOptions o;
            o.items = items;
            erpdb::CreateDemoDatabase(path.string(), o);
        }
        x.conn = db::Connection::Open(path.string());
        erpdb::Install(*x.conn);
        RegisterNumEdit();
        // Points the form's data layer at this connection and at company 1.
        frame::SetDatabaseConnection(x.conn.get());
        frame::SetEmpresa(1);
        // The table is emptied, then refilled under key 1 with company 1's active warehouses;
        // clearing it first keeps a reused file from gathering duplicate rows.
        x.conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN");
        x.conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) SELECT 1, CODIGO_ALMOXARIFADO FROM "
                        "DRAVO_MAT.ALMOXARIFADO WHERE CODIGO_EMPRESA = 1 AND ATIVO = 1");
        // The period is the whole of 2026; data_base takes the period's last day.
        const double ini = rtl::EncodeDate(2026, 1, 1), fim = rtl::EncodeDate(2026, 12, 31);
        x.binds = {{"codigo_empresa", rtl::Variant(1)},     {"data_inicial", rtl::Variant(ini)},
                   {"data_final", rtl::Variant(fim)},       {"data_base", rtl::Variant(fim)},
                   {"codigo_empresa_local", rtl::Variant(0)}, {"codigo_familia", rtl::Variant(0)},
                   {"codigo_grupo", rtl::Variant(0)},       {"tipo", rtl::Variant("P")},
                   {"codigo_empenho", rtl::Variant(0)},     {"tipo_data", rtl::Variant("V")},
                   {"listar_movimento_bancario", rtl::Variant(1)}, {"listar_objeto_custo", rtl::Variant(1)},
                   {"listar_credito", rtl::Variant(0)},     {"lucro_bruto", rtl::Variant(1000.0)},
                   {"desconto_cliente", rtl::Variant(1.0)}, {"juros_cliente", rtl::Variant(1.0)},
                   {"desconto_fornecedor", rtl::Variant(1.0)}, {"juros_fornecedor", rtl::Variant(1.0)},
                   {"total_despesas", rtl::Variant(-10.0)}, {"valor_venda", rtl::Variant(100.0)}};
        return x;
    }();
    return d;
}

void BM_Statement(benchmark::State& state) {
    Data& d = Fixture();
    // Fixes the clock at noon on the period's last day, so runs are alike whatever date the bench
    // runs.
    rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 12, 31) + 0.5; });
    CancelUser user;
    ui::App().SetUser(&user);
    auto* f = ui::CreateForm<TF_RDemonstrativoResultadoExercicio>(&ui::App());
    f->Show();
    f->Edt_DataInicio->SetDate(rtl::EncodeDate(2026, 1, 1));
    f->ChkBxMovimentacaoBancaria->SetChecked(true);
    f->ChkBxQuebrarObjetoCusto->SetChecked(true);
    // One run is the Visualiza click, with an EAbort swallowed, followed by preparing the report;
    // Prepare runs whether or not the click ended in EAbort.
    auto corre = [f] {
        try {
            f->B_Visualiza->Click();
        } catch (const rtl::EAbort&) {
        }
        f->ppReport->Prepare();
    };
    corre();  // warms the connection's translations, the cost functions' caches and the pages read
    for (auto _ : state) {
        corre();
        state.counters["pages"] = f->ppReport->PreparedPageCount();
    }
    // Detaches the user before the local goes out of scope, then frees the form.
    ui::App().SetUser(nullptr);
    ui::Free(f);
    (void)d;
}

// The kind of an ERP routine as the raw handle knows it: registered table functions are
// eponymous modules, scalars are functions; both under the connection's engine name for them.
db::dialect::Catalog::Kind KindOnHandle(sqlite3* db, const std::string& name, std::string& engineName) {
    using K = db::dialect::Catalog::Kind;
    // The engine name is "ora_" plus the name with each dot replaced by two underscores, e.g.
    // PKG.CALC becomes ora_PKG__CALC.
    std::string engine = "ora_";
    for (char ch : name) engine += ch == '.' ? std::string("__") : std::string(1, ch);
    // A one-row lookup with the engine name bound to ?1; a failed prepare counts as not found, and
    // finalizing a null statement is a no-op in SQLite.
    auto has = [db, &engine](const char* sql) {
        sqlite3_stmt* st = nullptr;
        bool found = false;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, engine.c_str(), -1, SQLITE_TRANSIENT);
            found = sqlite3_step(st) == SQLITE_ROW;
        }
        sqlite3_finalize(st);
        return found;
    };
    // Modules are tried before functions, so a name registered as both is reported as a table.
    // Both lookups ignore case, and engineName is written only on a match.
    if (has("SELECT 1 FROM pragma_module_list WHERE lower(name) = lower(?1)")) {
        engineName = engine;
        return K::Table;
    }
    if (has("SELECT 1 FROM pragma_function_list WHERE lower(name) = lower(?1)")) {
        engineName = engine;
        return K::Scalar;
    }
    return K::None;
}

// The six texts are translated once, before any timing, with a catalog whose routine lookup reads
// the raw handle; each run then prepares, binds and steps them.
void BM_RawSqlite(benchmark::State& state) {
    Data& d = Fixture();
    auto* db = relp_bench::RawHandle(*d.conn);
    db::dialect::Catalog cat;
    cat.routine = [db](const std::string& n, std::string& engineName) { return KindOnHandle(db, n, engineName); };
    cat.declType = [&d](const std::string& t, const std::string& c) { return d.conn->GetEngine().ColumnDeclType(t, c); };
    cat.columns = [&d](const std::string& t) { return d.conn->GetEngine().TableColumns(t); };
    struct Texto {
        std::string sql;
        std::vector<std::string> params;  // upper case, by bind index ?1, ?2, ...
    };
    std::vector<Texto> textos;
    for (const char* n : {"Qr_Relatorio", "Qr_Recebimentos", "Qr_Pagamento", "Qr_DespesaContabil",
                          "Qr_LucroBrutoAtualizado", "Qr_LucroLiquido"}) {
        // tr.params names the bind slots in order, the first for ?1.
        db::dialect::Translation tr = db::dialect::Translate(SqlDemonstrativo(n), cat);
        textos.push_back({tr.sql, tr.params});
    }
    auto corre = [&]() -> long {
        long rows = 0;
        for (const Texto& t : textos) {
            sqlite3_stmt* st = nullptr;
            // A text that SQLite cannot prepare marks the benchmark failed and ends the run with
            // -1.
            if (sqlite3_prepare_v2(db, t.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(db));
                return -1;
            }
            for (size_t i = 0; i < t.params.size(); ++i) {
                std::string n = t.params[i];
                // The name is lower-cased to match the binds map; a name not in the map is
                // skipped, and its slot stays unbound, which SQLite reads as NULL.
                std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
                auto it = d.binds.find(n);
                if (it == d.binds.end()) continue;
                const int at = static_cast<int>(i) + 1;
                const rtl::Variant& v = it->second;
                // Strings bind as text and every other value as a double, so codigo_empresa binds
                // as the real 1.0.
                if (v.IsString()) sqlite3_bind_text(st, at, v.ToString().c_str(), -1, SQLITE_TRANSIENT);
                else sqlite3_bind_double(st, at, v.ToDouble());
            }
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Each column is read as text, so every value is fetched and not just stepped
                // past.
                for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                ++rows;
            }
            sqlite3_finalize(st);
        }
        return rows;
    };
    // An error in the untimed warm-up ends the benchmark before the timed loop.
    if (corre() < 0) return;  // warmed as the form's side is
    for (auto _ : state) {
        long rows = corre();
        if (rows < 0) return;
        state.counters["rows"] = static_cast<double>(rows);
    }
}

// The same six texts through db::Query on the connection, without the form and the layout: what
// the dialect layer and the fetch add to the raw run.
void BM_Queries(benchmark::State& state) {
    // Each text gets a fresh db::Query per run. Its parameters are set by name from the same map,
    // keeping their variant types, and then it is opened; RecordCount adds up the rows.
    Data& d = Fixture();
    auto corre = [&d] {
        long rows = 0;
        for (const char* n : {"Qr_Relatorio", "Qr_Recebimentos", "Qr_Pagamento", "Qr_DespesaContabil",
                              "Qr_LucroBrutoAtualizado", "Qr_LucroLiquido"}) {
            db::Query q(d.conn.get());
            q.SQL().SetText(SqlDemonstrativo(n));
            for (int i = 0; i < q.ParamCount(); ++i) {
                std::string nome = q.Params(i).Name();
                std::transform(nome.begin(), nome.end(), nome.begin(), [](unsigned char c) { return std::tolower(c); });
                auto it = d.binds.find(nome);
                if (it != d.binds.end()) q.Params(i).SetAsVariant(it->second);
            }
            q.Open();
            rows += q.RecordCount();
        }
        return rows;
    };
    // An untimed warm-up, as on the other two sides.
    corre();
    for (auto _ : state) state.counters["rows"] = static_cast<double>(corre());
}

// Three iterations each; the reporter's keys carry this /iterations:3 suffix.
BENCHMARK(BM_Statement)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Queries)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps each run's adjusted real time under its full benchmark name, and prints two ratios once
// all the runs are done.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // A missing name yields 0 through operator[], which skips its line, so these keys must
        // change if the Iterations count does; 360 ms against 240 ms prints 1.50x.
        double a = times_["BM_Statement/iterations:3"], b = times_["BM_RawSqlite/iterations:3"];
        double c = times_["BM_Queries/iterations:3"];
        if (a > 0 && b > 0) std::printf("demonstrativo / sqlite3 puro: %.2fx (meta <= 1.5x)\n", a / b);
        if (c > 0 && b > 0) std::printf("consultas pela camada / sqlite3 puro: %.2fx\n", c / b);
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

// The fixture is built by whichever benchmark runs first, before its warm-up and timed loop.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
