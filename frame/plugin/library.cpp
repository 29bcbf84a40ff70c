// The library's outer shell. The six library-wide instances are created in one fixed order and
// freed in that same order by LibExit; the host's connection handle is only ever borrowed.
#include "frame/plugin/library.h"
#include "frame/plugin/roteiro.h"

#include <dlfcn.h>
#include <link.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/data/DataModule_Library.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/erro.h"
#include "frame/forms/TF_PesquisaGlobal.h"
#include "frame/forms/TF_PesquisaGlobal2.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "frame/forms/print_form5.h"
#include "platform/db/connection.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format_settings.h"
#include "platform/rtl/variant.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"
#include "platform/ui/form.h"

namespace frame {

namespace {

bool unitsLoaderStarted = false;
bool sincronizada = false;
// Why the load-time work failed, reported by DBSync. A function static: the initialiser may run
// before this file's own globals are constructed.
std::string& FalhaCarga() {
    static std::string text;
    return text;
}

// Copies the global, clears it, then frees the copy, so nothing can reach a half-freed object.
template <class T>
void FreeAndNil(T*& global) {
    T* object = global;
    global = nullptr;
    if (object != nullptr) ui::Free(object);
}

// The system libraries in the process (those the plug-in brought among them) stay mapped until the
// process ends. The drawing layers cannot be unloaded cleanly: the text-layout library starts a font
// thread while the PDF writer sets up its fonts, which may still run at unload, and pixman keeps
// start-up tables only its own globals reach. Pinned, unloading and reloading the plug-in neither
// crashes nor loses memory nor re-runs them. Our own libraries (this plug-in, the other one, the
// platform runtime) lie outside the system's folders and keep their lifetimes.
void FixaBibliotecasDoSistema() {
    std::vector<std::string> sistema;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
            if (name.starts_with("/lib/") || name.starts_with("/lib64/") || name.starts_with("/usr/lib/"))
                static_cast<std::vector<std::string>*>(data)->emplace_back(name);
            return 0;
        },
        &sistema);
    // Opened after the walk: the loader's list must not change while it is being read.
    for (const std::string& lib : sistema) dlopen(lib.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace

bool UnitsLoaderStarted() { return unitsLoaderStarted; }
bool BibliotecaSincronizada() { return sincronizada; }

void InicializaBiblioteca() {
    unitsLoaderStarted = true;
    ui::Application* app = &ui::App();
    F_PesquisaGlobal = ui::CreateForm<TF_PesquisaGlobal>(app);
    F_PesquisaGlobal2 = ui::CreateForm<TF_PesquisaGlobal2>(app);
    F_PesquisaGlobal5 = ui::CreateForm<TF_PesquisaGlobal5>(app);
    F_PesquisaGlobal5Report = ui::CreateForm<TF_PesquisaGlobal5Report>(app);
    F_Erro = ui::CreateForm<TF_Erro>(app);
    DataModule_Library = ui::CreateForm<TDataModule_Library>(app);
    rtl::DefaultFormatSettings().ShortDateFormat = "dd/mm/yyyy";
}

namespace {

std::vector<void (*)()>& Desfazer() {
    static std::vector<void (*)()> passos;
    return passos;
}
bool carregada = false;

// At process exit the library's static objects are destroyed before its unload routine would run
// (which is how it runs at dlclose); this object, made after them, unloads first in both cases.
struct DescargaNaSaida {
    ~DescargaNaSaida() { DescarregaBiblioteca(); }
};

}  // namespace

void CarregaBiblioteca(std::initializer_list<void (*)()> registros, std::initializer_list<void (*)()> desfazer) {
    Desfazer().assign(desfazer.begin(), desfazer.end());
    carregada = true;
    FixaBibliotecasDoSistema();
    // A loaded plug-in opens exported files on the desktop; the tests keep their recording opener.
    ui::App().GetServices().opener = std::make_unique<ui::DesktopOpener>();
    try {
        for (void (*registra)() : registros) registra();
        InicializaBiblioteca();
    } catch (const std::exception& e) {
        FalhaCarga() = e.what();
    } catch (...) {
        FalhaCarga() = "erro desconhecido";
    }
    static DescargaNaSaida descarga;
    (void)descarga;
}

void DescarregaBiblioteca() {
    if (!carregada) return;
    carregada = false;
    try {
        FinalizaBiblioteca();
        for (void (*desfaz)() : Desfazer()) desfaz();
    } catch (...) {
        // Nothing may escape an unload; the process keeps running the host.
    }
}

void DBSync(void* /*unused1*/, void* handle, void* /*unused3*/) {
    if (!FalhaCarga().empty()) throw rtl::Exception("A inicialização da biblioteca falhou: " + FalhaCarga());
    if (DataModule_Library == nullptr)
        throw rtl::Exception("DBSync: a biblioteca não foi inicializada ou já foi encerrada.");
    if (handle == nullptr) throw rtl::Exception("DBSync: a conexão do sistema não foi informada.");
    auto* connection = static_cast<db::Connection*>(handle);
    ui::Application& app = ui::App();
    app.CreateHandle();
    app.OnException = [](ui::Component* sender, const std::exception& e) {
        if (F_Erro != nullptr) F_Erro->Translate(sender, e);
    };

    TDatabase& database = DataModule_Library->Database1;
    database.CloseDataSets();
    database.Close();
    database.SetHandle(connection);
    sincronizada = true;

    // A failure here leaves Database1 attached with its previous parameters and language.
    const std::string params = ParametrosSessaoBDE();

    database.SetHandle(nullptr);
    database.SetParamsText(params);
    database.SetHandle(connection);

    int language = rtl::StrToIntDef(database.ParamValue("LANGUAGE"), 1);
    if (language < 1 || language > 3) language = 1;
    DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(language);
}

int LibExit() {
    FreeAndNil(F_PesquisaGlobal);
    FreeAndNil(F_PesquisaGlobal2);
    FreeAndNil(F_PesquisaGlobal5);
    FreeAndNil(F_PesquisaGlobal5Report);
    FreeAndNil(F_Erro);
    FreeAndNil(DataModule_Library);
    // The error form is gone: forms still open fall back to the application's own error box.
    ui::App().OnException = nullptr;
    sincronizada = false;
    unitsLoaderStarted = false;
    return 0;
}

void FinalizaBiblioteca() {
    // A host that unloads without LibExit still gets everything freed, in the same order.
    if (unitsLoaderStarted) LibExit();
    ui::App().OnException = nullptr;
    ui::App().DestroyComponents();
}

void ExigeSincronizacao() {
    if (!sincronizada)
        throw rtl::Exception("A biblioteca não está ligada à conexão do sistema: DBSync não foi chamado.");
}

namespace {

// Holds a report form until it is handed over or freed. A form may also be freed by others
// meanwhile (a Release that the modal loop carries out), and is then never freed twice.
class FormularioPendente {
public:
    explicit FormularioPendente(TF_Print_Form5* form)
        : form_(form), watch_(form->AddFreeNotification([this] { form_ = nullptr; })) {}
    ~FormularioPendente() {
        if (form_ == nullptr) return;
        form_->RemoveFreeNotification(watch_);
        if (owned_) ui::Free(form_);
    }
    FormularioPendente(const FormularioPendente&) = delete;
    FormularioPendente& operator=(const FormularioPendente&) = delete;
    // The form stays alive, owned by the application object.
    void Entrega() { owned_ = false; }

private:
    TF_Print_Form5* form_;
    int watch_;
    bool owned_ = true;
};

void MostraFormulario(TF_Print_Form5* form, uint8_t modal) {
    // Until shown, a failure frees the form: it was never seen and nobody else holds it.
    FormularioPendente pending(form);
    const rtl::TDateTime servidor = DataHoraServidor();
    const rtl::TDateTime local = rtl::Now();
    if (modal == 0) {
        pending.Entrega();
        form->Show();
        return;
    }
    // Inclusive on both sides; the slack (far below a millisecond) absorbs the rounding of day numbers.
    if (std::abs(servidor - local) > kToleranciaRelogio + 1e-9) {
        ui::MessageDlg("Data/hora do servidor é muito diferente do computador local.", ui::MsgKind::Warning, ui::mbOK);
        return;
    }
    form->ShowModal();
}

}  // namespace

void ExibeFormulario(TF_Print_Form5* form, uint8_t modal) {
    MostraFormulario(form, modal);
    // The modal form is gone: steps that look at an empty screen can be played now.
    if (modal != 0) RoteiroSemFormulario();
}

}  // namespace frame
