// A folder made different for one child process only: a private mount namespace (tests run as
// root) where the folder is bind-mounted read-only or replaced by a small tmpfs, the body run there
// and what it wrote handed back. Where no namespace can be made the caller skips, saying why.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tests/support/child_signals.h"

namespace privatemount {

// How the folder changes inside the namespace: false when the system refuses it.
inline bool ReadOnly(const std::filesystem::path& folder) {
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}
inline std::function<bool(const std::filesystem::path&)> Tmpfs(const std::string& size) {
    return [size](const std::filesystem::path& folder) {
        const std::string options = "size=" + size + ",mode=0755";
        return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
    };
}

// Runs `body` in a child process once `setup` succeeded there. Returns what the body returned (an
// exception's text after "exceção: "), or nullopt when the setup failed.
inline std::optional<std::string> InChild(const std::function<bool()>& setup, const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid == 0) {
        childsig::ResetAfterFork();
        ::close(fds[0]);
        std::string out;
        if (!setup()) ::_exit(3);
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exceção: ") + e.what();
        }
        if (::write(fds[1], out.data(), out.size()) < 0) ::_exit(4);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 3) return std::nullopt;
    return out;
}

// Runs `body` in a child process whose private mount namespace has `folder` changed by `change`;
// nullopt when the namespace or the mount cannot be made here.
inline std::optional<std::string> In(const std::filesystem::path& folder,
                                     const std::function<bool(const std::filesystem::path&)>& change,
                                     const std::function<std::string()>& body) {
    return InChild(
        [&] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   change(folder);
        },
        body);
}

}  // namespace privatemount
