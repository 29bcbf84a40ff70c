// The standard edition's analytic query over the seeded year on a database server: through
// db::Query against the same text, as the server writer writes it, run raw through libpq on the
// same session (layer / raw as a counter, target <= 1.5); then the server's time against the
// embedded engine's over the same year. The billing view's rows of the year, the sales bench's
// baseline scan, are measured the same way. The server is ERPDB_SERVER (its login from
// ERPHOST_USER and ERPHOST_PASSWORD), or a throwaway cluster the bench starts and removes when
// that is not set.
// Beside the ratio: the layer's fetch into the row store apart from the report's reading of the
// rows, and the server session's CPU through the layer and raw (the same plan costs it more
// when its client reads the rows more slowly).
// RELP_BENCH_ITEMS sets the year's invoice items (default 1,000,000); the server's database of
// that size is kept for the next run on the same server, as the embedded file is.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/sales/sales_bench_common.h"
#include "bench/server/bench_server.h"
#include "erpdb/install.h"
#include "platform/db/connection.h"
#include "platform/db/dialect/write/postgres/writer.h"
#include "platform/db/oracle/nls.h"
#include "platform/db/postgres/engine.h"
#include "platform/db/postgres/params.h"
#include "platform/db/postgres/values.h"
#include "platform/db/query.h"
#include "reports/sales/standard/sales_standard_data.h"

