// TF_RDemonstrativoResultadoVendaFaturamentoDalvor: the customer edition of the sales-results
// statement. It is the standard form over its own tree, texts and layout changes: one product
// line, no price tables, and a purchase cost per product computed before the report queries run.
#pragma once

#include <string>

#include "reports/sales/customer/TF_RDemonstrativoResultadoVendaFaturamentoDalvor_members.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"

class TF_RDemonstrativoResultadoVendaFaturamentoDalvor
    : public TF_RDemonstrativoResultadoVendaFaturamento,
      public TF_RDemonstrativoResultadoVendaFaturamentoDalvor_Members {
public:
    explicit TF_RDemonstrativoResultadoVendaFaturamentoDalvor(ui::Component* owner);
    const char* ClassName() const override { return "TF_RDemonstrativoResultadoVendaFaturamentoDalvor"; }
    static EdicaoResultadoVenda EdicaoCliente();

    // The purchase-cost block: executed once per run, after the companies are written.
    ui::QueryComponent* Q_ExecutaCusto;

    void rgMoedaPropertiesChange(ui::Component* sender) override;
    void NumEdit6Exit(ui::Component* sender);
    void ppSummaryBand1BeforePrint(report::Band& band, bool& print) override;

protected:
    void AntesDasEmpresas() override;
    void ListasDaExecucao() override;
    void LegendasDosRelatorios() override;
    report::Report* EscolheRelatorio(rtl::TDateTime DataInicial, rtl::TDateTime DataFinal) override;
    std::vector<std::string> LinhasDaPesquisaProduto() override;
};

extern TF_RDemonstrativoResultadoVendaFaturamentoDalvor* F_RDemonstrativoResultadoVendaFaturamentoDalvor;
