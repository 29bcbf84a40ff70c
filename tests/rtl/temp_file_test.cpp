// The temporary-file routine and the file written beside its target: the folder TMPDIR names (else
// /tmp), owner-only modes, exclusive names, errors that name the folder and the remedy, a target
// replaced only by a whole file, and stale temporaries of a process that is gone cleaned up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/child_process.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/temp_file.h"
#include "tests/support/scoped_tmpdir.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    Folder() {
        char tmpl[] = "/tmp/relp-rtl-temp-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~Folder() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(path)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

mode_t Mode(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(TempFileTest, TheFolderIsTmpdirElseTmpAndTheFilesThereHaveNoName) {
    {
        ScopedTmpdir none("");
        EXPECT_EQ(rtl::TempFolder(), "/tmp");
    }
    Folder dir;
    ScopedTmpdir set(dir.path.string() + "/");
    EXPECT_EQ(rtl::TempFolder(), dir.path.string());
    rtl::TempFile f("dos testes");
    const std::string data(100000, 'x');
    f.WriteAll(data.data(), data.size());
    std::fputs("fim", f.Stream());
    f.Rewind();
    std::string back(data.size() + 3, '\0');
    f.ReadAll(back.data(), back.size());
    EXPECT_EQ(back, data + "fim");
    // Its space is in the folder, under no name anyone can open.
    EXPECT_TRUE(dir.Names().empty());
    const std::string link = fs::read_symlink("/proc/self/fd/" + std::to_string(f.Fd())).string();
    EXPECT_EQ(link.rfind(dir.path.string() + "/", 0), 0u) << link;
}

TEST(TempFileTest, AFolderThatCannotTakeTheFileIsNamedWithTheReasonAndTheRemedy) {
    Folder dir;
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::string folder, reason;
    } cases[] = {{"/nao/existe/relp", "No such file or directory"}, {dir.path.string(), ::geteuid() == 0 ? "" : "Permission denied"}};
    for (const Case& c : cases) {
        if (c.reason.empty()) continue;  // root writes into a read-only folder
        ScopedTmpdir bad(c.folder);
        try {
            rtl::TempFile f("das páginas do relatório");
            ADD_FAILURE() << "criado em " << c.folder;
        } catch (const rtl::Exception& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("arquivo temporário das páginas do relatório"), std::string::npos) << m;
            EXPECT_NE(m.find("\"" + c.folder + "\""), std::string::npos) << m;
            EXPECT_NE(m.find(c.reason), std::string::npos) << m;
            EXPECT_NE(m.find("TMPDIR"), std::string::npos) << m;
        }
    }
    // A full folder asks for space.
    EXPECT_THROW(rtl::TempFolderError("gravar", "/x", ENOSPC), rtl::Exception);
    try {
        rtl::TempFolderError("gravar o arquivo temporário das páginas", "/x", ENOSPC);
    } catch (const rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("Libere espaço"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
    }
}

TEST(TempFileTest, ANamedTemporaryIsPrivateUnguessableAndGoneAfterUse) {
    Folder dir;
    ScopedTmpdir set(dir.path.string());
    std::string first, second;
    {
        rtl::NamedTempFile a("relp-job-", ".pdf", "da impressão");
        rtl::NamedTempFile b("relp-job-", ".pdf", "da impressão");
        first = a.Path();
        second = b.Path();
        EXPECT_NE(first, second);
        EXPECT_EQ(fs::path(first).parent_path(), dir.path);
        EXPECT_EQ(fs::path(first).filename().string().rfind("relp-job-", 0), 0u);
        EXPECT_EQ(fs::path(first).filename().string().find(std::to_string(::getpid())), std::string::npos);
        EXPECT_EQ(Mode(first), 0600u);
        EXPECT_EQ(dir.Names().size(), 2u);
    }
    EXPECT_TRUE(dir.Names().empty());
}

