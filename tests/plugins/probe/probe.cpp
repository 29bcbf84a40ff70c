// librelprobe.so: the frame's shell exactly as the real plug-ins carry it, plus entry points that
// print what the shell holds (language, parameter names, remaining session rows), so a test can
// drive it through the real host. Values of the parameters are never printed.
#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/data/DataModule_Library.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/print_form5.h"
#include "frame/plugin/library.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

#define RELP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void Print() {
    frame::TDatabase& d = frame::DataModule_Library->Database1;
    std::string names;
    for (const std::string& line : d.Params()) names += (names.empty() ? "" : ",") + line.substr(0, line.find('='));
    db::Query q;
    frame::PrepareQuery(q);
    q.SQL().Add("select count(*) N from dravo.dravo_session where name like '*BDE*%'");
    q.Open();
    std::printf("probe language=%d\nprobe params=%s\nprobe session_rows=%d\nprobe company=%d\n",
                frame::DataModule_Library->siLangDispatcher_Main.ActiveLanguage(), names.c_str(),
                q.FieldByName("N").AsInteger(), frame::EmpresaAtual().ToInt());
    std::fflush(stdout);
}

// A report form that outlives LibExit; its destruction at unload must not reach the data module.
class ProbeForm : public TF_Print_Form5 {
public:
    using TF_Print_Form5::TF_Print_Form5;
    ~ProbeForm() override { std::fprintf(stderr, "probe modeless form freed\n"); }
};

}  // namespace

RELP_EXPORT void DBSync(void* unused1, void* handle, void* unused3) { frame::DBSync(unused1, handle, unused3); }

RELP_EXPORT int LibExit() { return frame::LibExit(); }

RELP_EXPORT void Ex_Probe(void* /*unused*/, uint8_t /*modal*/) {
    frame::ExigeSincronizacao();
    Print();
}

// A second DBSync on the handle Database1 holds: no rows are left for it.
RELP_EXPORT void Ex_ProbeResync(void* /*unused*/, uint8_t /*modal*/) {
    frame::ExigeSincronizacao();
    frame::DBSync(nullptr, frame::DataModule_Library->Database1.Handle(), nullptr);
    Print();
}

RELP_EXPORT void Ex_ProbeForm(void* /*unused*/, uint8_t modal) {
    frame::ExigeSincronizacao();
    auto* form = ui::CreateForm<ProbeForm>(&ui::App());
    form->Name = "F_Probe";
    frame::ExibeFormulario(form, modal);
}
