// The data of the customer sales-results form, embedded at build time: its SQL texts by query
// name (the purchase-cost block among them).
#pragma once

#include <string>

namespace sales_customer {

// The text of a query by its component name (Q_ExecutaCusto, Q_Relatorio, ...); throws when absent.
const std::string& Sql(const std::string& name);

}  // namespace sales_customer
