// The analytic statement from "&Imprime" to its last page written (query, engine, PDF device)
// against the same query text, translated once, stepped in raw SQLite on the same connection; the
// synthetic statements' queries too, each against the scan.
// RELP_BENCH_ITEMS sets the invoice items of the seeded year (default 1,000,000).

#include "bench/raw_sqlite.h"
#include "bench/sales/sales_bench_common.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"
#include "reports/sales/standard/sales_standard_data.h"

namespace {

using namespace sales_bench;

struct Data {
    Bancada<TF_RDemonstrativoResultadoVendaFaturamento> b;
    Texto texto;
    Texto sintetico, sinteticoCliente;  // the synthetic statements' queries, by product and by customer
    Texto devolucoesPeriodo, total;
    Texto resumoFaturamento, devolucaoSintetico, devolucaoSinteticoCliente;  // what the synthetic statements also open
    double rawSeconds = 0;
    double sinteticoRawSeconds = 0, sinteticoClienteRawSeconds = 0;
    double statementRawSeconds = 0;
    double scanSeconds = 0;
};

Data& Fixture() {
    static Data d = [] {
        using K = db::dialect::Catalog::Kind;
        Data x;
        x.b = MontaBancada<TF_RDemonstrativoResultadoVendaFaturamento>(
            {{"DRAVO_MAT.CUSTO_MEDIO_COMPOSTO", K::Scalar}, {"DRAVO_FIN.CONVERSAO_MOEDAS2", K::Scalar}});
        x.texto = (*x.b.traduz)(sales_standard::Sql("Q_Relatorio"));
        x.sintetico = (*x.b.traduz)(sales_standard::Sql("Q_RelatorioSintetico"));
        x.sinteticoCliente = (*x.b.traduz)(sales_standard::Sql("Q_RelatorioSinteticoCliente"));
        x.devolucoesPeriodo = (*x.b.traduz)(sales_standard::Sql("Q_DevolucoesPeriodo"));
        x.total = (*x.b.traduz)(sales_standard::Sql("Q_Total"));
        x.resumoFaturamento = (*x.b.traduz)(sales_standard::Sql("Q_ResumoFaturamento"));
        x.devolucaoSintetico = (*x.b.traduz)(sales_standard::Sql("Q_DevolucaoSintetico"));
        x.devolucaoSinteticoCliente = (*x.b.traduz)(sales_standard::Sql("Q_DevolucaoSinteticoCliente"));
        return x;
    }();
    return d;
}

void BM_PlainScan(benchmark::State& state) {
    Data& d = Fixture();
    MedeVarredura(state, relp_bench::RawHandle(*d.b.conn), d.scanSeconds);
}

void BM_RawQuery(benchmark::State& state) {
    Data& d = Fixture();
    if (MedeTexto(state, Nativo(d), d.texto, kPainelVendas, d.rawSeconds)) RazaoVarredura(state, d.rawSeconds, d.scanSeconds);
}

void BM_RawSynthetic(benchmark::State& state) {
    Data& d = Fixture();
    MedeConsulta(state, relp_bench::RawHandle(*d.b.conn), d.sintetico, kPainelVendas, d.scanSeconds);
}

void BM_RawSyntheticCustomer(benchmark::State& state) {
    Data& d = Fixture();
    MedeConsulta(state, relp_bench::RawHandle(*d.b.conn), d.sinteticoCliente, kPainelVendas, d.scanSeconds);
}

// The texts each statement opens, in the order it opens them.
std::vector<const Texto*> TextosAnalitico(Data& d) { return {&d.texto, &d.devolucoesPeriodo, &d.total}; }
std::vector<const Texto*> TextosSintetico(Data& d) { return {&d.sintetico, &d.resumoFaturamento, &d.devolucaoSintetico}; }
std::vector<const Texto*> TextosSinteticoCliente(Data& d) { return {&d.sinteticoCliente, &d.devolucaoSinteticoCliente}; }

// The texts again, stepped raw, between two prints of a statement.
std::function<double()> RodaDeNovo(Data& d, std::vector<const Texto*> textos) {
    return [&d, textos] { return RodaTextos(Nativo(d), textos, kPainelVendas); };
}

// Every text the analytic statement opens over the year, stepped raw: the sales rows, the
// period's returns its day footers read and the summary band's totals.
void BM_RawStatementQueries(benchmark::State& state) {
    Data& d = Fixture();
    MedeTextos(state, Nativo(d), TextosAnalitico(d), kPainelVendas, d.statementRawSeconds);
}

void BM_AnalyticStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_bench.pdf", d.statementRawSeconds, d.rawSeconds, Tipo::Analitico,
                  RodaDeNovo(d, TextosAnalitico(d)));
}

// The synthetic statements' texts as each statement opens them (its sales rows, then the summary's
// totals and returns), stepped raw; then each statement printed against them.
void BM_RawSyntheticStatementQueries(benchmark::State& state) {
    Data& d = Fixture();
    MedeTextos(state, Nativo(d), TextosSintetico(d), kPainelVendas, d.sinteticoRawSeconds);
}

void BM_SyntheticStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_bench_sintetico.pdf", d.sinteticoRawSeconds, 0, Tipo::Sintetico,
                  RodaDeNovo(d, TextosSintetico(d)));
}

void BM_RawSyntheticCustomerStatementQueries(benchmark::State& state) {
    Data& d = Fixture();
    MedeTextos(state, Nativo(d), TextosSinteticoCliente(d), kPainelVendas, d.sinteticoClienteRawSeconds);
}

void BM_SyntheticCustomerStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_bench_sintetico_cliente.pdf", d.sinteticoClienteRawSeconds, 0,
                  Tipo::SinteticoCliente, RodaDeNovo(d, TextosSinteticoCliente(d)));
}

}  // namespace

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSynthetic)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticCustomer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawStatementQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticStatementQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyntheticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticCustomerStatementQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyntheticCustomerStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
