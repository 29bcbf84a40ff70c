// The new edition's analytic statement from "&Imprime" to its last page written (queries, engine,
// PDF device) against the same query texts, translated once, stepped in raw SQLite on the same
// connection: the sales query, the period's returns (read day by day by the footers), the period
// totals and the product summary; the synthetic statements' queries too, each against the scan;
// and the period's returns in one open against an open per day. RELP_BENCH_ITEMS sets the invoice
// items of the seeded year (default 1,000,000).
#include "bench/raw_sqlite.h"
#include "bench/sales/sales_bench_common.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "reports/sales/new/sales_new_data.h"

namespace {

using namespace sales_bench;

struct Data {
    Bancada<TF_RDemonstrativoResultadoVendaNovo> b;
    std::map<std::string, Texto> textos;
    double rawSeconds = 0;
    double scanSeconds = 0;
    double sinteticoRawSeconds = 0, sinteticoClienteRawSeconds = 0;
};

Data& Fixture() {
    static Data d = [] {
        using K = db::dialect::Catalog::Kind;
        Data x;
        x.b = MontaBancada<TF_RDemonstrativoResultadoVendaNovo>({{"DRAVO_MAT.CUSTO_MEDIO_CAPOTE", K::Scalar},
                                                                   {"DRAVO_MAT.CUSTO_MEDIO", K::Scalar},
                                                                   {"DRAVO_VEN.RATEIO_FRETE_ITEM", K::Scalar}});
        for (const char* q : {"Q_Relatorio", "Q_Devolucoes", "Q_DevolucoesPeriodo", "Q_Total", "Q_ResumoProduto", "Q_RelatorioSintetico",
                              "Q_RelatorioSinteticoCliente", "Q_DevolucaoSintetico", "Q_DevolucaoSinteticoCliente"})
            x.textos[q] = (*x.b.traduz)(sales_new::Sql(q));
        x.b.form->cbAgruparDataFaturramento->SetChecked(true);
        return x;
    }();
    return d;
}

// The panel's binds over the days from `inicio` to `fim`.
Binds Periodo(double inicio, double fim) {
    return {{{"P_DATA_INICIAL", inicio}, {"P_DATA_FINAL", fim}, {"CODIGO_ALMOXARIFADO", 1}, {"EMPRESA", 1}, {"AGRUPAR_FATURAMENTO", 1}},
            {"UF_CLIENTE"}};
}

void BM_PlainScan(benchmark::State& state) {
    Data& d = Fixture();
    MedeVarredura(state, relp_bench::RawHandle(*d.b.conn), d.scanSeconds);
}

// The texts each statement opens, in the order it opens them.
std::vector<const Texto*> TextosAnalitico(Data& d) {
    return {&d.textos["Q_Relatorio"], &d.textos["Q_DevolucoesPeriodo"], &d.textos["Q_Total"], &d.textos["Q_ResumoProduto"]};
}
std::vector<const Texto*> TextosSintetico(Data& d) { return {&d.textos["Q_RelatorioSintetico"], &d.textos["Q_DevolucaoSintetico"]}; }
std::vector<const Texto*> TextosSinteticoCliente(Data& d) {
    return {&d.textos["Q_RelatorioSinteticoCliente"], &d.textos["Q_DevolucaoSinteticoCliente"]};
}

// The texts again, stepped raw, between two prints of a statement.
std::function<double()> RodaDeNovo(Data& d, std::vector<const Texto*> textos) {
    return [&d, textos] { return RodaTextos(Nativo(d), textos, Periodo(kInicioAno, kFimAno)); };
}

void BM_RawQueries(benchmark::State& state) {
    Data& d = Fixture();
    if (MedeTextos(state, Nativo(d), TextosAnalitico(d), Periodo(kInicioAno, kFimAno), d.rawSeconds))
        RazaoVarredura(state, d.rawSeconds, d.scanSeconds);
}

// The synthetic statements' queries over the year, each against the scan.
void BM_RawSynthetic(benchmark::State& state) {
    Data& d = Fixture();
    MedeConsulta(state, relp_bench::RawHandle(*d.b.conn), d.textos["Q_RelatorioSintetico"],
                 Periodo(kInicioAno, kFimAno), d.scanSeconds);
}

void BM_RawSyntheticCustomer(benchmark::State& state) {
    Data& d = Fixture();
    MedeConsulta(state, relp_bench::RawHandle(*d.b.conn), d.textos["Q_RelatorioSinteticoCliente"],
                 Periodo(kInicioAno, kFimAno), d.scanSeconds);
}

// The year's returns: an open per billing day against one open of the period text.
void BM_ReturnsPeriodAgainstPerDay(benchmark::State& state) {
    Data& d = Fixture();
    auto* db = relp_bench::RawHandle(*d.b.conn);
    FiltroEmpresa(db);
    MedeDevolucoesPeriodo(state, db, d.textos["Q_Devolucoes"], d.textos["Q_DevolucoesPeriodo"],
                          DiasDeVenda(db, d.textos["Q_Relatorio"], Periodo(kInicioAno, kFimAno)), Periodo);
}

// The same queries through the form, the report engine and the PDF device.
void BM_AnalyticStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_novo_bench.pdf", d.rawSeconds, 0, Tipo::Analitico,
                  RodaDeNovo(d, TextosAnalitico(d)));
}

// The synthetic statements, each against the texts it opens (its sales rows and the summary's
// returns).
void BM_RawSyntheticStatementQueries(benchmark::State& state) {
    Data& d = Fixture();
    MedeTextos(state, Nativo(d), TextosSintetico(d), Periodo(kInicioAno, kFimAno), d.sinteticoRawSeconds);
}

void BM_SyntheticStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_novo_bench_sintetico.pdf", d.sinteticoRawSeconds, 0, Tipo::Sintetico,
                  RodaDeNovo(d, TextosSintetico(d)));
}

void BM_RawSyntheticCustomerStatementQueries(benchmark::State& state) {
    Data& d = Fixture();
    MedeTextos(state, Nativo(d), TextosSinteticoCliente(d), Periodo(kInicioAno, kFimAno), d.sinteticoClienteRawSeconds);
}

void BM_SyntheticCustomerStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_novo_bench_sintetico_cliente.pdf", d.sinteticoClienteRawSeconds, 0,
                  Tipo::SinteticoCliente, RodaDeNovo(d, TextosSinteticoCliente(d)));
}

}  // namespace

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSynthetic)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticCustomer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticStatementQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyntheticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticCustomerStatementQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyntheticCustomerStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReturnsPeriodAgainstPerDay)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
