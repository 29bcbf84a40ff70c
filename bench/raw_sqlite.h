// The embedded engine's own handle of a connection, for the benches whose baseline is raw SQLite
// run on that same connection (its data, temporary tables and installed functions). Only benches
// reach past the engine interface this way.
#pragma once

#include "platform/db/connection.h"
#include "platform/db/sqlite/engine.h"

namespace relp_bench {

inline sqlite3* RawHandle(db::Connection& c) { return dynamic_cast<db::sqlite::SqliteEngine&>(c.GetEngine()).Handle(); }

}  // namespace relp_bench
