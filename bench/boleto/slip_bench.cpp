// Slip PDF pages per second: GerarPDF for a one-page slip (form from its layout, filling, bar
// code, prepare, A4 PDF in the private temporary folder), against drawing the same prepared page
// into a PDF file alone, in the same process. Prints pages/s of both and their ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "boleto/registro.h"
#include "boleto/slips/boleto_impresso.h"
#include "dados_bancos.h"
#include "platform/report/devices.h"

namespace {

double gPaginasGerar = 0, gPaginasDesenho = 0;

void Preencher(boleto::TgbTitulo& t) {
    auto& ced = t.Cedente();
    ced.ContaBancaria().Banco().SetCodigo("341");
    ced.ContaBancaria().CodigoAgencia = "1234";
    ced.ContaBancaria().NumeroConta = "67890";
    ced.ContaBancaria().DigitoConta = "1";
    ced.CodigoCedente = "7654321";
    ced.Nome = "Comércio de Peças Ribeira Ltda";
    t.Sacado().Nome = "José da Conceição";
    t.Sacado().NumeroCPFCGC = "12345678909";
    t.NossoNumero = "12345678";
    t.NumeroDocumento = "NF4471";
    t.Carteira = "109";
    t.DataVencimento = rtl::EncodeDate(2024, 5, 10);
    t.ValorDocumento.scaled = 12345600;
    t.Instrucoes().Add("Não receber após 30 dias do vencimento");
    bench_boleto::CaberNoBanco(t);
}

void GerarPDF(benchmark::State& state) {
    boleto::TgbTitulo t;
    Preencher(t);
    rtl::TStringList m;
    for (auto _ : state) benchmark::DoNotOptimize(boleto::GerarPDF(t, "", "A", m));
    state.counters["paginas/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void DesenhoDaPagina(benchmark::State& state) {
    boleto::TgbTitulo t;
    Preencher(t);
    auto form = boleto::CriarBoletoPreenchido(t);
    form->Relatorio().Prepare();
    const std::string caminho = boleto::PastaTemporariaBoletos() + "/bench_desenho.pdf";
    for (auto _ : state) report::WritePagesOnA4Pdf(form->Relatorio().PreparedPages(), caminho);
    std::filesystem::remove(caminho);
    state.counters["paginas/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(GerarPDF)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DesenhoDaPagina)->Unit(benchmark::kMillisecond)->MinTime(2.0);

class Razao : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double v = r.counters.count("paginas/s") ? r.counters.at("paginas/s").value : 0;
            (r.benchmark_name().rfind("GerarPDF", 0) == 0 ? gPaginasGerar : gPaginasDesenho) = v;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    // The files go to a folder of the run's own, removed at the end.
    char modelo[] = "/tmp/bench-boletos-XXXXXX";
    const std::string pasta = mkdtemp(modelo);
    setenv("TMPDIR", pasta.c_str(), 1);
    boleto::RegisterAll();
    benchmark::Initialize(&argc, argv);
    Razao r;
    benchmark::RunSpecifiedBenchmarks(&r);
    std::printf("PDF de boletos: GerarPDF %.1f páginas/s, desenho da página preparada %.1f páginas/s, razão %.3f\n",
                gPaginasGerar, gPaginasDesenho, gPaginasDesenho > 0 ? gPaginasGerar / gPaginasDesenho : 0.0);
    benchmark::Shutdown();
    boleto::UnregisterAll();
    std::filesystem::remove_all(pasta);
    return 0;
}
