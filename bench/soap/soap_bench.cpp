// Figures of the SOAP runtime: the registration of every contract module at load (time and number
// of registrations), and writing and reading a large integration record against libxml2 building
// and parsing the same document directly.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/serializer.h"
#include "services/WSIntegracaoRavex/WSIntegracaoRavex_types.h"
#include "services/WS_PamCard/WS_PamCard_types.h"
#include "tests/contracts/sized_messages.h"

namespace {

using namespace contracts::cargo;

constexpr int kItems = 1000;

std::unique_ptr<CargaIntegracao2> LargeRecord() { return relp_test::SparseRecord(kItems); }

// The same document built with libxml2's tree API and serialized.
std::string BuildWithLibxml(const CargaIntegracao2& c) {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    xmlNodePtr root = xmlNewNode(nullptr, BAD_CAST "CargaIntegracao");
    xmlNsPtr q0 = xmlNewNs(root, BAD_CAST "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.Carga", BAD_CAST "q0");
    xmlSetNs(root, q0);
    xmlDocSetRootElement(doc, root);
    xmlNewChild(root, q0, BAD_CAST "Adicional1", BAD_CAST c.Adicional1().c_str());
    xmlNewChild(root, q0, BAD_CAST "CFOP", BAD_CAST std::to_string(c.CFOP()).c_str());
    xmlNodePtr ls = xmlNewChild(root, q0, BAD_CAST "Lacres", nullptr);
    xmlNsPtr arr = xmlNewNs(ls, BAD_CAST "http://schemas.microsoft.com/2003/10/Serialization/Arrays", BAD_CAST "q1");
    for (auto& l : c.Lacres()) xmlNewChild(ls, arr, BAD_CAST "string", BAD_CAST l.c_str());
    xmlNodePtr ms = xmlNewChild(root, q0, BAD_CAST "Motoristas", nullptr);
    xmlNsPtr car = xmlNewNs(ms, BAD_CAST "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Carga", BAD_CAST "q2");
    for (auto& m : c.Motoristas()) {
        xmlNodePtr n = xmlNewChild(ms, car, BAD_CAST "Motorista", nullptr);
        xmlNewChild(n, car, BAD_CAST "CPF", BAD_CAST m->CPF().c_str());
        xmlNewChild(n, car, BAD_CAST "Codigo", BAD_CAST std::to_string(m->Codigo()).c_str());
    }
    xmlNodePtr ps = xmlNewChild(root, q0, BAD_CAST "Produtos", nullptr);
    xmlNsPtr ped = xmlNewNs(ps, BAD_CAST "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.Pedido", BAD_CAST "q3");
    for (auto& p : c.Produtos()) {
        xmlNodePtr n = xmlNewChild(ps, ped, BAD_CAST "Produto", nullptr);
        xmlNewChild(n, ped, BAD_CAST "Codigo", BAD_CAST std::to_string(p->Codigo()).c_str());
        xmlNewChild(n, ped, BAD_CAST "CodigoNCM", BAD_CAST p->CodigoNCM().c_str());
        xmlNewChild(n, ped, BAD_CAST "CodigoProduto", BAD_CAST p->CodigoProduto().c_str());
        xmlNewChild(n, ped, BAD_CAST "Quantidade", BAD_CAST p->Quantidade()->DecimalString().c_str());
    }
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "utf-8");
    std::string out(reinterpret_cast<char*>(mem), static_cast<size_t>(size));
    xmlFree(mem);
    xmlFreeDoc(doc);
    return out;
}

void BM_Registration(benchmark::State& state) {
    // The first registration is the one a load pays; later calls only step the counter.
    // Wall time and the thread's CPU time: the machine may be busy with other work.
    timespec c0{}, c1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
    auto t0 = std::chrono::steady_clock::now();
    contracts::RegisterAll();
    auto us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
    double cpu_us = static_cast<double>(c1.tv_sec - c0.tv_sec) * 1e6 + static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e3;
    size_t regs = soap::RemTypeRegistry().CallCount() + soap::InvRegistry().CallCount();
    size_t modules = 0;
    for (const auto& m : contracts::Modules()) modules += m.register_fn != nullptr;
    std::printf("registration of %zu of %zu contract modules at load: %.0f us wall, %.0f us CPU, %zu registrations "
                "(target < 10000 us)\n",
                modules, contracts::Modules().size(), us, cpu_us, regs);
    for (auto _ : state) benchmark::DoNotOptimize(soap::RemTypeRegistry().EntryCount());
    state.counters["load_us"] = us;
    state.counters["load_cpu_us"] = cpu_us;
    state.counters["registrations"] = static_cast<double>(regs);
    state.counters["modules"] = static_cast<double>(modules);
}
BENCHMARK(BM_Registration)->Iterations(1);

