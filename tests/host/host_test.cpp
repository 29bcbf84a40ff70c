// The host: its command line, its session-parameter table, and whole runs of the erphost program
// against the test plug-in (calls, slots, session rows, failures and their exit codes).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "erpdb/install.h"
#include "host/host_menu.h"
#include "host/host_options.h"
#include "host/library_exports.h"
#include "host/plugin_library.h"
#include "host/session_rows.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "tests/host/host_process.h"
#include "tests/support/private_mount.h"
#include "tests/support/child_signals.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace host;

TEST(HostOptions, ParsesTheCommandLine) {
    HostOptions o = ParseHostOptions({"--db", "x.db", "--lib", "lib.so", "--entry", "Ex_A", "--modeless", "--entry",
                                      "Ex_B", "--lang", "3", "--user", "ANA", "--script", "s.txt", "--out", "out", "--png", "3"});
    EXPECT_EQ(o.db, "x.db");
    EXPECT_EQ(o.libs, std::vector<std::string>{"lib.so"});
    EXPECT_FALSE(o.headless);
    ASSERT_EQ(o.entries.size(), 2u);
    EXPECT_EQ(o.entries[0].name, "Ex_A");
    EXPECT_FALSE(o.entries[0].modal);
    EXPECT_TRUE(o.entries[1].modal);  // modal unless told otherwise
    EXPECT_EQ(o.language, 3);
    EXPECT_EQ(o.user, "ANA");
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.out, "out");
    EXPECT_EQ(o.pngPages, 3);
    EXPECT_EQ(ParseHostOptions({"--lib", "l.so"}).language, 0);
    EXPECT_EQ(ParseHostOptions({"--lib", "l.so"}).company, "1");
    EXPECT_EQ(ParseHostOptions({"--lib", "l.so", "--company", "12"}).company, "12");
    EXPECT_TRUE(ParseHostOptions({"--help"}).help);  // needs no --lib
    EXPECT_EQ(ParseHostOptions({"--lib", "l.so", "--out", "o"}).pngPages, 0) << "no pictures unless asked for";
    EXPECT_EQ(ParseHostOptions({"--lib", "l.so"}).clock, 0) << "the system clock unless one is given";
    EXPECT_EQ(ParseHostOptions({"--lib", "l.so", "--clock", "31/12/2025 18:30:05"}).clock,
              rtl::EncodeDate(2025, 12, 31) + rtl::EncodeTime(18, 30, 5, 0));
    // Both report libraries side by side, in the order given.
    const HostOptions two = ParseHostOptions({"--lib", "a.so", "--headless", "--lib", "b.so"});
    EXPECT_EQ(two.libs, (std::vector<std::string>{"a.so", "b.so"}));
    EXPECT_TRUE(two.headless);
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
        {{"--lib", "l.so", "--entry", "DBSync"}, "DBSync é uma exportação da própria biblioteca"},
        {{"--lib", "l.so", "--entry", "LibExit"}, "LibExit é uma exportação da própria biblioteca"},
        {{"--lib", "l.so", "--company", "1,5"}, "empresa inválida: 1,5"},
        {{"--lib", "l.so", "--out", "o", "--png", "3x"}, "páginas PNG inválido: 3x"},
        {{"--lib", "l.so", "--out", "o", "--png", "-1"}, "páginas PNG inválido: -1"},
        {{"--lib", "l.so", "--png", "2"}, "--png exige a pasta de saída"},
        {{"--lib", "l.so", "--out", "o", "--png", "10000"}, "(de 0 a 9999)"},
        {{"--lib", "l.so", "--company", "1234567890"}, "de até 9 dígitos"},
        {{"--lib", "a.so", "--lib", "b.so", "--lib", "c.so"}, "--lib aceita no máximo 2 bibliotecas"},
        {{"--lib", "a.so", "--lib", "a.so"}, "a biblioteca a.so já foi dada"},
        {{"--lib", "l.so", "--clock", "31/02/2025 10:00:00"}, "relógio inválido: 31/02/2025"},
        {{"--lib", "l.so", "--clock", "amanhã"}, "relógio inválido: amanhã"},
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

