// The search-button table of a sales form: for each button, the field it fills (F3 in that field
// clicks it), Open's result/default column/operator, the order and the select, read from a data
// file of the edition (format in the standard edition's pesquisas.txt).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sales_common {

struct PesquisaBotao {
    std::string button, field;
    int result = 1, defaultField = 1, op = 1;
    std::string order;  // "" for none
    std::string sql;
};

std::vector<PesquisaBotao> LePesquisas(const std::string& texto);
// The row of `button`; throws when the table has none.
const PesquisaBotao& Pesquisa(const std::vector<PesquisaBotao>& tabela, const std::string& button);

}  // namespace sales_common
