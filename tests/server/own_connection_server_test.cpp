// A plug-in's own connection on a server, through the real host: the frame's data module opens it
// from the parameters the host left (the server's connection string, the login apart), takes the
// role DRAVO_USER through the server's password check, sets the session's conventions and company,
// and its look-up and report query give what the embedded engine gives over the same data.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "erpdb/server_install.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "tests/server/server_db.h"
#include "tests/server/server_seed.h"
#include "tests/support/stand_ins.h"

namespace {

using servertest::ProgramDatabase;
namespace fs = std::filesystem;

constexpr const char* kRolePassword = "K7Q2M9X4TZ81B6R3W5N0PLC2HD8JF";
constexpr const char* kReportSql =
    "SELECT COUNT(*) N, SUM(v.VALOR_PRODUTO_ITEM) V FROM DRAVO_VEN.V_RELACAO_FATURAMENTO v "
    "WHERE v.CODIGO_EMPRESA IN (1, 2)";

struct Login {
    std::string user, password;
};

// The ERP's objects and the small demo year on the program's database, and a login that is a
// member of DRAVO_USER without inheriting it: it reaches the ERP's tables only by SET ROLE.
// Answers the embedded database the rows came from.
db::Connection& Seeded(Login& login) {
    static std::unique_ptr<db::Connection> embedded;
    static Login made;
    if (!embedded) {
        made.user = "erp_plugin_" + std::to_string(::getpid());
        made.password = "senha-do-plugin-" + std::to_string(::getpid());
        auto admin = ProgramDatabase::Get().Open();
        admin->Exec("DROP ROLE IF EXISTS " + made.user);
        admin->Exec("CREATE ROLE " + made.user + " LOGIN PASSWORD '" + made.password + "'");
        erpdb::ServerInstallOptions o;
        o.rolePassword = kRolePassword;
        o.loginUsers = {made.user};
        erpdb::InstallServer(*admin, o);
        embedded = db::Connection::Open(":memory:");
        erpdb::DemoOptions demo;
        demo.items = 300;
        erpdb::SeedDemo(*embedded, demo);
        servertest::CopyDemo(embedded->GetEngine(), *admin);
    }
    login = made;
    return *embedded;
}

struct HostRun {
    int status = -1;
    std::string output;
};

// erphost with the probe plug-in on the program's server database, as the given login, with the
// plug-in's role password and the host's (unset when empty); its standard output and error together.
HostRun Host(const Login& login, const std::string& rolePassword, const std::string& entry = "Ex_ProbeOwnConnection",
             const std::string& hostRolePassword = kRolePassword) {
    const fs::path dir = fs::temp_directory_path() / ("own_connection_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    standin::ScopedEnv user("ERPHOST_USER", login.user);
    standin::ScopedEnv password("ERPHOST_PASSWORD", login.password);
    standin::ScopedEnv role("RELP_ROLE_PASSWORD", rolePassword);
    standin::ScopedEnv hostRole("ERPHOST_ROLE_PASSWORD", hostRolePassword.empty() ? nullptr : hostRolePassword.c_str());
    const std::string command = std::string("'") + ERPHOST_EXE + "' --db '" + ProgramDatabase::Get().String() + "' --lib '" +
                                RELPROBE_SO + "' --entry " + entry + " --modal --headless --out '" + dir.string() + "' 2>&1";
    HostRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
    fs::remove_all(dir);
    return r;
}

std::string Line(const std::string& output, const std::string& key) {
    const size_t at = output.find("probe " + key + "=");
    if (at == std::string::npos) return "(ausente)";
    const size_t from = at + key.size() + 7;
    return output.substr(from, output.find('\n', from) - from);
}

// What the probe's report and look-up give on the embedded database the rows came from.
struct Readings {
    std::string figures, company;
};
Readings EmbeddedReadings(db::Connection& embedded) {
    db::Query q(&embedded);
    q.SQL().SetText(kReportSql);
    q.Open();
    char figures[64];
    std::snprintf(figures, sizeof figures, "%d|%.2f", q.FieldByName("N").AsInteger(), q.FieldByName("V").AsFloat());
    EXPECT_GT(q.FieldByName("N").AsInteger(), 0);
    db::Query name(&embedded);
    name.SQL().SetText("SELECT RAZAO_SOCIAL FROM DRAVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = 1");
    name.Open();
    return {figures, name.FieldByName("RAZAO_SOCIAL").AsString()};
}

TEST(PluginOwnConnection, OpensOnTheServerTakesTheRoleAndGivesTheEmbeddedFigures) {
    Login login;
    const Readings want = EmbeddedReadings(Seeded(login));

    const HostRun r = Host(login, kRolePassword);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Line(r.output, "own_connection"), "yes") << r.output;
    EXPECT_EQ(Line(r.output, "nls"), "1234,5|15/01/2026 10:30:00|x,25") << r.output;
    EXPECT_EQ(Line(r.output, "company"), "1") << r.output;
    EXPECT_EQ(Line(r.output, "lookup"), want.company) << r.output;
    EXPECT_EQ(Line(r.output, "report"), want.figures) << r.output;
    // neither password is ever shown
    EXPECT_EQ(r.output.find(login.password), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(kRolePassword), std::string::npos) << r.output;
}

// A wrong role password stops the connection at SET ROLE with the server's refusal: the host
// reports it and ends non-zero, and the password tried is in no message.
TEST(PluginOwnConnection, AWrongRolePasswordIsRefusedByTheServer) {
    Login login;
    Seeded(login);
    const std::string wrong = "OUTRASENHA1234567890ERRADA99";
    const HostRun r = Host(login, wrong);
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("ORA-01979"), std::string::npos) << r.output;
    EXPECT_EQ(Line(r.output, "own_connection"), "(ausente)") << r.output;
    EXPECT_EQ(r.output.find(wrong), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(login.password), std::string::npos) << r.output;
}

// The same login on the host's own handle: erphost takes DRAVO_USER with the host's role password,
// as the ERP does at its logon, and the library's readings there are the embedded figures. Without
// that password, or with a wrong one, erphost stops before any library runs, naming what to set
// and never the password.
TEST(HostConnection, AMemberThatDoesNotInheritTheRoleTakesItOnTheHostsHandle) {
    Login login;
    const Readings want = EmbeddedReadings(Seeded(login));

    const HostRun r = Host(login, "", "Ex_ProbeHostConnection", kRolePassword);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Line(r.output, "report"), want.figures) << r.output;
    EXPECT_EQ(Line(r.output, "lookup"), want.company) << r.output;
    EXPECT_EQ(r.output.find(kRolePassword), std::string::npos) << r.output;

    const HostRun none = Host(login, "", "Ex_ProbeHostConnection", "");
    EXPECT_EQ(none.status, 1) << none.output;
    EXPECT_NE(none.output.find("só alcança os objetos do ERP pelo papel DRAVO_USER"), std::string::npos) << none.output;
    EXPECT_NE(none.output.find("ERPHOST_ROLE_PASSWORD"), std::string::npos) << none.output;
    EXPECT_EQ(Line(none.output, "report"), "(ausente)") << none.output;

    const std::string wrong = "OUTRASENHA1234567890ERRADA99";
    const HostRun refused = Host(login, "", "Ex_ProbeHostConnection", wrong);
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("ORA-01979"), std::string::npos) << refused.output;
    EXPECT_EQ(refused.output.find(wrong), std::string::npos) << refused.output;
    EXPECT_EQ(Line(refused.output, "report"), "(ausente)") << refused.output;
}

}  // namespace
