// TMPDIR set (or, given an empty name, unset) for the life of a test object, then restored, so a
// test can point the system's temporary files at a folder of its own.
#pragma once

#include <string>

#include "tests/support/stand_ins.h"

class ScopedTmpdir : public standin::ScopedEnv {
public:
    explicit ScopedTmpdir(const std::string& dir)
        : ScopedEnv("TMPDIR", dir.empty() ? nullptr : dir.c_str()) {}
};
