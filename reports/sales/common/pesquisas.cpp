// Reader of the search-button tables of the sales forms.
#include "reports/sales/common/pesquisas.h"

#include <sstream>

#include "platform/rtl/exception.h"
#include "reports/sales/common/parametros.h"

namespace sales_common {

// Each entry is two lines: a header with button, field, result, default column and operator
// separated by blanks, the rest being the order, then the next line as the select, taken as it is.
std::vector<PesquisaBotao> LePesquisas(const std::string& texto) {
    std::vector<PesquisaBotao> v;
    std::istringstream in(texto);
    std::string line;
    while (std::getline(in, line)) {
        // Blank and '#' lines are skipped only where a header is expected; the line after a header
        // is always its select.
        if (line.empty() || line[0] == '#') continue;
        PesquisaBotao p;
        std::istringstream h(line);
        h >> p.button >> p.field >> p.result >> p.defaultField >> p.op;
        std::getline(h, p.order);
        // Leading blanks of the order are dropped, and "-" stands for no order.
        const size_t a = p.order.find_first_not_of(' ');
        p.order = a == std::string::npos ? "" : p.order.substr(a);
        if (p.order == "-") p.order.clear();
        if (!std::getline(in, p.sql)) throw rtl::Exception("Pesquisa sem texto SQL: " + p.button);
        v.push_back(p);
    }
    return v;
}

const PesquisaBotao& Pesquisa(const std::vector<PesquisaBotao>& tabela, const std::string& button) {
    // The first row with that button wins.
    for (const auto& p : tabela)
        if (p.button == button) return p;
    throw rtl::Exception("Pesquisa desconhecida: " + button);
}

void CondicaoCodigo(std::string& sql, const std::string& coluna, const std::string& nome, double codigo,
                    VinculosPesquisa& binds) {
    sql += " AND " + coluna + " = :" + nome;
    binds.emplace_back(nome, rtl::Variant(codigo));
}

void CondicaoCodigos(std::string& sql, const std::string& coluna, const std::string& prefixo,
                     const std::vector<std::string>& linhas, VinculosPesquisa& binds) {
    std::string in;
    for (const auto& l : linhas) {
        const std::string t = sales_common::Trim(l);
        if (!CodigoValido(t)) continue;
        // Names count every bind already in the list, not only these lines: after a PEDIDO bind,
        // the lines " 12", "ab", "7" become :LINHA2 and :LINHA3, and "ab" is dropped.
        const std::string nome = prefixo + std::to_string(binds.size() + 1);
        in += (in.empty() ? ":" : ", :") + nome;
        binds.emplace_back(nome, rtl::Variant(std::stod(t)));
    }
    sql += " AND " + coluna + " IN (" + (in.empty() ? std::string("NULL") : in) + ")";
}

void PesquisaProduto(std::string& sql, double pedido, const std::vector<std::string>& linhas, VinculosPesquisa& binds) {
    if (pedido != 0) CondicaoCodigo(sql, "ip.sequencial_pedido", "PEDIDO", pedido, binds);
    // The parenthesis closes the EXISTS whether or not an order was given; an empty `linhas` adds
    // no line condition at all, unlike a list of only non-codes.
    sql += ")";
    if (!linhas.empty()) CondicaoCodigos(sql, "l.codigo_linha", "LINHA", linhas, binds);
    sql += " ORDER BY TO_NUMBER(p.codigo_produto)";
}

}  // namespace sales_common
