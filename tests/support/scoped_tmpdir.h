// TMPDIR set (or, given an empty name, unset) for the life of a test object, then restored, so a
// test can point the system's temporary files at a folder of its own.
#pragma once

#include <cstdlib>
#include <string>

class ScopedTmpdir {
public:
    explicit ScopedTmpdir(const std::string& dir) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old, had_ = true;
        if (dir.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~ScopedTmpdir() {
        if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    ScopedTmpdir(const ScopedTmpdir&) = delete;
    ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

private:
    std::string old_;
    bool had_ = false;
};
