// The temporary-file routine and the file written beside its target: the folder TMPDIR names (else
// /tmp), owner-only modes, exclusive names, errors that name the folder and the remedy, a target
// replaced only by a whole file, and stale temporaries of a process that is gone cleaned up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/rtl/child_process.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/temp_file.h"
#include "tests/support/child_signals.h"
#include "tests/support/scoped_tmpdir.h"

namespace {

namespace fs = std::filesystem;

// A private folder made by mkdtemp and removed on destruction. The destructor first restores owner
// permissions, because one test makes the folder read-only and remove_all would otherwise fail.
// Errors go to an error_code, so the destructor never throws.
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
    // Sorted, so the tests can compare against a fixed vector whatever order the directory lists
    // its entries in.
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

// lstat reports a link itself rather than its target, and 07777 keeps the permission, setuid,
// setgid and sticky bits.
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
    // The trailing slash is given on purpose: TempFolder must return the folder without it.
    ScopedTmpdir set(dir.path.string() + "/");
    EXPECT_EQ(rtl::TempFolder(), dir.path.string());
    // Data goes in through both WriteAll and the stdio Stream, and Rewind moves back to offset 0
    // before ReadAll. The 100000 'x' bytes plus "fim" read back as 100003 bytes in order.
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
    // /proc/self/fd/N resolves to the path the descriptor was opened under, so its prefix shows
    // the space lies in the TMPDIR folder even though the folder lists no entry.
    const std::string link = fs::read_symlink("/proc/self/fd/" + std::to_string(f.Fd())).string();
    EXPECT_EQ(link.rfind(dir.path.string() + "/", 0), 0u) << link;
}

TEST(TempFileTest, AFolderThatCannotTakeTheFileIsNamedWithTheReasonAndTheRemedy) {
    Folder dir;
    // Read and execute only, so creating a file inside fails with EACCES unless the process is
    // root.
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
            // The message must carry the description given to TempFile, the folder in quotes, the
            // system's error text and TMPDIR as the remedy.
            EXPECT_NE(m.find("arquivo temporário das páginas do relatório"), std::string::npos) << m;
            EXPECT_NE(m.find("\"" + c.folder + "\""), std::string::npos) << m;
            EXPECT_NE(m.find(c.reason), std::string::npos) << m;
            EXPECT_NE(m.find("TMPDIR"), std::string::npos) << m;
        }
    }
    // A full folder asks for space.
    EXPECT_THROW(rtl::TempFolderError("gravar", "/x", ENOSPC), rtl::Exception);
    try {
        // ENOSPC adds the request to free space next to the system text. If nothing were thrown
        // here, the check at 608 would already have failed.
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
        // Two temporaries with the same prefix and suffix must get distinct paths, and the process
        // id must not appear in them. Both are entries in the folder with mode 0600 while in
        // scope, and both are gone once destroyed (633).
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
    // The old file at 0777 and a umask of 0 show that the 0600 checked at 660 comes from neither
    // the old file nor the umask.
    fs::permissions(target, fs::perms::all);
    const mode_t umaskBefore = ::umask(0);
    {
        rtl::FileBeside f(target.string());
        EXPECT_EQ(fs::path(f.TempPath()).parent_path(), dir.path);
        const std::string name = fs::path(f.TempPath()).filename().string();
        // The temporary is the target's name with a leading dot, then the process id and a further
        // suffix, in the target's own folder.
        EXPECT_EQ(name.rfind(".vendas.pdf." + std::to_string(::getpid()) + ".", 0), 0u) << name;
        EXPECT_EQ(Mode(f.TempPath()), 0600u);
        std::fputs("novo, mas incompleto", f.Stream());
        // Given up (an error, a failed print): the earlier file stays as it was and nothing is left.
    }
    // Destroyed without Commit: the target keeps "antigo" and the temporary is removed.
    EXPECT_EQ(Read(target), "antigo");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"vendas.pdf"});
    {
        rtl::FileBeside f(target.string());
        f.WriteAll("novo", 4);
        // Commit puts the whole file in the target's place, and after the scope only the target
        // remains.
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
    // Committing onto a symbolic link replaces the link entry itself, so the file the link pointed
    // to keeps "alheio".
    f.Commit();
    // The link is replaced, not followed.
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_EQ(Read(target), "planilha");
    EXPECT_EQ(Read(elsewhere), "alheio");
    // A folder that is not there is named.
    try {
        // A target whose folder is missing fails at construction, and the message names that
        // folder.
        rtl::FileBeside g((dir.path / "nao" / "a.pdf").string());
        ADD_FAILURE();
    } catch (const rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find((dir.path / "nao").string()), std::string::npos) << e.what();
    }
}

