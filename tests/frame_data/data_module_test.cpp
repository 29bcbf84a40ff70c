// Database1 and the data module: the parameter list is replaced whole, attaching to the host's
// handle never runs the after-connect set-up, and a connection of the module's own gets the role,
// the NLS parameters and the session company, stopping at the first failing statement.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/DataModule_Library.h"
#include "frame/data/U_RotinasBanco.h"
#include "frame/data/database.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/services.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kRole = "K3Y9ROLE7PASSWORD2TEST4ABCDEF";  // shape of the shipped one

// An empty ERP database file; every connection opened in the test gets the ERP's objects, the
// server-side role password and a spy on the NLS procedure.
class DataModule : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("frame_dm_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        path = (dir / "erp.db").string();
        initializer = db::Connection::AddInitializer([this](db::Connection& c) {
            erpdb::Install(c);
            if (serverRoleInTest) c.Settings().rolePassword = kRole;
            c.Functions().AddProcedure("DRAVO.SET_NLS_PARAMETERS", [this](db::CallContext&, std::span<rtl::Variant>) {
                ++nlsCalls;
            });
        });
        { auto create = db::Connection::Open(path); }
        ::setenv(frame::kEnvRolePassword, kRole, 1);
        module = ui::CreateForm<frame::TDataModule_Library>(nullptr);
    }
    void TearDown() override {
        ui::Free(module);
        db::Connection::RemoveInitializer(initializer);
        ::unsetenv(frame::kEnvRolePassword);
        fs::remove_all(dir);
    }
    void UseOwnConnection(const std::string& extra) {
        module->Database1.SetParamsText("SERVER NAME=" + path + "\nUSER NAME=VENDAS\n" + extra);
    }

    fs::path dir;
    std::string path;
    int initializer = 0;
    int nlsCalls = 0;
    bool serverRoleInTest = true;  // false: the database learns its role password as deployed
    frame::TDataModule_Library* module = nullptr;
};

TEST_F(DataModule, DesignTimeParameterList) {
    const frame::TDatabase& d = module->Database1;
    EXPECT_EQ(d.DatabaseName, "Data_Base");
    EXPECT_EQ(d.DriverName, "ORACLE");
    EXPECT_FALSE(d.LoginPrompt);
    EXPECT_EQ(d.ParamValue("NET PROTOCOL"), "TNS");
    EXPECT_EQ(d.ParamValue("sqlpassthru mode"), "SHARED AUTOCOMMIT");
    EXPECT_EQ(d.ParamValue("BLOB SIZE"), "8192");
    EXPECT_EQ(d.ParamValue("DEFAULT COMPANY"), "1");
    EXPECT_TRUE(d.HasParam("PASSWORD"));
    EXPECT_FALSE(d.Connected());
    // The module's Database1 is what "Data_Base" resolves to, in any letter case.
    EXPECT_EQ(frame::RegisteredDatabase(), &module->Database1);
}

TEST_F(DataModule, AfterConnectSetsTheSessionCompany) {
    struct Case { const char* line; int company; } cases[] = {
        {"", 1},                       // no DEFAULT COMPANY: 1
        {"DEFAULT COMPANY=3\n", 3},
        {"default company=2\n", 2},
        {"DEFAULT COMPANY=4,0\n", 4},  // the local decimal separator
        {"DEFAULT COMPANY=4.0\n", 1},  // not a number under the local settings
        {"DEFAULT COMPANY=abc\n", 1},
        {"DEFAULT COMPANY=\n", 1},
    };
    for (const Case& c : cases) {
        nlsCalls = 0;
        module->Database1.Close();
        UseOwnConnection(c.line);
        module->Database1.Open();
        ASSERT_TRUE(module->Database1.Connected());
        EXPECT_EQ(nlsCalls, 1) << c.line;
        EXPECT_EQ(frame::EmpresaAtual().ToInt(), c.company) << c.line;
        EXPECT_EQ(module->Database1.Connection().User(), "VENDAS");
    }
}

TEST_F(DataModule, AfterConnectStopsAtTheFirstFailure) {
    struct Case { const char* what; const char* role; bool set; } cases[] = {
        {"wrong role password", "WRONGPASSWORD123", true},
        {"role password not configured", "", false},
        {"role password that is not plain", "ABC; DROP", true},
    };
    for (const Case& c : cases) {
        nlsCalls = 0;
        if (c.set) ::setenv(frame::kEnvRolePassword, c.role, 1); else ::unsetenv(frame::kEnvRolePassword);
        UseOwnConnection("DEFAULT COMPANY=3\n");
        try {
            module->Database1.Open();
            ADD_FAILURE() << c.what << ": opened";
        } catch (const std::exception& e) {
            if (c.set && *c.role) {
                EXPECT_EQ(std::string(e.what()).find(c.role), std::string::npos) << c.what;
            }
            EXPECT_EQ(std::string(e.what()).find(kRole), std::string::npos) << c.what;
        }
        EXPECT_FALSE(module->Database1.Connected()) << c.what;
        EXPECT_EQ(nlsCalls, 0) << c.what;
    }
}

