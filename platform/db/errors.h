// Errors of the database layer. The message always carries the engine's text (so the error form
// can ask the database for the user message) and never a password.
#pragma once

#include <string>
#include <string_view>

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

// Oracle tells a NULL that an UPDATE writes into a NOT NULL column (ORA-01407) from one an INSERT
// writes (ORA-01400); the engines word both alike, so the statement's first word decides.
inline bool IsUpdateText(std::string_view sql) {
    const size_t at = sql.find_first_not_of(" \t\r\n");
    if (at == std::string_view::npos || sql.size() < at + 7) return false;
    const std::string_view word = sql.substr(at, 7);
    static constexpr std::string_view kUpper = "UPDATE ", kLower = "update ";
    for (size_t i = 0; i < 7; ++i)
        if (word[i] != kUpper[i] && word[i] != kLower[i] && !(i == 6 && (word[i] == '\t' || word[i] == '\n' || word[i] == '"'))) return false;
    return true;
}
inline DatabaseError NullUpdateError(const DatabaseError& insertError) {
    const std::string m = insertError.what();
    const size_t at = m.find(" (");
    return DatabaseError("ORA-01407: cannot update to NULL" + (at == std::string::npos ? std::string() : m.substr(at)), 1407);
}

}  // namespace db