TEST(SessionParams, ConnectionKeysInOrderThenLanguageThenCompany) {
    SessionValues v;
    v.database = "/tmp/d.db";
    v.user = "DRAVO";
    v.password = "s3gr3d0";
    v.language = 2;
    v.company = "7";
    std::vector<SessionParam> p = BuildSessionParams(v);
    ASSERT_GE(p.size(), 5u);
    EXPECT_EQ(p[0].name, "SERVER NAME");
    EXPECT_EQ(p[0].value, "/tmp/d.db");
    EXPECT_EQ(p[1].name, "USER NAME");
    EXPECT_EQ(p[1].value, "DRAVO");
    EXPECT_EQ(p[2].name, "PASSWORD");
    EXPECT_EQ(p[2].value, "s3gr3d0");
    EXPECT_EQ(p[p.size() - 2].name, "LANGUAGE");
    EXPECT_EQ(p[p.size() - 2].value, "2");
    EXPECT_EQ(p.back().name, "DEFAULT COMPANY");
    EXPECT_EQ(p.back().value, "7");
    for (const auto& e : p) EXPECT_EQ(e.value.find("${"), std::string::npos) << e.name;
    EXPECT_EQ(std::count_if(p.begin(), p.end(), [](const SessionParam& e) { return e.name == "DEFAULT COMPANY"; }), 1);

    v.language = 0;
    p = BuildSessionParams(v);
    EXPECT_EQ(p.back().name, "DEFAULT COMPANY");
    EXPECT_NE(p[p.size() - 2].name, "LANGUAGE");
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

using hosttest::Slurp;

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised case's name holds a '/': one folder level, so that TearDown removes it all.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir_ = fs::temp_directory_path() / ("erphost_test_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // An existing database with the ERP's tables and no demo data: nothing to generate. The
        // test user may see company 5.
        auto c = db::Connection::Open(Db());
        erpdb::CreateSchema(*c);
        c->Execute("INSERT INTO DRAVO.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA, PADRAO) VALUES ('TESTE', 5, 0)");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs erphost with args (no shell) and extra environment entries "NAME=value", which replace
    // inherited ones of the same name. There is no person at a display in a test: a run without a
    // script passes --headless unless the test asks for windows (windows = true).
    HostResult Host(std::vector<std::string> args, std::vector<std::string> env = {}, bool windows = false) {
        const auto given = [&args](const char* option) { return std::find(args.begin(), args.end(), option) != args.end(); };
        if (!windows && !given("--script") && !given("--help")) args.push_back("--headless");
        const fs::path report = dir_ / "report.txt";
        const fs::path err = dir_ / "stderr.txt";
        fs::remove(report);
        args.insert(args.begin(), ERPHOST_PATH);
        env.push_back("FIXTURE_REPORT=" + report.string());
        HostResult r;
        const pid_t pid = hosttest::Start(args, env, err);
        if (pid <= 0) {
            ADD_FAILURE() << "cannot start " << ERPHOST_PATH;
            return r;
        }
        const int status = hosttest::Finish(pid);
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

namespace {
std::string Output(std::vector<std::string> args);
}

TEST_F(HostRun, HandsOverConnectionRowsAndFlagsInOrder) {
    HostResult r = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture", "--modal", "--entry", "Ex_Fixture",
                  "--modeless", "--lang", "2", "--company", "5", "--user", "TESTE"},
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
    v.company = "5";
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

    // The library's own exports are refused before anything is loaded.
    for (const char* own : {"DBSync", "LibExit"}) {
        HostResult r = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", own});
        EXPECT_EQ(r.exitCode, 2) << own;
        EXPECT_NE(r.log.find(std::string(own) + " é uma exportação da própria biblioteca"), std::string::npos) << r.log;
        EXPECT_TRUE(r.report.empty()) << own;
    }
}

TEST_F(HostRun, HelpNamesEveryOptionAndRunsNothing) {
    const std::string help = Output({ERPHOST_PATH, "--help"});
    for (const char* option : {"--db", "--lib", "--entry", "--modal", "--modeless", "--lang", "--company", "--user",
                               "--script", "--out", "--png", "--help", "ERPHOST_ROLE_PASSWORD"})
        EXPECT_NE(help.find(option), std::string::npos) << option << "\n" << help;
    HostResult r = Host({"--help", "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    EXPECT_TRUE(r.report.empty()) << "--help loaded the library";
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
    HostResult good = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture", "--script", script.string(),
                            "--out", (dir_ / "out").string()});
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

namespace {

// Runs a program with arguments (no shell) and returns what it wrote on standard output.
std::string Output(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fd[2];
    if (pipe(fd) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, fd[0]);
    const childsig::SpawnAttr attr;
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, attr.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fd[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; rc == 0 && (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd[0]);
    if (rc == 0) waitpid(pid, nullptr, 0);
    return out;
}

// A money figure as the statement prints it: thousands with '.', two decimals after ','.
std::string Dinheiro(double v) {
    long long centavos = std::llround(std::fabs(v) * 100);
    std::string inteiro = std::to_string(centavos / 100);
    for (int i = static_cast<int>(inteiro.size()) - 3; i > 0; i -= 3) inteiro.insert(static_cast<size_t>(i), ".");
    char dec[8];
    std::snprintf(dec, sizeof dec, ",%02lld", centavos % 100);
    return (v < 0 ? "-" : "") + inteiro + dec;
}

// Width and height from a PNG file's header; 0 x 0 when it is no PNG.
std::pair<int, int> PngSize(const fs::path& p) {
    std::string b = Slurp(p);
    if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be = [&b](size_t o) {
        return static_cast<int>(static_cast<unsigned char>(b[o]) << 24 | static_cast<unsigned char>(b[o + 1]) << 16 |
                                static_cast<unsigned char>(b[o + 2]) << 8 | static_cast<unsigned char>(b[o + 3]));
    };
    return {be(16), be(20)};
}

}  // namespace

// The income statement as the demo runs it: erphost loads relcontabil, plays the script into the
// form, and the previewed statement lands as PDF and PNG pages in the output folder.
TEST_F(HostRun, IncomeStatementPlaysItsScriptAndWritesItsPages) {
    const fs::path out = dir_ / "saida";
    const fs::path script = dir_ / "demonstrativo.txt";
    std::ofstream(script) << "focus Edt_DataInicio\ntype 01/01/2026\nfocus Edt_DataFim\ntype 31/12/2026\n"
                             "focus Edt_DataBase\ntype 31/12/2026\nclick B_Visualiza\nexpect form F_Preview\nclose\n"
                             "click B_Sair\n";
    // The font libraries the plug-in loads keep caches the leak checker can no longer name once the
    // library is unloaded; the plug-in's own code is leak-checked in process by the income tests.
    HostResult r = Host({"--lib", RELCONTABIL_PATH, "--entry", "Ex_F_RDemonstrativoResultadoExercicio", "--modal",
                         "--script", script.string(), "--out", out.string()},
                        {"ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(r.exitCode, 0) << r.log;
    const fs::path pdf = out / "relcontabil_demonstrativo.pdf";
    ASSERT_TRUE(fs::exists(pdf)) << r.log;

    // One PNG per PDF page, letter landscape at 110 dpi.
    const std::string info = Output({"pdfinfo", pdf.string()});
    const size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    const int pages = std::stoi(info.substr(at + 6));
    ASSERT_GE(pages, 1);
    for (int p = 1; p <= pages; ++p) {
        auto [w, h] = PngSize(out / ("relcontabil_demonstrativo_p" + std::to_string(p) + ".png"));
        EXPECT_EQ(w, 1210) << p;
        EXPECT_EQ(h, 935) << p;
    }
    EXPECT_FALSE(fs::exists(out / ("relcontabil_demonstrativo_p" + std::to_string(pages + 1) + ".png")));
    // The layout's Arial is embedded as Liberation Sans, never as a wider fallback face.
    const std::string fonts = Output({"pdffonts", pdf.string()});
    EXPECT_NE(fonts.find("LiberationSans"), std::string::npos) << fonts;
    EXPECT_EQ(fonts.find("DejaVu"), std::string::npos) << fonts;

    // The net sales of the session company (1) in 2026, from the invoice-item view's rows: sales,
    // transfers not cancelled, less bonus sales (whatever their invoice's state) and returns, of products;
    // an invoice's values in reais at the quote of its billing day (an export invoice's are in dollars).
    auto c = db::Connection::Open((out / "demo.db").string());
    erpdb::Install(*c);
    db::Query q(c.get());
    q.SQL().Add("select operacao_categoria, situacao_nota, quantidade_devolvida, peso_devolvido, valor_produto_item,");
    q.SQL().Add("       valor_frete, icms_st, valor_ipi, despesas_acessorias, codigo_grupo, tipo_material, data_movimento,");
    q.SQL().Add("       dravo_fin.valor_indice(codigo_indice, data_faturamento) cotacao");
    q.SQL().Add("  from dravo_ven.v_relacao_faturamento where codigo_empresa = 1");
    q.Open();
    const double inicio = rtl::EncodeDate(2026, 1, 1), fim = rtl::EncodeDate(2026, 12, 31) + 1;
    double vendas = 0;
    int linhas = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        const double dia = q.FieldByName("DATA_MOVIMENTO").AsFloat();
        if (dia < inicio || dia >= fim || q.FieldByName("TIPO_MATERIAL").AsString() != "P" ||
            q.FieldByName("CODIGO_GRUPO").IsNull())
            continue;
        const std::string cat = q.FieldByName("OPERACAO_CATEGORIA").AsString();
        const std::string sit = q.FieldByName("SITUACAO_NOTA").AsString();
        bool conta = false;
        if (cat == "V" || cat == "R") conta = sit != "C" && sit != "R";
        if (cat == "B") conta = true;
        if (cat == "D")
            conta = q.FieldByName("QUANTIDADE_DEVOLVIDA").AsFloat() != 0 || q.FieldByName("PESO_DEVOLVIDO").AsFloat() != 0;
        if (!conta) continue;
        double bruto = 0;
        for (const char* f : {"VALOR_PRODUTO_ITEM", "VALOR_FRETE", "ICMS_ST", "VALOR_IPI", "DESPESAS_ACESSORIAS"})
            bruto += q.FieldByName(f).AsFloat();
        bruto *= q.FieldByName("COTACAO").AsFloat();
        vendas += (cat == "D" || cat == "B") ? -bruto : bruto;
        ++linhas;
    }
    ASSERT_GT(linhas, 0);

    const std::string texto = Output({"pdftotext", "-layout", pdf.string(), "-"});
    for (const std::string& s : {std::string("Demonstrativo do Resultado do Exercício"), std::string("CTB003"),
                                 std::string("Estoque Inicial"), std::string("Estoque Final"), std::string("TOTAL"),
                                 std::string("LUCRO BRUTO ATUALIZADO"), std::string("LUCRO LIQUIDO NO PERÍODO"),
                                 std::string("Saldo Apurado no Período"), std::string("01/01/2026 a 31/12/2026"),
                                 std::string("DRAVO Sistemas"), Dinheiro(vendas)})
        EXPECT_NE(texto.find(s), std::string::npos) << s << "\n" << texto;
}

namespace {

// One small seeded database for the runs of the real plug-ins, made on first use and removed when
// the test program ends; the runs only read it.
const std::string& SeededDb() {
    struct Banco {
        fs::path dir = fs::temp_directory_path() / ("erphost_seeded_" + std::to_string(::getpid()));
        std::string path = (dir / "demo.db").string();
        Banco() {
            fs::create_directories(dir);
            EXPECT_EQ(Output({ERPDB_SEED_PATH, "--items", "200", "--out", path}), "");
        }
        ~Banco() { fs::remove_all(dir); }
    };
    static Banco banco;
    return banco.path;
}

struct Entrada {
    const char* lib;
    const char* entry;
};

// The four entry points of the two plug-ins, each opened and closed through the real host in each
// language, over one small seeded database.
class EveryEntryPoint : public HostRun, public ::testing::WithParamInterface<std::tuple<Entrada, int>> {};

}  // namespace

TEST_P(EveryEntryPoint, OpensAndClosesThroughTheHost) {
    const auto [e, lang] = GetParam();
    const std::string form = std::string(e.entry).substr(3);  // Ex_F_X opens F_X
    const fs::path script = dir_ / "abre_fecha.txt";
    std::ofstream(script) << "expect form " << form << "\nclose\n";
    HostResult r = Host({"--db", SeededDb(), "--lib", e.lib, "--entry", e.entry, "--modal", "--lang", std::to_string(lang),
                         "--script", script.string(), "--out", (dir_ / "out").string()},
                        {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exitCode, 0) << e.entry << " lang " << lang << "\n" << r.log;
    EXPECT_EQ(r.log.find("exceção"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("incompleto"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("biblioteca descarregada"), std::string::npos) << r.log;
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, EveryEntryPoint,
    ::testing::Combine(::testing::Values(Entrada{RELVENDAS_PATH, "Ex_F_RDemonstrativoResultadoVendaFaturamento"},
                                         Entrada{RELVENDAS_PATH, "Ex_F_RDemonstrativoResultadoVendaNovo"},
                                         Entrada{RELVENDAS_PATH, "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor"},
                                         Entrada{RELCONTABIL_PATH, "Ex_F_RDemonstrativoResultadoExercicio"}),
                       ::testing::Values(1, 2, 3)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).entry).substr(5) + "_lang" + std::to_string(std::get<1>(info.param));
    });

// A script whose steps are not all played fails the run, and the log names the steps left.
TEST_F(HostRun, UnplayedScriptStepsFailTheRunByName) {
    const fs::path script = dir_ / "sobra.txt";
    std::ofstream(script) << "close\nclick B_Visualiza\nexpect form F_Preview\n";
    HostResult r = Host({"--db", SeededDb(), "--lib", RELCONTABIL_PATH, "--entry", "Ex_F_RDemonstrativoResultadoExercicio",
                         "--script", script.string(), "--out", (dir_ / "out").string()},
                        {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exitCode, 1) << r.log;
    EXPECT_NE(r.log.find("incompleto: 2 passos não executados"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("linha 2: click B_Visualiza"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("linha 3: expect form F_Preview"), std::string::npos) << r.log;
}

// The date fields through the host, on the income form and the three sales editions: digits typed
// without slashes fill the mask, a year before 1900 is refused by the field itself when it is
// left (the text kept, the focus held), an impossible date is refused once, by the field, when
// the run's button leaves it, and the run does not start; the dates typed in the end are the
// ones the run uses.
TEST_F(HostRun, DateFieldsFillTheirMaskAndRefuseWhatIsNoDate) {
    const std::string antiga = "expect message Data anterior a 01/01/1900: \"01/01/0001\". Informe o ano com quatro algarismos.\n";
    struct Row {
        const char* lib;
        const char* entry;
        std::string steps;
        const char* printed;  // a text of the previewed statement that shows the dates were used
    } rows[] = {
        {RELCONTABIL_PATH, "Ex_F_RDemonstrativoResultadoExercicio",
         "focus Edt_DataInicio\ntype 01/01/0001\nfocus Edt_DataFim\n" + antiga +
             "answer ok\nexpect focus Edt_DataInicio\nexpect text Edt_DataInicio 01/01/0001\n"
             "type 01012026\nfocus Edt_DataBase\nexpect text Edt_DataInicio 01/01/2026\ntype 31122026\n"
             "focus Edt_DataFim\ntype 31/02/2026\nclick B_Visualiza\n"
             "expect message Data inexistente: \"31/02/2026\". Confira o dia e o mês.\nanswer ok\n"
             "expect focus Edt_DataFim\nexpect text Edt_DataFim 31/02/2026\n"
             "type 311226\nfocus Edt_DataBase\nexpect text Edt_DataFim 31/12/2026\n"
             "click B_Visualiza\nexpect form F_Preview\nclose\nclose\n",
         "01/01/2026 a 31/12/2026"},
    };
    std::vector<Row> all(std::begin(rows), std::end(rows));
    for (const auto& [entry, almoxarifado] : {std::pair{"Ex_F_RDemonstrativoResultadoVendaFaturamento", true},
                                              std::pair{"Ex_F_RDemonstrativoResultadoVendaNovo", true},
                                              std::pair{"Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor", false}}) {
        const std::string form = std::string(entry).substr(3);
        all.push_back({RELVENDAS_PATH, entry,
                       "expect form " + form + "\nfocus dbeEmpresa\nkey Ctrl+End\nkey Backspace\ntype 1\n" +
                           (almoxarifado ? "focus dbeAlmoxarifado\ntype 1\n" : "") +
                           "focus cxDataInicial\ntype 01/01/0001\nfocus cxDataFinal\n" + antiga +
                           "answer ok\nexpect focus cxDataInicial\nexpect text cxDataInicial 01/01/0001\n"
                           "type 01012025\nfocus cxDataFinal\nexpect text cxDataInicial 01/01/2025\n"
                           "type 31/02/2025\nclick B_Visualiza\n"
                           "expect message Data inexistente: \"31/02/2025\". Confira o dia e o mês.\nanswer ok\n"
                           "expect focus cxDataFinal\nexpect text cxDataFinal 31/02/2025\n"
                           "key Ctrl+A\ntype 310325\nfocus cxDataInicial\nexpect text cxDataFinal 31/03/2025\n"
                           "click B_Visualiza\nexpect form F_Preview\nclose\nexpect form " + form + "\nclose\n",
                       nullptr});
    }
    for (const Row& row : all) {
        SCOPED_TRACE(row.entry);
        const fs::path out = dir_ / "datas";
        fs::remove_all(out);
        const fs::path script = dir_ / "datas.txt";
        std::ofstream(script) << row.steps;
        std::vector<std::string> args = {"--lib", row.lib, "--entry", row.entry, "--modal", "--script", script.string(),
                                         "--out", out.string()};
        // The income statement runs on the demo database, whose year is 2026; the sales forms on the seeded one.
        if (!row.printed) args.insert(args.begin(), {"--db", SeededDb()});
        HostResult r = Host(args, {"ASAN_OPTIONS=detect_leaks=0"});
        ASSERT_EQ(r.exitCode, 0) << r.log;
        EXPECT_EQ(r.log.find("F_Erro"), std::string::npos) << r.log;
        std::string pdf;
        for (const auto& f : fs::directory_iterator(out))
            if (f.path().extension() == ".pdf") pdf = f.path().string();
        ASSERT_FALSE(pdf.empty()) << "the preview's pages in the output folder\n" << r.log;
        if (row.printed) {
            const std::string texto = Output({"pdftotext", "-layout", pdf, "-"});
            EXPECT_NE(texto.find(row.printed), std::string::npos) << texto;
        }
    }
}

// --entry calls only a function the library exports itself: a name the loader would find in the
// libraries beneath it, a hidden one or none at all is refused before DBSync, with exit 2.
TEST_F(HostRun, EntryIsAFunctionOfTheLibrarysOwnExports) {
    struct Row {
        const char* entry;
        const char* message;
    } rows[] = {
        {"abort", "abort não é exportação da biblioteca"},
        {"puts", "puts não é exportação da biblioteca"},
        {"exit", "exit não é exportação da biblioteca"},
        {"Ex_Inexistente", "não exporta Ex_Inexistente"},
        {"Report", "não exporta Report"},  // the fixture's own function, hidden by its export list
    };
    for (const Row& row : rows) {
        HostResult r = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture", "--entry", row.entry});
        EXPECT_EQ(r.exitCode, 2) << row.entry << "\n" << r.log;
        EXPECT_NE(r.log.find(row.message), std::string::npos) << r.log;
        EXPECT_NE(r.log.find("--entry aceita só os pontos de entrada"), std::string::npos) << r.log;
        EXPECT_FALSE(Has(r, "DBSync slot1=null slot3=null")) << row.entry;
        EXPECT_FALSE(Has(r, "Ex_Fixture modal=1")) << row.entry << ": nothing is called when one entry is wrong";
        EXPECT_TRUE(Has(r, "LibExit")) << row.entry << ": the library still releases what it made at load";
    }
}

// --db names the ERP's database: a path that does not exist, or a file without the ERP's tables,
// is refused with exit 2 before the library is loaded, and the file is left as it was.
TEST_F(HostRun, DatabaseGivenMustExistAndHoldTheErpsTables) {
    const fs::path missing = dir_ / "typo.db";
    HostResult r = Host({"--db", missing.string(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"});
    EXPECT_EQ(r.exitCode, 2) << r.log;
    EXPECT_NE(r.log.find("o banco de dados " + missing.string() + " não existe; deixe --db de fora para usar o banco de "
                         "demonstração"), std::string::npos) << r.log;
    EXPECT_FALSE(fs::exists(missing)) << "a demo database was made at a mistyped path";
    EXPECT_TRUE(r.report.empty()) << "the library was loaded";

    struct Row {
        const char* file;
        std::string bytes;
        const char* message;
    } rows[] = {
        {"vazio.db", "", "não tem as tabelas do ERP (faltam 65 de 65: DRAVO.CONFIG_DRAVO, DRAVO.USUARIO_EMPRESA, "
                         "DRAVO.MENSAGEM_ERRO e outras 62)"},
        {"texto.db", std::string(4096, 'x'), "não é um banco de dados: file is not a database"},
    };
    for (const Row& row : rows) {
        const fs::path file = dir_ / row.file;
        std::ofstream(file, std::ios::binary) << row.bytes;
        HostResult bad = Host({"--db", file.string(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"});
        EXPECT_EQ(bad.exitCode, 2) << bad.log;
        EXPECT_NE(bad.log.find(file.string() + " não serve como banco de dados do ERP: "), std::string::npos) << bad.log;
        EXPECT_NE(bad.log.find(row.message), std::string::npos) << bad.log;
        EXPECT_TRUE(bad.report.empty()) << row.file;
        EXPECT_EQ(Slurp(file), row.bytes) << row.file << " was written";
        EXPECT_FALSE(fs::exists(file.string() + "-wal")) << row.file;
    }

    // Another program's database lacks the ERP's tables too; so does a broken demo database in --out.
    const fs::path other = dir_ / "outro.db";
    db::Connection::Open(other.string())->Execute("CREATE TABLE CLIENTES (ID NUMBER)");
    HostResult foreign = Host({"--db", other.string(), "--lib", FIXTURE_PATH});
    EXPECT_EQ(foreign.exitCode, 2) << foreign.log;
    EXPECT_NE(foreign.log.find("faltam 65 de 65"), std::string::npos) << foreign.log;
    const fs::path out = dir_ / "saida";
    fs::create_directories(out);
    std::ofstream(out / "demo.db") << "";
    HostResult demo = Host({"--lib", FIXTURE_PATH, "--out", out.string()});
    EXPECT_EQ(demo.exitCode, 2) << demo.log;
    EXPECT_NE(demo.log.find("apague-o para que o banco de demonstração seja criado de novo"), std::string::npos) << demo.log;
    EXPECT_EQ(fs::file_size(out / "demo.db"), 0u);
}

namespace {

// Byte 18 of a database file's header: 1 for a rollback journal, 2 for WAL.
int HeaderJournal(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[20] = {};
    in.read(header, sizeof header);
    return in ? header[18] : -1;
}

void ToRollbackJournal(const std::string& path) {
    db::Connection::Open(path)->GetEngine().Exec("PRAGMA journal_mode=DELETE");
    ASSERT_EQ(HeaderJournal(path), 1);
}

}  // namespace

// A run on a rollback-journal database leaves it so; one locked by another program's writer waits,
// then says so and that the user may try again, which then works. The file is never called unfit.
TEST_F(HostRun, TheDatabaseKeepsItsJournalAndALockIsNamed) {
    ToRollbackJournal(Db());
    HostResult plain = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"});
    EXPECT_EQ(plain.exitCode, 0) << plain.log;
    EXPECT_EQ(HeaderJournal(Db()), 1) << "the run switched the database to WAL";
    EXPECT_FALSE(fs::exists(Db() + "-wal"));

    auto writer = db::Connection::Open(Db());
    writer->GetEngine().Exec("BEGIN EXCLUSIVE");
    writer->Execute("INSERT INTO DRAVO.USUARIO_EMPRESA (USUARIO, CODIGO_EMPRESA, PADRAO) VALUES ('OUTRO', 6, 0)");
    HostResult locked = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"});
    EXPECT_EQ(locked.exitCode, 1) << locked.log;
    EXPECT_NE(locked.log.find("\"" + Db() + "\" está bloqueado por outro programa que o grava; esperou-se 5 s. Tente de novo"),
              std::string::npos)
        << locked.log;
    EXPECT_EQ(locked.log.find("não serve"), std::string::npos) << locked.log;
    EXPECT_EQ(locked.log.find("database is locked"), std::string::npos) << locked.log;
    EXPECT_TRUE(locked.report.empty()) << "the library was loaded";
    writer->GetEngine().Exec("COMMIT");
    HostResult again = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"});
    EXPECT_EQ(again.exitCode, 0) << again.log;
    EXPECT_TRUE(Has(again, "DBSync slot1=null slot3=null")) << again.log;
}

// In a read-only folder (a read-only bind mount in a private mount namespace, as root writes any
// file) a rollback-journal database is read and the run works; a WAL one is named with the reason.
TEST_F(HostRun, AReadOnlyFolderRunsOnARollbackFileAndNamesTheWalOne) {
    const fs::path folder = dir_ / "ro";
    fs::create_directories(folder);
    const fs::path rollback = folder / "rollback.db", wal = folder / "wal.db";
    fs::copy_file(Db(), wal);
    fs::copy_file(Db(), rollback);
    ToRollbackJournal(rollback.string());
    ASSERT_EQ(HeaderJournal(wal), 2);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        childsig::ResetAfterFork();
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(77);
        for (const fs::path& db : {rollback, wal}) {
            HostResult r = Host({"--db", db.string(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"});
            std::ofstream(dir_ / (db.stem().string() + ".log"))
                << r.exitCode << "\n" << (Has(r, "DBSync slot1=null slot3=null") ? "DBSync\n" : "") << r.log;
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mount namespace here (unshare -m needs root): the read-only folder is not made";
    const std::string onRollback = Slurp(dir_ / "rollback.log"), onWal = Slurp(dir_ / "wal.log");
    EXPECT_EQ(onRollback.rfind("0\nDBSync\n", 0), 0u) << onRollback;
    EXPECT_EQ(onRollback.find("ORA-"), std::string::npos) << onRollback;
    EXPECT_EQ(onWal.rfind("1\n", 0), 0u) << onWal;
    EXPECT_NE(onWal.find("\"" + wal.string() + "\" está no modo WAL, que precisa criar arquivos ao lado dele, e a pasta \"" +
                         folder.string() + "\" é só de leitura"),
              std::string::npos)
        << onWal;
    EXPECT_EQ(onWal.find("não serve"), std::string::npos) << onWal;
}

// In a full folder (a small tmpfs in a private mount namespace) a rollback-journal database is read
// and the run works; a WAL one, whose shared-memory file cannot be made there, is named with its
// folder and the reason, never called unfit nor an internal error.
TEST_F(HostRun, AFullFolderRunsOnARollbackFileAndNamesTheWalOne) {
    const fs::path folder = dir_ / "cheia";
    fs::create_directories(folder);
    const fs::path rollback = folder / "rollback.db", wal = folder / "wal.db";
    const std::string source = Db();
    const auto out = privatemount::In(folder, privatemount::Tmpfs(std::to_string(fs::file_size(source) * 2 + 262144)), [&] {
        fs::copy_file(source, wal);
        fs::copy_file(source, rollback);
        ToRollbackJournal(rollback.string());
        {  // the rest of the folder's room taken
            std::ofstream fill(folder / "enchimento", std::ios::binary);
            const std::string block(4096, 'x');
            while (fill.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
        }
        std::string seen;
        for (const fs::path& db : {rollback, wal}) {
            HostResult r = Host({"--db", db.string(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"});
            seen += db.stem().string() + " " + std::to_string(r.exitCode) + (Has(r, "DBSync slot1=null slot3=null") ? " DBSync" : "") +
                    "\n" + r.log + "\n";
        }
        return seen;
    });
    if (!out) GTEST_SKIP() << "no private mount namespace here (it needs root): the small full folder is not made";
    EXPECT_NE(out->find("rollback 0 DBSync\n"), std::string::npos) << *out;
    EXPECT_NE(out->find("wal 1\n"), std::string::npos) << *out;
    EXPECT_NE(out->find("não foi possível ler o banco de dados " + wal.string() + ": ORA-01653: a pasta \"" + folder.string() +
                        "\" está cheia: o arquivo \"" + wal.string() + "-shm\""),
              std::string::npos)
        << *out;
    EXPECT_EQ(out->find("não serve"), std::string::npos) << *out;
    EXPECT_EQ(out->find("ORA-00600"), std::string::npos) << *out;
}

// --company sets the session's company on the host's own connection before DBSync, so the forms
// show it; a company the user may not see is refused and nothing is called.
TEST_F(HostRun, CompanyIsTheSessionsOnTheHostsConnection) {
    const fs::path script = dir_ / "empresa.txt";
    std::ofstream(script) << "expect form F_RDemonstrativoResultadoVendaNovo\nexpect text dbeEmpresa 2\nclose\n"
                             "expect form none\n";
    HostResult r = Host({"--db", SeededDb(), "--lib", RELVENDAS_PATH, "--entry", "Ex_F_RDemonstrativoResultadoVendaNovo",
                         "--company", "2", "--script", script.string(), "--out", (dir_ / "out").string()},
                        {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    EXPECT_NE(r.log.find("empresa 2 da sessão definida"), std::string::npos) << r.log;

    // The demo's user sees companies 1 to 3.
    HostResult refused = Host({"--db", SeededDb(), "--lib", RELVENDAS_PATH, "--entry",
                               "Ex_F_RDemonstrativoResultadoVendaNovo", "--company", "4", "--script", script.string(),
                               "--out", (dir_ / "out").string()},
                              {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(refused.exitCode, 1) << refused.log;
    EXPECT_NE(refused.log.find("sem permissão para a empresa 4: o usuário do banco não pode vê-la"), std::string::npos)
        << refused.log;
    EXPECT_EQ(refused.log.find("chamando"), std::string::npos) << "DBSync or an entry was called\n" << refused.log;
}

// A print to a file interrupted by SIGTERM or SIGINT while its pages are being written: erphost
// removes the temporary beside the file, says so, and ends by that signal; the earlier file of the
// name stays as it was.
TEST_F(HostRun, AnInterruptedPrintLeavesNoTemporaryAndTheEarlierFileAsItWas) {
    // A year large enough that its pages take a while to write.
    const fs::path db = dir_ / "ano.db";
    ASSERT_EQ(Output({ERPDB_SEED_PATH, "--items", "30000", "--out", db.string()}), "");
    const fs::path out = dir_ / "out", target = out / "vendas.pdf", bin = dir_ / "bin", script = dir_ / "imprime.txt";
    fs::create_directories(out);
    fs::create_directories(bin);
    std::ofstream(bin / "lpstat") << "#!/bin/sh\nexit 1\n";
    fs::permissions(bin / "lpstat", fs::perms::owner_all);
    std::ofstream(script) << "expect form F_RDemonstrativoResultadoVendaFaturamento\nfocus dbeEmpresa\nkey Ctrl+End\nkey Backspace\n"
                             "type 1\nfocus dbeAlmoxarifado\ntype 1\nfocus cxDataInicial\ntype 01/01/2025\nfocus cxDataFinal\n"
                             "type 31/12/2026\nchoose rdgTipoRel Analítico\nclick B_Imprime\nanswer print\nanswer save "
                          << target.string() << "\nclose\n";
    const char* path = std::getenv("PATH");
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        std::ofstream(target) << "antigo";
        std::vector<std::string> args = {ERPHOST_PATH, "--db", db.string(), "--lib", RELVENDAS_PATH, "--entry",
                                         "Ex_F_RDemonstrativoResultadoVendaFaturamento", "--modal", "--script", script.string(),
                                         "--out", out.string()};
        std::vector<std::string> env = {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin"), "ASAN_OPTIONS=detect_leaks=0",
                                        "HOME=" + dir_.string()};
        const fs::path err = dir_ / "stderr.txt";
        const pid_t pid = hosttest::Start(args, env, err);
        ASSERT_GT(pid, 0);
        // Waits for the temporary beside the target, then interrupts.
        bool seen = false;
        int status = 0;
        for (int i = 0; i < 60000 && !seen; ++i) {
            for (const auto& e : fs::directory_iterator(out))
                if (e.path().filename().string().rfind(".vendas.pdf.", 0) == 0) seen = true;
            if (seen) break;
            if (::waitpid(pid, &status, WNOHANG) == pid) break;
            ::usleep(500);
        }
        ASSERT_TRUE(seen) << "the print never started writing\n" << Slurp(err);
        ::kill(pid, sig);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string log = Slurp(err);
        ASSERT_TRUE(WIFSIGNALED(status)) << log;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_NE(log.find("Execução interrompida pelo sinal"), std::string::npos) << log;
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(out)) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"vendas.pdf"});
        EXPECT_EQ(Slurp(target), "antigo");
    }
}

// A line break in a value the host passes (its password) would add a parameter of its own to the
// list DBSync rebuilds ("LANGUAGE=3" switching the forms to English); the library refuses it by
// name, never showing the value, and no form opens.
TEST_F(HostRun, ASessionValueWithALineBreakIsRefusedByDBSyncNamingTheParameter) {
    const fs::path script = dir_ / "nada.txt";
    std::ofstream(script) << "expect form none\n";
    for (const char* password : {"pw\nLANGUAGE=3", "pw\nDEFAULT COMPANY=4", "pw\rx", "pw\tx", "pw\x1b[2J"}) {
        HostResult r = Host({"--db", SeededDb(), "--lib", RELVENDAS_PATH, "--entry", "Ex_F_RDemonstrativoResultadoVendaNovo",
                             "--script", script.string(), "--out", (dir_ / "out").string()},
                            {"ASAN_OPTIONS=detect_leaks=0", std::string("ERPHOST_PASSWORD=") + password});
        EXPECT_NE(r.exitCode, 0) << r.log;
        EXPECT_NE(r.log.find("O parâmetro de sessão \"PASSWORD\""), std::string::npos) << r.log;
        EXPECT_EQ(r.log.find("pw"), std::string::npos) << "the value is never shown\n" << r.log;
        EXPECT_EQ(r.log.find("LANGUAGE=3"), std::string::npos) << r.log;
    }
}

// Text typed into the price-table memo gets the field's own message and the focus goes back to it,
// as in the other memos, never the error form. (The customer edition's form leaves the memo out.)
TEST_F(HostRun, TextInThePriceTableMemoGetsTheFieldsOwnMessage) {
    const fs::path script = dir_ / "tabela.txt";
    std::ofstream(script) << "expect form F_RDemonstrativoResultadoVendaFaturamento\nfocus dbeEmpresa\nkey Ctrl+End\nkey Backspace\n"
                          << "type 1\nfocus dbeAlmoxarifado\ntype 1\nfocus cxDataInicial\ntype 01/01/2025\nfocus cxDataFinal\n"
                          << "type 31/12/2025\nfocus dbeTabelaPreco\nkey Ctrl+End\nkey Backspace\ntype abc\nclick B_Visualiza\n"
                          << "expect message \"Tabela de Preço ( abc ) não cadastrada!\"\nanswer ok\nexpect focus dbeTabelaPreco\n"
                          << "close\nexpect form none\n";
    HostResult r = Host({"--db", SeededDb(), "--lib", RELVENDAS_PATH, "--entry", "Ex_F_RDemonstrativoResultadoVendaFaturamento",
                         "--script", script.string(), "--out", (dir_ / "out").string()},
                        {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(r.log.find("F_Erro"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("Número inválido"), std::string::npos) << r.log;
}

// Windows need a display: without one, and without a script or --headless, the run says so and
// stops before anything is loaded, rather than returning as if a person had used it.
TEST_F(HostRun, WithoutADisplayAndWithoutScriptOrHeadlessTheRunIsRefused) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--db", Db(), "--lib", FIXTURE_PATH},
          std::vector<std::string>{"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"}}) {
        HostResult r = Host(args, {"DISPLAY=", "WAYLAND_DISPLAY="}, /*windows=*/true);
        EXPECT_EQ(r.exitCode, 2) << r.log;
        EXPECT_NE(r.log.find("não há tela"), std::string::npos) << r.log;
        EXPECT_NE(r.log.find("--headless"), std::string::npos) << "the message says what to do instead\n" << r.log;
        EXPECT_TRUE(r.report.empty()) << "the library was loaded";
    }
    // The same run with --headless meets no user and succeeds.
    HostResult headless = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture"}, {"DISPLAY=", "WAYLAND_DISPLAY="});
    EXPECT_EQ(headless.exitCode, 0) << headless.log;
    EXPECT_TRUE(Has(headless, "Ex_Fixture modal=1"));
}

TEST(LibraryEntryPoints, ListsTheLibrarysOwnReportExportsOnly) {
    EXPECT_EQ(LibraryEntryPoints(FIXTURE_PATH), std::vector<std::string>{"Ex_Fixture"});
    EXPECT_EQ(LibraryEntryPoints(RELVENDAS_PATH),
              (std::vector<std::string>{"Ex_F_RDemonstrativoResultadoVendaFaturamento",
                                        "Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor",
                                        "Ex_F_RDemonstrativoResultadoVendaNovo"}));
    EXPECT_EQ(LibraryEntryPoints(RELCONTABIL_PATH), std::vector<std::string>{"Ex_F_RDemonstrativoResultadoExercicio"});

    // A file that is no library, or a library cut short, is refused by name and never read past its end.
    const fs::path dir = fs::temp_directory_path() / ("erphost_elf_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "texto.so") << "isto não é uma biblioteca";
    {
        std::ifstream whole(RELCONTABIL_PATH, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
        std::ofstream(dir / "cortada.so", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    for (const char* name : {"texto.so", "cortada.so", "nao_existe.so"}) {
        const std::string path = (dir / name).string();
        try {
            LibraryEntryPoints(path);
            ADD_FAILURE() << "read " << name;
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    fs::remove_all(dir);
}

TEST_F(HostRun, HelpListsEachLibrarysEntryPointsByReportName) {
    const std::string help = Output({ERPHOST_PATH, "--help", "--lib", RELVENDAS_PATH, "--lib", RELCONTABIL_PATH});
    for (const std::string& line :
         {std::string("Pontos de entrada de ") + RELVENDAS_PATH + ":",
          std::string("  Ex_F_RDemonstrativoResultadoVendaNovo  Demonstrativo de Resultado de Vendas (novo)"),
          std::string("  Ex_F_RDemonstrativoResultadoVendaFaturamento  Demonstrativo de Resultado de Vendas\n"),
          std::string("Pontos de entrada de ") + RELCONTABIL_PATH + ":",
          std::string("  Ex_F_RDemonstrativoResultadoExercicio  Demonstrativo do Resultado do Exercício")})
        EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
    EXPECT_EQ(help.find("  DBSync"), std::string::npos) << "the library's own exports are no entry points\n" << help;
    EXPECT_NE(Output({ERPHOST_PATH, "--help", "--lib", RELCONTABIL_PATH, "--lang", "3"}).find("Income Statement"),
              std::string::npos);
    EXPECT_NE(Output({ERPHOST_PATH, "--help", "--lib", RELCONTABIL_PATH, "--lang", "2"}).find("Estado de Resultados del Ejercicio"),
              std::string::npos);
}

// Both libraries loaded side by side: each gets its own session rows and DBSync, an entry is found
// in the library that exports it, and LibExit runs for each, last loaded first.
TEST_F(HostRun, TwoLibrariesSideBySide) {
    HostResult r = Host({"--db", SeededDb(), "--lib", RELCONTABIL_PATH, "--lib", FIXTURE_PATH, "--entry", "Ex_Fixture",
                         "--entry", "Ex_F_RDemonstrativoResultadoExercicio", "--out", (dir_ / "out").string()},
                        {"ASAN_OPTIONS=detect_leaks=0"});
    ASSERT_EQ(r.exitCode, 0) << r.log;
    EXPECT_TRUE(Has(r, "row 1 *BDE*SERVER NAME=" + SeededDb())) << "the second library found no session rows\n" << r.log;
    EXPECT_TRUE(Has(r, "Ex_Fixture modal=1"));
    const size_t sync1 = r.log.find(std::string("chamando DBSync de ") + RELCONTABIL_PATH);
    const size_t sync2 = r.log.find(std::string("chamando DBSync de ") + FIXTURE_PATH);
    const size_t income = r.log.find("chamando Ex_F_RDemonstrativoResultadoExercicio");
    const size_t exit2 = r.log.find(std::string("chamando LibExit de ") + FIXTURE_PATH);
    const size_t exit1 = r.log.find(std::string("chamando LibExit de ") + RELCONTABIL_PATH);
    ASSERT_NE(sync1, std::string::npos) << r.log;
    EXPECT_LT(sync1, sync2) << r.log;
    EXPECT_LT(sync2, income) << r.log;
    EXPECT_LT(income, exit2) << r.log;
    EXPECT_LT(exit2, exit1) << r.log;
    EXPECT_NE(r.log.find("bibliotecas descarregadas"), std::string::npos) << r.log;

    HostResult neither = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--lib", RELCONTABIL_PATH, "--entry", "Ex_Nenhum"},
                              {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(neither.exitCode, 2) << neither.log;
    EXPECT_NE(neither.log.find("nenhuma das bibliotecas exporta o ponto de entrada Ex_Nenhum"), std::string::npos) << neither.log;
}

// Without --entry the host's own menu opens: headless it meets no user and closes at once; a script
// works it as a person would, and the calls keep the host's order.
TEST_F(HostRun, TheHostsMenuOpensTheEntryPointsWithTheModalFlag) {
    HostResult smoke = Host({"--db", Db(), "--lib", FIXTURE_PATH});
    ASSERT_EQ(smoke.exitCode, 0) << smoke.log;
    EXPECT_NE(smoke.log.find("janela do host com 1 relatório"), std::string::npos) << smoke.log;
    EXPECT_FALSE(Has(smoke, "Ex_Fixture modal=1")) << "nobody chose a report";
    EXPECT_TRUE(Has(smoke, "LibExit"));

    struct Row {
        const char* script;
        const char* call;
    } rows[] = {
        // Focused on the list, first entry selected, "Modal" on: Enter opens it modally.
        {"expect form F_MenuHost\nexpect focus RG_Relatorios\nkey Enter\nclick B_Fechar\n"
         "expect form none\n",
         "Ex_Fixture modal=1"},
        {"tick CB_Modal off\nfocus RG_Relatorios\nkey Enter\nkey Escape\n", "Ex_Fixture modal=0"},
        {"dblclick RG_Relatorios\nclose\n", "Ex_Fixture modal=1"},
    };
    const fs::path script = dir_ / "menu.txt";
    for (const Row& row : rows) {
        std::ofstream(script) << row.script;
        HostResult r = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--script", script.string()});
        ASSERT_EQ(r.exitCode, 0) << row.script << "\n" << r.log;
        EXPECT_EQ(r.report.front(), "DBSync slot1=null slot3=null");
        ASSERT_GE(r.report.size(), 2u);
        EXPECT_EQ(r.report[r.report.size() - 2], row.call) << row.script;
        EXPECT_EQ(r.report.back(), "LibExit");
    }

    // A step that names what is not there lists what is.
    std::ofstream(script) << "choose RG_Relatorios Nada\n";
    HostResult bad = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--script", script.string()});
    EXPECT_EQ(bad.exitCode, 1) << bad.log;
    EXPECT_NE(bad.log.find("item não encontrado: Nada (itens: \"Ex_Fixture\")"), std::string::npos) << bad.log;
    EXPECT_TRUE(Has(bad, "LibExit"));
    // A script that ends with the menu open leaves the run failed, not hanging.
    std::ofstream(script) << "expect form F_MenuHost\n";
    HostResult open = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--script", script.string()});
    EXPECT_EQ(open.exitCode, 1) << open.log;
    EXPECT_NE(open.log.find("roteiro terminou com o formulário modal F_MenuHost aberto"), std::string::npos) << open.log;
}

// One script drives the host's menu and the report form it opens in a library: the two players
// share their place in it, so each step plays once, on the form it names.
TEST_F(HostRun, OneScriptDrivesTheMenuAndTheReportItOpens) {
    const fs::path script = dir_ / "menu_relatorio.txt";
    std::ofstream(script) << "expect form F_MenuHost\n"
                             "choose RG_Relatorios \"Demonstrativo do Resultado do Exercício\"\n"
                             "key Enter\n"
                             "expect form F_RDemonstrativoResultadoExercicio\n"
                             "close\n"
                             "expect form F_MenuHost\n"
                             "choose RG_Relatorios \"Demonstrativo de Resultado de Vendas (novo)\"\n"
                             "key Enter\n"
                             "expect form F_RDemonstrativoResultadoVendaNovo\n"
                             "close\n"
                             "close\n"
                             "expect form none\n";
    HostResult r = Host({"--db", SeededDb(), "--lib", RELVENDAS_PATH, "--lib", RELCONTABIL_PATH, "--script", script.string(),
                         "--out", (dir_ / "out").string()},
                        {"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    EXPECT_NE(r.log.find("janela do host com 4 relatórios"), std::string::npos) << r.log;
    const size_t income = r.log.find("chamando Ex_F_RDemonstrativoResultadoExercicio (modal)");
    const size_t sales = r.log.find("chamando Ex_F_RDemonstrativoResultadoVendaNovo (modal)");
    ASSERT_NE(income, std::string::npos) << r.log;
    ASSERT_NE(sales, std::string::npos) << r.log;
    EXPECT_LT(income, sales);
    EXPECT_EQ(r.log.find("incompleto"), std::string::npos) << r.log;
}

// The menu names the reports in the session's language; a script picks them by those names.
TEST_F(HostRun, TheMenuNamesTheReportsInTheSessionsLanguage) {
    struct Row {
        const char* lang;
        const char* name;
    } rows[] = {{"1", "Demonstrativo do Resultado do Exercício"},
                {"2", "Estado de Resultados del Ejercicio"},
                {"3", "Income Statement"}};
    const fs::path script = dir_ / "idioma.txt";
    for (const Row& row : rows) {
        std::ofstream(script) << "choose RG_Relatorios \"" << row.name << "\"\nkey Enter\n"
                              << "expect form F_RDemonstrativoResultadoExercicio\nclose\nclose\nexpect form none\n";
        HostResult r = Host({"--db", SeededDb(), "--lib", RELCONTABIL_PATH, "--lang", row.lang, "--script", script.string(),
                             "--out", (dir_ / "out").string()},
                            {"ASAN_OPTIONS=detect_leaks=0"});
        EXPECT_EQ(r.exitCode, 0) << row.lang << "\n" << r.log;
        EXPECT_NE(r.log.find("chamando Ex_F_RDemonstrativoResultadoExercicio (modal)"), std::string::npos) << r.log;
    }
}

// The host's window takes its texts from its language table: each language gives its own, the
// layout stays that of the form data, grown by the list's entries, and --lang reaches the window.
TEST_F(HostRun, TheHostsWindowSpeaksTheSessionsLanguage) {
    struct Row {
        int lang;
        const char* caption;
        const char* list;
        const char* open;
        const char* close;
    } rows[] = {{1, "Relatórios", "Relatórios disponíveis", "&Abrir", "&Fechar"},
                {2, "Informes", "Informes disponibles", "&Abrir", "&Cerrar"},
                {3, "Reports", "Available reports", "&Open", "&Close"}};
    const std::vector<MenuEntry> three{{"Ex_A", "A"}, {"Ex_B", "B"}, {"Ex_C", "C"}};
    for (const Row& row : rows) {
        ui::Owned<HostMenu> menu(ui::CreateForm<HostMenu>(&ui::App(), three, row.lang, [](const MenuEntry&, bool) {}));
        EXPECT_EQ(menu->Caption(), row.caption) << row.lang;
        EXPECT_EQ(menu->RG_Relatorios->Caption(), row.list) << row.lang;
        EXPECT_EQ(menu->CB_Modal->Caption(), "Modal") << row.lang;
        EXPECT_EQ(menu->B_Abrir->Caption(), row.open) << row.lang;
        EXPECT_EQ(menu->B_Fechar->Caption(), row.close) << row.lang;
        // Two entries more than the form data's one: 44 pixels more for the list, below it all moved.
        EXPECT_EQ(menu->RG_Relatorios->Height, 28 + 22 * 3);
        EXPECT_EQ(menu->CB_Modal->Top, 8 + 28 + 22 * 3 + 10);
        EXPECT_EQ(menu->B_Fechar->Top, menu->CB_Modal->Top + 30);
        EXPECT_EQ(menu->Height, menu->B_Fechar->Top + 35);
        EXPECT_EQ(menu->RG_Relatorios->Items, (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(menu->RG_Relatorios->ItemIndex(), 0);
    }

    const fs::path script = dir_ / "textos.txt";
    for (const Row& row : rows) {
        std::ofstream(script) << "expect text RG_Relatorios \"" << row.list << "\"\n"
                              << "expect text B_Abrir \"" << row.open << "\"\n"
                              << "expect text B_Fechar \"" << row.close << "\"\nclose\n";
        HostResult r = Host({"--db", Db(), "--lib", FIXTURE_PATH, "--lang", std::to_string(row.lang), "--script", script.string()});
        EXPECT_EQ(r.exitCode, 0) << row.lang << "\n" << r.log;
    }
}

namespace {

struct Edicao {
    const char* entry;
    bool almoxarifado;  // the form asks for the cost warehouse (the customer edition defaults it)
};

// Each sales edition previewed, printed from the preview to a file, and the preview closed.
class PrintFromThePreview : public HostRun, public ::testing::WithParamInterface<Edicao> {};

}  // namespace

// The print from the preview leaves the report prepared with the pages on show: closing the
// preview then writes its own PDF as well, with no error form and exit 0.
TEST_P(PrintFromThePreview, WritesThePrintAndThePreviewsPages) {
    const Edicao e = GetParam();
    const std::string form = std::string(e.entry).substr(3);
    const fs::path out = dir_ / "out", printed = dir_ / "impresso.pdf", script = dir_ / "imprime.txt";
    std::ofstream(script) << "expect form " << form << "\nfocus dbeEmpresa\nkey Ctrl+End\nkey Backspace\ntype 1\n"
                          << (e.almoxarifado ? "focus dbeAlmoxarifado\ntype 1\n" : "")
                          << "focus cxDataInicial\ntype 01/01/2025\nfocus cxDataFinal\ntype 31/03/2025\n"
                             "choose rdgTipoRel Analítico\nclick B_Visualiza\nexpect form F_Preview\n"
                             "key Ctrl+End\nclick B_Imprime\nanswer print\nanswer save "
                          << printed.string() << "\nclose\nexpect form " << form << "\nclose\n";
    // No printer on this machine, whatever it has: an lpstat that knows none stands in front.
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "lpstat") << "#!/bin/sh\necho 'lpstat: No destinations added.' >&2\nexit 1\n";
    fs::permissions(bin / "lpstat", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    HostResult r = Host({"--db", SeededDb(), "--lib", RELVENDAS_PATH, "--entry", e.entry, "--modal", "--script",
                         script.string(), "--out", out.string()},
                        {"ASAN_OPTIONS=detect_leaks=0", "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
    EXPECT_EQ(r.exitCode, 0) << r.log;
    EXPECT_EQ(r.log.find("F_Erro"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("exceção"), std::string::npos) << r.log;
    ASSERT_TRUE(fs::exists(printed)) << r.log;
    EXPECT_GT(fs::file_size(printed), 1000u);
    int pdfs = 0;
    for (const auto& f : fs::directory_iterator(out))
        if (f.path().extension() == ".pdf") {
            ++pdfs;
            EXPECT_GT(fs::file_size(f.path()), 1000u) << f.path();
        }
    EXPECT_EQ(pdfs, 1) << "the preview's own PDF in the output folder\n" << r.log;
}

INSTANTIATE_TEST_SUITE_P(
    SalesEditions, PrintFromThePreview,
    ::testing::Values(Edicao{"Ex_F_RDemonstrativoResultadoVendaFaturamento", true},
                      Edicao{"Ex_F_RDemonstrativoResultadoVendaNovo", true},
                      Edicao{"Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor", false}),
    [](const auto& info) { return std::string(info.param.entry).substr(5); });
