// The demo generator's rows, shared by the seed of a database file and the seed of a server.
#pragma once

#include "erpdb/seed.h"

namespace db {
class Engine;
}

namespace erpdb {

// Refuses options that give no sensible demo (negative items, a period under 30 days).
void CheckDemoOptions(const DemoOptions& options);

// Writes the reference rows and the generated ones into the empty tables of `engine` through its
// bulk load, every row written when it returns. `server`: the engine is a server's, whose scripts
// and names are its own.
void LoadDemoRows(db::Engine& engine, const DemoOptions& options, DemoStats& stats, bool server);

}  // namespace erpdb
