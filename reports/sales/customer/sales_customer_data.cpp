// Access to the embedded data files of the customer sales-results form.
#include "reports/sales/customer/sales_customer_data.h"

#include <map>
#include <mutex>

#include "reports/sales/common/sql_texto.h"
#include "reports/sales/standard/sales_standard_data.h"

namespace sales_customer {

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

}  // namespace sales_customer
