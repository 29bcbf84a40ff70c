// How the host calls a report library's exports, bound by name with dlsym: DBSync takes three
// pointer-sized slots and reads the second (the host's db::Connection*), each entry point takes
// two and reads the second (one byte, nonzero = modal), LibExit takes none and returns a result
// that means nothing (the host drops it; the pointer type must still match the export's).
#pragma once

#include <cstdint>

extern "C" {
typedef void (*TDBSyncProc)(void* reserved1, void* databaseHandle, void* reserved3);
typedef void (*TEntryPointProc)(void* reserved, uint8_t modal);
typedef int (*TLibExitProc)(void);
}

namespace rtl {
inline constexpr const char* kDBSyncExport = "DBSync";
inline constexpr const char* kLibExitExport = "LibExit";
// Set by a host that plays the same script on forms of its own: the index of the next step, which
// every player in the process reads before a step and writes after it, so no step plays twice.
inline constexpr const char* kScriptStepEnv = "RELP_SCRIPT_PASSO";
// The host's --script reaches a library in this environment variable; at LibExit the library
// leaves the steps it never played, one a line, in the second, and the host fails the run.
inline constexpr const char* kScriptEnv = "RELP_SCRIPT";
inline constexpr const char* kScriptPendingEnv = "RELP_SCRIPT_PENDENTE";
// Set (to "1") by a host that runs on a desktop: without a script, the library shows its forms in
// windows there and a person answers them.
inline constexpr const char* kDesktopEnv = "RELP_DESKTOP";
}  // namespace rtl
