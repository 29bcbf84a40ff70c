// The one binding of the period totals that the sales editions share (parametros_total.h).
#include "reports/sales/common/parametros_total.h"

#include <string>
#include <string_view>

#include "platform/rtl/names.h"
#include "reports/sales/common/parametros.h"

namespace sales_common {

std::vector<std::string> TotaisDoTexto(db::Query& total) {
    static const std::string sufixo = "_GERAL_V";
    std::vector<std::string> out;
    for (int i = 0; i < total.ParamCount(); ++i) {
        const std::string& nome = total.Params(i).Name();
        // A name of only "_GERAL_V" or shorter is skipped, so each name returned keeps a field
        // part before the suffix.
        if (nome.size() <= sufixo.size()) continue;
        // Binds are case-insensitive, and the texts spell some of these in mixed case.
        if (rtl::SameName(std::string_view(nome).substr(nome.size() - sufixo.size()), sufixo))
            out.push_back(nome.substr(0, nome.size() - 2));
    }
    return out;
}

void AbreTotal(db::Query& total, db::Query& relatorio, const FiltrosTotal& filtros,
               const std::function<void(db::Query&)>& proprios) {
    // The query is closed before its parameters change; the edition's own values come after the
    // filters, so `proprios` can overwrite any of them.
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
    // Each total is read from the row `relatorio` stands on at this moment.
    for (const std::string& t : TotaisDoTexto(total)) total.ParamByName(t + "_V").SetAsFloat(relatorio.FieldByName(t).AsFloat());
    total.Open();
}

}  // namespace sales_common