namespace {

using namespace sales_bench;

// A text measured on both engines.
struct Medida {
    std::string nome;                // for messages
    std::string oracle;              // as the form holds it
    db::dialect::Translation texto;  // as the server writer wrote it
    std::string erro;                // why the server cannot run it ("" when it can)
    double serverSeconds = 0;        // its median through the layer on the server
    long serverRows = 0;
};

struct Data {
    std::unique_ptr<db::Connection> embedded;  // the embedded year the sales bench prints
    std::unique_ptr<db::Connection> server;    // the same year on the server
    Medida varredura, analitico;
};

// The billing view's rows of the year for company 1, every column.
const char* const kVarredura =
    "SELECT * FROM DRAVO_VEN.V_RELACAO_FATURAMENTO WHERE CODIGO_EMPRESA = :EMPRESA "
    "AND DATA_FATURAMENTO >= :P_DATA_INICIAL AND DATA_FATURAMENTO < :P_DATA_FINAL + 1";

Data* fixture = nullptr;

// The CPU seconds the connection's server session has used so far, when the server runs on this
// machine (0 elsewhere): the layer and the raw text should cost the server alike.
double ServerCpu(db::Connection& c) {
    const auto* server = dynamic_cast<const db::postgres::PostgresEngine*>(&c.GetEngine());
    if (!server) return 0;
    FILE* f = std::fopen(("/proc/" + std::to_string(server->BackendPid()) + "/stat").c_str(), "r");
    if (!f) return 0;
    char buf[1024] = {};
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // after the name in parentheses: the state, then utime and stime as the 12th and 13th fields
    const std::string s(buf, n);
    const size_t name = s.rfind(')');
    if (name == std::string::npos) return 0;
    std::vector<double> fields;
    for (size_t b = name + 2; b < s.size() && fields.size() < 13;) {
        const size_t e = std::min(s.find(' ', b), s.size());
        fields.push_back(std::atof(s.substr(b, e - b).c_str()));
        b = e + 1;
    }
    if (fields.size() < 13) return 0;
    return (fields[11] + fields[12]) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The panel's binds by name, as the form sets them over the year: dates, texts, NULLs and numbers.
rtl::Variant Valor(const std::string& upper) {
    if (upper == "P_DATA_INICIAL") return rtl::Variant::FromDate(kInicioAno);
    if (upper == "P_DATA_FINAL") return rtl::Variant::FromDate(kFimAno);
    if (upper == "VENDAS") return rtl::Variant(std::string("V"));
    if (upper == "TRANSFERENCIA") return rtl::Variant(std::string(" "));
    if (kPainelVendas.nulos.count(upper)) return rtl::Variant::Null();
    auto it = kPainelVendas.valores.find(upper);
    return rtl::Variant(it == kPainelVendas.valores.end() ? 0.0 : it->second);
}

std::string Maiusculas(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The company filter's IN-list row, as the run writes it (on either engine, by the dialect).
void FiltroEmpresa(db::Connection& c) {
    c.Execute("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 2");
    c.Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, 1)");
}

// Seconds a run took: whole, in Query::Open (the rows fetched into the row store), and the server
// session's CPU seconds meanwhile.
struct Tempos {
    double total = 0, abertura = 0, servidor = 0;
};

// `sql` through db::Query, every value of every row read as a report reads it: the rows.
long PelaCamada(db::Connection& c, const std::string& sql, Tempos& tempos) {
    FiltroEmpresa(c);
    const double cpu0 = ServerCpu(c);
    const auto t0 = std::chrono::steady_clock::now();
    db::Query q(&c);
    q.SQL().SetText(sql);
    for (int i = 0; i < q.ParamCount(); ++i) q.Params(i).SetAsVariant(Valor(Maiusculas(q.Params(i).Name())));
    q.Open();
    tempos.abertura = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    long rows = 0;
    double soma = 0;
    const int cols = q.FieldCount();
    for (q.First(); !q.Eof(); q.Next(), ++rows)
        for (int k = 0; k < cols; ++k) {
            const rtl::Variant v = q.Fields(k).AsVariant();
            if (v.IsNumeric()) soma += v.ToDouble();
        }
    q.Close();
    tempos.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tempos.servidor = ServerCpu(c) - cpu0;
    benchmark::DoNotOptimize(soma);
    return rows;
}

// The bind of the server's parameter of type `type` for `v`, written as the server engine writes
// it: a date as its timestamp, or as its NLS text where the text reads it as text; NULL as no value.
std::optional<std::string> TextoDoBind(const rtl::Variant& v, unsigned type, db::Connection& c, bool comoTexto) {
    if (v.IsNullOrEmpty()) return std::nullopt;
    if (v.Type() == rtl::varDate) {
        if (comoTexto) return db::oracle::FormatDate(v.RawDouble(), db::oracle::GetNls(c).dateFormat);
        if (db::postgres::IsTextType(type)) return db::oracle::FormatDate(v.RawDouble(), "DD/MM/YYYY HH24:MI:SS");
        const double dia = db::DateToEngine(v.RawDouble());
        return db::postgres::IsDateType(type) ? db::postgres::DayNumberText(dia) : db::postgres::FloatText(dia);
    }
    if (v.IsNumeric()) return db::postgres::FloatText(v.ToDouble());
    const std::string s = v.ToString();
    if (s.empty()) return std::nullopt;  // Oracle's empty text is NULL
    return s;
}

// Adds every number of row `i` of `r` to `soma` (the value read as a client reads it).
void SomaLinha(PGresult* r, int i, const std::vector<bool>& numero, double& soma) {
    for (int k = 0; k < static_cast<int>(numero.size()); ++k)
        if (numero[static_cast<size_t>(k)] && !PQgetisnull(r, i, k)) soma += std::strtod(PQgetvalue(r, i, k), nullptr);
}

std::vector<bool> ColunasNumericas(PGresult* r) {
    std::vector<bool> numero(static_cast<size_t>(PQnfields(r)));
    for (int k = 0; k < PQnfields(r); ++k) numero[static_cast<size_t>(k)] = db::postgres::KindOf(PQftype(r, k)) != db::StorageKind::Text;
    return numero;
}

// The same text raw through libpq on the connection's own session: prepared, bound as text, every
// value read (numbers as numbers), the rows taken one at a time as they come (`porLinha`, as the
// layer takes them) or as one whole result. The rows, or -1 with the server's message in `erro`.
long Cru(db::Connection& c, const db::dialect::Translation& t, bool porLinha, Tempos& tempos, std::string& erro) {
    FiltroEmpresa(c);
    pg_conn* pg = dynamic_cast<db::postgres::PostgresEngine&>(c.GetEngine()).Handle();
    const double cpu0 = ServerCpu(c);
    const auto t0 = std::chrono::steady_clock::now();
    auto falha = [&](PGresult* r) {
        erro = r ? PQresultErrorMessage(r) : PQerrorMessage(pg);
        PQclear(r);
        while (PGresult* resto = PQgetResult(pg)) PQclear(resto);
        PQclear(PQexec(pg, "DEALLOCATE ALL"));
        return -1L;
    };
    // typed as the layer prepares it: a parameter the text reads only through its text position is text
    const std::vector<unsigned> types = db::postgres::UnreadParamTypes(t.sql);
    PGresult* prep = PQprepare(pg, "relp_bench_cru", t.sql.c_str(), static_cast<int>(types.size()), types.empty() ? nullptr : types.data());
    if (PQresultStatus(prep) != PGRES_COMMAND_OK) return falha(prep);
    PQclear(prep);
    PGresult* desc = PQdescribePrepared(pg, "relp_bench_cru");
    std::vector<std::optional<std::string>> binds;
    const int n = PQnparams(desc);
    for (int i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(i);
        const bool texto = k >= t.params.size();
        const size_t p = texto ? static_cast<size_t>(t.textBinds[k - t.params.size()]) : k;
        binds.push_back(TextoDoBind(Valor(t.params[p]), PQparamtype(desc, i), c, texto));
    }
    PQclear(desc);
    std::vector<const char*> valores;
    for (const auto& b : binds) valores.push_back(b ? b->c_str() : nullptr);
    long rows = 0;
    double soma = 0;
    if (porLinha) {
        if (!PQsendQueryPrepared(pg, "relp_bench_cru", n, valores.data(), nullptr, nullptr, 0) || !PQsetSingleRowMode(pg))
            return falha(nullptr);
        std::vector<bool> numero;
        while (PGresult* r = PQgetResult(pg)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_SINGLE_TUPLE) {
                if (numero.empty()) numero = ColunasNumericas(r);
                SomaLinha(r, 0, numero, soma);
                ++rows;
            } else if (st != PGRES_TUPLES_OK) {
                return falha(r);
            }
            PQclear(r);
        }
    } else {
        PGresult* r = PQexecPrepared(pg, "relp_bench_cru", n, valores.data(), nullptr, nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK) return falha(r);
        const std::vector<bool> numero = ColunasNumericas(r);
        rows = PQntuples(r);
        for (int i = 0; i < rows; ++i) SomaLinha(r, i, numero, soma);
        PQclear(r);
    }
    PQclear(PQexec(pg, "DEALLOCATE relp_bench_cru"));
    tempos.total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    tempos.servidor = ServerCpu(c) - cpu0;
    benchmark::DoNotOptimize(soma);
    return rows;
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Through the layer, then raw (row by row and whole), in rounds (RELP_BENCH_PAIRS, default 3):
// the machine's speed drifts between two timings a minute apart, so the ratio printed is the
// median of the rounds', each against the faster raw way of its round.
void BM_ServerAgainstRaw(benchmark::State& state, Medida Data::*qual) {
    Data& d = *fixture;
    Medida& m = d.*qual;
    if (!m.erro.empty()) {
        state.SkipWithError(m.erro.c_str());
        return;
    }
    std::vector<double> razoes, camada, abertura, porLinha, inteiro, cpuCamada, cpuCru;
    long rows = 0, rowsCru = 0;
    for (auto _ : state) {
        for (int i = 0; i < Pares(); ++i) {
            Tempos sl, si, ss;
            try {
                rows = PelaCamada(*d.server, m.oracle, ss);
            } catch (const std::exception& e) {
                m.erro = m.nome + " fails on the server: " + e.what();
                state.SkipWithError(m.erro.c_str());
                return;
            }
            std::string erro;
            for (bool modo : {true, false}) {
                rowsCru = Cru(*d.server, m.texto, modo, modo ? sl : si, erro);
                if (rowsCru < 0) {
                    m.erro = m.nome + " raw through libpq: " + erro;
                    state.SkipWithError(m.erro.c_str());
                    return;
                }
            }
            porLinha.push_back(sl.total);
            inteiro.push_back(si.total);
            camada.push_back(ss.total);
            abertura.push_back(ss.abertura);
            cpuCamada.push_back(ss.servidor);
            cpuCru.push_back(sl.total < si.total ? sl.servidor : si.servidor);
            razoes.push_back(ss.total / std::min(sl.total, si.total));
        }
    }
    if (rows != rowsCru) {
        m.erro = m.nome + ": the layer read " + std::to_string(rows) + " rows, the raw text " + std::to_string(rowsCru);
        state.SkipWithError(m.erro.c_str());
    }
    m.serverSeconds = Mediana(camada);
    m.serverRows = rows;
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["raw_rows_s"] = Mediana(porLinha);
    state.counters["raw_whole_s"] = Mediana(inteiro);
    state.counters["layer_s"] = m.serverSeconds;
    // of the layer's time, the rows' fetch into the row store (the rest is the report's reading)
    state.counters["layer_fetch_s"] = Mediana(abertura);
    // the server session's own CPU through the layer and for the faster raw way
    state.counters["server_cpu_layer_s"] = Mediana(cpuCamada);
    state.counters["server_cpu_raw_s"] = Mediana(cpuCru);
    state.counters["ratio_to_raw"] = Mediana(razoes);
    state.counters["ratio_min"] = *std::min_element(razoes.begin(), razoes.end());
    state.counters["ratio_max"] = *std::max_element(razoes.begin(), razoes.end());
}

// The same text through the layer on the embedded engine over the same year: the server's time
// over it as a counter.
void BM_Embedded(benchmark::State& state, Medida Data::*qual) {
    Data& d = *fixture;
    Medida& m = d.*qual;
    std::vector<double> segundos;
    long rows = 0;
    for (auto _ : state)
        for (int i = 0; i < Pares(); ++i) {
            Tempos s;
            rows = PelaCamada(*d.embedded, m.oracle, s);
            segundos.push_back(s.total);
        }
    const double embutido = Mediana(segundos);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["embedded_s"] = embutido;
    if (m.serverSeconds > 0 && embutido > 0) state.counters["server_over_embedded"] = m.serverSeconds / embutido;
    if (m.serverRows && rows != m.serverRows) {
        m.erro = m.nome + ": the embedded year read " + std::to_string(rows) + " rows, the server's " + std::to_string(m.serverRows);
        state.SkipWithError(m.erro.c_str());
    }
}

}  // namespace

BENCHMARK_CAPTURE(BM_ServerAgainstRaw, scan, &Data::varredura)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Embedded, scan, &Data::varredura)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ServerAgainstRaw, analytic, &Data::analitico)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Embedded, analytic, &Data::analitico)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    int64_t items = 1000000;
    if (const char* e = std::getenv("RELP_BENCH_ITEMS")) items = std::atol(e);
    std::unique_ptr<relp_bench::BenchServer> servidor;
    Data d;
    try {
        servidor = relp_bench::BenchServer::FindOrStart();
        d.server = servidor->OpenYear(items, Anos());
        d.embedded = AbreAno();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "server_bench: %s\n", e.what());
        return 1;
    }
    using K = db::dialect::Catalog::Kind;
    Tradutor traduz(d.server.get(),
                    {{"DRAVO_MAT.CUSTO_MEDIO_COMPOSTO", K::Scalar}, {"DRAVO_FIN.CONVERSAO_MOEDAS2", K::Scalar},
                     {"DRAVO.EMPRESAS_PERMITIDAS", K::Table}},
                    &db::dialect::write::postgres::PgWriter());
    d.varredura.nome = "the billing view's scan";
    d.varredura.oracle = kVarredura;
    d.analitico.nome = "the analytic query (Q_Relatorio)";
    d.analitico.oracle = sales_standard::Sql("Q_Relatorio");
    for (Medida* m : {&d.varredura, &d.analitico}) {
        try {
            m->texto = traduz.Completa(m->oracle);
            // RELP_BENCH_SQL shows the texts as the server runs them
            if (std::getenv("RELP_BENCH_SQL")) {
                std::printf("%s:\n%s\n binds:", m->nome.c_str(), m->texto.sql.c_str());
                for (size_t i = 0; i < m->texto.params.size(); ++i) std::printf(" $%zu %s", i + 1, m->texto.params[i].c_str());
                for (size_t k = 0; k < m->texto.textBinds.size(); ++k)
                    std::printf(" $%zu %s (text)", m->texto.params.size() + k + 1,
                                m->texto.params[static_cast<size_t>(m->texto.textBinds[k])].c_str());
                std::printf("\n");
            }
            if (!m->texto.fallback.empty()) m->erro = "the server writer does not carry " + m->nome + ": " + m->texto.fallback;
        } catch (const std::exception& e) {
            m->erro = "the server writer refuses " + m->nome + ": " + e.what();
        }
    }
    fixture = &d;
    std::printf("server: %s; year: %lld items\n", servidor->Shown().c_str(), static_cast<long long>(items * Anos()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture = nullptr;
    int rc = 0;
    for (const Medida* m : {&d.varredura, &d.analitico})
        if (!m->erro.empty()) {
            std::fprintf(stderr, "server_bench: %s\n", m->erro.c_str());
            rc = 1;
        }
    return rc;
}