struct Fixture {
    bool registered = (contracts::RegisterAll(), true);  // when run without the registration figure
    std::unique_ptr<CargaIntegracao2> record = LargeRecord();
    std::string ours = soap::WriteXml(*record);
    std::string direct = BuildWithLibxml(*record);
};
Fixture& Data() {
    static Fixture f;
    return f;
}

void BM_WriteOurs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(soap::WriteXml(*Data().record));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().ours.size()));
}
void BM_WriteLibxml(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(BuildWithLibxml(*Data().record));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().direct.size()));
}
void BM_ReadOurs(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(soap::ReadXmlAs<CargaIntegracao2>(Data().ours));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().ours.size()));
}
void BM_ReadLibxml(benchmark::State& state) {
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(Data().ours.data(), static_cast<int>(Data().ours.size()), nullptr, nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().ours.size()));
}
BENCHMARK(BM_WriteOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteLibxml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLibxml)->Unit(benchmark::kMillisecond);

// Ratios in one process: baseline time / our time (1.0 = as fast as libxml2 alone).
// CPU time of the process, so other load on the machine does not skew the ratios.
double CpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
// The fastest of `reps` runs after a warm-up: on a shared machine the slower runs measure the
// other work, not this one (a mean swung the baseline from 7 to 14 ms under load).
double Seconds(void (*fn)(), int reps) {
    fn();
    double best = 0;
    for (int i = 0; i < reps; ++i) {
        const double t0 = CpuNow();
        fn();
        const double t = CpuNow() - t0;
        if (i == 0 || t < best) best = t;
    }
    return best;
}
void PrintRatios() {
    const int reps = 20;
    double wo = Seconds([] { benchmark::DoNotOptimize(soap::WriteXml(*Data().record)); }, reps);
    double wl = Seconds([] { benchmark::DoNotOptimize(BuildWithLibxml(*Data().record)); }, reps);
    double ro = Seconds([] { benchmark::DoNotOptimize(soap::ReadXmlAs<CargaIntegracao2>(Data().ours)); }, reps);
    double rl = Seconds([] {
        xmlDocPtr doc = xmlReadMemory(Data().ours.data(), static_cast<int>(Data().ours.size()), nullptr, nullptr, XML_PARSE_NONET);
        xmlFreeDoc(doc);
    }, reps);
    std::printf("write %d-item record: ours %.3f ms, libxml2 tree %.3f ms, ratio %.2f (target >= 0.5)\n", kItems, wo * 1e3, wl * 1e3, wl / wo);
    std::printf("read  %d-item record, untuned allocator: ours %.3f ms, libxml2 parse %.3f ms, ratio %.2f (target >= 0.5)\n", kItems,
                ro * 1e3, rl * 1e3, rl / ro);
}

// The peak memory of `read`, a read of `xml`, in a child process, with the message itself, per byte of it.
double PeakPerInputByte(const std::string& xml, const std::function<void()>& read) {
    const relp_test::ChildRead out = relp_test::ReadInChild([&] {
        read();
        return std::string();
    });
    if (!out.exited) return -1;
    return (static_cast<double>(out.extra_kb) * 1024 + static_cast<double>(xml.size())) / static_cast<double>(xml.size());
}
template <class Result>
double PeakPerInputByte(const std::string& xml) {
    return PeakPerInputByte(xml, [&] { (void)soap::ReadXmlAs<Result>(xml); });
}

