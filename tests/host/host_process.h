// Starting a program of the host tests as a person's shell would: arguments without a shell, the
// test's environment (less the variables the host and the fixture read) with the given entries
// put over it, the default signal state, standard error into a file and standard output discarded.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_signals.h"

extern char** environ;

namespace hosttest {

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Starts `args` (args[0] a path) with `env` ("NAME=value", replacing inherited ones of that name);
// returns its process number, or -1. `cwd`, when given, is its working folder.
inline pid_t Start(std::vector<std::string> args, std::vector<std::string> env, const std::filesystem::path& errFile,
                   const std::filesystem::path& cwd = {}) {
    std::vector<std::string> all;
    auto overridden = [&env](const std::string& s) {
        for (const std::string& e : env) {
            const size_t n = e.find('=');
            if (n != std::string::npos && s.compare(0, n + 1, e, 0, n + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string s(*e);
        if (s.rfind("FIXTURE_", 0) != 0 && s.rfind("ERPHOST_", 0) != 0 && !overridden(s)) all.push_back(s);
    }
    all.insert(all.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    const childsig::SpawnAttr attr;
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, attr.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the process and returns its wait status.
inline int Finish(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

inline std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(folder)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace hosttest
