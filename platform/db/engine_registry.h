// How an engine joins the database layer: the entry it hands the registry, by which a connection
// string opens it and is shown. The registry (engine_open.cpp) lists every engine explicitly; the
// embedded one is linked into the runtime, a server's is a library of its own loaded beside it.
#pragma once

#include <memory>
#include <string>

#include "platform/db/engine.h"

namespace db {

struct EngineEntry {
    std::unique_ptr<Engine> (*open)(const std::string& connection, const EngineOptions& options);
    // The connection as messages and logs show it (ShownConnection).
    std::string (*shown)(const std::string& connection);
};

}  // namespace db

// The symbol a server engine's library gives its entry by.
extern "C" {
using RelpEngineEntryFn = const db::EngineEntry* (*)();
}
