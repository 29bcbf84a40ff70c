// Installs the ERP's database objects on a connection: the per-session tables (dravo_session,
// CLAUSULA_IN) and the functions and packages of the DRAVO* schemas as registered functions.
#pragma once

namespace db {
class Connection;
}

namespace erpdb {

// Creates the ERP's tables, views, indexes and triggers in the connection's (empty) database; for
// tests that build their own fixtures. The demo database comes from erpdb::CreateDemoDatabase.
void CreateSchema(db::Connection& connection);

// Creates the session tables on `connection` (when missing) and registers every ERP function,
// procedure and table function on it. Safe to call more than once.
void Install(db::Connection& connection);

// Makes every connection opened from now on run Install; returns the db::Connection initializer
// handle (for db::Connection::RemoveInitializer). The host calls this once at start-up.
int InstallOnEveryConnection();

}  // namespace erpdb
