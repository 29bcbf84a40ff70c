// The data of the new sales-results form, embedded at build time: the component tree, its own
// searches, the layouts and the SQL texts, which are put together from shared fragments.
#pragma once

#include <string>
#include <vector>

namespace sales_new {

struct PesquisaBotao {
    std::string button, field;
    int result = 1, defaultField = 1, op = 1;
    std::string sql;
};

const unsigned char* FormData();
// The full text of a query by its component name, its fragments and markers filled in; throws
// rtl::Exception for an unknown name.
const std::string& Sql(const std::string& name);
// The names of the report queries (those with a text of their own).
std::vector<std::string> Consultas();
const std::vector<PesquisaBotao>& Pesquisas();
const PesquisaBotao& Pesquisa(const std::string& button);
void RegistraLayouts();

// Puts a query text together: `{{_name}}` is the fragment file _name.sql, `{{NAME}}` a marker
// given by a "--# NAME = value" line of the text or of a marker set named by "--# @set"
// (file _set.marcas). `arquivo` reads a data file by name. Throws on an unknown piece.
std::string Monta(const std::string& texto, std::string (*arquivo)(const std::string&));

}  // namespace sales_new
