// The period totals (Q_Total) of the analytic layout, opened by the standard and the new editions
// in one sequence: the panel's filters, the edition's own values, then the report query's overall
// totals as <FIELD>_V, so the summary's net line subtracts what the detail printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/query.h"
#include "platform/rtl/datetime.h"

namespace sales_common {

// The filters of the panel that every edition's totals text reads.
struct FiltrosTotal {
    double agente = 0, cliente = 0, pedido = 0, produto = 0, almoxarifado = 0, empresa = 0;
    rtl::TDateTime dataInicial = 0, dataFinal = 0;
};

// The report-query fields that `total`'s text asks for: one per bind named <FIELD>_GERAL_V, in the
// text's order, each without its _V. The text is the one list, so a column added there is bound.
std::vector<std::string> TotaisDoTexto(db::Query& total);

// Closes `total`, binds the filters, runs `proprios` for the edition's own parameters, binds each
// total the text names (TotaisDoTexto) from the current row of `relatorio`, and opens it again.
// A total the report query lacks stops with a DatabaseError naming it.
void AbreTotal(db::Query& total, db::Query& relatorio, const FiltrosTotal& filtros,
               const std::function<void(db::Query&)>& proprios);

}  // namespace sales_common