TEST(FileBesideTest, TheTargetIsReplacedOnlyByAWholeFileCreatedOwnerOnly) {
    Folder dir;
    const fs::path target = dir.path / "vendas.pdf";
    std::ofstream(target) << "antigo";
    fs::permissions(target, fs::perms::all);
    const mode_t umaskBefore = ::umask(0);
    {
        rtl::FileBeside f(target.string());
        EXPECT_EQ(fs::path(f.TempPath()).parent_path(), dir.path);
        const std::string name = fs::path(f.TempPath()).filename().string();
        EXPECT_EQ(name.rfind(".vendas.pdf." + std::to_string(::getpid()) + ".", 0), 0u) << name;
        EXPECT_EQ(Mode(f.TempPath()), 0600u);
        std::fputs("novo, mas incompleto", f.Stream());
        // Given up (an error, a failed print): the earlier file stays as it was and nothing is left.
    }
    EXPECT_EQ(Read(target), "antigo");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"vendas.pdf"});
    {
        rtl::FileBeside f(target.string());
        f.WriteAll("novo", 4);
        f.Commit();
    }
    ::umask(umaskBefore);
    EXPECT_EQ(Read(target), "novo");
    EXPECT_EQ(Mode(target), 0600u);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"vendas.pdf"});
}

TEST(FileBesideTest, ALinkOrANameTakenBeforeIsNeverWrittenThrough) {
    Folder dir;
    const fs::path elsewhere = dir.path / "alheio";
    std::ofstream(elsewhere) << "alheio";
    const fs::path target = dir.path / "saida.xlsx";
    fs::create_symlink(elsewhere, target);
    rtl::FileBeside f(target.string());
    f.WriteAll("planilha", 8);
    f.Commit();
    // The link is replaced, not followed.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Read(target), "planilha");
    EXPECT_EQ(Read(elsewhere), "alheio");
    // A folder that is not there is named.
    try {
        rtl::FileBeside g((dir.path / "nao" / "a.pdf").string());
        ADD_FAILURE();
    } catch (const rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find((dir.path / "nao").string()), std::string::npos) << e.what();
    }
}

TEST(FileBesideTest, TheTemporaryOfAKilledWriterIsRemovedAtTheNextWriteOfItsTarget) {
    Folder dir;
    const fs::path target = dir.path / "remessa.rem";
    // A writer killed half way leaves its temporary behind.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rtl::FileBeside f(target.string());
        f.WriteAll("metade", 6);
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(dir.Names().size(), 1u);
    const std::string stale = dir.Names()[0];
    EXPECT_EQ(stale.rfind(".remessa.rem." + std::to_string(child) + ".", 0), 0u) << stale;
    // Temporaries of another target, of a process that still runs and of our own stay.
    const std::string other = ".outra.rem." + std::to_string(child) + ".abc.tmp";
    const std::string alive = ".remessa.rem." + std::to_string(::getppid()) + ".abc.tmp";
    std::ofstream(dir.path / other) << "x";
    std::ofstream(dir.path / alive) << "x";
    {
        rtl::FileBeside f(target.string());
        f.WriteAll("inteira", 7);
        f.Commit();
    }
    EXPECT_EQ(Read(target), "inteira");
    std::vector<std::string> expected = {alive, other, "remessa.rem"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Names(), expected);
}

TEST(ChildEnvironmentTest, NoVariableWhoseNameHoldsASecretReachesAChild) {
    ::setenv("ERPHOST_PASSWORD", "s1", 1);
    ::setenv("RELP_ROLE_PASSWORD", "s2", 1);
    ::setenv("api_token", "s3", 1);
    ::setenv("MY_SECRET_KEY", "s4", 1);
    ::setenv("RELP_DB_USER", "usuario", 1);
    rtl::ChildEnvironment env;
    std::string all;
    for (char* const* e = env.Get(); *e; ++e) all += std::string(*e) + "\n";
    for (const char* s : {"=s1\n", "=s2\n", "=s3\n", "=s4\n"}) EXPECT_EQ(all.find(s), std::string::npos) << s;
    EXPECT_NE(all.find("RELP_DB_USER=usuario\n"), std::string::npos);
    EXPECT_EQ(env.Value("RELP_DB_USER"), "usuario");
    for (const char* v : {"ERPHOST_PASSWORD", "RELP_ROLE_PASSWORD", "api_token", "MY_SECRET_KEY", "RELP_DB_USER"}) ::unsetenv(v);
    EXPECT_FALSE(rtl::FindProgram("sh", env).empty());
    EXPECT_TRUE(rtl::FindProgram("programa-que-nao-existe", env).empty());
}

}  // namespace
