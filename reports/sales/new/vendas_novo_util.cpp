// Helpers of the new sales-results form (see the header).
#include "reports/sales/new/vendas_novo_util.h"

namespace vendas_novo {

std::string Maiusculas(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

}  // namespace vendas_novo
