// TF_RelatorioExportar: the export dialog. The user picks Excel or PDF and the target file; the
// dialog calls the export routines on a hidden TF_Print_Form5 it creates for them.
#pragma once

#include "frame/forms/TF_RelatorioExportar_members.h"
#include "frame/forms/base_forms5.h"

class TF_Print_Form5;

namespace db {
class Query;
}
namespace report {
class Report;
}

class TF_RelatorioExportar : public TF_Consult_Form5, public TF_RelatorioExportar_Members {
public:
    explicit TF_RelatorioExportar(ui::Component* owner);
    ~TF_RelatorioExportar() override;
    const char* ClassName() const override { return "TF_RelatorioExportar"; }


    db::Query* Q_Registro = nullptr;
    report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;
    TF_Print_Form5* F_Print_Form5 = nullptr;

    void FormCreate(ui::Component* sender);
    void FormShow(ui::Component* sender);
    void b_arquivoClick(ui::Component* sender);
    void B_LocalizaClick(ui::Component* sender);
};
