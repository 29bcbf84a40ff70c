// Feeds arbitrary bytes to the scripted user: the reader either refuses the script with its error
// naming the line, or the player carries the steps out against a small form with a nested modal
// form, a message box and the save and print dialogs, failing a step only with its script error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/form_data.h"
#include "platform/ui/menu.h"
#include "platform/ui/script.h"

namespace {

const char* kForm = R"(TForm F_Teste Caption="Teste" Width=320 Height=220
  TPanel Panel1 Align=top Height=34
    TSpeedButton B_Busca Left=4 Top=4 Width=65 Height=26 Caption="&Busca" OnClick=B_BuscaClick
  TLabel lblCodigo Left=10 Top=44 Caption="Código"
  TEdit edtCodigo Left=10 Top=60 Width=100 MaxLength=6
  TEdit edtNome Left=10 Top=90 Width=100
  TMemo mmLista Left=150 Top=44 Width=150 Height=66
  TCheckBox ckbOpcao Left=10 Top=120 Width=120 Caption="Opção"
  TComboBox cbxTipo Left=150 Top=118 Width=150 Style=dropdownlist
    Items:
      Analítico
      Sintético
  TRadioGroup rdgTipo Left=150 Top=140 Width=150 Height=38 Caption="Tipo" Columns=2 ItemIndex=0
    Items:
      Um
      Dois
  TButton B_OK Left=10 Top=190 Caption="OK" ModalResult=1
  TButton B_Desabilitado Left=100 Top=190 Caption="X" Enabled=false
  TPopupMenu PopupMenu1
    TMenuItem Imprime1 Caption="Imprime" ShortCut=Ctrl+P OnClick=Imprime1Click
)";

class FuzzForm : public ui::Form {
public:
    FuzzForm(ui::Component* owner, int depth) : ui::Form(owner) {
        // B_Busca asks, then opens the same form modally (two levels deep at most), then the dialogs.
        Bind("B_BuscaClick", [this, depth](ui::Component*) {
            if (ui::MessageDlg("Continuar?", ui::MsgKind::Confirmation, ui::mbYes | ui::mbNo) != ui::mrYes) return;
            if (depth < 2) {
                auto* inner = ui::CreateForm<FuzzForm>(this, depth + 1);
                inner->Name = "F_Dialogo" + std::to_string(depth + 1);
                inner->ShowModal();
                inner->Release();
            }
            ui::SaveDialog save(this);
            save.Execute();
            ui::PrintDialog print(this);
            print.Execute();
        });
        Bind("Imprime1Click", [](ui::Component*) { ui::ShowMessage("Impresso."); });
        ui::LoadFormData(*this, std::string_view(kForm));
        Popup = Find<ui::PopupMenu>("PopupMenu1");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    try {
        ui::ScriptedUser user(script);
        // A snapshot draws with the system's fonts, whose caches live for the process (and would be
        // reported as leaks of the input); the drawing has tests of its own. Such scripts are read only.
        for (const auto& step : user.Steps())
            if (step.verb == "snapshot") return 0;
        user.Attach();
        auto* form = ui::CreateForm<FuzzForm>(&ui::App(), 0);
        form->Show();
        try {
            user.RunAll();
            user.PlayWhileNoForm();
        } catch (const ui::ScriptError&) {
        } catch (const rtl::Exception&) {
        }
    } catch (const ui::ScriptError&) {
    }
    ui::App().DestroyComponents();
    ui::App().ProcessMessages();
    ui::App().ClearMessages();
    return 0;
}
