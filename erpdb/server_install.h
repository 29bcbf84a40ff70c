// The ERP's objects on a database server: schemas, tables, views and indexes made from the embedded
// scripts (server_ddl.h), the functions and packages of server/funcoes.sql, the error-message rules
// of mensagens_erro.tsv, and the role DRAVO_USER with its grants (server/papel.sql).
#pragma once

#include <string>
#include <vector>

namespace db {
class Engine;
}

namespace erpdb {

struct ServerInstallOptions {
    // The role's password, stored as a salted hash; empty leaves SET ROLE refused, as on the
    // embedded engine without the setting. Never put into a statement's text.
    std::string rolePassword;
    // Login users made members of DRAVO_USER that do not inherit it.
    std::vector<std::string> loginUsers;
};

// The role password from ERPHOST_ROLE_PASSWORD, the setting the embedded engine checks SET ROLE by.
ServerInstallOptions ServerInstallOptionsFromEnvironment();

// Everything but the password, as one script of the server's statements; may run again.
std::string ServerInstallSql();
// The same in two steps, for rows loaded between them: every object but the indexes, then the
// indexes (and what indexes.sql adds after a load).
std::string ServerObjectsSql();
std::string ServerIndexSql();

// The temporary tables of one connection (dravo_session, clausula_in in pg_temp) with their grant
// to the role; each connection runs it once before its first report.
std::string ServerSessionSql();

// Runs the install script on `engine` (a server connection), then stores the role password by a bind
// and makes the login users members of the role. Throws rtl::Exception with the server's text.
void InstallServer(db::Engine& engine, const ServerInstallOptions& options = ServerInstallOptionsFromEnvironment());
// The objects but the indexes, with the role's members and password, inside the transaction the
// caller has open (a load follows before the indexes).
void InstallServerObjects(db::Engine& engine, const ServerInstallOptions& options);

}  // namespace erpdb