// Generated messages of 1, 8 and 60 MB, their bulk in a list or in a schema part: our read (or
// refusal) of each kind against libxml2's plain parse of the valid cargo message of the same size,
// and the read's peak memory.
void PrintSizedRatios() {
    static const char* const kKinds[] = {"valid seals", "unknown elements", "root attributes", "root namespaces"};
    static const char* const kSchemaKinds[] = {"schema valid", "schema unknown", "schema attributes", "schema namespaces"};
    static std::string benign, xml;
    // The baseline is taken again before each kind, so that a change of the machine's load between
    // the kinds moves both figures of a ratio alike. Runs of one kind follow each other: the heap
    // stays as that kind leaves it (a tree parse right after a read of ours costs it several times more).
    const auto plain = [] {
        xmlDocPtr doc = xmlReadMemory(benign.data(), static_cast<int>(benign.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        xmlFreeDoc(doc);
    };
    // A shape's line: `read` of `xml` against the plain parse, and its peak.
    const auto shapeLine = [&](size_t mb, const char* name, void (*read)(), int reps) {
        const double base = Seconds(plain, reps);
        const double ours = Seconds(read, reps);
        std::printf("%2zu MB %-24s: ours %8.2f ms, libxml2 plain parse %8.2f ms, ours/plain %.2f (target <= 3); "
                    "peak %.2fx the input (target <= 4)\n",
                    mb, name, ours * 1e3, base * 1e3, ours / base, PeakPerInputByte(xml, read));
    };
    // A small run (RELP_BENCH_ITEMS set, as CI's once-over of every bench) measures 1 MB only.
    std::vector<size_t> sizes{1u, 8u, 60u};
    if (std::getenv("RELP_BENCH_ITEMS")) sizes.resize(1);
    for (size_t mb : sizes) {
        size_t items = 0;
        benign = relp_test::SizedCargo(mb << 20, relp_test::kValidSeals, items);
        const int reps = mb >= 60 ? 3 : mb >= 8 ? 7 : 15;
        for (int kind = 0; kind < 4; ++kind) {
            xml = relp_test::SizedCargo(mb << 20, kind, items);
            const double base = Seconds(plain, reps);
            const double ours = Seconds([] {
                try {
                    benchmark::DoNotOptimize(soap::ReadXmlAs<CargaIntegracao2>(xml));
                } catch (const soap::ESOAPReadError&) {
                }
            }, reps);
            std::printf("%2zu MB %-17s: ours %8.2f ms, libxml2 plain parse %8.2f ms, ours/plain %.2f (target <= 3); "
                        "peak %.2fx the input (target <= 4)\n",
                        mb, kKinds[kind], ours * 1e3, base * 1e3, ours / base, PeakPerInputByte<CargaIntegracao2>(xml));
        }
        // The bulk in a data set's schema part, kept as a document of its own.
        for (int kind = 0; kind < 4; ++kind) {
            xml = relp_test::SizedSchemaResult(mb << 20, kind);
            const double base = Seconds(plain, reps);
            const double ours = Seconds([] {
                try {
                    benchmark::DoNotOptimize(soap::ReadXmlAs<contracts::WSIntegracaoRavex::sgrAdicionarProgramacaoResult>(xml));
                } catch (const soap::ESOAPReadError&) {
                }
            }, reps);
            // libxml2's own parse of this very document, for scale: a dense one costs it more per byte too
            // (not at 60 MB, where its tree of millions of elements would take GBs).
            double same = mb >= 60 ? 0 : Seconds([] {
                xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
                xmlFreeDoc(doc);
            }, reps);
            std::printf("%2zu MB %-17s: ours %8.2f ms, libxml2 plain parse %8.2f ms, ours/plain %.2f (target <= 3); "
                        "peak %.2fx the input (target <= 4)",
                        mb, kSchemaKinds[kind], ours * 1e3, base * 1e3, ours / base,
                        PeakPerInputByte<contracts::WSIntegracaoRavex::sgrAdicionarProgramacaoResult>(xml));
            if (same > 0) std::printf("; libxml2 on this document %8.2f ms", same * 1e3);
            std::printf("\n");
        }
        // Ordinary replies of sparse records, read whole.
        static int sparse = 0;
        for (sparse = 0; sparse < relp_test::kSparseKinds; ++sparse) {
            size_t records = 0;
            xml = relp_test::SparseReply(mb << 20, sparse, records);
            static void (*const read_sparse)() = [] {
                if (sparse == relp_test::kSparseRecord) benchmark::DoNotOptimize(soap::ReadXmlAs<CargaIntegracao2>(xml));
                else benchmark::DoNotOptimize(soap::ReadXmlAs<RetornoOfArrayOfCargaIntegracaoVQbIXuKl2>(xml));
            };
            shapeLine(mb, relp_test::kSparseNames[sparse], read_sparse, reps);
        }
        // Shapes that cost more than their bytes: lists of empty objects, and names or namespaces
        // each new; each read through its own root class, refused where its limit is passed.
        static int shape = 0;
        for (shape = 0; shape < relp_test::kShapeKinds; ++shape) {
            xml = relp_test::SizedShape(mb << 20, shape);
            static void (*const read)() = [] {
                try {
                    switch (shape) {
                        case relp_test::kEmptyCargaList: benchmark::DoNotOptimize(soap::ReadXmlAs<RetornoOfArrayOfCargaIntegracaoVQbIXuKl2>(xml)); break;
                        case relp_test::kEmptyFields: benchmark::DoNotOptimize(soap::ReadXmlAs<contracts::WS_PamCard::requestTO>(xml)); break;
                        case relp_test::kEmptyCTeList: benchmark::DoNotOptimize(soap::ReadXmlAs<CargaDocumentos2>(xml)); break;
                        default: benchmark::DoNotOptimize(soap::ReadXmlAs<contracts::WSIntegracaoRavex::sgrAdicionarProgramacaoResult>(xml));
                    }
                } catch (const soap::ESOAPReadError&) {
                }
            };
            shapeLine(mb, relp_test::kShapeNames[shape], read, reps);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    PrintRatios();
    PrintSizedRatios();
    benchmark::Shutdown();
    return 0;
}
