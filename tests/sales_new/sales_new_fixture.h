// The fixture of the new sales-results tests: a seeded demo database file per suite, a fresh
// form on its connection per test (inside a transaction that is rolled back), and the presses of
// the report buttons as the application runs them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/database.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/preview.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/report/printer.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "tests/frame_forms/frame_fixture.h"

class SalesNewTest : public FrameTest {
protected:
    static std::filesystem::path& Dir() {
        static std::filesystem::path d;
        return d;
    }
    static void SetUpTestSuite() {
        Dir() = std::filesystem::temp_directory_path() / ("sales_new_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir());
        erpdb::DemoOptions o;
        o.items = 1500;
        o.days = 40;
        erpdb::CreateDemoDatabase((Dir() / "erp.db").string(), o);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Dir()); }

    void SetUp() override {
        conn = db::Connection::Open((Dir() / "erp.db").string());
        erpdb::Install(*conn);
        frame::SetDatabaseConnection(conn.get());
        frame::InstallReportDevices();
        conn->StartTransaction();
        F_PesquisaGlobal5 = ui::CreateForm<TF_PesquisaGlobal5>(&ui::App());
        f.reset(ui::CreateForm<TF_RDemonstrativoResultadoVendaNovo>(nullptr));
        f->Show();
    }
    void TearDown() override {
        f.reset();
        F_PesquisaGlobal5 = nullptr;  // the application frees it below
        conn->Rollback();
        frame::SetDatabaseConnection(nullptr);
        conn.reset();
        FrameTest::TearDown();
    }
    double One(const std::string& sql) {
        db::Query q;
        q.SetConnection(conn.get());
        q.SQL().SetText(sql);
        q.Open();
        return q.Fields(0).AsFloat();
    }
    int ChaveCount(int chave) { return static_cast<int>(One("SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN WHERE CHAVE = " + std::to_string(chave))); }
    // A valid panel over the first days of the demo calendar.
    void Painel(int layout = 0) {
        f->dbeAlmoxarifado->SetValue(1);
        f->dbeEmpresa->SetText("1");
        f->cxDataInicial->SetDate(45658);
        f->cxDataFinal->SetDate(45667);
        f->rdgTipoRel->SetItemIndex(layout);
    }
    void Clica(ui::Control* botao) { ui::App().Dispatch(botao, [botao] { botao->Click(); }); }
    // "&Imprime" to a PDF file; the form keeps its queries open afterwards.
    std::string Imprime() {
        std::string pdf = (Dir() / "vendas_novo.pdf").string();
        report::SetPrinters({});
        ui::ScriptedUser user("answer print\nanswer save " + pdf + "\n");
        user.Attach();
        Clica(f->B_Imprime);
        EXPECT_TRUE(user.Finished());
        ui::App().SetUser(nullptr);
        return pdf;
    }
    // Every page's texts of the layout the last run chose.
    std::string Textos() {
        std::string t;
        report::Report* r = f->RelatorioEscolhido;
        if (!r) return t;
        for (int p = 0; p < r->PreparedPageCount(); ++p) t += r->PreparedPages().Texts(p);
        return t;
    }
    std::unique_ptr<db::Connection> conn;
    ui::Owned<TF_RDemonstrativoResultadoVendaNovo> f;
};
