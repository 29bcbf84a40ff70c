// Errors of the database layer. The message always carries the engine's text (so the error form
// can ask the database for the user message) and never a password.
#pragma once

#include <string>

#include "platform/rtl/exception.h"

namespace db {

// The code of an error that says the file (or server database) holds no database of the engine;
// its text is the engine's own.
constexpr int kNotADatabase = -1;
// Another program holds the database's write lock past the connection's wait: a healthy file, to be
// tried again. Oracle's "resource busy" number, which the ERP's code knows.
constexpr int kLocked = 54;
// The database needs files beside it (a WAL log) that its read-only folder cannot take.
constexpr int kReadOnlyFolder = -2;
// The storage under a sound database failed it: its folder is full, the disk answered with an
// error, or the file may not grow. Oracle's numbers for the same faults.
constexpr int kStorageFull = 1653, kStorageError = 1114, kStorageCannotGrow = 1144;
// A fault of the file's surroundings (a lock, its folder, its disk), not of what the file holds.
inline bool IsSoundFileFault(int code) {
    return code == kLocked || code == kReadOnlyFolder || code == kStorageFull || code == kStorageError ||
           code == kStorageCannotGrow;
}

class DatabaseError : public rtl::Exception {
public:
    explicit DatabaseError(const std::string& message, int code = 0) : rtl::Exception(message), code_(code) {}
    int Code() const { return code_; }  // ORA-style number where known (e.g. 20001, 1476), else 0

private:
    int code_;
};

}  // namespace db
