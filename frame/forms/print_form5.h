// TF_Print_Form5: the base of every report's parameter form. It has "&Visualiza", "&Imprime" and
// "&Sair", Enter-as-Tab, and the re-entry guard: at creation it takes over the click handlers the
// descendant bound to the two report buttons and runs them behind one shared flag.
#pragma once

#include <string>

#include "frame/forms/TF_Print_Form5_members.h"
#include "platform/i18n/lang.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"

namespace report {
class Report;
}
namespace db {
class Query;
}

class TF_Print_Form5 : public ui::Form, public TF_Print_Form5_Members {
public:
    explicit TF_Print_Form5(ui::Component* owner);
    const char* ClassName() const override { return "TF_Print_Form5"; }

    i18n::Translator* siLang_F_Print_Form5;

    // For descendants.
    ui::QueryComponent* MainTable = nullptr;
    report::Report* ppRelatorio = nullptr;
    int QuantidadeColunas = 0;
    int forma_exportar = 0;
    std::string caminho;

    // Inherited behaviour that descendants call from their own handlers.
    void FormCreate(ui::Component* sender);
    void FormShow(ui::Component* sender) {}
    void B_VisualizaClick(ui::Component* sender) {}
    void B_ImprimeClick(ui::Component* sender) {}
    void B_SairClick(ui::Component* sender);
    void ToolButton6Click(ui::Component* sender);
    void B_ConfiguraClick(ui::Component* sender);
    void FormKeyPress(ui::Component* sender, char32_t& key);

    bool Running() const { return BotaoClicado; }

    // A check of the run that fails: its message, then the focus on the field it names (when that
    // field can take it), then the silent abort.
    [[noreturn]] void Recusa(ui::Control* campo, const std::string& texto, ui::MsgKind tipo,
                             const std::string& titulo = "");

    // Shows a report in a TF_Preview owned by the application, released afterwards.
    void Preview(ui::Component* Sender, report::Report& Report);
    // Export of a query's rows and of a report (print_form5_export.cpp).
    void exportar_relatorio(db::Query& Q_Registro, report::Report& ppRelatorio, int NumeroTotalColunas);
    void exportar_excel2(db::Query& Q_Registro, const std::string& caminho);
    void exportar_pdf(report::Report& ppRelatorio, const std::string& caminho);
    void exportar_excel(db::Query& Q_Registro, const std::string& caminho, int NumeroTotalColunas);
    void AbrePlanilha(const std::string& arquivo, const std::string& ignorado);
    void AbrePlanilhaExcel(const std::string& arquivo);
    void AbrePlanilhaOpenOffice(const std::string& arquivo);

protected:
    // A descendant binds its handlers, then loads its form data and text table with this.
    void LoadDescendant(const unsigned char* formData, const unsigned char* textTable);

private:
    void VisualizaProtegido(ui::Component* sender);
    void ImprimeProtegido(ui::Component* sender);
    void Guarded(const ui::NotifyEvent& handler, ui::Component* sender);
    bool BotaoClicado = false;
    ui::NotifyEvent EventoVisualizaFilho;
    ui::NotifyEvent EventoImprimeFilho;
};
