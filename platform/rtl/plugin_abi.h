// How the host calls a report library's exports, bound by name with dlsym: DBSync takes three
// pointer-sized slots and reads the second (the host's db::Connection*), each entry point takes
// two and reads the second (one byte, nonzero = modal), LibExit takes none.
#pragma once

#include <cstdint>

extern "C" {
typedef void (*TDBSyncProc)(void* reserved1, void* databaseHandle, void* reserved3);
typedef void (*TEntryPointProc)(void* reserved, uint8_t modal);
typedef void (*TLibExitProc)(void);
}

namespace rtl {
inline constexpr const char* kDBSyncExport = "DBSync";
inline constexpr const char* kLibExitExport = "LibExit";
}  // namespace rtl
