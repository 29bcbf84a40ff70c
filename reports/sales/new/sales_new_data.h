// The data of the new sales-results form, embedded at build time: the component tree, its own
// searches, the layouts and the SQL texts, put together from this edition's fragments.
#pragma once

#include <string>
#include <vector>

#include "reports/sales/common/dados.h"
#include "reports/sales/common/pesquisas.h"

// The new edition's data files (sql/*.sql, layouts/*.json, the .form and pesquisas.txt).
const sales_common::Pacote& DadosVendasNovo();

namespace sales_new {

using sales_common::PesquisaBotao;

const unsigned char* FormData();
// The form's Spanish and English texts (a translation table).
const unsigned char* TextTable();
// The text of a query by its component name, its fragments and slots resolved; throws
// rtl::Exception for an unknown name.
const std::string& Sql(const std::string& name);
// The names of the queries of the form (the files Q_*.sql and qry*.sql).
std::vector<std::string> Consultas();
const std::vector<PesquisaBotao>& Pesquisas();
const PesquisaBotao& Pesquisa(const std::string& button);
// Every search of the form: the four it shares with the standard edition (the company, agent,
// order and cost-warehouse ones, same SQL and dialogs), then its own rows (pesquisas.txt).
const std::vector<PesquisaBotao>& PesquisasDoFormulario();
// Registers the six layouts with the report engine as "Novo_" + name (once).
void RegistraLayouts();

}  // namespace sales_new
