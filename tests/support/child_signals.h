// The signal state every child of a test starts with: no signal ignored, none blocked, whatever
// the runner left the test program with. A script's background job starts with SIGINT ignored,
// and an ignored signal survives fork and exec, so a child would otherwise shrug off a test's kill.
#pragma once

#include <signal.h>
#include <spawn.h>

namespace childsig {

// For posix_spawn: every signal back to its default action and an empty mask in the child.
inline void Defaults(posix_spawnattr_t& attr) {
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// Right after fork, in the child: the ignored signals back to their default action and the mask
// emptied. Handlers the program installed itself (the sanitizers') stay; exec drops them anyway.
// Only async-signal-safe calls.
inline void ResetAfterFork() {
    for (int sig = 1; sig < NSIG; ++sig) {
        struct sigaction now {};
        if (sig == SIGKILL || sig == SIGSTOP || ::sigaction(sig, nullptr, &now) != 0) continue;
        if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN) {
            struct sigaction def {};
            def.sa_handler = SIG_DFL;
            sigemptyset(&def.sa_mask);
            ::sigaction(sig, &def, nullptr);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// A spawn attribute that carries Defaults and is destroyed with the object.
class SpawnAttr {
public:
    SpawnAttr() {
        posix_spawnattr_init(&attr_);
        Defaults(attr_);
    }
    ~SpawnAttr() { posix_spawnattr_destroy(&attr_); }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

}  // namespace childsig
