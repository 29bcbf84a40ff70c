// The engine a connection string names: a file path or ":memory:" opens the embedded engine; a
// server's connection string is refused with what to do, until a server engine joins here.
#include <memory>
#include <string>

#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/sqlite_engine.h"

namespace db {

bool IsServerConnectionString(const std::string& connection) {
    return connection.rfind("postgresql://", 0) == 0 || connection.rfind("postgres://", 0) == 0 ||
           connection.find('=') != std::string::npos;
}

std::unique_ptr<Engine> OpenEngine(const std::string& connection, const EngineOptions& options) {
    // The server's address is shown, never the rest of the string, which may carry a password.
    if (IsServerConnectionString(connection))
        throw DatabaseError("Esta versão não traz o acesso a servidores de banco de dados; indique o caminho de um arquivo de banco de dados.");
    return std::make_unique<SqliteEngine>(connection, options);
}

}  // namespace db
