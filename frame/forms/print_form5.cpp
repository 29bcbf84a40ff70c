// TF_Print_Form5's handlers and the re-entry guard of the report buttons.
#include "frame/forms/print_form5.h"

#include "frame/forms/base_forms5.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/form_data.h"

// Builds the base report parameter form: the constructor binds the handler names the form data
// refers to, then loads the layout and texts through one translator, and LoadDescendant lets a
// subclass load its own layer into that same translator. FormCreate then swaps the two report
// buttons' click handlers for wrappers that run the saved ones through Guarded, so both buttons
// share the BotaoClicado flag that Running exposes.
extern const unsigned char frame_forms_print_form5_form[];
extern const unsigned char frame_forms_print_form5_lang[];

TF_Print_Form5::TF_Print_Form5(ui::Component* owner) : ui::Form(owner) {
    Bind("FormCreate", [this](ui::Component* s) { FormCreate(s); });
    Bind("FormShow", [this](ui::Component* s) { FormShow(s); });
    Bind("B_VisualizaClick", [this](ui::Component* s) { B_VisualizaClick(s); });
    Bind("B_ImprimeClick", [this](ui::Component* s) { B_ImprimeClick(s); });
    Bind("B_SairClick", [this](ui::Component* s) { B_SairClick(s); });
    Bind("ToolButton6Click", [this](ui::Component* s) { ToolButton6Click(s); });
    Bind("B_ConfiguraClick", [this](ui::Component* s) { B_ConfiguraClick(s); });
    BindKeyPress("FormKeyPress", [this](ui::Component* s, char32_t& k) { FormKeyPress(s, k); });
    // Must exist before LoadLayer, which receives it by reference.
    siLang_F_Print_Form5 = new i18n::Translator(this);
    siLang_F_Print_Form5->Name = "siLang_F_Print_Form5";
    frame::LoadLayer(*this, *siLang_F_Print_Form5, frame_forms_print_form5_form, frame_forms_print_form5_lang);
    TF_Print_Form5_Members::BindMembers(*this);
}

void TF_Print_Form5::LoadDescendant(const unsigned char* formData, const unsigned char* textTable) {
    frame::LoadLayer(*this, *siLang_F_Print_Form5, formData, textTable);
}

void TF_Print_Form5::FormCreate(ui::Component*) {
    ui::App().ProcessMessages();
    // Runs after the form data, so these are the descendant's handlers.
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](ui::Component* s) { VisualizaProtegido(s); };
    B_Imprime->OnClick = [this](ui::Component* s) { ImprimeProtegido(s); };
    BotaoClicado = false;
}

void TF_Print_Form5::Guarded(const ui::NotifyEvent& handler, ui::Component* sender) {
    // Leaving the focused field first runs its exit handler before the report starts.
    SetActiveControl(nullptr);
    // Raised before Release exists, so a second click while a handler is still running (for
    // example through processed messages) leaves the flag set for the first run to clear.
    if (BotaoClicado) rtl::Abort();
    BotaoClicado = true;
    // Clears the flag however the handler ends, including through Recusa's abort; without it one
    // failed check would block both buttons for good.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{BotaoClicado};
    // An empty captured handler still moves the focus and toggles the flag.
    if (handler) handler(sender);
}

void TF_Print_Form5::Recusa(ui::Control* campo, const std::string& texto, ui::MsgKind tipo, const std::string& titulo) {
    ui::MessageDlg(texto, tipo, ui::mbOK, titulo);
    if (campo && campo->CanFocus()) SetActiveControl(campo);
    // Leaves through rtl::Abort, so a call from inside a guarded handler ends that handler and the
    // guard resets BotaoClicado.
    rtl::Abort();
}

void TF_Print_Form5::VisualizaProtegido(ui::Component* sender) { Guarded(EventoVisualizaFilho, sender); }

void TF_Print_Form5::ImprimeProtegido(ui::Component* sender) { Guarded(EventoImprimeFilho, sender); }

void TF_Print_Form5::B_SairClick(ui::Component*) { Close(); }

void TF_Print_Form5::ToolButton6Click(ui::Component*) { Close(); }

void TF_Print_Form5::B_ConfiguraClick(ui::Component*) { PrintDialog1->Execute(); }

void TF_Print_Form5::FormKeyPress(ui::Component*, char32_t& key) { frame::EnterAsTab(*this, key); }
