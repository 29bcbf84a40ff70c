// Access to the embedded data files of the new sales-results form.
#include "reports/sales/new/sales_new_data.h"

#include <map>
#include <mutex>

#include "platform/report/report.h"
#include "platform/rtl/exception.h"
#include "reports/sales/common/sql_texto.h"
#include "reports/sales/standard/sales_standard_data.h"

namespace sales_new {

// Procura's result is passed on as it is, with no check that the .lang entry exists.
const unsigned char* TextTable() {
    return reinterpret_cast<const unsigned char*>(DadosVendasNovo().Procura("F_RDemonstrativoResultadoVendaNovo.lang"));
}

const unsigned char* FormData() {
    // A missing .form entry stops here with an rtl::Exception instead of handing a null pointer to
    // the form loader.
    const char* t = DadosVendasNovo().Procura("F_RDemonstrativoResultadoVendaNovo.form");
    if (!t) throw rtl::Exception("Arquivo de dados ausente: F_RDemonstrativoResultadoVendaNovo.form");
    return reinterpret_cast<const unsigned char*>(t);
}

// Keeps the names that start with "Q_" or "qry" and end in ".sql", without the extension:
// "Q_Total.sql" gives "Q_Total", while "layout.json" and a bare "Q_.sql"-less name are skipped.
std::vector<std::string> Consultas() {
    std::vector<std::string> v;
    for (const std::string& n : DadosVendasNovo().Nomes())
        if ((n.rfind("Q_", 0) == 0 || n.rfind("qry", 0) == 0) && n.size() > 4 && n.compare(n.size() - 4, 4, ".sql") == 0)
            v.push_back(n.substr(0, n.size() - 4));
    return v;
}

// Each text is built once and kept in a function-local map under a mutex; the returned reference
// stays valid because std::map never moves its elements. An unknown name throws before anything is
// stored.
const std::string& Sql(const std::string& name) {
    static std::mutex m;
    static std::map<std::string, std::string> textos;
    std::lock_guard<std::mutex> lock(m);
    auto it = textos.find(name);
    if (it != textos.end()) return it->second;
    if (!DadosVendasNovo().Tem(name + ".sql")) throw rtl::Exception("Consulta desconhecida: " + name);
    // Only this edition's package is given to MontaSql, so its fragments and slots resolve from
    // the new data alone.
    return textos[name] = sales_common::MontaSql(name + ".sql", {&DadosVendasNovo()});
}

const std::vector<PesquisaBotao>& Pesquisas() {
    // The function-local static parses pesquisas.txt once, on the first call; C++ makes that first
    // initialisation thread-safe.
    static const std::vector<PesquisaBotao> lista = sales_common::LePesquisas(DadosVendasNovo().Texto("pesquisas.txt"));
    return lista;
}

const PesquisaBotao& Pesquisa(const std::string& button) { return sales_common::Pesquisa(Pesquisas(), button); }

const std::vector<PesquisaBotao>& PesquisasDoFormulario() {
    // The four standard rows come first and this edition's rows follow; rows are appended as they
    // are, with no check for repeated buttons.
    static const std::vector<PesquisaBotao> lista = [] {
        std::vector<PesquisaBotao> v;
        for (const char* b : {"B_Empresa", "B_Agente", "B_Pedido", "B_Almoxarifado"}) v.push_back(sales_standard::Pesquisa(b));
        v.insert(v.end(), Pesquisas().begin(), Pesquisas().end());
        return v;
    }();
    return lista;
}

void RegistraLayouts() {
    static std::once_flag once;
    // call_once makes repeated calls harmless. Each ".json" entry is registered under "Novo_" plus
    // its name without the extension, so "Resumo.json" becomes "Novo_Resumo".
    std::call_once(once, [] {
        for (const std::string& n : DadosVendasNovo().Nomes())
            if (n.size() > 5 && n.compare(n.size() - 5, 5, ".json") == 0)
                report::RegisterLayout("Novo_" + n.substr(0, n.size() - 5), DadosVendasNovo().Procura(n));
    });
}

}  // namespace sales_new
