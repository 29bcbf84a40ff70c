// Bar code plus digitable line per slip, for a mix of the 28 banks, through the library (class
// look-up by name, rule table, check digits) against the floor: a minimal hand-written assembly of
// the same 44 digits and line from fields already laid out. Prints both rates, their ratio and the
// heap allocations per slip. Each slip's numbers are within its bank's fields (dados_bancos.h).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "boleto/banks/gbcob.h"
#include "boleto/codbar.h"
#include "boleto/gbcobranca.h"
#include "boleto/registro.h"
#include "dados_bancos.h"

namespace {

// Counts every call of the replaced global operator new made anywhere in the process. The
// benchmarks read it before and after their timed loop, so the difference is the number of
// allocations the loop made.
std::atomic<long> gAlocacoes{0};

}  // namespace

// Replaces the global operator new so each heap allocation also bumps the counter. A zero-byte
// request is asked of malloc as one byte, because malloc(0) may return null, and null here would
// be reported as bad_alloc.
void* operator new(std::size_t n) {
    gAlocacoes.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both deletes, sized and unsized, must
// hand it back through free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using boleto::TgbTitulo;

// Built lazily on the first call: one slip for each registered bank code, all with the same
// account, assignor and contract fields. The running index n makes the slips differ. For n = 1,
// nosso número is 10000000 + 7919 = 10007919, the due date is one day after 2025-03-01, and the
// scaled value is 1234600. CaberNoBanco then trims each number to the digits its bank's fields
// hold.
std::vector<std::unique_ptr<TgbTitulo>>& Titulos() {
    static std::vector<std::unique_ptr<TgbTitulo>> titulos;
    if (titulos.empty()) {
        boleto::RegisterAll();
        int n = 0;
        for (const std::string& banco : boleto::CodigosBancos()) {
            auto t = std::make_unique<TgbTitulo>();
            auto& ced = t->Cedente();
            auto& c = ced.ContaBancaria();
            c.Banco().SetCodigo(banco);
            c.CodigoAgencia = "1234";
            c.DigitoAgencia = "5";
            c.PostoAgencia = "07";
            c.NumeroConta = "67890";
            c.DigitoConta = "1";
            c.TipoContrato = "12";
            c.NumeroContrato = "3456789";
            c.DigitoContrato = "4";
            ced.CodigoCedente = "7654321";
            ced.DigitoCodigoCedente = "3";
            ced.CodigoConvenio = "123456";
            ced.CodigoEmpresaBanco = "11223344";
            t->NossoNumero = std::to_string(10000000 + 7919 * ++n);
            t->Carteira = "09";
            t->Parcela = "1";
            t->DataJuliana = "1234";
            t->DataVencimento = rtl::EncodeDate(2025, 3, 1) + n;
            t->ValorDocumento.scaled = 1234500 + 100 * n;
            bench_boleto::CaberNoBanco(*t);
            titulos.push_back(std::move(t));
        }
    }
    return titulos;
}

// The floor's input: the same slips' bank key, factor, value and free field, already as digits.
struct Campos {
    char banco[3], fator[4], valor[10], livre[25];
};

// Takes the floor's input from the library's own bar codes, so both sides produce the same digits.
// The bank comes from offsets 0..2, the factor from 5..8, the value from 9..18 and the free field
// from 19..43. Index 3 and the check digit at 4 are left out, because the floor writes them
// itself. The fields are not null-terminated.
std::vector<Campos>& CamposProntos() {
    static std::vector<Campos> campos;
    if (campos.empty())
        for (auto& t : Titulos()) {
            const std::string c = t->CodigoBarra()->Codigo;
            Campos k;
            std::memcpy(k.banco, c.data(), 3);
            std::memcpy(k.fator, c.data() + 5, 4);
            std::memcpy(k.valor, c.data() + 9, 10);
            std::memcpy(k.livre, c.data() + 19, 25);
            campos.push_back(k);
        }
    return campos;
}

// Walks from the rightmost digit with weights 2, 1, 2, 1, and so on, adding the digits of each
// product, then returns what brings the sum to the next multiple of ten. For "19": 9·2 = 18 gives
// 1 + 8 = 9, and 1·1 gives 1, so the sum is 10 and the result is (10 − 0) % 10 = 0.
int Mod10(const char* d, int n) {
    int soma = 0, peso = 2;
    for (int i = n - 1; i >= 0; --i) {
        const int p = (d[i] - '0') * peso;
        soma += p / 10 + p % 10;
        peso = 3 - peso;
    }
    return (10 - soma % 10) % 10;
}

void Piso(benchmark::State& state) {
    auto& campos = CamposProntos();
    std::size_t i = 0;
    const long antes = gAlocacoes.load();
    for (auto _ : state) {
        const Campos& k = campos[i++ % campos.size()];
        char s[43];
        std::memcpy(s, k.banco, 3);
        s[3] = '9';
        std::memcpy(s + 4, k.fator, 4);
        std::memcpy(s + 8, k.valor, 10);
        std::memcpy(s + 18, k.livre, 25);
        // Modulo 11 over the 43 digits, with weights 2 to 9 cycling from the right. 11 − soma % 11
        // lies in 1..11, and the results 10 and 11 (remainders 1 and 0) become 1.
        int soma = 0, peso = 2;
        for (int j = 42; j >= 0; --j) {
            soma += (s[j] - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        int dv = 11 - soma % 11;
        if (dv > 9 || dv == 0) dv = 1;
        std::string codigo(44, '0');
        std::memcpy(codigo.data(), s, 4);
        codigo[4] = static_cast<char>('0' + dv);
        std::memcpy(codigo.data() + 5, s + 4, 39);
        // The digitable line, 54 characters. Field one (bank, currency and code[19..23], plus its
        // mod-10 digit) fills 0..10 as 5.5. Fields two and three (code[24..33] and code[34..43],
        // each with its digit) fill 12..23 and 25..36 as 5.6. The general check digit goes at 38,
        // and the factor and value at 40..53. The spaces between them stay blank.
        std::string linha(54, ' ');
        char f[11];
        char* o = linha.data();
        std::memcpy(f, codigo.data(), 4);
        std::memcpy(f + 4, codigo.data() + 19, 5);
        f[9] = static_cast<char>('0' + Mod10(f, 9));
        std::memcpy(o, f, 5), o[5] = '.', std::memcpy(o + 6, f + 5, 5);
        for (int c = 0; c < 2; ++c) {
            char* p = o + 12 + 13 * c;
            std::memcpy(f, codigo.data() + 24 + 10 * c, 10);
            f[10] = static_cast<char>('0' + Mod10(f, 10));
            std::memcpy(p, f, 5), p[5] = '.', std::memcpy(p + 6, f + 5, 6);
        }
        o[38] = codigo[4];
        std::memcpy(o + 40, codigo.data() + 5, 14);
        benchmark::DoNotOptimize(codigo.data());
        benchmark::DoNotOptimize(linha.data());
    }
    // Every allocation inside the timed loop, divided by the iterations. For the floor this
    // includes the two std::string buffers it builds.
    state.counters["aloc/boleto"] =
        static_cast<double>(gAlocacoes.load() - antes) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Piso);

void Biblioteca(benchmark::State& state) {
    auto& titulos = Titulos();
    for (auto& t : titulos) t->CodigoBarra();  // warm the instance reserve and ASBACE key once
    std::size_t i = 0;
    const long antes = gAlocacoes.load();
    for (auto _ : state) {
        // Cycles through the slips, so each bank's rules take part equally over the run.
        auto cb = titulos[i++ % titulos.size()]->CodigoBarra();
        std::string linha = cb->LinhaDigitavel();
        benchmark::DoNotOptimize(linha.data());
    }
    state.counters["aloc/boleto"] =
        static_cast<double>(gAlocacoes.load() - antes) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Biblioteca);

// Keeps the rate of every repetition of both runs to print the ratio of their medians.
class Relator : public benchmark::ConsoleReporter {
public:
    std::vector<double> piso, biblioteca;
    // With report_aggregates_only, only the aggregates arrive, so each benchmark contributes its
    // median. Without repetitions, its single run arrives instead. The rate comes from the
    // items_per_second counter, which SetItemsProcessed sets.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // Single runs, or the median aggregate of repeated ones.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
            const auto it = r.counters.find("items_per_second");
            if (it == r.counters.end()) continue;
            if (r.run_name.function_name == "Piso") piso.push_back(it->second);
            if (r.run_name.function_name == "Biblioteca") biblioteca.push_back(it->second);
        }
    }
};

// Takes the vector by value so sorting leaves the reporter's data untouched. For an even count it
// takes the upper middle. An empty vector gives 0, and then main prints no ratio.
double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // Other programs share the machine: by default both runs are repeated and interleaved, and the
    // ratio is taken between their medians.
    std::vector<char*> args(argv, argv + argc);
    bool repeticoes = false;
    // Any argument containing "repetitions" counts as the caller's own choice, and then none of
    // the three defaults is added.
    for (int i = 1; i < argc; ++i) repeticoes = repeticoes || std::strstr(argv[i], "repetitions");
    // Static, writable char arrays, because Initialize takes char** and the flags must outlive
    // args.
    static char kRep[] = "--benchmark_repetitions=9";
    static char kInter[] = "--benchmark_enable_random_interleaving=true";
    static char kRelatorio[] = "--benchmark_report_aggregates_only=true";
    if (!repeticoes) args.insert(args.end(), {kRep, kInter, kRelatorio});
    int n = static_cast<int>(args.size());
    // Terminated like argv. The count n is taken before the null, so it excludes it.
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    Relator relator;
    benchmark::RunSpecifiedBenchmarks(&relator);
    const double piso = Mediana(relator.piso), biblioteca = Mediana(relator.biblioteca);
    if (piso > 0 && biblioteca > 0)
        std::printf("boletos/s (medianas): biblioteca %.0f, piso %.0f, razao %.3f (meta >= 0.35)\n", biblioteca, piso,
                    biblioteca / piso);
    boleto::UnregisterAll();
    benchmark::Shutdown();
    return 0;
}
