// Return-file reading throughput: a 100,000-slip CNAB240 file of bank 104 (in batches of 25,000)
// and CNAB400 file of bank 341 read through TgbCobranca::LerRetorno, against reading the same file's lines with a plain
// line reader in the same process. Each layout is first measured in a fresh child process: the
// first read of each (cold, no warm-up), the median of five later reads, and the peak memory the
// reading adds; then the steady-state benchmarks run. Prints MB/s of both and their ratios; the
// targets are for the warm reads (run it pinned to one core: taskset -c N).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "boleto/gbcobranca.h"
#include "boleto/registro.h"

namespace {

// RELP_BENCH_ITEMS gives another count (CI runs each bench once on a small one).
const int kTitulos = [] {
    const char* e = std::getenv("RELP_BENCH_ITEMS");
    return e && std::atoi(e) > 0 ? std::atoi(e) : 100000;
}();
// A CNAB240 batch numbers its records in five digits: the slips go in batches that fit.
constexpr int kTitulosPorLote = 25000;
// Set when a reading fails, in the child too: the program then ends with an error.
bool gFalhou = false;

std::string Linha(std::size_t largura, std::initializer_list<std::pair<std::size_t, std::string>> campos) {
    std::string r(largura, '0');
    for (const auto& [ini, texto] : campos) r.replace(ini - 1, texto.size(), texto);
    return r;
}

std::string CriarArquivo(bool cnab240) {
    const std::string caminho = (std::filesystem::temp_directory_path() /
                                 ("bench_retorno_" + std::to_string(::getpid()) + (cnab240 ? "_240.ret" : "_400.ret")))
                                    .string();
    std::ofstream out(caminho, std::ios::binary);
    // The counts the trailers carry, as a bank writes them: the reader checks them.
    auto seis = [](long n) {
        char b[24];
        std::snprintf(b, sizeof b, "%06ld", n);
        return std::string(b);
    };
    if (cnab240) {
        out << Linha(240, {{1, "104"}, {8, "0"}, {73, "EMPRESA DE TESTE"}, {143, "2"}}) << "\r\n";
        long lotes = 0, registros = 1;
        for (int feitos = 0; feitos < kTitulos; feitos += kTitulosPorLote) {
            const int n = std::min(kTitulosPorLote, kTitulos - feitos);
            out << Linha(240, {{1, "104"}, {8, "1"}, {9, "T01"}}) << "\r\n";
            char seq[16];
            for (int i = 0; i < 2 * n; i += 2) {
                std::snprintf(seq, sizeof seq, "%05d", i + 1);
                out << Linha(240, {{8, "3"}, {9, seq}, {14, "T"}, {149, "PAGADOR DE TESTE"}}) << "\r\n";
                std::snprintf(seq, sizeof seq, "%05d", i + 2);
                out << Linha(240, {{8, "3"}, {9, seq}, {14, "U"}}) << "\r\n";
            }
            out << Linha(240, {{8, "5"}, {18, seis(2L * n + 2)}}) << "\r\n";
            ++lotes;
            registros += 2L * n + 2;
        }
        out << Linha(240, {{8, "9"}, {18, seis(lotes)}, {24, seis(registros + 1)}}) << "\r\n";
    } else {
        out << Linha(400, {{1, "02RETORNO01COBRANCA"}, {47, "EMPRESA DE TESTE"}, {77, "341"}, {395, seis(1)}}) << "\r\n";
        for (int i = 0; i < kTitulos; ++i)
            out << Linha(400, {{1, "1"}, {38, "SEU NUMERO"}, {325, "PAGADOR"}, {395, seis(i + 2L)}}) << "\r\n";
        out << Linha(400, {{1, "9"}, {395, seis(kTitulos + 2L)}}) << "\r\n";
    }
    return caminho;
}

struct Arquivo {
    explicit Arquivo(bool cnab240) : caminho(CriarArquivo(cnab240)), bytes(std::filesystem::file_size(caminho)) {}
    ~Arquivo() { std::remove(caminho.c_str()); }
    std::string caminho;
    std::uintmax_t bytes;
};

double gLinhas[2], gLeitor[2];
// Both files are made before any timing starts.
const Arquivo* gArquivos[2];

long LerLinhasSimples(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    std::string l;
    long n = 0;
    while (std::getline(in, l)) n += static_cast<long>(l.size());
    return n;
}

void LinhasSimples(benchmark::State& state) {
    const bool c240 = state.range(0) == 240;
    const Arquivo& a = *gArquivos[c240 ? 0 : 1];
    for (auto _ : state) benchmark::DoNotOptimize(LerLinhasSimples(a.caminho));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}

// Resident set (VmRSS) and its peak (VmHWM) of this process, in bytes.
long MemoriaKb(const char* campo) {
    std::ifstream in("/proc/self/status");
    for (std::string l; std::getline(in, l);)
        if (l.rfind(campo, 0) == 0) return std::atol(l.c_str() + std::string_view(campo).size());
    return 0;
}

template <class F>
double Segundos(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// In a fresh child: the first read of each reader, then five more of each (median), and the peak
// memory of the first LerRetorno over the resident set before it.
void MedirEmProcessoNovo(const Arquivo& a, const char* nome) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return;
    if (pid > 0) {
        int st = 0;
        ::waitpid(pid, &st, 0);
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) {
            std::printf("%s: a leitura falhou no processo novo\n", nome);
            gFalhou = true;
        }
        return;
    }
    boleto::TgbCobranca c;
    c.NomeArquivo = a.caminho;
    const long antes = MemoriaKb("VmRSS:");
    bool ok = true;
    const double frioLeitor = Segundos([&] { ok = c.LerRetorno() && c.Titulos().Count() == static_cast<std::size_t>(kTitulos); });
    const long pico = MemoriaKb("VmHWM:");
    c.Titulos().Clear();
    const double frioLinhas = Segundos([&] { benchmark::DoNotOptimize(LerLinhasSimples(a.caminho)); });
    std::vector<double> leitor, linhas;
    for (int i = 0; i < 5; ++i) {
        linhas.push_back(Segundos([&] { benchmark::DoNotOptimize(LerLinhasSimples(a.caminho)); }));
        leitor.push_back(Segundos([&] { ok = c.LerRetorno() && ok; }));
    }
    std::sort(leitor.begin(), leitor.end());
    std::sort(linhas.begin(), linhas.end());
    const double mb = static_cast<double>(a.bytes) / 1e6;
    const double picoMb = static_cast<double>(pico - antes) / 1024.0;
    std::printf("%s, %d títulos, %.1f MB: %s\n", nome, kTitulos, mb, ok ? "lidos" : "LEITURA INCOMPLETA");
    // The first read pays for the fresh memory the process touches, which on a host that takes
    // idle memory back depends on the host: shown, with no target.
    std::printf("  primeira leitura: leitor de linhas %.1f MB/s, LerRetorno %.1f MB/s, razão %.3f\n", mb / frioLinhas,
                mb / frioLeitor, frioLinhas / frioLeitor);
    std::printf("  mediana de cinco: leitor de linhas %.1f MB/s, LerRetorno %.1f MB/s, razão %.3f (alvo >= 0.25)\n",
                mb / linhas[2], mb / leitor[2], linhas[2] / leitor[2]);
    std::printf("  memória de pico da leitura: %.1f MB, %.2f vezes o arquivo (alvo <= 3)\n", picoMb, picoMb / mb);
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}

