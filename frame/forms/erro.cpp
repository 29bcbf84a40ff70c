// The error form: the user message from the database, the technical copy, and the accounting
// inconsistency road of "CTB_ONLINE" errors.
#include "frame/forms/erro.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "frame/forms/base_forms5.h"
#include "frame/forms/inconsistencia.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/string_list.h"
#include "platform/ui/application.h"
#include "platform/ui/form_data.h"
#include "platform/ui/grid.h"

extern const unsigned char frame_forms_erro_form[];
extern const unsigned char frame_forms_erro_lang[];

TF_Erro* F_Erro = nullptr;

namespace {
// Runs one block on "Data_Base" through a query of its own.
void ExecuteBlock(ui::Component* owner, const std::string& block) {
    ui::Owned<ui::QueryComponent> q(new ui::QueryComponent(owner));
    q->Query().DatabaseName = "Data_Base";
    q->Query().SQL().Add(block);
    q->ExecSQL();
}
}  // namespace

TF_Erro::TF_Erro(ui::Component* owner) : ui::Form(owner) {
    Bind("SpeedButton1Click", [this](ui::Component* s) { SpeedButton1Click(s); });
    Bind("Copiarinformaestcnicas1Click", [this](ui::Component* s) { Copiarinformaestcnicas1Click(s); });
    siLang_F_Erro = new i18n::Translator(this);
    siLang_F_Erro->Name = "siLang_F_Erro";
    frame::LoadLayer(*this, *siLang_F_Erro, frame_forms_erro_form, frame_forms_erro_lang);
    TF_Erro_Members::BindMembers(*this);
}

namespace {
// The class of an exception without its namespaces, for an error that carries no text.
std::string NomeDaClasse(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> nome(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
    std::string s = status == 0 && nome ? nome.get() : typeid(e).name();
    const size_t p = s.rfind("::");
    return p == std::string::npos ? s : s.substr(p + 2);
}
}  // namespace

void TF_Erro::Translate(ui::Component*, const std::exception& E) {
    std::string M = E.what();
    if (M.empty()) M = NomeDaClasse(E);  // a blank form tells the user nothing
    if (M.find("CTB_ONLINE") == std::string::npos) ShowUserMessage(M, "");
    else ListInconsistencies(M);
}

void TF_Erro::ShowUserMessage(const std::string& M, const std::string& segundo) {
    // A later failure never replaces the error the user met: support finds it after the original.
    sMensagemTecnica = segundo.empty() ? M : M + "\n" + segundo;
    std::string shown;
    try {
        ui::Owned<ui::QueryComponent> q(new ui::QueryComponent(this));
        q->Query().DatabaseName = "Data_Base";
        q->Query().SQL().Add("select dravo.pkg_erro.mensagem_erro(:1) mensagem from dual");
        q->Query().ParamByName("1").SetAsString(M);
        q->Open();
        shown = q->Query().FieldByName("mensagem").AsString();
    } catch (const std::exception& e) {
        // The look-up failed (no database, the function raised): the user still sees the original
        // error rather than losing it to the second one.
        shown = M;
        sMensagemTecnica += std::string("\n") + e.what();
    }
    Memo1->SetText(shown);
    if (IsModal() || Visible()) {
        // Already on screen for an earlier error: this one goes to a plain error box.
        ui::MessageDlg(shown, ui::MsgKind::Error);
        return;
    }
    ShowModal();
}

void TF_Erro::ListInconsistencies(const std::string& M) {
    try {
        ExecuteBlock(this, std::string("BEGIN") + "  DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" + "END;");
    } catch (const std::exception& e) {
        // Nothing was recorded to list: the accounting error itself is shown, as any other.
        ShowUserMessage(M, e.what());
        return;
    }
    TF_ProcessarContabilizacaoInconsistencia* list = nullptr;
    struct CleanUp {
        TF_Erro* self;
        TF_ProcessarContabilizacaoInconsistencia*& list;
        bool failing() const { return std::uncaught_exceptions() > 0; }
        ~CleanUp() noexcept(false) {
            if (list) list->Release();
            try {
                ExecuteBlock(self, std::string("BEGIN") + "  DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;" +
                                       "  DELETE DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO;" + "END;");
            } catch (...) {
                // A failing listing already carries its own error; the clean-up's must not replace it.
                if (!failing()) throw;
            }
        }
    } cleanUp{this, list};
    list = ui::CreateForm<TF_ProcessarContabilizacaoInconsistencia>(&ui::App());
    list->Q_Inconsistencia->Close();
    list->Q_Inconsistencia->Open();
    if (!list->Q_Inconsistencia->Query().IsEmpty()) list->ShowModal();
}

void TF_Erro::SpeedButton1Click(ui::Component*) { SetModalResult(ui::mrOk); }

void TF_Erro::Copiarinformaestcnicas1Click(ui::Component*) {
    rtl::TStringList lines;
    lines.Add("****** Mensagem Exibida ******");
    lines.Add(Memo1->Text());
    lines.Add("");
    lines.Add("****** Mensagem Técnica ******");
    lines.Add(sMensagemTecnica);
    ui::GetServices().clipboard->SetText(lines.Text());
}
