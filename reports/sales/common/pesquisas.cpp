// Reader of the search-button tables of the sales forms.
#include "reports/sales/common/pesquisas.h"

#include <sstream>

#include "platform/rtl/exception.h"

namespace sales_common {

std::vector<PesquisaBotao> LePesquisas(const std::string& texto) {
    std::vector<PesquisaBotao> v;
    std::istringstream in(texto);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        PesquisaBotao p;
        std::istringstream h(line);
        h >> p.button >> p.field >> p.result >> p.defaultField >> p.op;
        std::getline(h, p.order);
        const size_t a = p.order.find_first_not_of(' ');
        p.order = a == std::string::npos ? "" : p.order.substr(a);
        if (p.order == "-") p.order.clear();
        if (!std::getline(in, p.sql)) throw rtl::Exception("Pesquisa sem texto SQL: " + p.button);
        v.push_back(p);
    }
    return v;
}

const PesquisaBotao& Pesquisa(const std::vector<PesquisaBotao>& tabela, const std::string& button) {
    for (const auto& p : tabela)
        if (p.button == button) return p;
    throw rtl::Exception("Pesquisa desconhecida: " + button);
}

}  // namespace sales_common
