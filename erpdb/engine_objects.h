// Where the ERP's objects differ from one engine to another: the session tables each connection
// makes, and the embedded scripts in the engine's own words. One row per engine, found by the
// name of the engine's dialect; an engine without a row is refused by name.
#pragma once

#include <string>
#include <string_view>

namespace db {
class Connection;
class Engine;
}  // namespace db

namespace erpdb {

struct EngineObjects {
    const char* dialect;  // the engine's dialect writer's name
    // The session tables of one connection, and whatever the connection needs of its engine's
    // install before its first report.
    void (*prepareSession)(db::Connection& connection, db::Engine& engine);
    // A script of the embedded schema's words (schema.sql, demo_masters.sql) in this engine's words.
    std::string (*script)(std::string_view embedded);
    // Whether the engine's bulk load holds rows back until it finishes (a progress line says so).
    bool holdsRowsUntilFinish;
};

const EngineObjects& ObjectsOn(const db::Engine& engine);

}  // namespace erpdb
