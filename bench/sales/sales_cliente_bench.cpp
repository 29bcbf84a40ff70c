// The customer edition's analytic statement from "&Imprime" to its last page written (the
// purchase-cost block, the queries, the engine and the PDF device) against the same sales text,
// translated once, stepped in raw SQLite on the same connection over the purchase costs the block
// wrote; the synthetic statements' queries too, each against the scan; and the period's returns
// in one open against an open per billing day. RELP_BENCH_ITEMS sets the invoice items of the
// seeded year (default 1,000,000).

#include "bench/sales/sales_bench_common.h"
#include "platform/db/query.h"
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "reports/sales/customer/sales_customer_data.h"

namespace {

using namespace sales_bench;
using Form = TF_RDemonstrativoResultadoVendaFaturamentoDalvor;

struct Data {
    Bancada<Form> b;
    Texto texto, devolucoes, devolucoesPeriodo;
    Texto sintetico, sinteticoCliente;  // the synthetic statements' queries, by product and by customer
    double rawSeconds = 0;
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
        return x;
    }();
    return d;
}

void BM_PlainScan(benchmark::State& state) {
    Data& d = Fixture();
    MedeVarredura(state, static_cast<sqlite3*>(d.b.conn->GetEngine().NativeHandle()), d.scanSeconds);
}

void BM_RawQuery(benchmark::State& state) {
    Data& d = Fixture();
    auto* db = static_cast<sqlite3*>(d.b.conn->GetEngine().NativeHandle());
    FiltroEmpresa(db);
    // The purchase costs the sales text reads (key 22), written once before timing.
    db::Query custo;
    custo.SetConnection(d.b.conn.get());
    custo.SQL().SetText(sales_customer::Sql("Q_ExecutaCusto"));
    custo.ParamByName("p_data_inicial").SetAsDateTime(kInicioAno);
    custo.ParamByName("p_data_final").SetAsDateTime(kFimAno);
    d.b.conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 22");
    custo.ExecSQL();
    if (MedeTexto(state, db, d.texto, kPainelVendas, d.rawSeconds)) RazaoVarredura(state, d.rawSeconds, d.scanSeconds);
}

// The synthetic statements' queries over the purchase costs BM_RawQuery wrote.
void BM_RawSynthetic(benchmark::State& state) {
    Data& d = Fixture();
    MedeConsulta(state, static_cast<sqlite3*>(d.b.conn->GetEngine().NativeHandle()), d.sintetico, kPainelVendas, d.scanSeconds);
}

void BM_RawSyntheticCustomer(benchmark::State& state) {
    Data& d = Fixture();
    MedeConsulta(state, static_cast<sqlite3*>(d.b.conn->GetEngine().NativeHandle()), d.sinteticoCliente, kPainelVendas, d.scanSeconds);
}

// The year's returns: an open per billing day against one open of the period text, over the
// purchase costs BM_RawQuery wrote.
void BM_ReturnsPeriodAgainstPerDay(benchmark::State& state) {
    Data& d = Fixture();
    auto* db = static_cast<sqlite3*>(d.b.conn->GetEngine().NativeHandle());
    auto binds = [](double inicio, double fim) {
        Binds b = kPainelVendas;
        b.valores["P_DATA_INICIAL"] = inicio;
        b.valores["P_DATA_FINAL"] = fim;
        return b;
    };
    MedeDevolucoesPeriodo(state, db, d.devolucoes, d.devolucoesPeriodo, DiasDeVenda(db, d.texto, kPainelVendas), binds);
}

void BM_AnalyticStatement(benchmark::State& state) {
    Data& d = Fixture();
    MedeImpressao(state, d.b.form, "relp_sales_cliente_bench.pdf", d.rawSeconds);
}

}  // namespace

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSynthetic)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSyntheticCustomer)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReturnsPeriodAgainstPerDay)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AnalyticStatement)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
