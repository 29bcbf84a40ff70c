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

class DatabaseError : public rtl::Exception {
public:
    explicit DatabaseError(const std::string& message, int code = 0) : rtl::Exception(message), code_(code) {}
    int Code() const { return code_; }  // ORA-style number where known (e.g. 20001, 1476), else 0

private:
    int code_;
};

}  // namespace db