// Deployed, the module's own connection passes SET ROLE with the role password of the environment,
// checked against the database's own setting of the environment; a mismatch fails without either
// password in the error.
TEST_F(DataModule, OwnConnectionTakesItsRolePasswordFromTheDeployment) {
    serverRoleInTest = false;
    struct Case { const char* server; const char* client; bool opens; } cases[] = {
        {kRole, kRole, true},
        {kRole, "OUTRASENHA1234567890", false},
        {nullptr, kRole, false},  // a database without the setting admits no role
    };
    for (const Case& c : cases) {
        if (c.server) ::setenv(frame::kEnvServerRolePassword, c.server, 1); else ::unsetenv(frame::kEnvServerRolePassword);
        ::setenv(frame::kEnvRolePassword, c.client, 1);
        module->Database1.Close();
        UseOwnConnection("DEFAULT COMPANY=2\n");
        try {
            module->Database1.Open();
            EXPECT_TRUE(c.opens) << c.client;
            EXPECT_EQ(frame::EmpresaAtual().ToInt(), 2);
        } catch (const std::exception& e) {
            EXPECT_FALSE(c.opens) << e.what();
            EXPECT_EQ(std::string(e.what()).find(kRole), std::string::npos);
            EXPECT_EQ(std::string(e.what()).find(c.client), std::string::npos);
        }
    }
    ::unsetenv(frame::kEnvServerRolePassword);
}

TEST_F(DataModule, AttachingToTheHostsHandleRunsNoSetUp) {
    auto host = db::Connection::Open(path);
    host->Execute("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(5); END;");
    nlsCalls = 0;
    UseOwnConnection("DEFAULT COMPANY=3\n");
    module->Database1.SetHandle(host.get());
    EXPECT_EQ(frame::ResolveDatabase("data_base"), host.get());
    EXPECT_EQ(nlsCalls, 0);
    EXPECT_EQ(frame::EmpresaAtual().ToInt(), 5);
    // Closing only lets go of the host's connection; the host keeps using it.
    module->Database1.Close();
    EXPECT_FALSE(module->Database1.Connected());
    EXPECT_NO_THROW(host->Execute("SELECT 1 FROM DUAL"));
}

TEST_F(DataModule, ParameterListIsReplacedWhole) {
    frame::TDatabase& d = module->Database1;
    d.SetParamsText("A=1\nB=2\n");
    d.SetParamsText("C=3\r\nA=\n");
    EXPECT_EQ(d.ParamsText(), "C=3\nA=\n");
    EXPECT_EQ(d.ParamValue("B"), "");
    EXPECT_FALSE(d.HasParam("B"));
    EXPECT_TRUE(d.HasParam("a"));
    d.SetParamsText("");
    EXPECT_TRUE(d.Params().empty());
}

TEST_F(DataModule, OpenWithoutAServerFailsClearly) {
    struct Case { std::string params; const char* words; } cases[] = {
        {"USER NAME=X\n", "SERVER NAME"},
        {"SERVER NAME=" + (dir / "missing.db").string() + "\n", "não foi encontrado"},
    };
    for (const Case& c : cases) {
        module->Database1.SetParamsText(c.params + "PASSWORD=segredo\n");
        try {
            module->Database1.Open();
            ADD_FAILURE() << c.words;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(dir / "missing.db"));
    }
}

TEST_F(DataModule, CloseDataSetsClosesTheRegisteredQueries) {
    UseOwnConnection("");
    module->Database1.Open();
    db::Query a, b;
    for (db::Query* q : {&a, &b}) {
        frame::PrepareQuery(*q);
        q->SQL().Add("SELECT 1 X FROM DUAL");
        q->Open();
        module->Database1.AddDataSet(q);
    }
    module->Database1.RemoveDataSet(&b);
    module->Database1.CloseDataSets();
    EXPECT_FALSE(a.Active());
    EXPECT_TRUE(b.Active());
}

TEST_F(DataModule, TranslationFileNextToTheHost) {
    // Without the file the localizer stays off; with it, language index 1 is selected and active.
    ui::App().ExeName = (dir / "erphost").string();
    {
        auto* m = ui::CreateForm<frame::TDataModule_Library>(nullptr);
        EXPECT_FALSE(m->cxLocalizer.Active());
        ui::Free(m);
    }
    EXPECT_EQ(ui::PackText("GridNoDataText", "<sem dados>"), "<sem dados>");
    std::ofstream(dir / "traducaodevexpress.ini")
        << "[Portuguese]\nsButtonOk=Ok\n[Spanish]\nsButtonOk=Aceptar\nGridNoDataText=<No hay datos>\n";
    {
        auto* m = ui::CreateForm<frame::TDataModule_Library>(nullptr);
        EXPECT_TRUE(m->cxLocalizer.Active());
        EXPECT_EQ(m->cxLocalizer.LanguageIndex(), 1);
        // The pack's controls read the file's language; a key it lacks keeps the built-in text.
        EXPECT_EQ(ui::PackText("GridNoDataText", "<sem dados>"), "<No hay datos>");
        EXPECT_EQ(ui::PackText("OutraChave", "texto"), "texto");
        ui::Free(m);
    }
    EXPECT_EQ(ui::PackText("GridNoDataText", "<sem dados>"), "<sem dados>");
    ui::App().ExeName.clear();
}

}  // namespace
