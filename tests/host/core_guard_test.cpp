// The host's guard against core files: read back, in a child and in a running erphost, the dumpable
// flag and the core limit it leaves, and that a crash afterwards writes no core file into the
// working folder, where the same crash without the guard does.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "erpdb/install.h"
#include "host/core_guard.h"
#include "platform/db/connection.h"
#include "tests/host/host_process.h"
#include "tests/support/child_signals.h"

namespace {

TEST(CoreGuard, TheHostIsUndumpableWithACoreLimitOfZeroAndACrashLeavesNoCore) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/relp-core-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        childsig::ResetAfterFork();
        if (::chdir(dir.c_str()) != 0) ::_exit(10);
        // As a user who asked for cores would have it.
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        if (!host::ForbidCoreDumps()) ::_exit(11);
        if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) ::_exit(12);
        rlimit now{};
        if (::getrlimit(RLIMIT_CORE, &now) != 0 || now.rlim_cur != 0 || now.rlim_max != 0) ::_exit(13);
        ::signal(SIGSEGV, SIG_DFL);
        ::raise(SIGSEGV);
        ::_exit(14);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

// What the test plug-in reported once the host holds in it ("waiting"), for up to a minute; what it
// had reported when the host ended or the minute ran out.
std::string HeldReport(pid_t pid, const std::filesystem::path& report, const std::filesystem::path& err) {
    std::string seen;
    for (int i = 0; i < 60000 && seen.find("waiting") == std::string::npos; ++i) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            ADD_FAILURE() << "the host ended\n" << hosttest::Slurp(err);
            break;
        }
        ::usleep(1000);
        seen = hosttest::Slurp(report);
    }
    return seen;
}

// A process that asked for cores (`ulimit -c unlimited`) and crashes by SIGSEGV in `dir`;
// `guarded` makes it take the host's guard first. Returns the wait status.
int CrashIn(const std::filesystem::path& dir, bool guarded) {
    const pid_t child = ::fork();
    if (child == 0) {
        childsig::ResetAfterFork();
        if (::chdir(dir.c_str()) != 0) ::_exit(10);
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        if (guarded) host::ForbidCoreDumps();
        ::signal(SIGSEGV, SIG_DFL);
        ::raise(SIGSEGV);
        ::_exit(14);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The running host, holding the password it was given: its own reading of the dumpable flag and
// the core limit (through the test plug-in), the limit as the system shows it from outside, and a
// SIGSEGV sent to it from outside under an unlimited core size leaving no file in its folder.
TEST(CoreGuard, TheRunningHostIsUndumpableAndItsCrashLeavesNoCore) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/relp-core-host-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const fs::path work = dir / "trabalho", report = dir / "relatorio.txt", err = dir / "stderr.txt";
    fs::create_directories(work);
    // Without the guard this machine does write a core into the folder, so its absence below means
    // something.
    const int control = CrashIn(work, false);
    ASSERT_TRUE(WIFSIGNALED(control));
    if (!WCOREDUMP(control) || fs::is_empty(work)) {
        fs::remove_all(dir);
        GTEST_SKIP() << "this system writes no core file into the working folder, even unguarded";
    }
    fs::remove_all(work);
    fs::create_directories(work);

    erpdb::CreateSchema(*db::Connection::Open((dir / "host.db").string()));
    // The host inherits an unlimited core size, as from a shell where the user asked for cores.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &unlimited), 0);
    const pid_t pid = hosttest::Start({ERPHOST_PATH, "--db", (dir / "host.db").string(), "--lib", FIXTURE_PATH, "--entry",
                                       "Ex_Fixture", "--headless"},
                                      {"FIXTURE_MODE=hold", "FIXTURE_REPORT=" + report.string(), "ERPHOST_PASSWORD=s3gr3d0",
                                       // the sanitizers' own crash report would catch the signal
                                       "ASAN_OPTIONS=detect_leaks=0:handle_segv=0"},
                                      err, work);
    ::setrlimit(RLIMIT_CORE, &saved);
    ASSERT_GT(pid, 0);
    const std::string seen = HeldReport(pid, report, err);
    ASSERT_NE(seen.find("waiting"), std::string::npos) << hosttest::Slurp(err);
    EXPECT_NE(seen.find("dumpable=0 core=0/0\n"), std::string::npos) << seen;
    std::string limits = hosttest::Slurp("/proc/" + std::to_string(pid) + "/limits");
    const size_t line = limits.find("Max core file size");
    ASSERT_NE(line, std::string::npos) << limits;
    limits = limits.substr(line, limits.find('\n', line) - line);
    EXPECT_EQ(limits.find("unlimited"), std::string::npos) << limits;
    EXPECT_NE(limits.find(" 0 "), std::string::npos) << limits;

    ::kill(pid, SIGSEGV);
    const int status = hosttest::Finish(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << hosttest::Slurp(err);
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_FALSE(WCOREDUMP(status));
    EXPECT_TRUE(fs::is_empty(work)) << "a core file was written";
    fs::remove_all(dir);
}

// The running host's environment block as /proc shows it, while a library holds the run: none of
// the passwords it was given is there, yet the host wrote its login password into the session rows
// and the library still reads its own connection's password.
TEST(CoreGuard, TheRunningHostsEnvironmentShowsNoPassword) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/relp-env-host-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    const fs::path report = dir / "relatorio.txt", err = dir / "stderr.txt";
    erpdb::CreateSchema(*db::Connection::Open((dir / "host.db").string()));
    const std::vector<std::string> secrets = {"ERPHOST_PASSWORD=s3gr3d0-login", "ERPHOST_ROLE_PASSWORD=Papel0Secreto",
                                              "RELP_DB_PASSWORD=propria-da-biblioteca", "API_TOKEN=tk-7788"};
    std::vector<std::string> env = {"FIXTURE_MODE=hold", "FIXTURE_REPORT=" + report.string()};
    env.insert(env.end(), secrets.begin(), secrets.end());
    const pid_t pid = hosttest::Start({ERPHOST_PATH, "--db", (dir / "host.db").string(), "--lib", FIXTURE_PATH, "--entry",
                                       "Ex_Fixture", "--headless"},
                                      env, err);
    ASSERT_GT(pid, 0);
    const std::string seen = HeldReport(pid, report, err);
    ASSERT_NE(seen.find("waiting"), std::string::npos) << hosttest::Slurp(err);
    const std::string block = hosttest::Slurp("/proc/" + std::to_string(pid) + "/environ");
    ::kill(pid, SIGKILL);
    hosttest::Finish(pid);
    ASSERT_NE(block.find("FIXTURE_MODE=hold"), std::string::npos) << "the block was not read";
    for (const std::string& s : secrets) {
        const std::string name = s.substr(0, s.find('=')), value = s.substr(s.find('=') + 1);
        EXPECT_EQ(block.find(value), std::string::npos) << name << " is still in /proc/PID/environ";
        EXPECT_NE(block.find(name + "="), std::string::npos) << name;  // blanked where it was, not moved
    }
    EXPECT_NE(seen.find("PASSWORD=s3gr3d0-login\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("library RELP_DB_PASSWORD=propria-da-biblioteca\n"), std::string::npos) << seen;
    fs::remove_all(dir);
}

}  // namespace
