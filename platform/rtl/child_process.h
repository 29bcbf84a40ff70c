// What a child program (the spooler, the desktop's opener, the office suite) is started with: our
// environment less every variable whose name holds PASSWORD, SECRET or TOKEN, and no shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// True for a variable name that may carry a secret (any letter case).
bool IsSecretVariable(std::string_view name);

// The process's environment without its secret variables, as an execve-style array.
class ChildEnvironment {
public:
    ChildEnvironment();
    ChildEnvironment(const ChildEnvironment&) = delete;
    ChildEnvironment& operator=(const ChildEnvironment&) = delete;
    char* const* Get() const { return ptrs_.data(); }
    // The value of a variable kept (the PATH the program is looked up in); empty when absent.
    std::string Value(std::string_view name) const;

private:
    std::vector<std::string> vars_;
    std::vector<char*> ptrs_;
};

// The file a program name runs: itself when it holds a '/', else the first executable of that name
// in PATH; empty when there is none.
std::string FindProgram(const std::string& name, const ChildEnvironment& env);

// Starts argv[0] with the cleaned environment, its standard streams on /dev/null, in a session of
// its own, and returns without waiting for it: true once it runs, false when it could not start.
// It is not our child (it belongs to the system's reaper), so it never lingers as a zombie.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace rtl
