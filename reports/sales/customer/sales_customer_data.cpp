// Access to the embedded data files of the customer sales-results form.
#include "reports/sales/customer/sales_customer_data.h"

#include <map>
#include <mutex>

#include "reports/sales/common/sql_texto.h"
#include "reports/sales/standard/sales_standard_data.h"

namespace sales_customer {

// Each text is assembled once per name and kept; entries are never erased, so the returned
// reference stays valid. A failed assembly stores nothing, so the next call tries again.
const std::string& Sql(const std::string& name) {
    static std::mutex m;
    static std::map<std::string, std::string> textos;
    std::lock_guard<std::mutex> lock(m);
    auto it = textos.find(name);
    if (it == textos.end())
        it = textos.emplace(name, sales_common::MontaSql(name + ".sql", {&DadosVendasCliente(), &DadosVendasPadrao(), &DadosVendasComum()}))
                 .first;
    return it->second;
}

const std::vector<sales_common::PesquisaBotao>& Pesquisas() {
    // Built once, in the standard's order: the price-table row is dropped, and this edition's row
    // with the same button, the last one if several, replaces the standard's. Edition rows whose
    // button the standard lacks are not added.
    static const std::vector<sales_common::PesquisaBotao> tabela = [] {
        const auto proprias = sales_common::LePesquisas(DadosVendasCliente().Texto("pesquisas.txt"));
        std::vector<sales_common::PesquisaBotao> v;
        for (auto p : sales_standard::Pesquisas()) {
            if (p.button == "Btn_TabelaPreco") continue;
            for (const auto& q : proprias)
                if (q.button == p.button) p = q;
            v.push_back(p);
        }
        return v;
    }();
    return tabela;
}

}  // namespace sales_customer
