// Access to the embedded data files of the standard sales-results form.
#include "reports/sales/standard/sales_standard_data.h"

#include <map>
#include <mutex>
#include <sstream>

#include "platform/report/report.h"
#include "platform/rtl/exception.h"

extern const unsigned char sales_standard_form[];
extern const unsigned char sales_standard_pesquisas[];
extern const unsigned char sales_standard_Q_Relatorio[];
extern const unsigned char sales_standard_Q_Devolucoes[];
extern const unsigned char sales_standard_Q_Total[];
extern const unsigned char sales_standard_Q_Empresa[];
extern const unsigned char sales_standard_Q_TabelaPreco[];
extern const unsigned char sales_standard_Q_Matriz[];
extern const unsigned char sales_standard_Q_RelatorioSintetico[];
extern const unsigned char sales_standard_Q_DevolucaoSintetico[];
extern const unsigned char sales_standard_PPR_ResultadoVendaSintetico[];
extern const unsigned char sales_standard_PPR_ResultadoVenda[];
extern const unsigned char sales_standard_ppReportDevAnalitico[];

namespace sales_standard {

namespace {
std::string Txt(const unsigned char* p) { return reinterpret_cast<const char*>(p); }
}  // namespace

const unsigned char* FormData() { return sales_standard_form; }

const std::string& Sql(const std::string& name) {
    static const std::map<std::string, std::string> textos = {
        {"Q_Relatorio", Txt(sales_standard_Q_Relatorio)},     {"Q_Devolucoes", Txt(sales_standard_Q_Devolucoes)},
        {"Q_Total", Txt(sales_standard_Q_Total)},             {"Q_Empresa", Txt(sales_standard_Q_Empresa)},
        {"Q_TabelaPreco", Txt(sales_standard_Q_TabelaPreco)}, {"Q_Matriz", Txt(sales_standard_Q_Matriz)},
        {"Q_RelatorioSintetico", Txt(sales_standard_Q_RelatorioSintetico)},
        {"Q_DevolucaoSintetico", Txt(sales_standard_Q_DevolucaoSintetico)},
    };
    auto it = textos.find(name);
    if (it == textos.end()) throw rtl::Exception("Consulta desconhecida: " + name);
    return it->second;
}

const std::vector<PesquisaBotao>& Pesquisas() {
    static const std::vector<PesquisaBotao> lista = [] {
        std::vector<PesquisaBotao> v;
        std::istringstream in(Txt(sales_standard_pesquisas));
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            PesquisaBotao p;
            std::istringstream h(line);
            h >> p.button >> p.field >> p.result >> p.defaultField >> p.op;
            std::getline(h, p.order);
            p.order = p.order.substr(p.order.find_first_not_of(' ') == std::string::npos ? p.order.size() : p.order.find_first_not_of(' '));
            if (p.order == "-") p.order.clear();
            std::getline(in, p.sql);
            v.push_back(p);
        }
        return v;
    }();
    return lista;
}

const PesquisaBotao& Pesquisa(const std::string& button) {
    for (const auto& p : Pesquisas())
        if (p.button == button) return p;
    throw rtl::Exception("Pesquisa desconhecida: " + button);
}

std::vector<std::pair<std::string, std::string>> TeclasF3() {
    std::vector<std::pair<std::string, std::string>> v;
    for (const auto& p : Pesquisas())
        if (p.button != "B_ClienteMatriz") v.emplace_back(p.field, p.button);
    return v;
}

void RegistraLayouts() {
    static std::once_flag once;
    std::call_once(once, [] {
        report::RegisterLayout("PPR_ResultadoVenda", reinterpret_cast<const char*>(sales_standard_PPR_ResultadoVenda));
        report::RegisterLayout("PPR_ResultadoVendaSintetico", reinterpret_cast<const char*>(sales_standard_PPR_ResultadoVendaSintetico));
        report::RegisterLayout("ppReportDevAnalitico", reinterpret_cast<const char*>(sales_standard_ppReportDevAnalitico));
    });
}

}  // namespace sales_standard
