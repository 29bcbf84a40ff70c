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
// bulk load, every row written when it returns; the scripts and names in the engine's own words
// (engine_objects.h).
void LoadDemoRows(db::Engine& engine, const DemoOptions& options, DemoStats& stats);

}  // namespace erpdb
