// The income statement's test bed: the shared seeded database, the hand-made
// company 77 of fixture.sql on top inside a transaction rolled back after each test, and the form
// shown with the local clock on 31/03/2026.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "frame/data/U_RotinasBanco.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "reports/income/TF_RDemonstrativoResultadoExercicio.h"
#include "tests/support/quiet_user.h"
#include "tests/support/seeded_db.h"

class IncomeTest : public SeededDbTest {
protected:
    static void SetUpTestSuite() {
        RegisterNumEdit();
        CreateSeededDb("income");
    }

    void SetUp() override {
        SeededDbTest::SetUp();
        Dados();
        rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 31) + 0.5; });
        user = std::make_unique<QuietUser>();
        form = ui::CreateForm<TF_RDemonstrativoResultadoExercicio>(&ui::App());
        form->Show();
        form->Edt_DataInicio->SetDate(rtl::EncodeDate(2026, 3, 1));
    }
    // The rows the suite prints on: company 77 of fixture.sql over the seeded ones.
    virtual void Dados() {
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
    }
    void TearDown() override {
        SeededDbTest::TearDown();
        user.reset();
        rtl::SetLocalClock({});
    }

    // Clicks "&Visualiza" as a person does; a silent abort ends the click like the framework's.
    void Visualiza() {
        try {
            form->B_Visualiza->Click();
        } catch (const rtl::EAbort&) {
        }
    }
    // "&Visualiza" with or without the cost-object break, then the pages the statement prepares.
    const report::Document& PreparaComQuebra(bool quebra) {
        form->ChkBxQuebrarObjetoCusto->SetChecked(quebra);
        Visualiza();
        form->ppReport->Prepare();
        return form->ppReport->PreparedPages();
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

    std::unique_ptr<QuietUser> user;
    TF_RDemonstrativoResultadoExercicio* form = nullptr;
};
