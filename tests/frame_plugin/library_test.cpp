// The library shell in-process: the start-up creates its six instances, DBSync takes the host's
// connection and session rows (replacing, never merging), LibExit frees in order, and
// ExibeFormulario checks the server clock for modal shows only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/DataModule_Library.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "frame/forms/erro.h"
#include "frame/forms/TF_PesquisaGlobal.h"
#include "frame/forms/TF_PesquisaGlobal2.h"
#include "frame/forms/TF_PesquisaGlobal5.h"
#include "frame/forms/TF_PesquisaGlobal5Report.h"
#include "frame/forms/print_form5.h"
#include "frame/plugin/library.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/format_settings.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"

namespace {

// The user stands in for a person: it records each modal form it is given and closes it.
class RecordingUser : public ui::AbsentUser {
public:
    // Stands in for a person at every modal show: records the form's name and sets mrOk, so
    // ShowModal returns at once and tests count modal shows by reading `modal`.
    void RunModal(ui::Form& form) override {
        modal.push_back(form.Name);
        form.SetModalResult(ui::mrOk);
    }
    // Names of the forms given to RunModal, in order; the clock test clears it before each case.
    std::vector<std::string> modal;
};

class Library : public ::testing::Test {
protected:
    // Each test gets a fresh in-memory connection with the schema installed, this recording user,
    // an empty message list, and a library that has been started but not yet synchronized.
    void SetUp() override {
        host = db::Connection::Open(":memory:");
        erpdb::Install(*host);
        ui::App().SetUser(&user);
        ui::App().ClearMessages();
        frame::InicializaBiblioteca();
    }
    void TearDown() override {
        // LibExit runs before DestroyComponents so the library frees its own instances in its own
        // order. The local clock is reset so a clock injected by one test, whose lambda refers to
        // that test's locals, is not read after the test ends.
        frame::LibExit();
        ui::App().DestroyComponents();
        ui::App().SetUser(nullptr);
        rtl::SetLocalClock(nullptr);
    }

    // Each pair becomes a session row named "*BDE*" plus the name, with n_value set to its 1-based
    // position. For example, {{"LANGUAGE","2"},{"LANGUAGE","3"}} gets n_value 1 and 2, the order
    // the duplicate case relies on.
    void SessionRows(const std::vector<std::pair<std::string, std::string>>& rows) {
        int order = 0;
        for (const auto& [name, value] : rows) {
            db::Query q(host.get());
            q.SQL().Add("insert into dravo.dravo_session (name, c_value, n_value) values (:n, :c, :o)");
            q.ParamByName("n").SetAsString("*BDE*" + name);
            q.ParamByName("c").SetAsString(value);
            q.ParamByName("o").SetAsInteger(++order);
            q.ExecSQL();
        }
    }
    int Language() const { return frame::DataModule_Library->siLangDispatcher_Main.ActiveLanguage(); }
    std::string Params() const { return frame::DataModule_Library->Database1.ParamsText(); }

