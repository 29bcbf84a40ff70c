// Access to the embedded data files of the customer sales-results form.
#include "reports/sales/customer/sales_customer_data.h"

#include <map>

#include "platform/rtl/exception.h"

extern const unsigned char sales_customer_Q_ExecutaCusto[];

namespace sales_customer {

const std::string& Sql(const std::string& name) {
    static const std::map<std::string, std::string> textos = {
        {"Q_ExecutaCusto", reinterpret_cast<const char*>(sales_customer_Q_ExecutaCusto)},
    };
    auto it = textos.find(name);
    if (it == textos.end()) throw rtl::Exception("Consulta desconhecida: " + name);
    return it->second;
}

}  // namespace sales_customer
