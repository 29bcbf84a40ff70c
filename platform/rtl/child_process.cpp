// Child programs: the cleaned environment, the program's look-up in PATH and a start that does not
// wait (a double fork whose exec failure comes back through a close-on-exec pipe).
#include "platform/rtl/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// Declared here for direct access to the process's environment array, which ChildEnvironment
// copies from.
extern char** environ;

namespace rtl {

// Only ASCII letters are upper-cased, so the test ignores their case and matches anywhere in the
// name: "db_password_file" becomes "DB_PASSWORD_FILE", which holds PASSWORD, and "MYTOKENS" is
// caught too.
bool IsSecretVariable(std::string_view name) {
    std::string up(name);
    for (char& c : up)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const char* word : {"PASSWORD", "SECRET", "TOKEN"})
        if (up.find(word) != std::string::npos) return true;
    return false;
}

ChildEnvironment::ChildEnvironment() {
    for (char** e = environ; e && *e; ++e) {
        std::string_view v(*e);
        const size_t eq = v.find('=');
        // The name is the text before the first '='; an entry without '=' is tested whole.
        if (IsSecretVariable(v.substr(0, eq == std::string_view::npos ? v.size() : eq))) continue;
        vars_.emplace_back(v);
    }
    // The pointers are taken only once vars_ has stopped growing, because a reallocation moves the
    // strings and can change their data() addresses. For the same reason copying is deleted.
    for (std::string& v : vars_) ptrs_.push_back(v.data());
    // execve needs the array to end with a null pointer.
    ptrs_.push_back(nullptr);
}

std::string ChildEnvironment::Value(std::string_view name) const {
    // The name must be followed at once by '=', so "PATH" does not match "PATHEXT=...". An absent
    // variable and an empty value both give "".
    for (const std::string& v : vars_)
        if (v.size() > name.size() && v[name.size()] == '=' && v.compare(0, name.size(), name) == 0)
            return v.substr(name.size() + 1);
    return "";
}

std::string FindProgram(const std::string& name, const ChildEnvironment& env) {
    auto runnable = [](const std::string& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    };
    if (name.empty()) return "";
    // A name with a slash is taken as a path as it stands and never searched for in PATH.
    if (name.find('/') != std::string::npos) return runnable(name) ? name : "";
    std::string path = env.Value("PATH");
    // This default is used when PATH is absent or empty.
    if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
    size_t b = 0;
    // Using <= lets a trailing empty entry be visited: for "/bin:", "/bin" is tried first, then
    // b=5 and e=5 give ".", then b=6 ends the loop.
    while (b <= path.size()) {
        size_t e = path.find(':', b);
        if (e == std::string::npos) e = path.size();
        // An empty PATH entry (a leading, trailing or doubled colon) stands for the current
        // directory.
        const std::string dir = e > b ? path.substr(b, e - b) : ".";
        const std::string candidate = dir + "/" + name;
        if (runnable(candidate)) return candidate;
        b = e + 1;
    }
    return "";
}

bool StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    ChildEnvironment env;
    const std::string program = FindProgram(argv[0], env);
    if (program.empty()) return false;
    // execve takes non-const char*, so the arguments are copied into strings the pointers may
    // refer to.
    std::vector<std::string> args = argv;
    std::vector<char*> ptrs;
    for (std::string& a : args) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    int report[2];
    // Because of O_CLOEXEC, a successful execve closes the grandchild's write end without writing.
    // The parent then reads end-of-file, while any failure first writes its errno.
    if (::pipe2(report, O_CLOEXEC) != 0) return false;
    // Everything the children need is made here: after fork they call only async-signal-safe functions.
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        const pid_t child = ::fork();
        // The middle process exits at once, so the parent's waitpid returns quickly and the
        // grandchild is handed to the system's reaper.
        if (child != 0) {
            // A failed second fork is reported through the pipe like a failed exec.
            if (child < 0) {
                int err = errno;
                (void)!::write(report[1], &err, sizeof err);
            }
            ::_exit(0);
        }
        int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            // The extra descriptor is closed only when it is not one of 0, 1 or 2.
            if (null > 2) ::close(null);
        }
        ::execve(program.c_str(), ptrs.data(), env.Get());
        int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // waitpid is retried when a signal interrupts it; this reaps the middle process.
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    // The read returns only when every write end is closed: the middle's at its exit, the
    // grandchild's at exec or exit.
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // Only n == 0 (end-of-file, no errno sent) counts as started. Data read, or a read error,
    // gives false.
    return n == 0;
}

}  // namespace rtl
