// The children of the tests start with no signal ignored and none blocked even when the test
// program itself was started with SIGINT and SIGTERM ignored (a script's background job) and a
// signal blocked: the kernel's own account of the child (/proc/PID/status) is read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/host/host_process.h"
#include "tests/support/child_signals.h"

namespace fs = std::filesystem;

namespace {

// The test program as a background job starts it: SIGINT and SIGTERM ignored, SIGUSR1 blocked;
// all put back when the object goes.
class StartedIgnoring {
public:
    StartedIgnoring() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        ::sigaction(SIGINT, &ign, &int_);
        ::sigaction(SIGTERM, &ign, &term_);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        ::sigprocmask(SIG_BLOCK, &usr1, &mask_);
    }
    ~StartedIgnoring() {
        ::sigaction(SIGINT, &int_, nullptr);
        ::sigaction(SIGTERM, &term_, nullptr);
        ::sigprocmask(SIG_SETMASK, &mask_, nullptr);
    }
    StartedIgnoring(const StartedIgnoring&) = delete;
    StartedIgnoring& operator=(const StartedIgnoring&) = delete;

private:
    struct sigaction int_ {}, term_ {};
    sigset_t mask_;
};

// The signals 1 to 31 of a "SigIgn:" or "SigBlk:" line of a status text, one bit each (bit 0 is
// signal 1); all ones when the line is absent. The C library keeps two signals above them for
// itself, and posix_spawn leaves those ignored.
uint64_t Mask(const std::string& status, const std::string& field) {
    const size_t at = status.find(field + ":\t");
    if (at == std::string::npos) return ~uint64_t{0};
    return std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16) & 0x7fffffffu;
}

}  // namespace

TEST(ChildSignals, AStartedProgramHasNoSignalIgnoredOrBlocked) {
    const fs::path dir = fs::temp_directory_path() / ("relp_child_signals_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path err = dir / "status.txt";
    {
        StartedIgnoring ignoring;
        // What the test program itself now has, so that the check below means something.
        ASSERT_EQ(Mask(hosttest::Slurp("/proc/self/status"), "SigIgn") & ((1u << (SIGINT - 1)) | (1u << (SIGTERM - 1))),
                  (1u << (SIGINT - 1)) | (1u << (SIGTERM - 1)));
        // cat reads its own status: the shell execs it in place, with the state it was given.
        const pid_t pid = hosttest::Start({"/bin/sh", "-c", "exec cat /proc/self/status >&2"}, {}, err);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(hosttest::Finish(pid), 0);
    }
    const std::string status = hosttest::Slurp(err);
    EXPECT_EQ(Mask(status, "SigIgn"), 0u) << status;
    EXPECT_EQ(Mask(status, "SigBlk"), 0u) << status;
    fs::remove_all(dir);
}

TEST(ChildSignals, AForkedChildPutsIgnoredSignalsBackAndKeepsItsHandlers) {
    StartedIgnoring ignoring;
    struct sigaction mine {}, before {};
    mine.sa_handler = [](int) {};
    sigemptyset(&mine.sa_mask);
    ::sigaction(SIGUSR2, &mine, &before);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        childsig::ResetAfterFork();
        struct sigaction now {};
        int bad = 0;
        for (int sig : {SIGINT, SIGTERM}) {
            ::sigaction(sig, nullptr, &now);
            if (now.sa_handler != SIG_DFL) bad |= 1;
        }
        ::sigaction(SIGUSR2, nullptr, &now);
        if (now.sa_handler != mine.sa_handler) bad |= 2;
        sigset_t mask;
        ::sigprocmask(SIG_SETMASK, nullptr, &mask);
        if (sigismember(&mask, SIGUSR1)) bad |= 4;
        ::_exit(bad);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::sigaction(SIGUSR2, &before, nullptr);
    ASSERT_TRUE(WIFEXITED(status));
    // 1: an ignored signal stayed ignored; 2: the program's own handler was lost; 4: still blocked.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
