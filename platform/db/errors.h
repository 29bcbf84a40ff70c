// Errors of the database layer. The message always carries the engine's text (so the error form
// can ask the database for the user message) and never a password.
#pragma once

#include <string>

#include "platform/rtl/exception.h"

namespace db {

// The code of an error that says the file (or server database) holds no database of the engine;
// its text is the engine's own.
constexpr int kNotADatabase = -1;

class DatabaseError : public rtl::Exception {
public:
    explicit DatabaseError(const std::string& message, int code = 0) : rtl::Exception(message), code_(code) {}
    int Code() const { return code_; }  // ORA-style number where known (e.g. 20001, 1476), else 0

private:
    int code_;
};

}  // namespace db