    std::unique_ptr<db::Connection> host;
    RecordingUser user;
};

TEST_F(Library, StartUpCreatesTheSixInstancesOwnedByTheApplication) {
    ASSERT_NE(::F_PesquisaGlobal, nullptr);
    ASSERT_NE(::F_PesquisaGlobal2, nullptr);
    ASSERT_NE(::F_PesquisaGlobal5, nullptr);
    ASSERT_NE(::F_PesquisaGlobal5Report, nullptr);
    ASSERT_NE(::F_Erro, nullptr);
    ASSERT_NE(frame::DataModule_Library, nullptr);
    // Creation order is the order of the application's owned list.
    std::vector<ui::Component*> expected = {::F_PesquisaGlobal, ::F_PesquisaGlobal2,
                                            ::F_PesquisaGlobal5, ::F_PesquisaGlobal5Report,
                                            ::F_Erro, frame::DataModule_Library};
    ASSERT_GE(ui::App().ComponentCount(), 6);
    // Compares the last six owned components. With 8 components, indices 2 through 7 must match
    // `expected` in creation order.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ui::App().Components(ui::App().ComponentCount() - 6 + i), expected[i]);
    EXPECT_EQ(rtl::DefaultFormatSettings().ShortDateFormat, "dd/mm/yyyy");
    EXPECT_TRUE(frame::UnitsLoaderStarted());
    // Start-up alone does not synchronize; only DBSync does.
    EXPECT_FALSE(frame::BibliotecaSincronizada());
}

TEST_F(Library, LibExitFreesInOrderAndStopsTheLoader) {
    std::vector<std::string> freed;
    for (ui::Component* c : std::vector<ui::Component*>{::F_PesquisaGlobal, ::F_PesquisaGlobal2,
                                                        ::F_PesquisaGlobal5, ::F_PesquisaGlobal5Report,
                                                        ::F_Erro, frame::DataModule_Library}) {
        // The class name is copied into the callback now, so the callback never reads the
        // component while it is being freed.
        std::string name = c->ClassName();
        c->AddFreeNotification([&freed, name] { freed.push_back(name); });
    }
    // Synchronizing first gives the "Data_Base" alias a connection, so the test can check that
    // LibExit removes it.
    frame::DBSync(nullptr, host.get(), nullptr);
    frame::LibExit();
    EXPECT_EQ(freed, (std::vector<std::string>{"TF_PesquisaGlobal", "TF_PesquisaGlobal2", "TF_PesquisaGlobal5",
                                               "TF_PesquisaGlobal5Report", "TF_Erro", "TDataModule_Library"}));
    EXPECT_EQ(frame::DataModule_Library, nullptr);
    EXPECT_EQ(::F_Erro, nullptr);
    EXPECT_FALSE(frame::UnitsLoaderStarted());
    EXPECT_FALSE(static_cast<bool>(ui::App().OnException));
    // The host's connection is untouched and the alias no longer reaches it.
    EXPECT_NO_THROW(host->Execute("SELECT 1 FROM DUAL"));
    EXPECT_EQ(frame::ResolveDatabase("Data_Base"), nullptr);
    // A second LibExit is harmless.
    EXPECT_NO_THROW(frame::LibExit());
}

TEST_F(Library, DBSyncTakesTheSessionRowsAndTheLanguage) {
    SessionRows({{"SERVER NAME", "ERP"}, {"USER NAME", "VENDAS"}, {"LANGUAGE", "2"}, {"DEFAULT COMPANY", "3"}});
    // Only the host connection argument matters to these checks; the other two are opaque pointers
    // passed through unchanged.
    frame::DBSync(reinterpret_cast<void*>(1), host.get(), reinterpret_cast<void*>(3));
    EXPECT_TRUE(frame::BibliotecaSincronizada());
    // Parameters appear in n_value order, with the "*BDE*" prefix gone and one "name=value" line
    // per row.
    EXPECT_EQ(Params(), "SERVER NAME=ERP\nUSER NAME=VENDAS\nLANGUAGE=2\nDEFAULT COMPANY=3\n");
    EXPECT_EQ(Language(), 2);
    // The library's forms follow the module's dispatcher.
    EXPECT_EQ(::F_Erro->siLang_F_Erro->Language(), 2);
    EXPECT_EQ(frame::DataModule_Library->Database1.Handle(), host.get());
    // The alias resolves whatever its letter case.
    for (const char* alias : {"Data_Base", "data_base", "DATA_BASE"}) EXPECT_EQ(frame::ResolveDatabase(alias), host.get());
    EXPECT_TRUE(ui::App().HandleAllocated());
    // Exceptions escaping a handler now reach the error form; the silent abort shows nothing.
    ui::App().HandleException(nullptr, rtl::EAbort());
    EXPECT_TRUE(user.modal.empty());
    ui::App().HandleException(nullptr, rtl::Exception("falha de teste"));
    EXPECT_EQ(::F_Erro->MensagemTecnica(), "falha de teste");
    EXPECT_EQ(user.modal.size(), 1u);

    // The rows were consumed: a second DBSync finds none, the list ends empty and the language is 1.
    frame::DBSync(nullptr, host.get(), nullptr);
    EXPECT_EQ(Params(), "");
    EXPECT_EQ(Language(), 1);
}

TEST_F(Library, DBSyncLanguageRule) {
    // Only 1 to 3 are accepted as languages, and the name matches in any case. Non-numeric, empty,
    // 0, 4 and negative values all give 1.
    struct Case { std::vector<std::pair<std::string, std::string>> rows; int language; } cases[] = {
        {{}, 1},
        {{{"LANGUAGE", "3"}}, 3},
        {{{"language", "2"}}, 2},
        {{{"LANGUAGE", "es"}}, 1},
        {{{"LANGUAGE", ""}}, 1},
        {{{"LANGUAGE", "0"}}, 1},
        {{{"LANGUAGE", "4"}}, 1},
        {{{"LANGUAGE", "-2"}}, 1},
        {{{"LANGUAGE", "2"}, {"LANGUAGE", "3"}}, 2},  // a duplicate: the first in n_value order counts
    };
    for (const auto& c : cases) {
        // The language is set to 2 before each case, so a result of 1 shows that DBSync chose the
        // fallback rather than keeping the old value. Rows from the previous case were consumed,
        // so each case reads only its own rows.
        frame::DataModule_Library->siLangDispatcher_Main.SetActiveLanguage(2);
        SessionRows(c.rows);
        frame::DBSync(nullptr, host.get(), nullptr);
        // Labels a failure by the first row's value, or by "no rows" for the empty case.
        EXPECT_EQ(Language(), c.language) << (c.rows.empty() ? "no rows" : c.rows[0].second);
    }
}

TEST_F(Library, DBSyncReadFailureKeepsTheOldParametersAndLanguage) {
    SessionRows({{"LANGUAGE", "3"}, {"SERVER NAME", "ERP"}});
    frame::DBSync(nullptr, host.get(), nullptr);
    ASSERT_EQ(Language(), 3);
    // Dropping the session table makes the next read throw. The failed DBSync must leave the
    // parameters, language and handle from the last successful sync.
    host->Execute("DROP TABLE dravo.dravo_session");
    EXPECT_THROW(frame::DBSync(nullptr, host.get(), nullptr), std::exception);
    EXPECT_EQ(Params(), "LANGUAGE=3\nSERVER NAME=ERP\n");
    EXPECT_EQ(Language(), 3);
    EXPECT_EQ(frame::DataModule_Library->Database1.Handle(), host.get());
}

TEST_F(Library, DBSyncNeverRunsTheAfterConnectSetUp) {
    int runs = 0;
    auto original = frame::DataModule_Library->Database1.AfterConnect;
    // Wraps the existing AfterConnect to count its calls while keeping its effect.
    frame::DataModule_Library->Database1.AfterConnect = [&](frame::TDatabase& d) { ++runs; original(d); };
    // The host sets company 2 in its session. The "DEFAULT COMPANY" row of 3 must not override it,
    // because DBSync adopts the connection without running the connect set-up.
    host->Execute("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(2); END;");
    SessionRows({{"DEFAULT COMPANY", "3"}});
    frame::DBSync(nullptr, host.get(), nullptr);
    EXPECT_EQ(runs, 0);
    // The host's session company stays as the host set it.
    EXPECT_EQ(frame::EmpresaAtual().ToInt(), 2);
}

TEST_F(Library, EntryPointsBeforeDBSyncFailClearly) {
    try {
        // Before DBSync this guard throws, and its message names DBSync.
        frame::ExigeSincronizacao();
        FAIL() << "no error before DBSync";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("DBSync"), std::string::npos);
    }
    frame::DBSync(nullptr, host.get(), nullptr);
    EXPECT_NO_THROW(frame::ExigeSincronizacao());
}

