// The income statement's test bed: one seeded demo database per test program, the hand-made
// company 77 of fixture.sql on top inside a transaction rolled back after each test, and the form
// shown with the local clock on 31/03/2026.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "reports/income/TF_RDemonstrativoResultadoExercicio.h"
#include "tests/frame_forms/frame_fixture.h"

// Cancels every modal window (the preview) after noting it, and answers every message with OK.
class QuietUser : public ui::ScriptedUser {
public:
    QuietUser() : ui::ScriptedUser("") { Attach(); }
    void RunModal(ui::Form& form) override {
        ++modals;
        if (form.ModalResult() == ui::mrNone) form.SetModalResult(ui::mrCancel);
    }
    int AnswerMessage(const ui::MessageRecord&) override { return ui::mrOk; }
    int modals = 0;
};

class IncomeTest : public FrameTest {
protected:
    static std::filesystem::path& Dir() {
        static std::filesystem::path d;
        return d;
    }
    static void SetUpTestSuite() {
        Dir() = std::filesystem::temp_directory_path() / ("income_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir());
        RegisterNumEdit();
        erpdb::DemoOptions o;
        o.items = 300;
        o.days = 30;
        erpdb::CreateDemoDatabase((Dir() / "erp.db").string(), o);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Dir()); }

    void SetUp() override {
        conn = db::Connection::Open((Dir() / "erp.db").string());
        erpdb::Install(*conn);
        frame::SetDatabaseConnection(conn.get());
        conn->StartTransaction();
        std::ifstream in(std::string(RELP_TEST_DATA) + "/fixture.sql");
        std::stringstream all;
        all << in.rdbuf();
        std::string stmt;
        for (std::string line; std::getline(all, line);) {
            if (line.rfind("--", 0) == 0 || line.empty()) continue;
            stmt += line + "\n";
            if (line.back() == ';') {
                stmt.pop_back();
                stmt.pop_back();
                conn->Execute(stmt);
                stmt.clear();
            }
        }
        frame::SetEmpresa(77);
        rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 31) + 0.5; });
        user = std::make_unique<QuietUser>();
        form = ui::CreateForm<TF_RDemonstrativoResultadoExercicio>(&ui::App());
        form->Show();
        form->Edt_DataInicio->SetDate(rtl::EncodeDate(2026, 3, 1));
    }
    void TearDown() override {
        FrameTest::TearDown();
        user.reset();
        rtl::SetLocalClock({});
        if (conn->InTransaction()) conn->Rollback();
        frame::SetDatabaseConnection(nullptr);
    }

    // Clicks "&Visualiza" as a person does; a silent abort ends the click like the framework's.
    void Visualiza() {
        try {
            form->B_Visualiza->Click();
        } catch (const rtl::EAbort&) {
        }
    }
    std::string LastMessage() const {
        const auto& m = ui::App().Messages();
        return m.empty() ? "" : m.back().text;
    }
    std::vector<int> Chave(int chave) {
        std::vector<int> out;
        db::Query q(conn.get());
        q.SQL().SetText("SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = :c ORDER BY NUMERO");
        q.ParamByName("c").SetAsInteger(chave);
        q.Open();
        for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsInteger());
        return out;
    }
    // The first row's value of a field of an open query.
    static double Valor(db::Query& q, const std::string& campo) {
        q.First();
        return q.FieldByName(campo).AsFloat();
    }

    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<QuietUser> user;
    TF_RDemonstrativoResultadoExercicio* form = nullptr;
};
