// What surrounds a file the host writes, as a user meets it through erphost and its scripts: a save
// dialog answered with a FIFO, a device node or a link, a snapshot through a link under umask 000,
// a name of 255 characters, and the folder renamed while the print is written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/host_process.h"

namespace fs = std::filesystem;

namespace {

class FileEdges : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("relp_file_edges_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
        const pid_t pid = hosttest::Start({ERPDB_SEED_PATH, "--items", "200", "--out", Db()}, {}, dir_ / "seed.txt");
        ASSERT_EQ(hosttest::Finish(pid), 0) << hosttest::Slurp(dir_ / "seed.txt");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Db() const { return (dir_ / "demo.db").string(); }

    struct Result {
        int status = -1;
        std::string log;
    };
    // The sales statement's form filled; `tail` holds the steps after it (a print, a snapshot).
    pid_t StartRun(const std::string& tail, std::vector<std::string> env = {}) {
        const fs::path script = dir_ / "roteiro.txt";
        std::ofstream(script) << "expect form F_RDemonstrativoResultadoVendaFaturamento\nfocus dbeEmpresa\nkey Ctrl+End\n"
                                 "key Backspace\ntype 1\nfocus dbeAlmoxarifado\ntype 1\nfocus cxDataInicial\ntype 01/01/2025\n"
                                 "focus cxDataFinal\ntype 31/12/2025\nchoose rdgTipoRel Analítico\n"
                              << tail;
        env.push_back("ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0");
        env.push_back("HOME=" + dir_.string());
        return hosttest::Start({ERPHOST_PATH, "--db", Db(), "--lib", RELVENDAS_PATH, "--entry",
                                "Ex_F_RDemonstrativoResultadoVendaFaturamento", "--modal", "--script", script.string(),
                                "--out", (dir_ / "out").string()},
                               env, dir_ / "stderr.txt");
    }
    Result Run(const std::string& tail) {
        Result r;
        const pid_t pid = StartRun(tail);
        if (pid <= 0) return r;
        r.status = hosttest::Finish(pid);
        r.log = hosttest::Slurp(dir_ / "stderr.txt");
        return r;
    }
    static std::string Print(const fs::path& to) { return "click B_Imprime\nanswer print\nanswer save " + to.string() + "\n"; }

    fs::path dir_;
};

mode_t Type(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

// The save dialog answered with what is not a regular file: refused naming it, never replaced.
TEST_F(FileEdges, APrintOntoAFifoADeviceOrALinkToOneIsRefusedByName) {
    const fs::path nodes = dir_ / "nos";
    fs::create_directories(nodes);
    const fs::path fifo = nodes / "fila.pdf", device = nodes / "nulo.pdf", link = nodes / "elo.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, link);
    // A character device like /dev/null (root may make one).
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0) << "mknod needs root";
    const std::vector<std::string> before = hosttest::Names(nodes);
    const std::pair<fs::path, const char*> cases[] = {{fifo, "é um FIFO"}, {device, "é um dispositivo"}, {link, "é um FIFO"}};
    for (const auto& [p, kind] : cases) {
        SCOPED_TRACE(p.string());
        const mode_t type = Type(p);
        // The error form names the file and what it is; the user answers it and closes the report.
        const Result r = Run(Print(p) + "expect form F_Erro\nexpect text Memo1 \"\\\"" + p.string() + "\\\" não é um arquivo comum (" +
                             kind + ") e não será substituído: informe outro nome de arquivo.\"\nclick SpeedButton1\n"
                             "expect form F_RDemonstrativoResultadoVendaFaturamento\nclose\n");
        EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.log;
        EXPECT_EQ(Type(p), type);
        EXPECT_EQ(hosttest::Names(nodes), before);
    }
}

// A print and a snapshot onto a link: the link is replaced by the file, owner-only even under
// umask 000, and what it pointed to stays as it was.
TEST_F(FileEdges, APrintAndASnapshotReplaceALinkNeverItsTargetOwnerOnly) {
    const fs::path elsewhere = dir_ / "alheio.txt";
    std::ofstream(elsewhere) << "alheio";
    const fs::path pdf = dir_ / "out" / "vendas.pdf", png = dir_ / "out" / "form.png";
    fs::create_symlink(elsewhere, pdf);
    fs::create_symlink(elsewhere, png);
    const mode_t mask = ::umask(0);
    const Result r = Run("snapshot " + png.string() + "\n" + Print(pdf) + "close\n");
    ::umask(mask);
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.log;
    EXPECT_EQ(hosttest::Slurp(elsewhere), "alheio");
    for (const fs::path& p : {pdf, png}) {
        SCOPED_TRACE(p.string());
        EXPECT_EQ(Type(p), static_cast<mode_t>(S_IFREG));
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(hosttest::Slurp(pdf).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(hosttest::Slurp(png).substr(1, 3), "PNG");
    EXPECT_EQ(hosttest::Names(dir_ / "out"), (std::vector<std::string>{"form.png", "vendas.pdf"}));
}

// The longest legal name (255 bytes, accented letters included) is printed to, and nothing else is left.
TEST_F(FileEdges, APrintToANameOf255CharactersIsWritten) {
    std::string name;
    while (name.size() + 2 <= 251) name += name.size() % 5 == 0 ? "ç" : "v";
    while (name.size() < 251) name += "x";
    name += ".pdf";
    ASSERT_EQ(name.size(), 255u);
    const fs::path target = dir_ / "out" / name;
    const Result r = Run(Print(target) + "close\n");
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.log;
    EXPECT_EQ(r.log.find("too long"), std::string::npos) << r.log;
    EXPECT_EQ(hosttest::Slurp(target).rfind("%PDF-", 0), 0u);
    EXPECT_EQ(hosttest::Names(dir_ / "out"), std::vector<std::string>{name});
}

// The folder renamed, and another made in its place, while the print is being written (the run
// held there by SIGSTOP): an interrupt then removes the temporary from where it now is, and the
// new folder's file of the same name stays.
TEST_F(FileEdges, AFolderRenamedMidWriteHasItsTemporaryRemovedWhereItNowIs) {
    const fs::path folder = dir_ / "pasta", moved = dir_ / "movida";
    fs::create_directories(folder);
    const pid_t pid = StartRun(Print(folder / "vendas.pdf") + "close\n",
                               {"LD_PRELOAD=" SIGNAL_MOMENT_PATH, "SIGNAL_MOMENT=gravando", "SIGNAL_MOMENT_NAME=vendas.pdf",
                                "SIGNAL_MOMENT_SIGNAL=" + std::to_string(SIGSTOP)});
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status)) << hosttest::Slurp(dir_ / "stderr.txt");
    const std::vector<std::string> writing = hosttest::Names(folder);
    ASSERT_EQ(writing.size(), 1u);
    const std::string temp = writing[0];
    EXPECT_EQ(temp.rfind(".vendas.pdf.", 0), 0u) << temp;
    fs::rename(folder, moved);
    fs::create_directories(folder);
    std::ofstream(folder / temp) << "de outro";
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    status = hosttest::Finish(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << hosttest::Slurp(dir_ / "stderr.txt");
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(fs::is_empty(moved));
    EXPECT_EQ(hosttest::Names(folder), std::vector<std::string>{temp});
    EXPECT_EQ(hosttest::Slurp(folder / temp), "de outro");
}

}  // namespace
