// The server's errors in the system's words: its SQLSTATE codes as the ORA codes and texts the
// embedded engine's errors give, the server's own text kept after them.
#pragma once

#include <string>

#include "platform/db/errors.h"

namespace db::postgres {

struct ServerFailure {
    std::string sqlstate;  // five characters, "" when the session gave none (a lost connection)
    std::string message;   // the server's primary text
    std::string server;    // ServerDescription of the session
    int lockTimeoutMs = 0;
    bool connectionLost = false;
};

DatabaseError ServerError(const ServerFailure& failure);

// A text of the server or its client library on one line, for a message: line breaks as spaces,
// trailing white space dropped.
std::string OneLine(std::string s);

}  // namespace db::postgres
