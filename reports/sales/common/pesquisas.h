// The search-button table of a sales form: for each button, the field it fills (F3 in that field
// clicks it), Open's result/default column/operator, the order and the select, read from a data
// file of the edition (format in the standard edition's pesquisas.txt).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "frame/forms/TF_PesquisaGlobal5.h"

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

// Appends " AND <coluna> = :<nome>" with the code bound under that name.
void CondicaoCodigo(std::string& sql, const std::string& coluna, const std::string& nome, double codigo,
                    VinculosPesquisa& binds);
// Appends " AND <coluna> IN (:<prefixo>1, ...)", each whole-number code of `linhas` bound as its
// own parameter; lines that are no code match nothing (a list of only those lists no row).
void CondicaoCodigos(std::string& sql, const std::string& coluna, const std::string& prefixo,
                     const std::vector<std::string>& linhas, VinculosPesquisa& binds);
// The product search of every edition: `sql` is its select up to the still open EXISTS over the
// order items; the order (0 for any) goes inside it, the product lines (none restricts nothing)
// after it, then the order by the numeric product code.
void PesquisaProduto(std::string& sql, double pedido, const std::vector<std::string>& linhas, VinculosPesquisa& binds);

}  // namespace sales_common
