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

namespace {

// What Database1's connection gives: its conventions, the session's company, a look-up and a
// report's sum over the IN-list (no parameter value).
void PrintReadings() {
    db::Query q;
    frame::PrepareQuery(q);
    q.SQL().Add("SELECT TO_CHAR(1234.5) N, TO_CHAR(TO_DATE('15/01/2026 10:30:00')) D, 'x' || 0.25 T FROM DUAL");
    q.Open();
    std::printf("probe nls=%s|%s|%s\nprobe company=%d\nprobe lookup=%s\n", q.FieldByName("N").AsString().c_str(),
                q.FieldByName("D").AsString().c_str(), q.FieldByName("T").AsString().c_str(), frame::EmpresaAtual().ToInt(),
                frame::BuscaValorCampo("DRAVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", rtl::Variant(int32_t{1}))
                    .ToString()
                    .c_str());
    q.Close();
    frame::LimpaClausulaIn(2);
    frame::GravaClausulaIn(2, rtl::Variant(int32_t{1}));
    frame::GravaClausulaIn(2, rtl::Variant(int32_t{2}));
    q.SQL().SetText(
        "SELECT COUNT(*) N, SUM(v.VALOR_PRODUTO_ITEM) V FROM DRAVO_VEN.V_RELACAO_FATURAMENTO v "
        "WHERE v.CODIGO_EMPRESA IN (SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 2)");
    q.Open();
    std::printf("probe report=%d|%.2f\n", q.FieldByName("N").AsInteger(), q.FieldByName("V").AsFloat());
    std::fflush(stdout);
}

}  // namespace

// Database1 lets go of the host's handle and opens a connection of its own from the parameters
// DBSync left (the host's database and login), then prints what that connection gives.
RELP_EXPORT void Ex_ProbeOwnConnection(void* /*unused*/, uint8_t /*modal*/) {
    frame::ExigeSincronizacao();
    frame::TDatabase& d = frame::DataModule_Library->Database1;
    db::Connection* host = d.Handle();
    d.Close();
    d.Open();
    std::printf("probe own_connection=%s\n", d.Handle() != host ? "yes" : "no");
    PrintReadings();
}

// Database1 with its design-time parameters (RELP_DB_SERVER, RELP_DB_USER, RELP_DB_PASSWORD), as it
// stands before a DBSync hands it the host's, opened and read.
RELP_EXPORT void Ex_ProbeDesignConnection(void* /*unused*/, uint8_t /*modal*/) {
    frame::ExigeSincronizacao();
    frame::TDatabase& d = frame::DataModule_Library->Database1;
    db::Connection* host = d.Handle();
    d.Close();
    d.SetParamsText(frame::TDataModule_Library::DesignTimeParams());
    d.Open();
    std::printf("probe own_connection=%s\n", d.Handle() != host ? "yes" : "no");
    PrintReadings();
}

// The same readings on the host's own handle, as DBSync left it.
RELP_EXPORT void Ex_ProbeHostConnection(void* /*unused*/, uint8_t /*modal*/) {
    frame::ExigeSincronizacao();
    PrintReadings();
}
