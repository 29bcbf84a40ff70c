// The report entry points a library file offers, read from its dynamic symbol table without
// loading it, so --help and the host's menu can list them before any start-up work runs.
#pragma once

#include <string>
#include <vector>

namespace host {

// The functions the library defines and exports whose names start with "Ex_", sorted by name;
// HostError naming the file when it cannot be read or is no 64-bit shared library.
std::vector<std::string> LibraryEntryPoints(const std::string& path);

}  // namespace host
