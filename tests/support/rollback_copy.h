// A seeded database as another program keeps it: the suite's file (with its log) copied, switched
// to a rollback journal, and opened with the ERP's objects on a connection that waits `waitMs` for
// a lock, so a test can hold that lock from a second connection while a form works.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "erpdb/install.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"

namespace rollbackcopy {

inline std::unique_ptr<db::Connection> Open(const std::string& seeded, const std::filesystem::path& file, int waitMs) {
    namespace fs = std::filesystem;
    fs::copy_file(seeded, file, fs::copy_options::overwrite_existing);
    if (fs::exists(seeded + "-wal")) fs::copy_file(seeded + "-wal", file.string() + "-wal", fs::copy_options::overwrite_existing);
    db::Connection::Open(file.string())->GetEngine().Exec("PRAGMA journal_mode=DELETE");
    db::ConnectionSettings settings;
    settings.busyTimeoutMs = waitMs;
    auto own = db::Connection::Open(file.string(), settings);
    erpdb::Install(*own);
    return own;
}

}  // namespace rollbackcopy
