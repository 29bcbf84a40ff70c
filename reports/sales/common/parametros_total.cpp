// The one binding of the period totals that the sales editions share (parametros_total.h).
#include "reports/sales/common/parametros_total.h"

#include <string>

#include "reports/sales/common/parametros.h"

namespace sales_common {

void AbreTotal(db::Query& total, db::Query& relatorio, const FiltrosTotal& filtros,
               std::initializer_list<const char*> totais, const std::function<void(db::Query&)>& proprios) {
    total.Close();
    SetFloat(total, "p_codigo_representante", filtros.agente);
    SetFloat(total, "codigo_cliente", filtros.cliente);
    SetFloat(total, "sequencial_pedido", filtros.pedido);
    SetFloat(total, "codigo_produto", filtros.produto);
    SetDate(total, "p_data_inicial", filtros.dataInicial);
    SetDate(total, "p_data_final", filtros.dataFinal);
    SetFloat(total, "codigo_almoxarifado", filtros.almoxarifado);
    SetFloat(total, "EMPRESA", filtros.empresa);
    if (proprios) proprios(total);
    for (const char* t : totais) SetFloat(total, (std::string(t) + "_V").c_str(), relatorio.FieldByName(t).AsFloat());
    total.Open();
}

}  // namespace sales_common
