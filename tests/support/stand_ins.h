// Programs the system starts (printers, openers, the office suite) as small scripts of a test's
// own, and PATH pointed at them for the life of a test object, so a test meets the stand-ins it
// wrote and never what the machine happens to have installed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace standin {

// Writes `dir/name`, an executable shell script of `body` that finds the usual tools after the
// PATH it was given (which may name only the stand-ins' folder).
inline void Write(const std::filesystem::path& dir, const std::string& name, const std::string& body) {
    std::filesystem::create_directories(dir);
    const auto path = dir / name;
    std::ofstream(path) << "#!/bin/sh\nPATH=\"$PATH:/usr/bin:/bin\"\n" << body;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// An environment variable set to `value` while the object lives, then restored (or unset again).
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    // A null value unsets the variable while the object lives.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
        else ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

// PATH set to `path` while the object lives, then restored.
class ScopedPath : public ScopedEnv {
public:
    explicit ScopedPath(const std::string& path) : ScopedEnv("PATH", path) {}
};

}  // namespace standin
