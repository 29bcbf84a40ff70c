// The customer edition's statements from "&Imprime" to their last page written (the purchase-cost
// block, the queries, the engine and the PDF device) against every text each opens, translated
// once and stepped in raw SQLite on the same connection, the purchase-cost block executed as the
// statement runs it; the analytic statement against its sales text alone too; the synthetic
// statements' queries against the scan; and the period's returns in one open against an open per
// billing day. RELP_BENCH_ITEMS sets the invoice items of the seeded year (default 1,000,000).

#include "bench/raw_sqlite.h"
#include "bench/sales/sales_bench_common.h"
#include "platform/db/query.h"
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "reports/sales/customer/sales_customer_data.h"

namespace {

using namespace sales_bench;
using Form = TF_RDemonstrativoResultadoVendaFaturamentoDalvor;

struct Data {
    Bancada<Form> b;
    Texto texto, devolucoes, devolucoesPeriodo, total;
    Texto sintetico, sinteticoCliente;  // the synthetic statements' queries, by product and by customer
    Texto resumoFaturamento, devolucaoSintetico, devolucaoSinteticoCliente;
    double rawSeconds = 0;
    double statementRawSeconds = 0, sinteticoRawSeconds = 0, sinteticoClienteRawSeconds = 0;
    double scanSeconds = 0;
};

Data& Fixture() {
    static Data d = [] {
        using K = db::dialect::Catalog::Kind;
        Data x;
        x.b = MontaBancada<Form>({{"DRAVO_MAT.CUSTO_MEDIO_COMPOSTO", K::Scalar}, {"DRAVO_FIN.CONVERSAO_MOEDAS2", K::Scalar}});
        x.texto = (*x.b.traduz)(sales_customer::Sql("Q_Relatorio"));
        x.sintetico = (*x.b.traduz)(sales_customer::Sql("Q_RelatorioSintetico"));
        x.sinteticoCliente = (*x.b.traduz)(sales_customer::Sql("Q_RelatorioSinteticoCliente"));
        x.devolucoes = (*x.b.traduz)(sales_customer::Sql("Q_Devolucoes"));
        x.devolucoesPeriodo = (*x.b.traduz)(sales_customer::Sql("Q_DevolucoesPeriodo"));
        x.total = (*x.b.traduz)(sales_customer::Sql("Q_Total"));
        x.resumoFaturamento = (*x.b.traduz)(sales_customer::Sql("Q_ResumoFaturamento"));
        x.devolucaoSintetico = (*x.b.traduz)(sales_customer::Sql("Q_DevolucaoSintetico"));
        x.devolucaoSinteticoCliente = (*x.b.traduz)(sales_customer::Sql("Q_DevolucaoSinteticoCliente"));
        return x;
    }();
    return d;
}

// Writes the purchase costs the sales texts read (key 22) as the statement's block does.
void EscreveCustos(Data& d) {
    db::Query custo;
    custo.SetConnection(d.b.conn.get());
    custo.SQL().SetText(sales_customer::Sql("Q_ExecutaCusto"));
    custo.ParamByName("p_data_inicial").SetAsDateTime(kInicioAno);
    custo.ParamByName("p_data_final").SetAsDateTime(kFimAno);
    d.b.conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 22");
    custo.ExecSQL();
}

void BM_PlainScan(benchmark::State& state) {
    Data& d = Fixture();
    MedeVarredura(state, relp_bench::RawHandle(*d.b.conn), d.scanSeconds);
}

void BM_RawQuery(benchmark::State& state) {
    Data& d = Fixture();
    auto* db = relp_bench::RawHandle(*d.b.conn);
    FiltroEmpresa(db);
    // The purchase costs the sales text reads (key 22), written once before timing.
    EscreveCustos(d);
    if (MedeTexto(state, db, d.texto, kPainelVendas, d.rawSeconds)) RazaoVarredura(state, d.rawSeconds, d.scanSeconds);
}

// The synthetic statements' queries over the purchase costs BM_RawQuery wrote.
void BM_RawSynthetic(benchmark::State& state) {
    Data& d = Fixture();
    MedeConsulta(state, relp_bench::RawHandle(*d.b.conn), d.sintetico, kPainelVendas, d.scanSeconds);
}

void BM_RawSyntheticCustomer(benchmark::State& state) {
    Data& d = Fixture();
    MedeConsulta(state, relp_bench::RawHandle(*d.b.conn), d.sinteticoCliente, kPainelVendas, d.scanSeconds);
}

// The year's returns: an open per billing day against one open of the period text, over the
// purchase costs BM_RawQuery wrote.
void BM_ReturnsPeriodAgainstPerDay(benchmark::State& state) {
    Data& d = Fixture();
    auto* db = relp_bench::RawHandle(*d.b.conn);
    auto binds = [](double inicio, double fim) {
        Binds b = kPainelVendas;
        b.valores["P_DATA_INICIAL"] = inicio;
        b.valores["P_DATA_FINAL"] = fim;
        return b;
    };
    MedeDevolucoesPeriodo(state, db, d.devolucoes, d.devolucoesPeriodo, DiasDeVenda(db, d.texto, kPainelVendas), binds);
}

// The texts each statement opens, in the order it opens them.
std::vector<const Texto*> TextosAnalitico(Data& d) { return {&d.texto, &d.devolucoesPeriodo, &d.total}; }
std::vector<const Texto*> TextosSintetico(Data& d) { return {&d.sintetico, &d.resumoFaturamento, &d.devolucaoSintetico}; }
std::vector<const Texto*> TextosSinteticoCliente(Data& d) { return {&d.sinteticoCliente, &d.devolucaoSinteticoCliente}; }

// Every text a statement opens, stepped raw after the purchase-cost block it runs first.
bool MedeTextosDoRelatorio(benchmark::State& state, Data& d, const std::vector<const Texto*>& textos, double& segundos) {
    return MedeTextos(state, Nativo(d), textos, kPainelVendas, segundos, [&d] { EscreveCustos(d); });
}

// The block and the texts again, stepped raw, between two prints of a statement.
std::function<double()> RodaDeNovo(Data& d, std::vector<const Texto*> textos) {
    return [&d, textos] { return RodaTextos(Nativo(d), textos, kPainelVendas, [&d] { EscreveCustos(d); }); };
}

// The analytic statement's texts: the sales rows, the period's returns its day footers read and
// the summary band's totals.
void BM_RawStatementQueries(benchmark::State& state) {
    Data& d = Fixture();
    MedeTextosDoRelatorio(state, d, TextosAnalitico(d), d.statementRawSeconds);
}

void BM_AnalyticStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_cliente_bench.pdf", d.statementRawSeconds, d.rawSeconds, Tipo::Analitico,
                  RodaDeNovo(d, TextosAnalitico(d)));
}

// The synthetic statements, each against the texts it opens (its sales rows, then the summary's
// totals and returns).
void BM_RawSyntheticStatementQueries(benchmark::State& state) {
    Data& d = Fixture();
    MedeTextosDoRelatorio(state, d, TextosSintetico(d), d.sinteticoRawSeconds);
}

void BM_SyntheticStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_cliente_bench_sintetico.pdf", d.sinteticoRawSeconds, 0, Tipo::Sintetico,
                  RodaDeNovo(d, TextosSintetico(d)));
}

void BM_RawSyntheticCustomerStatementQueries(benchmark::State& state) {
    Data& d = Fixture();
    MedeTextosDoRelatorio(state, d, TextosSinteticoCliente(d), d.sinteticoClienteRawSeconds);
}

void BM_SyntheticCustomerStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_cliente_bench_sintetico_cliente.pdf", d.sinteticoClienteRawSeconds, 0,
                  Tipo::SinteticoCliente, RodaDeNovo(d, TextosSinteticoCliente(d)));
}

}  // namespace

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSynthetic)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticCustomer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReturnsPeriodAgainstPerDay)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawStatementQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticStatementQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyntheticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticCustomerStatementQueries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SyntheticCustomerStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