void LerRetorno(benchmark::State& state) {
    const bool c240 = state.range(0) == 240;
    const Arquivo& a = *gArquivos[c240 ? 0 : 1];
    boleto::TgbCobranca c;
    c.NomeArquivo = a.caminho;
    // One read untimed first: the figures are of warm reads, and on a loaded machine a single
    // cold read can outlast the minimum time and be all that is measured.
    auto falha = [&] {
        gFalhou = true;
        state.SkipWithError("leitura incompleta");
    };
    if (!c.LerRetorno()) falha();
    for (auto _ : state) {
        if (!c.LerRetorno() || c.Titulos().Count() != static_cast<std::size_t>(kTitulos)) falha();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * a.bytes));
}

BENCHMARK(LinhasSimples)->Arg(240)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(LerRetorno)->Arg(240)->Arg(400)->Unit(benchmark::kMillisecond);

class Razao : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const double mbs = r.counters.count("bytes_per_second") ? r.counters.at("bytes_per_second").value / 1e6 : 0;
            const int i = r.benchmark_name().find("/240") != std::string::npos ? 0 : 1;
            (r.benchmark_name().rfind("LinhasSimples", 0) == 0 ? gLinhas : gLeitor)[i] = mbs;
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    boleto::RegisterAll();
    const Arquivo a240(true), a400(false);
    gArquivos[0] = &a240;
    gArquivos[1] = &a400;
    MedirEmProcessoNovo(a240, "CNAB240 (104)");
    MedirEmProcessoNovo(a400, "CNAB400 (341)");
    benchmark::Initialize(&argc, argv);
    Razao r;
    benchmark::RunSpecifiedBenchmarks(&r);
    for (int i = 0; i < 2; ++i)
        std::printf("CNAB%s: leitor de linhas %.1f MB/s, LerRetorno %.1f MB/s, razão %.3f (alvo >= 0.25)\n",
                    i == 0 ? "240" : "400", gLinhas[i], gLeitor[i], gLinhas[i] > 0 ? gLeitor[i] / gLinhas[i] : 0.0);
    benchmark::Shutdown();
    boleto::UnregisterAll();
    return gFalhou ? 1 : 0;
}
