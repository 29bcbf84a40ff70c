// A test library built like a report library (the frame, its shared dialogs, the host's user)
// whose entry points open real dialogs over the host's database and write what the user chose to
// the file named by FIXTURE_REPORT: Ex_FixturePesquisa opens the report search dialog with
// multi-selection over the warehouses; Ex_FixtureConsulta opens a form whose "&Consulta" runs a
// query that works long before its first row and whose "Co&ntagem" runs a short one.
#include <cstdint>
#include <memory>
#include <string>

#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "frame/data/database.h"
#include "frame/plugin/library.h"
#include "frame/plugin/roteiro.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/exception.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "tests/plugin_fixture/fixture_report.h"

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using fixture::Env;
using fixture::Report;

ui::Button* AddButton(ui::Form& form, const char* name, const char* caption, int left) {
    auto* b = new ui::Button(&form);
    b->Name = name;
    b->SetParent(&form);
    b->SetCaption(caption);
    b->Left = left, b->Top = 52, b->Width = 90, b->Height = 25;
    return b;
}

// Runs one query on the library's connection; a cancelled one is reported and goes on as the
// silent stop it is.
void Consulta(const std::string& what, const std::string& sql) {
    db::Query q(frame::ResolveDatabase("Data_Base"));
    q.SQL().SetText(sql);
    try {
        q.Open();
    } catch (const rtl::EAbort&) {
        Report(what + " cancelada");
        throw;
    }
    Report(what + " " + q.Fields(0).AsString() + " registros " + std::to_string(q.RecordCount()));
}

}  // namespace

FIXTURE_EXPORT void DBSync(void* unused1, void* handle, void* unused3) {
    frame::DBSync(unused1, handle, unused3);
    frame::AnexaRoteiro();
}

FIXTURE_EXPORT int LibExit() {
    Report("LibExit");
    frame::DesanexaRoteiro();
    return frame::LibExit();
}

FIXTURE_EXPORT void Ex_FixturePesquisa(void*, uint8_t) {
    frame::ExigeSincronizacao();
    TParametrosPesquisa& p = F_PesquisaGlobal5Report->parametrosPesquisa;
    // With multi-selection the first column is SEL, the active flag the last.
    p.Sql = "SELECT '0' SEL, a.CODIGO_ALMOXARIFADO CODIGO, a.NOME, a.ATIVO FROM DRAVO_MAT.ALMOXARIFADO a "
            "ORDER BY a.CODIGO_ALMOXARIFADO";
    p.utilizaMultiplasSelecao = true;
    std::unique_ptr<rtl::TStringList> lista = F_PesquisaGlobal5Report->Open();
    if (!lista) {
        Report("pesquisa cancelada");
        return;
    }
    std::string linha = "pesquisa";
    for (int i = 0; i < lista->Count(); ++i) linha += " " + lista->Strings(i);
    Report(linha);
}

FIXTURE_EXPORT void Ex_FixtureConsulta(void*, uint8_t) {
    frame::ExigeSincronizacao();
    ui::Form form(nullptr);
    form.Name = "F_FixtureConsulta";
    form.SetCaption("Consulta demorada");
    form.BorderStyle = ui::BorderStyle::Dialog;
    form.Position = ui::FormPosition::ScreenCenter;
    form.Width = 320;
    form.Height = 120;
    auto* label = new ui::Label(&form);
    label->Name = "L_Consulta";
    label->SetParent(&form);
    label->Left = 12, label->Top = 14;
    label->SetCaption("Números ordenados antes da primeira linha");
    // Every triple of FIXTURE_SIDE numbers (1000 unless set) ordered before the first row comes:
    // a billion combinations, kept to the five largest, so the work is long and its memory small.
    const long long side = Env("FIXTURE_SIDE").empty() ? 1000 : std::stoll(Env("FIXTURE_SIDE"));
    const std::string numbers = "(SELECT LEVEL N FROM DUAL CONNECT BY LEVEL <= " + std::to_string(side) + ")";
    AddButton(form, "B_Consulta", "&Consulta", 12)->OnClick = [numbers](ui::Component*) {
        Consulta("consulta", "SELECT a.N * 1000000 + b.N * 1000 + c.N V FROM " + numbers + " a, " + numbers + " b, " +
                                 numbers + " c ORDER BY 1 DESC FETCH FIRST 5 ROWS ONLY");
    };
    AddButton(form, "B_Contagem", "Co&ntagem", 112)->OnClick = [](ui::Component*) {
        Consulta("contagem", "SELECT COUNT(*) FROM DRAVO_MAT.ALMOXARIFADO");
    };
    auto* fechar = AddButton(form, "B_Fechar", "&Fechar", 212);
    fechar->Cancel = true;
    fechar->ModalResult = ui::mrCancel;
    Report("consulta aberta");
    form.ShowModal();
}