// A child that starts writing `target` and then dies by `sig` (or waits on `hold` until killed).
pid_t WriterChild(const fs::path& target, int sig, int readyFd = -1) {
    // In the child, the signal setup is reset and a temporary is started. The child then either
    // reports on the pipe and pauses until it is killed, or raises sig. _exit runs only if the
    // signal does not end the process, and it skips the exit handlers inherited from the test
    // process. The parent gets the pid, or -1 if fork failed, which callers assert on.
    pid_t child = ::fork();
    if (child == 0) {
        childsig::ResetAfterFork();
        rtl::FileBeside f(target.string());
        f.WriteAll("metade", 6);
        if (readyFd >= 0) {
            char c = 'r';
            (void)::write(readyFd, &c, 1);
            for (;;) ::pause();
        }
        ::raise(sig);
        ::_exit(0);
    }
    return child;
}

TEST(FileBesideTest, ATemporaryNoWriterHoldsIsRemovedAtTheNextWriteIntoItsFolderWhateverItsName) {
    Folder dir;
    const fs::path target = dir.path / "remessa.rem";
    // A writer killed half way (no chance to clean up) leaves its temporary behind.
    pid_t child = WriterChild(target, SIGKILL);
    ASSERT_GE(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(dir.Names().size(), 1u);
    const std::string stale = dir.Names()[0];
    // The leftover temporary carries the killed child's pid, and that dead pid is what marks it as
    // stale.
    EXPECT_EQ(stale.rfind(".remessa.rem." + std::to_string(child) + ".", 0), 0u) << stale;
    // A writer that still writes another file of the folder holds its temporary: it stays.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = WriterChild(dir.path / "outra.pdf", SIGKILL, ready[1]);
    char c = 0;
    // Blocks until the holder's temporary exists, so the cleanup at 728 finds it while its writer
    // is alive.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // Files that merely look alike stay too: another user's kind of name, a FIFO with our name.
    std::ofstream(dir.path / ".notas.txt.tmp") << "x";
    const std::string fifo = ".fila.pdf.123.abc.tmp";
    ASSERT_EQ(::mkfifo((dir.path / fifo).c_str(), 0600), 0);
    // The next write of another name in the folder removes the stale one.
    {
        rtl::FileBeside f((dir.path / "vendas.pdf").string());
        f.WriteAll("inteira", 7);
        f.Commit();
    }
    std::vector<std::string> names = dir.Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), stale), 0) << stale;
    EXPECT_EQ(std::count(names.begin(), names.end(), "vendas.pdf"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), ".notas.txt.tmp"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), fifo), 1);
    // The live holder's temporary is matched by its prefix with the holder's pid.
    const auto held = std::count_if(names.begin(), names.end(),
                                    [&](const std::string& n) { return n.rfind(".outra.pdf." + std::to_string(holder) + ".", 0) == 0; });
    EXPECT_EQ(held, 1);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(FileBesideTest, AnInterruptRemovesTheTemporaryAndEndsByTheSignalWithAMessage) {
    // Each signal gets a fresh folder and a fresh child, so one run's leftovers cannot hide
    // another's.
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Folder dir;
        const fs::path target = dir.path / "vendas.pdf";
        std::ofstream(target) << "antigo";
        int ready[2], err[2];
        ASSERT_EQ(::pipe(ready), 0);
        ASSERT_EQ(::pipe(err), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            childsig::ResetAfterFork();
            ::dup2(err[1], 2);
            rtl::FileBeside f(target.string());
            f.WriteAll("metade", 6);
            // The log files a database being written keeps beside its temporary go with it.
            std::ofstream(f.TempPath() + "-wal") << "log";
            std::ofstream(f.TempPath() + "-shm") << "log";
            char c = 'r';
            (void)::write(ready[1], &c, 1);
            for (;;) ::pause();
        }
        ::close(err[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        EXPECT_EQ(dir.Names().size(), 4u);
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << sig;
        // The child must end by the same signal it received, not by a normal exit.
        EXPECT_EQ(WTERMSIG(status), sig);
        std::string message(512, '\0');
        const ssize_t n = ::read(err[0], message.data(), message.size());
        // A failed or empty read leaves the message empty instead of using a negative size.
        message.resize(n > 0 ? static_cast<size_t>(n) : 0);
        EXPECT_NE(message.find("interrompida pelo sinal"), std::string::npos) << message;
        // The temporary and both logs are gone, and the target is untouched.
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"vendas.pdf"}) << sig;
        EXPECT_EQ(Read(target), "antigo");
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(err[0]);
    }
}