// ExibeFormulario over the clock difference, with the server's clock and the local one injected.
TEST_F(Library, ExibeFormularioClockCheck) {
    frame::DBSync(nullptr, host.get(), nullptr);
    const rtl::TDateTime local = rtl::EncodeDate(2025, 6, 10) + rtl::EncodeTime(10, 20, 30, 0);
    // TDateTime counts days, so one second is 1/86400. An offset of 0.125 is 3 h and lies within
    // the limit; 0.125 plus one second is past it.
    const double second = 1.0 / 86400.0;
    struct Case { const char* what; double offset; uint8_t modal; bool shown; bool freed; } cases[] = {
        {"same time, modal", 0, 1, true, true},
        {"exactly 3 h ahead", 0.125, 1, true, true},
        {"exactly 3 h behind", -0.125, 1, true, true},
        {"3 h + 1 s ahead", 0.125 + second, 1, false, true},
        {"3 h + 1 s behind", -0.125 - second, 1, false, true},
        {"any nonzero flag is modal", 0.125 + second, 255, false, true},
        {"modeless never checks", 3.0, 0, true, false},
        {"modeless behind", -10.0, 0, true, false},
    };
    for (const Case& c : cases) {
        int serverReads = 0;
        // Counts server clock reads: each case, modal or not, expects exactly one.
        host->SetClock([&] { ++serverReads; return local + c.offset; });
        rtl::SetLocalClock([&] { return local; });
        user.modal.clear();
        ui::App().ClearMessages();
        auto* form = ui::CreateForm<TF_Print_Form5>(&ui::App());
        form->Name = "F_Relatorio";
        bool freed = false;
        form->AddFreeNotification([&] { freed = true; });

        frame::ExibeFormulario(form, c.modal);

        EXPECT_EQ(serverReads, 1) << c.what;
        EXPECT_EQ(freed, c.freed) << c.what;
        // A warning is detected as any message queued during the call.
        const bool warned = !ui::App().Messages().empty();
        EXPECT_EQ(warned, !c.shown) << c.what;
        if (warned) {
            EXPECT_EQ(ui::App().Messages()[0].text, "Data/hora do servidor é muito diferente do computador local.");
            EXPECT_EQ(ui::App().Messages()[0].kind, ui::MsgKind::Warning);
            EXPECT_EQ(ui::App().Messages()[0].buttons, unsigned(ui::mbOK));
        }
        // Modal forms are freed whether shown or refused. A modeless form skips the check's
        // outcome, stays visible and unfreed, and so the test frees it itself.
        if (c.modal) {
            EXPECT_EQ(user.modal.size(), c.shown ? 1u : 0u) << c.what;
        } else {
            EXPECT_TRUE(user.modal.empty()) << c.what;
            ASSERT_FALSE(freed);
            EXPECT_TRUE(form->Visible()) << c.what;
            ui::Free(form);
        }
    }
}

TEST_F(Library, ExibeFormularioServerClockFailureShowsNothing) {
    frame::DBSync(nullptr, host.get(), nullptr);
    // When the server clock throws, the error propagates, nothing is shown, and the form is still
    // freed for both modal values.
    host->SetClock([]() -> rtl::TDateTime { throw rtl::Exception("relógio indisponível"); });
    for (uint8_t modal : {uint8_t(0), uint8_t(1)}) {
        auto* form = ui::CreateForm<TF_Print_Form5>(&ui::App());
        bool freed = false;
        form->AddFreeNotification([&] { freed = true; });
        user.modal.clear();
        EXPECT_THROW(frame::ExibeFormulario(form, modal), std::exception);
        EXPECT_TRUE(user.modal.empty());
        EXPECT_TRUE(freed) << int(modal);
    }
}

}  // namespace
