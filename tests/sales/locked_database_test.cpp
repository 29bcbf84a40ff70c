// Another program holding the write lock of the ERP's rollback-journal database while a person
// prints and previews the statement: the press that meets the lock (before any text of the form
// has been read, and again once every text is known) waits, then tells the person that the file is
// locked by another program and may be tried again; the next press, once the lock is gone, prints.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "erpdb/install.h"
#include "platform/db/engine.h"
#include "tests/sales/sales_fixture.h"
#include "tests/support/quiet_user.h"
#include "tests/support/rollback_copy.h"

namespace {

TEST_F(SalesTest, APrintAndAPreviewThatMeetAnotherProgramsLockSayLockedAndTheNextPressWorks) {
    if (db::IsServerConnectionString(Banco())) GTEST_SKIP() << "a file's lock is the embedded engine's";
    // The suite's database as another program keeps it: a rollback journal, on a connection of its own.
    const fs::path file = Dir() / "trava.db";
    auto own = rollbackcopy::Open(Banco(), file, 300);
    frame::SetDatabaseConnection(own.get());
    // The form made again, so its queries are on that connection from the start.
    f.reset(ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamento>(nullptr));
    f->Show();
    auto other = db::Connection::Open(file.string());
    Painel(0);

    // A press while the other program writes: what the person is told, and what opened meanwhile.
    auto pressLocked = [&](ui::Control* button) {
        other->GetEngine().Exec("BEGIN EXCLUSIVE");
        other->GetEngine().Exec("UPDATE \"DRAVO_VEN.LINHA\" SET DESCRICAO = DESCRICAO");
        ui::App().ClearMessages();
        std::string told;
        {
            QuietUser user;
            Clica(button);
            EXPECT_EQ(user.modals, 0) << "a preview opened under the lock";
            EXPECT_EQ(user.dialogs, 0) << "the print dialog opened under the lock";
            for (const auto& m : ui::App().Messages()) told += m.text + "\n";
        }
        ui::App().SetUser(nullptr);
        other->GetEngine().Exec("ROLLBACK");
        return told;
    };
    const std::string locked = "\"" + file.string() + "\" está bloqueado por outro programa que o grava; esperou-se 1 s. Tente de novo";

    std::string told = pressLocked(f->B_Imprime);  // nothing read yet: the catalog is asked first
    EXPECT_NE(told.find(locked), std::string::npos) << told;
    EXPECT_EQ(told.find("tipos de dados"), std::string::npos) << told;
    const std::string pdf = Imprime();
    ASSERT_TRUE(fs::exists(pdf));
    const std::string first = Textos(*f->RelatorioEscolhido);
    EXPECT_FALSE(first.empty());
    fs::remove(pdf);

    told = pressLocked(f->B_Imprime);  // every text known, its columns cached
    EXPECT_NE(told.find(locked), std::string::npos) << told;
    told = pressLocked(f->B_Visualiza);
    EXPECT_NE(told.find(locked), std::string::npos) << told;
    {
        QuietUser user;
        Clica(f->B_Visualiza);
        EXPECT_EQ(user.modals, 1) << "the preview did not open once the lock had gone";
    }
    ui::App().SetUser(nullptr);
    Imprime();
    EXPECT_EQ(Textos(*f->RelatorioEscolhido), first) << "a print after the locked presses differs from the first";
    // ... and both are what a connection that never met the lock prints.
    db::ConnectionSettings settings;
    settings.busyTimeoutMs = 300;
    auto fresh = db::Connection::Open(file.string(), settings);
    erpdb::Install(*fresh);
    frame::SetDatabaseConnection(fresh.get());
    f.reset(ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamento>(nullptr));
    f->Show();
    Painel(0);
    Imprime();
    EXPECT_EQ(Textos(*f->RelatorioEscolhido), first) << "the print after the lock differs from one that never met it";
    frame::SetDatabaseConnection(conn.get());
    f.reset();
    own.reset();
    fresh.reset();
    other.reset();
    fs::remove(file);
}

}  // namespace