TEST(FileBesideTest, WhatIsNotARegularFileIsNeverReplaced) {
    Folder dir;
    const fs::path fifo = dir.path / "fila";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path sub = dir.path / "pasta";
    fs::create_directory(sub);
    const fs::path linkToFifo = dir.path / "elo";
    fs::create_symlink(fifo, linkToFifo);
    std::vector<fs::path> refused = {fifo, sub, linkToFifo};
    // A character device, where the test may make one (as root).
    const fs::path dev = dir.path / "nulo";
    // When mknod fails, usually without root, the device is left out and refused keeps three
    // entries, which 814 checks.
    if (::mknod(dev.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) refused.push_back(dev);
    for (const fs::path& p : refused) {
        try {
            // Each refusal happens at construction, with the path quoted in the message.
            rtl::FileBeside f(p.string());
            ADD_FAILURE() << p;
        } catch (const rtl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find("\"" + p.string() + "\" não é um arquivo comum"), std::string::npos) << e.what();
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(linkToFifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    if (refused.size() == 4) {
        ASSERT_EQ(::lstat(dev.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
    }
    // A FIFO put in the target's place while the file was written is refused at the rename.
    const fs::path target = dir.path / "vendas.pdf";
    rtl::FileBeside f(target.string());
    f.WriteAll("x", 1);
    // The FIFO appears after the data is written, so it is caught only at Commit. Commit throws
    // and the FIFO is left in place.
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    EXPECT_THROW(f.Commit(), rtl::Exception);
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(FileBesideTest, ALegalNameOfAnyLengthIsAcceptedAndAMovedFolderKeepsTheFileAndItsRemoval) {
    Folder dir;
    // The temporary's name adds a dot, a pid and a suffix, so for long targets it must be cut to
    // stay within 255 bytes (840).
    for (size_t len : {200u, 228u, 240u, 255u}) {
        std::string name;
        // Two-byte characters too, so the cut of the temporary's name falls inside one.
        while (name.size() + 2 <= len - 4) name += (name.size() % 3 == 0) ? "ç" : "a";
        while (name.size() < len - 4) name += "b";
        name += ".pdf";
        ASSERT_EQ(name.size(), len);
        const fs::path target = dir.path / name;
        {
            rtl::FileBeside f(target.string());
            EXPECT_LE(fs::path(f.TempPath()).filename().string().size(), 255u);
            f.WriteAll("ok", 2);
            f.Commit();
        }
        EXPECT_EQ(Read(target), "ok") << len;
        fs::remove(target);
    }
    // The folder renamed while the file is written: the file given up is removed from where it now is.
    const fs::path before = dir.path / "antes", after = dir.path / "depois";
    fs::create_directory(before);
    {
        rtl::FileBeside f((before / "a.pdf").string());
        f.WriteAll("x", 1);
        // The folder is renamed while the file is written, and an unrelated file with the
        // temporary's name is placed in the new "antes". On destruction the temporary must be
        // removed from "depois", leaving that unrelated file alone.
        fs::rename(before, after);
        fs::create_directory(before);
        std::ofstream(before / (fs::path(f.TempPath()).filename())) << "alheio";
    }
    EXPECT_TRUE(fs::is_empty(after));
    EXPECT_EQ(std::distance(fs::directory_iterator(before), fs::directory_iterator()), 1);
}

TEST(ChildEnvironmentTest, NoVariableWhoseNameHoldsASecretReachesAChild) {
    ::setenv("ERPHOST_PASSWORD", "s1", 1);
    ::setenv("RELP_ROLE_PASSWORD", "s2", 1);
    ::setenv("api_token", "s3", 1);
    ::setenv("MY_SECRET_KEY", "s4", 1);
    ::setenv("RELP_DB_USER", "usuario", 1);
    // The array from Get ends with a null pointer, which the loop below uses to stop.
    rtl::ChildEnvironment env;
    std::string all;
    for (char* const* e = env.Get(); *e; ++e) all += std::string(*e) + "\n";
    // Searching for "=value\n" detects a secret's value whatever name it appears under.
    for (const char* s : {"=s1\n", "=s2\n", "=s3\n", "=s4\n"}) EXPECT_EQ(all.find(s), std::string::npos) << s;
    EXPECT_NE(all.find("RELP_DB_USER=usuario\n"), std::string::npos);
    EXPECT_EQ(env.Value("RELP_DB_USER"), "usuario");
    for (const char* v : {"ERPHOST_PASSWORD", "RELP_ROLE_PASSWORD", "api_token", "MY_SECRET_KEY", "RELP_DB_USER"}) ::unsetenv(v);
    // FindProgram searches with the given environment and returns an empty string for a program it
    // cannot find.
    EXPECT_FALSE(rtl::FindProgram("sh", env).empty());
    EXPECT_TRUE(rtl::FindProgram("programa-que-nao-existe", env).empty());
}

}  // namespace
