// The host: its command line, its session-parameter table, and whole runs of the erphost program
// against the test plug-in (calls, slots, session rows, failures and their exit codes).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/session_rows.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace host;

TEST(HostOptions, ParsesTheCommandLine) {
    HostOptions o = ParseHostOptions({"--db", "x.db", "--lib", "lib.so", "--entry", "Ex_A", "--modeless", "--entry",
                                      "Ex_B", "--lang", "3", "--user", "ANA", "--script", "s.txt", "--out", "out"});
    EXPECT_EQ(o.db, "x.db");
    EXPECT_EQ(o.lib, "lib.so");
    ASSERT_EQ(o.entries.size(), 2u);
    EXPECT_EQ(o.entries[0].name, "Ex_A");
    EXPECT_FALSE(o.entries[0].modal);
    EXPECT_TRUE(o.entries[1].modal);  // modal unless told otherwise
    EXPECT_EQ(o.language, 3);
    EXPECT_EQ(o.user, "ANA");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.out, "out");
    EXPECT_EQ(ParseHostOptions({"--lib", "l.so"}).language, 0);
}

TEST(HostOptions, RejectsBadCommandLines) {
    struct Row {
        std::vector<std::string> args;
        std::string message;
    } rows[] = {
        {{"--db", "x.db"}, "--lib"},
        {{"--lib"}, "--lib exige um valor"},
        {{"--lib", "l.so", "--lang", "4"}, "idioma inválido: 4"},
        {{"--lib", "l.so", "--modal"}, "depois de --entry"},
        {{"--lib", "l.so", "--entry", "--modal"}, "--entry exige um valor"},
        {{"--lib", "l.so", "--verbose"}, "opção desconhecida: --verbose"},
    };
    for (const Row& r : rows) {
        try {
            ParseHostOptions(r.args);
            ADD_FAILURE() << "accepted: " << r.args.back();
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

TEST(SessionParams, ConnectionKeysInOrderThenLanguage) {
    SessionValues v;
    v.database = "/tmp/d.db";
    v.user = "DRAVO";
    v.password = "s3gr3d0";
    v.language = 2;
    std::vector<SessionParam> p = BuildSessionParams(v);
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(p[0].name, "SERVER NAME");
    EXPECT_EQ(p[0].value, "/tmp/d.db");
    EXPECT_EQ(p[1].name, "USER NAME");
    EXPECT_EQ(p[1].value, "DRAVO");
    EXPECT_EQ(p[2].name, "PASSWORD");
    EXPECT_EQ(p[2].value, "s3gr3d0");
    EXPECT_EQ(p[p.size() - 2].name, "DEFAULT COMPANY");
    EXPECT_EQ(p[p.size() - 2].value, "1");
    EXPECT_EQ(p.back().name, "LANGUAGE");
    EXPECT_EQ(p.back().value, "2");
    for (const auto& e : p) EXPECT_EQ(e.value.find("${"), std::string::npos) << e.name;

    v.language = 0;
    EXPECT_EQ(BuildSessionParams(v).back().name, "DEFAULT COMPANY");
}

// The rows on a connection without the ERP objects: the host makes the table, per connection.
TEST(SessionParams, RowsStayOnTheirConnection) {
    const fs::path dir = fs::temp_directory_path() / ("erphost_rows_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "rows.db").string();
    {
        auto c = db::Connection::Open(file);
        EnsureSessionTable(*c);
        EnsureSessionTable(*c);  // a second time finds it
        WriteSessionRows(*c, {{"USER NAME", "ANA"}, {"PASSWORD", "p4ss"}, {"LANGUAGE", "2"}});
        db::Query q(c.get());
        q.SQL().Add("select name, c_value, n_value from dravo.dravo_session order by n_value desc");
        q.Open();
        ASSERT_EQ(q.RecordCount(), 3);
        EXPECT_EQ(q.FieldByName("NAME").AsString(), "*BDE*LANGUAGE");
        EXPECT_EQ(q.FieldByName("N_VALUE").AsInteger(), 3);
        q.Last();
        EXPECT_EQ(q.FieldByName("C_VALUE").AsString(), "ANA");

        auto other = db::Connection::Open(file);  // another session sees none of them
        EnsureSessionTable(*other);
        db::Query q2(other.get());
        q2.SQL().Add("select count(*) n from dravo.dravo_session");
        q2.Open();
        EXPECT_EQ(q2.FieldByName("N").AsInteger(), 0);
    }
    std::ifstream raw(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("p4ss"), std::string::npos) << "the password reached the database file";
    fs::remove_all(dir);
}

namespace {

struct HostResult {
    int exitCode = -1;
    std::string log;                  // the host's stderr
    std::vector<std::string> report;  // what the plug-in saw
};

std::string Slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("erphost_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        db::Connection::Open(Db());  // an existing (empty) database: no demo data to generate
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs erphost with args (no shell) and extra environment entries "NAME=value".
    HostResult Host(std::vector<std::string> args, std::vector<std::string> env = {}) {
        const fs::path report = dir_ / "report.txt";
        const fs::path err = dir_ / "stderr.txt";
        fs::remove(report);
        args.insert(args.begin(), ERPHOST_PATH);
        env.push_back("FIXTURE_REPORT=" + report.string());
        std::vector<std::string> envAll;
        for (char** e = environ; *e; ++e) {
            std::string s(*e);
            if (s.rfind("FIXTURE_", 0) != 0 && s.rfind("ERPHOST_", 0) != 0) envAll.push_back(s);
        }
        envAll.insert(envAll.end(), env.begin(), env.end());
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : envAll) envp.push_back(e.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        HostResult r;
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            ADD_FAILURE() << "cannot start " << argv[0];
            return r;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.log = Slurp(err);
        std::istringstream lines(Slurp(report));
        for (std::string l; std::getline(lines, l);) r.report.push_back(l);
        return r;
    }

    std::string Db() const { return (dir_ / "host.db").string(); }
    static bool Has(const HostResult& r, const std::string& line) {
        return std::find(r.report.begin(), r.report.end(), line) != r.report.end();
    }

    fs::path dir_;
};

}  // namespace

TEST_F(HostRun, HandsOverConnectionRowsAndFlagsInOrder) {
    HostResult r = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture", "--modal", "--entry", "Ex_Fixture",
                  "--modeless", "--lang", "2", "--user", "TESTE"},
                 {"ERPHOST_PASSWORD=segredo-do-teste"});
    ASSERT_EQ(r.exitCode, 0) << r.log;
    ASSERT_GE(r.report.size(), 6u) << r.log;
    EXPECT_EQ(r.report[0], "DBSync slot1=null slot3=null");
    EXPECT_EQ(r.report[1], "handle=" + Db());  // slot two is the host's own connection

    // The session rows, in n_value order, exactly as the parameter table lists them.
    SessionValues v;
    v.database = Db();
    v.user = "TESTE";
    v.password = "segredo-do-teste";
    v.language = 2;
    std::vector<SessionParam> expected = BuildSessionParams(v);
    ASSERT_EQ(r.report.size(), 2 + expected.size() + 3) << r.log;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(r.report[2 + i], "row " + std::to_string(i + 1) + " *BDE*" + expected[i].name + "=" + expected[i].value);
    EXPECT_EQ(r.report[2 + expected.size()], "Ex_Fixture modal=1");
    EXPECT_EQ(r.report[3 + expected.size()], "Ex_Fixture modal=0");
    EXPECT_EQ(r.report.back(), "LibExit");

    EXPECT_EQ(r.log.find("segredo-do-teste"), std::string::npos) << "the password reached the log";
    EXPECT_EQ(r.log.find("TESTE"), std::string::npos) << "the login reached the log";
    EXPECT_EQ(r.log.find("criando o banco de demonstração"), std::string::npos) << r.log;

    // Without --user the login comes from the environment.
    HostResult fromEnv = Host({"--db", Db(), "--lib", FIXTURE_PATH}, {"ERPHOST_USER=USUARIO_AMBIENTE"});
    ASSERT_EQ(fromEnv.exitCode, 0) << fromEnv.log;
    EXPECT_TRUE(Has(fromEnv, "row 2 *BDE*USER NAME=USUARIO_AMBIENTE"));
    EXPECT_TRUE(Has(fromEnv, "row 3 *BDE*PASSWORD="));  // no password in the environment: an empty one
    EXPECT_NE(r.log.find("biblioteca descarregada"), std::string::npos);
}

TEST_F(HostRun, MissingExportsAreNamedAndNothingIsCalled) {
    const fs::path out = dir_ / "out";
    HostResult noLibrary = Host({"--out", out.string(), "--lib", (dir_ / "nao_existe.so").string()});
    EXPECT_NE(noLibrary.exitCode, 0);
    EXPECT_NE(noLibrary.log.find("não foi possível carregar a biblioteca"), std::string::npos) << noLibrary.log;
    EXPECT_FALSE(fs::exists(out / "demo.db")) << "no database is made for a library that cannot be loaded";

    HostResult missingEntry = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Inexistente"});
    EXPECT_NE(missingEntry.exitCode, 0);
    EXPECT_NE(missingEntry.log.find("não exporta Ex_Inexistente"), std::string::npos) << missingEntry.log;
    EXPECT_FALSE(Has(missingEntry, "DBSync slot1=null slot3=null"));
    EXPECT_TRUE(Has(missingEntry, "LibExit"));  // the library still releases what it made at load

    HostResult missingExit = Host({"--db", Db(), "--lib", FIXTURE_NOLIBEXIT_PATH, "--entry", "Ex_Fixture"});
    EXPECT_NE(missingExit.exitCode, 0);
    EXPECT_NE(missingExit.log.find("não exporta LibExit"), std::string::npos) << missingExit.log;
    EXPECT_TRUE(missingExit.report.empty());

}

TEST_F(HostRun, ExceptionsFromTheLibraryAreReportedAndFailTheRun) {
    struct Row {
        std::string mode, logText;
        bool entryCalled;
    } rows[] = {
        {"throw_dbsync", "exceção em DBSync: falha simulada na conexão", false},
        {"throw_entry", "exceção em Ex_Fixture: falha simulada no relatório", true},
        {"throw_unknown", "exceção desconhecida em Ex_Fixture", true},
    };
    for (const Row& row : rows) {
        HostResult r = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture", "--entry", "Ex_Fixture"},
                     {"FIXTURE_MODE=" + row.mode});
        EXPECT_EQ(r.exitCode, 1) << row.mode << "\n" << r.log;
        EXPECT_NE(r.log.find(row.logText), std::string::npos) << r.log;
        int entries = static_cast<int>(std::count(r.report.begin(), r.report.end(), "Ex_Fixture modal=1"));
        EXPECT_EQ(entries, row.entryCalled ? 1 : 0) << row.mode << ": the run stops at the first failure";
        ASSERT_FALSE(r.report.empty());
        EXPECT_EQ(r.report.back(), "LibExit") << row.mode;
    }
}

TEST_F(HostRun, ScriptMustBeReadable) {
    HostResult bad = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--script", (dir_ / "sem_roteiro.txt").string()});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.log.find("não foi possível ler o roteiro"), std::string::npos) << bad.log;
    EXPECT_TRUE(bad.report.empty());  // rejected before the library is loaded

    const fs::path script = dir_ / "roteiro.txt";
    std::ofstream(script) << "click B_Visualiza\n";
    HostResult good = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--script", script.string(), "--out", (dir_ / "out").string()});
    EXPECT_EQ(good.exitCode, 0) << good.log;
    EXPECT_NE(good.log.find("roteiro " + script.string() + " entregue à biblioteca"), std::string::npos) << good.log;
    EXPECT_TRUE(fs::is_directory(dir_ / "out"));
}

// Without --db the host makes the demo database in the output folder and hands that over.
TEST_F(HostRun, CreatesTheDemoDatabaseOnFirstUse) {
    const fs::path out = dir_ / "saida";
    HostResult r = Host({"--lib", FIXTURE_PATH, "--out", out.string(), "--entry", "Ex_Fixture"});
    ASSERT_EQ(r.exitCode, 0) << r.log;
    const std::string demo = (out / "demo.db").string();
    EXPECT_NE(r.log.find("criando o banco de demonstração " + demo), std::string::npos) << r.log;
    ASSERT_GE(r.report.size(), 2u);
    EXPECT_EQ(r.report[1], "handle=" + demo);

    auto c = db::Connection::Open(demo);
    db::Query q(c.get());
    q.SQL().Add("select count(*) n from dravo_fis.empresa");
    q.Open();
    EXPECT_GT(q.FieldByName("N").AsInteger(), 1);

    HostResult again = Host({"--lib", FIXTURE_PATH, "--out", out.string()});  // now it exists
    EXPECT_EQ(again.exitCode, 0) << again.log;
    EXPECT_EQ(again.log.find("criando o banco"), std::string::npos) << again.log;
}
