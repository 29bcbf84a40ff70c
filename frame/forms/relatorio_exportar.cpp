// The export dialog's handlers: format choice, the file from the save dialog, and "&Salvar".
#include "frame/forms/relatorio_exportar.h"

#include "frame/forms/print_form5.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"

// Runs the export dialog: the constructor loads the layout and then points B_Localiza at
// B_LocalizaClick, FormCreate makes a TF_Print_Form5 owned by the application whose routines do
// the writing, and the destructor frees it unless it was already freed. The caller must set
// Q_Registro and ppRelatorio before the dialog is shown.
extern const unsigned char frame_forms_relatorio_exportar_form[];
extern const unsigned char frame_forms_relatorio_exportar_lang[];

TF_RelatorioExportar::TF_RelatorioExportar(ui::Component* owner) : TF_Consult_Form5(owner) {
    Bind("FormCreate", [this](ui::Component* s) { FormCreate(s); });
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("b_arquivoClick", [this](ui::Component* s) { b_arquivoClick(s); });
    frame::LoadLayer(*this, *siLang, frame_forms_relatorio_exportar_form, frame_forms_relatorio_exportar_lang);
    // Set after LoadLayer so it replaces any handler the form data bound to this button.
    B_Localiza->OnClick = [this](ui::Component* s) { B_LocalizaClick(s); };
    TF_RelatorioExportar_Members::BindMembers(*this);
}

TF_RelatorioExportar::~TF_RelatorioExportar() {
    if (F_Print_Form5) ui::Free(F_Print_Form5);
}

void TF_RelatorioExportar::FormCreate(ui::Component* sender) {
    TF_Consult_Form5::FormCreate(sender);
    F_Print_Form5 = ui::CreateForm<TF_Print_Form5>(&ui::Application::Instance());
    // If the application frees the helper form first, the pointer is cleared so the destructor
    // skips it.
    int freed = F_Print_Form5->AddFreeNotification([this] { F_Print_Form5 = nullptr; });
    (void)freed;
}

void TF_RelatorioExportar::FormShow(ui::Component* sender) {
    TF_Consult_Form5::FormShow(sender);
    cxComboFormaExportar->SetItemIndex(0);
}

void TF_RelatorioExportar::b_arquivoClick(ui::Component*) {
    // A cancelled dialog leaves the typed path as it was.
    if (SaveDialog1->Execute()) caminho->SetText(SaveDialog1->FileName);
}

void TF_RelatorioExportar::B_LocalizaClick(ui::Component* sender) {
    TF_Consult_Form5::B_LocalizaClick(sender);
    if (caminho->Text().empty()) {
        ui::MessageDlg("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!", ui::MsgKind::Information);
        caminho->SetFocus();
        return;
    }
    // Any other choice writes the workbook; only PDF gets a suffix, so a path ending in relatorio
    // becomes relatorio.pdf while the workbook path is used as typed.
    if (cxComboFormaExportar->Text() == "PDF") {
        if (!ppRelatorio) throw rtl::Exception("Nenhum relatório para exportar");
        F_Print_Form5->exportar_pdf(*ppRelatorio, caminho->Text() + ".pdf");
    } else {
        if (!Q_Registro) throw rtl::Exception("Nenhuma consulta para exportar");
        F_Print_Form5->exportar_excel2(*Q_Registro, caminho->Text());
    }
}
