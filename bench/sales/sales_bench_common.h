// What the sales-results benches share: the seeded year both statements run over (reused across
// runs of the same size), the catalog that translates a query text for raw SQLite, the panel's
// binds and the raw stepping of a text, and the press of "&Imprime" that prints to a PDF file.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/raw_sqlite.h"
#include "erpdb/install.h"
#include "erpdb/schema.h"
#include "erpdb/seed.h"
#include "frame/data/database.h"
#include "frame/forms/preview.h"
#include "platform/db/connection.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/engine.h"
#include "platform/report/printer.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/script.h"

namespace sales_bench {

namespace fs = std::filesystem;

// A query text translated for the engine, with its bind names in order.
struct Texto {
    std::string sql;
    std::vector<std::string> params;
};

// The seeded years (RELP_BENCH_YEARS, default 1): a longer period keeps a year's density of items.
inline int Anos() {
    const char* e = std::getenv("RELP_BENCH_YEARS");
    const int anos = e ? std::atoi(e) : 1;
    return anos >= 1 ? anos : 1;
}

// The years the statements cover from the first seeded day (RELP_BENCH_PRINT_YEARS, default all
// of them), so a year's print and a longer one can be compared over the same database.
inline int AnosImpressos() {
    const char* e = std::getenv("RELP_BENCH_PRINT_YEARS");
    const int anos = e ? std::atoi(e) : Anos();
    return anos >= 1 && anos <= Anos() ? anos : Anos();
}

// The connection to the seeded years of invoices (RELP_BENCH_ITEMS items a year, default
// 1,000,000), with the ERP objects installed and handed to the frame. The file is kept for the
// next run.
inline std::unique_ptr<db::Connection> AbreAno() {
    int64_t items = 1000000;
    if (const char* e = std::getenv("RELP_BENCH_ITEMS")) items = std::atol(e);
    const int anos = Anos();
    fs::path path = fs::temp_directory_path() /
                    ("relp_sales_bench_" + std::to_string(items) + (anos > 1 ? "_" + std::to_string(anos) + "y" : "") + ".db");
    if (!fs::exists(path)) {
        erpdb::DemoOptions o;
        o.items = items * anos;
        o.days = 365 * anos;
        erpdb::CreateDemoDatabase(path.string(), o);
    }
    auto conn = db::Connection::Open(path.string());
    // A file kept from an earlier run gets the indexes added since it was seeded.
    conn->GetEngine().Exec(std::string(erpdb::IndexSql()));
    erpdb::Install(*conn);
    frame::SetDatabaseConnection(conn.get());
    return conn;
}

// Translates texts for `c` (by `writer`'s engine, the embedded one when null): the ERP routines in
// `rotinas` resolve to the engine names the connection registered them by.
class Tradutor {
public:
    Tradutor(db::Connection* c, std::map<std::string, db::dialect::Catalog::Kind> rotinas,
             const db::dialect::write::Writer* writer = nullptr)
        : writer_(writer) {
        cat_.routine = [rotinas = std::move(rotinas)](const std::string& name, std::string& engineName) {
            auto it = rotinas.find(name);
            if (it == rotinas.end()) return db::dialect::Catalog::Kind::None;
            engineName = "ora_";
            for (char ch : name) engineName += ch == '.' ? std::string("__") : std::string(1, ch);
            return it->second;
        };
        cat_.columns = [c](const std::string& t) { return c->GetEngine().TableColumns(t); };
        cat_.declType = [c](const std::string& t, const std::string& col) { return c->GetEngine().ColumnDeclType(t, col); };
    }
    Texto operator()(const std::string& sql) const {
        auto tr = Completa(sql);
        return {tr.sql, tr.params};
    }
    db::dialect::Translation Completa(const std::string& sql) const {
        return writer_ ? db::dialect::Translate(sql, cat_, *writer_) : db::dialect::Translate(sql, cat_);
    }

private:
    db::dialect::Catalog cat_;
    const db::dialect::write::Writer* writer_;
};

// The panel's binds, by the upper-case names of the translated text: the numbers in `valores`,
// NULL for `nulos`, the sales and transfer flags, 0 for the rest.
struct Binds {
    std::map<std::string, double> valores;
    std::set<std::string> nulos;
};

inline void Bind(sqlite3_stmt* st, const std::vector<std::string>& params, const Binds& b) {
    for (size_t i = 0; i < params.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const std::string& p = params[i];
        if (p == "VENDAS") sqlite3_bind_text(st, n, "V", -1, SQLITE_STATIC);
        else if (p == "TRANSFERENCIA") sqlite3_bind_text(st, n, " ", -1, SQLITE_STATIC);
        else if (b.nulos.count(p)) sqlite3_bind_null(st, n);
        else {
            auto it = b.valores.find(p);
            sqlite3_bind_double(st, n, it == b.valores.end() ? 0.0 : it->second);
        }
    }
}

// The company filter's IN-list row, as the run writes it.
inline void FiltroEmpresa(sqlite3* db) {
    sqlite3_exec(db, "DELETE FROM \"DRAVO.CLAUSULA_IN\" WHERE CHAVE = 2; INSERT INTO \"DRAVO.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (2, 1)",
                 nullptr, nullptr, nullptr);
}

// Steps a text to its end, reading every column; the first column's values of the rows when
// `primeira` is given. The rows, or -1 when the text does not prepare.
inline long Roda(sqlite3* db, const Texto& t, const Binds& b, std::vector<double>* primeira = nullptr) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, t.sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return -1;
    Bind(st, t.params, b);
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

// The printed period as day numbers: from 01/01/2025 to the end of its last year.
inline constexpr double kInicioAno = 45658;
inline const double kFimAno = kInicioAno + 365.0 * AnosImpressos() - 1;

// What the standard and customer editions' sales text is bound to over the year's panel.
inline const Binds kPainelVendas = {{{"P_DATA_INICIAL", kInicioAno}, {"P_DATA_FINAL", kFimAno}, {"CODIGO_ALMOXARIFADO", 1},
                                     {"EMPRESA", 1}, {"FILTRA_MOEDA", 1}, {"CODIGO_MOEDA", 1}, {"UTILIZA_QUEBRA_MOTIVO", 1}},
                                    {"CLIENTE_MATRIZ", "DATA_COTACAO", "VALOR_COTACAO"}};

// The edition's panel over the seeded year, company 1 and warehouse 1, first layout.
template <class Form>
void PainelAno(Form* form) {
    form->dbeEmpresa->SetText("1");
    form->dbeAlmoxarifado->SetValue(1);
    form->cxDataInicial->SetDate(kInicioAno);
    form->cxDataFinal->SetDate(kFimAno);
    form->rdgTipoRel->SetItemIndex(0);
}

// The statements the benches print, in the order of the panel's "type" choices.
enum class Tipo { Analitico = 0, Sintetico = 1, SinteticoCliente = 2 };

// The layout a statement of type `tipo` prints its sales on.
template <class Form>
report::Report& Layout(Form* form, Tipo tipo) {
    switch (tipo) {
        case Tipo::Sintetico: return *form->PPR_ResultadoVendaSintetico;
        case Tipo::SinteticoCliente: return *form->PPR_ResultadoVendaSinteticoCliente;
        default: return *form->PPR_ResultadoVenda;
    }
}

// Presses "&Imprime" as the application runs it, answering print and save to `pdf`; the pages
// the statement of type `tipo` prepared.
template <class Form>
int Imprime(Form* form, const std::string& pdf, Tipo tipo = Tipo::Analitico) {
    form->rdgTipoRel->SetItemIndex(static_cast<int>(tipo));
    ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
    user.Attach();
    ui::App().Dispatch(form->B_Imprime, [&] { form->B_Imprime->Click(); });
    const int pages = Layout(form, tipo).PreparedPageCount();
    ui::App().SetUser(nullptr);
    form->rdgTipoRel->SetItemIndex(0);
    return pages;
}

// The seeded year, its translator (the company filter's table function and `rotinas`) and the
// edition's form shown over the year's panel.
template <class Form>
struct Bancada {
    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<Tradutor> traduz;
    Form* form = nullptr;
};

// The engine's handle of a bench's connection (`d.b` its Bancada), for raw stepping.
template <class Data>
sqlite3* Nativo(Data& d) {
    return relp_bench::RawHandle(*d.b.conn);
}

template <class Form>
Bancada<Form> MontaBancada(std::map<std::string, db::dialect::Catalog::Kind> rotinas) {
    Bancada<Form> b;
    b.conn = AbreAno();
    rotinas.emplace("DRAVO.EMPRESAS_PERMITIDAS", db::dialect::Catalog::Kind::Table);
    b.traduz = std::make_unique<Tradutor>(b.conn.get(), std::move(rotinas));
    b.form = ui::CreateForm<Form>(nullptr);
    b.form->Show();
    PainelAno(b.form);
    return b;
}

// The resident peak since the last ResetPeak (the kernel's high-water mark), so a print's figure
// is its own and not the seeding's or an earlier run's; the process's peak where it is not kept.
inline double PeakMb() {
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        double kb = -1;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
        std::fclose(f);
        if (kb >= 0) return kb / 1024.0;
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Memory an earlier run freed goes back to the system first, so the mark starts from what the
// process holds.
inline void ResetPeak() {
    malloc_trim(0);
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// Steps each of `textos` under `b` (with the company filter's row written) in turn, as a statement
// opens them, after `antes` (what the statement runs before its texts), timed with them: the
// seconds of all, or -1 when a text does not prepare. `rows`: the first text's.
inline double RodaTextos(sqlite3* db, const std::vector<const Texto*>& textos, const Binds& b,
                         const std::function<void()>& antes = {}, long* rows = nullptr) {
    FiltroEmpresa(db);
    const auto t0 = std::chrono::steady_clock::now();
    if (antes) antes();
    bool primeira = true;
    for (const Texto* t : textos) {
        const long n = Roda(db, *t, b);
        if (n < 0) return -1;
        if (primeira && rows) *rows = n;
        primeira = false;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// RodaTextos on each run: the first text's rows and the memory peak as counters, the last run's
// seconds in `segundos`.
inline bool MedeTextos(benchmark::State& state, sqlite3* db, const std::vector<const Texto*>& textos, const Binds& b,
                       double& segundos, const std::function<void()>& antes = {}) {
    long rows = 0;
    for (auto _ : state) {
        ResetPeak();
        segundos = RodaTextos(db, textos, b, antes, &rows);
        if (segundos < 0) {
            state.SkipWithError(sqlite3_errmsg(db));
            return false;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["peak_MB"] = PeakMb();
    return true;
}

// MedeTextos of the one text `t`. False (the run skipped with SQLite's message) when it does not
// prepare.
inline bool MedeTexto(benchmark::State& state, sqlite3* db, const Texto& t, const Binds& b, double& segundos) {
    return MedeTextos(state, db, {&t}, b, segundos);
}

// The baseline of a raw query: the seeded year's rows of the billing view with its joins, for
// company 1, every column read; the last run's seconds in `segundos`.
inline void MedeVarredura(benchmark::State& state, sqlite3* db, double& segundos) {
    const Texto varredura{"SELECT * FROM \"DRAVO_VEN.V_RELACAO_FATURAMENTO\" WHERE CODIGO_EMPRESA = 1 "
                          "AND DATA_FATURAMENTO >= ?1 AND DATA_FATURAMENTO < ?2 + 1",
                          {"P_DATA_INICIAL", "P_DATA_FINAL"}};
    long rows = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        rows = Roda(db, varredura, kPainelVendas);
        segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// The ratio of a raw query's seconds to the scan's as a counter (target <= 3).
inline void RazaoVarredura(benchmark::State& state, double rawSeconds, double scanSeconds) {
    if (scanSeconds > 0) state.counters["ratio_to_scan"] = rawSeconds / scanSeconds;
}

// Steps `t` under `b` (with the company filter's row written) on each run as a raw query of its
// own: its rows, the memory peak and its ratio to the scan's `scanSeconds` as counters.
inline void MedeConsulta(benchmark::State& state, sqlite3* db, const Texto& t, const Binds& b, double scanSeconds) {
    double segundos = 0;
    if (MedeTexto(state, db, t, b, segundos)) RazaoVarredura(state, segundos, scanSeconds);
}

// The billing days of the sales text `vendas` bound by `binds` over the year: the days whose
// footers read their returns.
inline std::vector<double> DiasDeVenda(sqlite3* db, Texto vendas, const Binds& binds) {
    vendas.sql = "SELECT DISTINCT DATA_FATURAMENTO FROM (" + vendas.sql + ")";
    std::vector<double> dias;
    Roda(db, vendas, binds, &dias);
    return dias;
}

// The year's returns as the day footers once read them, an open of `dia` per billing day, against
// the one open of `periodo` over the year: the seconds of each and their ratio (period / per day).
// `binds(inicio, fim)` gives the panel's binds over those days.
template <class BindsDoPeriodo>
void MedeDevolucoesPeriodo(benchmark::State& state, sqlite3* db, const Texto& dia, const Texto& periodo, const std::vector<double>& dias,
                           BindsDoPeriodo binds) {
    double porDia = 0, umaVez = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (double d : dias) Roda(db, dia, binds(d, d));
        const auto t1 = std::chrono::steady_clock::now();
        Roda(db, periodo, binds(kInicioAno, kFimAno));
        const auto t2 = std::chrono::steady_clock::now();
        porDia = std::chrono::duration<double>(t1 - t0).count();
        umaVez = std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["days"] = static_cast<double>(dias.size());
    state.counters["per_day_s"] = porDia;
    state.counters["period_s"] = umaVez;
    if (porDia > 0) state.counters["period_over_per_day"] = umaVez / porDia;
}

// How many times a statement is printed, each print after its raw texts run again
// (RELP_BENCH_PAIRS, default 3): the machine's speed drifts between two timings a minute apart, so
// the ratio printed is the median of the pairs'.
inline int Pares() {
    const char* e = std::getenv("RELP_BENCH_PAIRS");
    const int n = e ? std::atoi(e) : 3;
    return n >= 1 ? n : 1;
}

// Presses "&Imprime" on each run, printing to `pdf` in the temporary folder: the pages, the memory
// peak and the ratio to `rawSeconds` as counters. With `raw` (which runs the statement's texts
// raw and returns their seconds), the print is repeated in pairs with it and the ratio is the
// median over the pairs (the first pair's raw seconds being `rawSeconds`).
template <class Form>
void MedeImpressao(benchmark::State& state, Form* form, const std::string& pdf, double rawSeconds, double mainQuerySeconds = 0,
                   Tipo tipo = Tipo::Analitico, const std::function<double()>& raw = {}) {
    report::SetPrinters({});
    frame::InstallReportDevices();
    const std::string caminho = (fs::temp_directory_path() / pdf).string();
    int pages = 0;
    double seconds = 0, peak = 0;
    std::vector<double> razoes, segundos;
    auto imprime = [&] {
        ResetPeak();
        const auto t0 = std::chrono::steady_clock::now();
        pages = Imprime(form, caminho, tipo);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        peak = std::max(peak, PeakMb());
        segundos.push_back(seconds);
    };
    for (auto _ : state) {
        imprime();
        if (rawSeconds > 0) razoes.push_back(seconds / rawSeconds);
        for (int i = 1; raw && i < Pares(); ++i) {
            const double r = raw();
            if (r <= 0) break;
            imprime();
            razoes.push_back(seconds / r);
        }
    }
    auto mediana = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = peak;
    state.counters["statement_s"] = mediana(segundos);
    if (!razoes.empty()) {
        state.counters["ratio_to_raw"] = mediana(razoes);
        state.counters["pairs"] = static_cast<double>(razoes.size());
        state.counters["ratio_min"] = *std::min_element(razoes.begin(), razoes.end());
        state.counters["ratio_max"] = *std::max_element(razoes.begin(), razoes.end());
    }
    if (mainQuerySeconds > 0) state.counters["ratio_to_main_query"] = segundos.front() / mainQuerySeconds;
}

}  // namespace sales_bench
