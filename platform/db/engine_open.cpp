// The engine a connection string names: a file path or ":memory:" opens the embedded engine, a
// server's connection string the server engine, with the login of the environment.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/engine.h"
#include "platform/db/sqlite/engine.h"
#include "platform/rtl/env_secret.h"

namespace db {

bool IsServerConnectionString(const std::string& connection) {
    return connection.rfind("postgresql://", 0) == 0 || connection.rfind("postgres://", 0) == 0 ||
           connection.find('=') != std::string::npos;
}

std::string ShownConnection(const std::string& connection) {
    return IsServerConnectionString(connection) ? postgres::ServerDescription(connection) : connection;
}

std::unique_ptr<Engine> OpenEngine(const std::string& connection, const EngineOptions& options) {
    if (IsServerConnectionString(connection)) {
        // The login comes apart from the string: the caller's, else the environment's, as the host's.
        postgres::ServerLogin login{options.loginUser, options.loginPassword};
        if (const char* u = std::getenv("ERPHOST_USER"); login.user.empty() && u) login.user = u;
        if (login.password.empty()) login.password = rtl::EnvSecret("ERPHOST_PASSWORD");
        return std::make_unique<postgres::PostgresEngine>(connection, options, login);
    }
    return std::make_unique<sqlite::SqliteEngine>(connection, options);
}

}  // namespace db
