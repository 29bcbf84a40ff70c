// SIGTERM and SIGINT at each moment of a write, for every writer a person can interrupt: a print to
// a PDF and a preview through erphost, a workbook export and a bank remittance through writer_run.
// A preloaded stand-in sends the signal at the moment; the run must end by it with the message,
// leave no temporary beside the target or in the temporary folder, and leave the earlier file as
// it was (or, once renamed, the whole new one).
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/host/host_process.h"

namespace fs = std::filesystem;

namespace {

struct Writer {
    const char* name;    // the case's name
    const char* target;  // the file written
    const char* begins;  // how the whole new file begins
};

const Writer kPrint{"impressao", "vendas.pdf", "%PDF-"}, kPreview{"visualizacao", "PPR_ResultadoVenda.pdf", "%PDF-"},
    kWorkbook{"planilha", "itens.xlsx", "PK"}, kRemittance{"remessa", "remessa.rem", "01REMESSA"};

// The moments: "antes": pages are being drawn, nothing written yet; "criado": the temporary
// exists and holds nothing; "gravando": its first bytes are written; "commit": written whole, not
// yet synced nor renamed; "publicado": just renamed.
struct Case {
    Writer writer;
    const char* moment;
};

const Case kCases[] = {
    {kPrint, "antes"},   {kPrint, "criado"},     {kPrint, "gravando"},     {kPrint, "commit"},
    {kPrint, "publicado"},    {kPreview, "antes"},      {kPreview, "criado"},     {kPreview, "gravando"},
    {kPreview, "commit"},     {kPreview, "publicado"},  {kWorkbook, "criado"},    {kWorkbook, "gravando"},
    {kWorkbook, "commit"},    {kWorkbook, "publicado"}, {kRemittance, "criado"},  {kRemittance, "gravando"},
    {kRemittance, "commit"},  {kRemittance, "publicado"},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.writer.name << " " << c.moment; }

class Interrupt : public ::testing::TestWithParam<std::tuple<Case, int>> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("relp_interrupt_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
        fs::create_directories(dir_ / "tmp");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A small seeded database for the host's runs, made once for the program.
    static const std::string& Db() {
        static const std::string path = [] {
            const fs::path d = fs::temp_directory_path() / ("relp_interrupt_db_" + std::to_string(::getpid()));
            fs::create_directories(d);
            const std::string db = (d / "demo.db").string();
            const pid_t pid = hosttest::Start({ERPDB_SEED_PATH, "--items", "200", "--out", db}, {}, d / "seed.txt");
            EXPECT_EQ(hosttest::Finish(pid), 0) << hosttest::Slurp(d / "seed.txt");
            std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("relp_interrupt_db_" + std::to_string(::getpid()))); });
            return db;
        }();
        return path;
    }

    std::vector<std::string> Command(const Writer& w) {
        const std::string kind = w.name, out = (dir_ / "out").string();
        if (kind == "planilha") return {WRITER_RUN_PATH, "xlsx", out + "/" + w.target, "3000"};
        if (kind == "remessa") return {WRITER_RUN_PATH, "remessa", out + "/" + w.target, "300"};
        const fs::path script = dir_ / "roteiro.txt";
        std::ofstream s(script);
        s << "expect form F_RDemonstrativoResultadoVendaFaturamento\nfocus dbeEmpresa\nkey Ctrl+End\nkey Backspace\n"
             "type 1\nfocus dbeAlmoxarifado\ntype 1\nfocus cxDataInicial\ntype 01/01/2025\nfocus cxDataFinal\n"
             "type 31/12/2025\nchoose rdgTipoRel Analítico\n";
        if (kind == "impressao") s << "click B_Imprime\nanswer print\nanswer save " << out << "/" << w.target << "\n";
        else s << "click B_Visualiza\nexpect form F_Preview\nkey Ctrl+End\nclose\n";
        s << "close\n";
        return {ERPHOST_PATH, "--db", Db(), "--lib", RELVENDAS_PATH, "--entry", "Ex_F_RDemonstrativoResultadoVendaFaturamento",
                "--modal", "--script", script.string(), "--out", out};
    }

    fs::path dir_;
};

TEST_P(Interrupt, EndsByTheSignalWithTheMessageAndLeavesNoTemporary) {
    const auto& [c, sig] = GetParam();
    const Writer& w = c.writer;
    const std::string target = w.target, moment = c.moment;
    const fs::path out = dir_ / "out", file = out / target;
    std::ofstream(file) << "antigo";
    const std::vector<std::string> before = hosttest::Names(out);
    const fs::path err = dir_ / "stderr.txt";
    const pid_t pid = hosttest::Start(
        Command(w),
        {"LD_PRELOAD=" SIGNAL_MOMENT_PATH, "SIGNAL_MOMENT=" + moment, "SIGNAL_MOMENT_NAME=" + target,
         "SIGNAL_MOMENT_SIGNAL=" + std::to_string(sig), "TMPDIR=" + (dir_ / "tmp").string(), "HOME=" + dir_.string(),
         // The sanitizers' runtime then sits behind the stand-in; leaks of a killed run are no finding.
         "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"},
        err);
    ASSERT_GT(pid, 0);
    const int status = hosttest::Finish(pid);
    const std::string log = hosttest::Slurp(err);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run was not interrupted (exit " << WEXITSTATUS(status) << ")\n" << log;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_NE(log.find(std::string("Execução interrompida pelo sinal ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT")),
              std::string::npos)
        << log;
    EXPECT_EQ(hosttest::Names(out), before) << log;
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp")) << "a temporary stayed in TMPDIR";
    const std::string now = hosttest::Slurp(file);
    if (moment == "publicado") {
        EXPECT_EQ(now.rfind(w.begins, 0), 0u) << now.substr(0, 40);
    } else {
        EXPECT_EQ(now, "antigo");
        if (moment != "antes") {
            EXPECT_NE(log.find("os arquivos em gravação foram descartados e nenhum arquivo anterior foi alterado"), std::string::npos)
                << log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWriterAndMoment, Interrupt,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(SIGTERM, SIGINT)), [](const auto& info) {
        const Case& c = std::get<0>(info.param);
        return std::string(c.writer.name) + "_" + c.moment + "_" + (std::get<1>(info.param) == SIGTERM ? "TERM" : "INT");
    });

}  // namespace
