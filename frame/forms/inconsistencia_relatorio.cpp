// The printed accounting-inconsistency list: its layout is data beside this file; the code binds
// the pipeline to the form's query, fills the header's company and period, and prints.
#include "frame/forms/inconsistencia.h"

#include "frame/forms/preview.h"

extern const unsigned char frame_forms_inconsistencia_relatorio_json[];

void TF_ProcessarContabilizacaoInconsistencia::CriaRelatorio() {
    frame::InstallReportDevices();
    Relatorio = report::Report::FromJson(reinterpret_cast<const char*>(frame_forms_inconsistencia_relatorio_json));
    Relatorio->BindQuery("Q_Relatorio", Q_Inconsistencia->Query());
    Relatorio->BeforePrint = [this](report::Report& r) { RelatorioBeforePrint(r); };
    B_Imprime->OnClick = [this](ui::Component* s) { B_ImprimeClick(s); };
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(report::Report&) {
    Relatorio->Component("pplbEmpresa").caption = sEmpresaContabil;
    Relatorio->Component("pplbPeriodo").caption = sPeriodoContabil;
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(ui::Component*) {
    Relatorio->settings.device = report::DeviceType::Printer;
    Relatorio->Print();
}
