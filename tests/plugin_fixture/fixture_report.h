// What the test libraries share: the environment they read and the report file (FIXTURE_REPORT)
// they write one line per call to, which the host's and the GUI tests read back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace fixture {

inline std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

inline void Report(const std::string& line) {
    std::ofstream out(Env("FIXTURE_REPORT"), std::ios::app);
    out << line << "\n";
}

}  // namespace fixture
