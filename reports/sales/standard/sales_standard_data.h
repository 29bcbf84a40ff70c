// The data of the standard sales-results form, embedded at build time: the form's component
// tree and texts, the SQL texts by query name (fragments resolved), the search buttons with
// their selects, and the layouts.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "reports/sales/common/dados.h"
#include "reports/sales/common/pesquisas.h"

// The standard edition's data files (sql/Q_*.sql, layouts/*.json, the .form, .lang and pesquisas.txt).
const sales_common::Pacote& DadosVendasPadrao();

namespace sales_standard {

using sales_common::PesquisaBotao;

const unsigned char* FormData();
const unsigned char* TextTable();
// The text of a query by its component name (Q_Relatorio, Q_Devolucoes, ...), its fragments
// resolved from this edition's files and then the common ones; throws when absent.
const std::string& Sql(const std::string& name);
// The layout file of a report by its component name (PPR_ResultadoVenda, ...).
std::string Layout(const std::string& name);
const std::vector<PesquisaBotao>& Pesquisas();
const PesquisaBotao& Pesquisa(const std::string& button);
// Field → the search button its F3 clicks.
std::vector<std::pair<std::string, std::string>> TeclasF3(const std::vector<PesquisaBotao>& tabela);
std::vector<std::pair<std::string, std::string>> TeclasF3();
// Registers the layouts with the report engine by name (once).
void RegistraLayouts();

}  // namespace sales_standard
