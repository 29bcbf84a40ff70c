// The income statement on a rollback-journal database whose write lock another program holds when
// the person presses "&Visualiza": before any text of the form was read and again once all are
// known, the press waits, then says the file is locked and may be tried again; the next press shows
// the statement, page for page the same after the second lock as after the first.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/db/engine.h"
#include "tests/income/income_fixture.h"
#include "tests/support/rollback_copy.h"

namespace {

namespace fs = std::filesystem;

class IncomeLocked : public IncomeTest {
protected:
    // The suite's database copied as another program keeps it (a rollback journal), the fixture's
    // company written into the copy, and the form made again on a connection to it.
    void OnRollbackCopy(const fs::path& file) {
        fixtureConn_ = std::exchange(conn, rollbackcopy::Open(Banco(), file, 300));
        frame::SetDatabaseConnection(conn.get());
        Dados();
        ui::Free(form);
        form = ui::CreateForm<TF_RDemonstrativoResultadoExercicio>(&ui::App());
        form->Show();
        form->Edt_DataInicio->SetDate(rtl::EncodeDate(2026, 3, 1));
        form->MDesconsideraContas->SetText("7703");
    }
    void TearDown() override {
        if (fixtureConn_) {
            ui::Free(form);
            form = nullptr;
            conn = std::move(fixtureConn_);
            frame::SetDatabaseConnection(conn.get());
        }
        IncomeTest::TearDown();
    }
    std::string Pages() {
        form->ppReport->Prepare();
        const report::Document& d = form->ppReport->PreparedPages();
        std::string t;
        for (size_t p = 0; p < d.pages.size(); ++p) t += d.Texts(static_cast<int>(p));
        return t;
    }
    std::unique_ptr<db::Connection> fixtureConn_;
};

TEST_F(IncomeLocked, APreviewThatMeetsAnotherProgramsLockSaysLockedAndTheNextPressShowsTheStatement) {
    if (db::IsServerConnectionString(Banco())) GTEST_SKIP() << "a file's lock is the embedded engine's";
    const fs::path file = fs::path(Banco()).parent_path() / "trava_dre.db";
    OnRollbackCopy(file);
    auto other = db::Connection::Open(file.string());
    const std::string locked = "\"" + file.string() + "\" está bloqueado por outro programa que o grava; esperou-se 1 s. Tente de novo";
    auto pressLocked = [&] {
        other->GetEngine().Exec("BEGIN EXCLUSIVE");
        other->GetEngine().Exec("UPDATE \"DRAVO_VEN.LINHA\" SET DESCRICAO = DESCRICAO");
        ui::App().ClearMessages();
        const int before = user->modals;
        // Pressed as the application runs a press: what the handler raises is shown to the person.
        ui::App().Dispatch(form->B_Visualiza, [this] { form->B_Visualiza->Click(); });
        EXPECT_EQ(user->modals, before) << "the preview opened under the lock";
        other->GetEngine().Exec("ROLLBACK");
        return LastMessage();
    };
    std::string told = pressLocked();  // the form's texts not read yet
    EXPECT_NE(told.find(locked), std::string::npos) << told;
    Visualiza();
    ASSERT_EQ(user->modals, 1) << LastMessage();
    const std::string shown = Pages();
    EXPECT_NE(shown.find("7703"), std::string::npos) << "the fixture's company is not on the pages";
    told = pressLocked();  // every text known
    EXPECT_NE(told.find(locked), std::string::npos) << told;
    Visualiza();
    EXPECT_EQ(user->modals, 2) << LastMessage();
    EXPECT_EQ(Pages(), shown);
    other.reset();
}

}  // namespace
