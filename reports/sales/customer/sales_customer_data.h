// The data of the customer sales-results form, embedded at build time: its component tree, its
// SQL texts and fragments (the purchase-cost block among them), its searches and layout changes.
#pragma once

#include <string>
#include <vector>

#include "reports/sales/common/dados.h"
#include "reports/sales/common/pesquisas.h"

// The customer edition's data files (sql/: Q_*.sql and its fragments; the .form, pesquisas.txt, ajustes_layout.txt).
const sales_common::Pacote& DadosVendasCliente();

namespace sales_customer {

// The text of a query by its component name (Q_ExecutaCusto, Q_Relatorio, ...), its fragments
// resolved from this edition's files, then the standard's and the common ones; throws when absent.
const std::string& Sql(const std::string& name);
// The form's search rows: the standard's with this edition's rows in their place, no price table.
const std::vector<sales_common::PesquisaBotao>& Pesquisas();

}  // namespace sales_customer
