// TF_ProcessarContabilizacaoInconsistencia: the list of accounting inconsistencies that the
// server recorded for a "CTB_ONLINE" error, created per use by the error form.
#pragma once

#include <memory>
#include <string>

#include "frame/forms/TF_ProcessarContabilizacaoInconsistencia_members.h"
#include "frame/forms/base_forms5.h"
#include "platform/report/report.h"

class TF_ProcessarContabilizacaoInconsistencia
    : public TF_Single_Form5, public TF_ProcessarContabilizacaoInconsistencia_Members {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(ui::Component* owner);
    const char* ClassName() const override { return "TF_ProcessarContabilizacaoInconsistencia"; }


    // Company and period of the printed list's header.
    std::string sEmpresaContabil;
    std::string sPeriodoContabil;

    void FormCreate(ui::Component* sender);
    void FormShow(ui::Component* sender) { TF_Single_Form5::FormShow(sender); }

    // The printed list (inconsistencia_relatorio.cpp): a report over the same query.
    std::unique_ptr<report::Report> Relatorio;
    void RelatorioBeforePrint(report::Report& sender);
    void B_ImprimeClick(ui::Component* sender);

private:
    void CriaRelatorio();
};
