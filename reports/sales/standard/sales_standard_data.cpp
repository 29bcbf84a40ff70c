// Access to the embedded data files of the standard sales-results form.
#include "reports/sales/standard/sales_standard_data.h"

#include <map>
#include <mutex>

#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "reports/sales/common/sql_texto.h"

namespace sales_standard {

namespace {
// Layout names that RegistraLayouts tries to register; a name with no matching .json in the
// standard package is skipped without error.
const char* const kLayouts[] = {"PPR_ResultadoVenda", "PPR_ResultadoVendaSintetico", "PPR_ResultadoVendaSinteticoCliente",
                                "PPR_ResultadoVendaResumo", "ppReportDevAnalitico", "ppReportDevSintetico",
                                "ppReportDevSinteticoCliente"};
}  // namespace

// The form file must exist: its absence throws, so a caller never gets a null pointer from here.
const unsigned char* FormData() {
    const char* t = DadosVendasPadrao().Procura("F_RDemonstrativoResultadoVendaFaturamento.form");
    if (!t) throw rtl::Exception("Arquivo de dados ausente: F_RDemonstrativoResultadoVendaFaturamento.form");
    return reinterpret_cast<const unsigned char*>(t);
}

// Unlike FormData, an absent .lang file is not an error: the null from Procura is returned as is,
// and callers must check it.
const unsigned char* TextTable() {
    const char* t = DadosVendasPadrao().Procura("F_RDemonstrativoResultadoVendaFaturamento.lang");
    return reinterpret_cast<const unsigned char*>(t);
}

// Each query is built once and cached by name under the mutex. The returned reference stays valid
// after later insertions, because std::map never moves its nodes.
const std::string& Sql(const std::string& name) {
    static std::mutex m;
    static std::map<std::string, std::string> textos;
    std::lock_guard<std::mutex> lock(m);
    auto it = textos.find(name);
    if (it != textos.end()) return it->second;
    // Existence is checked in the standard package only, so a query found only among the common
    // files is refused. Fragments are then searched in the standard package before the common one.
    if (!DadosVendasPadrao().Tem(name + ".sql")) throw rtl::Exception("Consulta desconhecida: " + name);
    return textos[name] = sales_common::MontaSql(name + ".sql", {&DadosVendasPadrao(), &DadosVendasComum()});
}

std::string Layout(const std::string& name) { return DadosVendasPadrao().Texto(name + ".json"); }

// Parsed once, on first use; the function-local static makes that first initialisation
// thread-safe.
const std::vector<PesquisaBotao>& Pesquisas() {
    static const std::vector<PesquisaBotao> lista = sales_common::LePesquisas(DadosVendasPadrao().Texto("pesquisas.txt"));
    return lista;
}

const PesquisaBotao& Pesquisa(const std::string& button) { return sales_common::Pesquisa(Pesquisas(), button); }

// Keeps the table's order and any duplicates, and drops only the B_ClienteMatriz button.
std::vector<std::pair<std::string, std::string>> TeclasF3(const std::vector<PesquisaBotao>& tabela) {
    std::vector<std::pair<std::string, std::string>> v;
    for (const auto& p : tabela)
        if (p.button != "B_ClienteMatriz") v.emplace_back(p.field, p.button);
    return v;
}

std::vector<std::pair<std::string, std::string>> TeclasF3() { return TeclasF3(Pesquisas()); }

// call_once makes repeated or concurrent calls register each layout at most once.
void RegistraLayouts() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* l : kLayouts)
            if (const char* json = DadosVendasPadrao().Procura(std::string(l) + ".json")) report::RegisterLayout(l, json);
    });
}

}  // namespace sales_standard
