// Small helpers of the new sales-results form: the editions' shared panel and binding helpers
// under the names this form uses, and upper case for the state field.
#pragma once

#include <string>

#include "reports/sales/common/parametros.h"

namespace vendas_novo {

using sales_common::SetDate;
using sales_common::SetFloat;
using sales_common::SetNull;
using sales_common::SetString;
using sales_common::Trim;
inline bool InteiroValido(const std::string& s) { return sales_common::CodigoValido(s); }
inline std::string Inteiro(double v) { return sales_common::TextoInteiro(v); }
std::string Maiusculas(std::string s);  // ASCII letters

}  // namespace vendas_novo
