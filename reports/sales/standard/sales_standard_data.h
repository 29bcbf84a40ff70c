// The data of the standard sales-results form, embedded at build time: the form's component
// tree, the SQL texts by query name, the search buttons with their selects, and the layouts.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace sales_standard {

struct PesquisaBotao {
    std::string button, field;
    int result = 1, defaultField = 1, op = 1;
    std::string order;  // "" for none
    std::string sql;
};

const unsigned char* FormData();
// The text of a query by its component name (Q_Relatorio, Q_Devolucoes, ...); throws when absent.
const std::string& Sql(const std::string& name);
const std::vector<PesquisaBotao>& Pesquisas();
const PesquisaBotao& Pesquisa(const std::string& button);
// Field → the search button its F3 clicks.
std::vector<std::pair<std::string, std::string>> TeclasF3();
// Registers the layouts with the report engine (once).
void RegistraLayouts();

}  // namespace sales_standard
