// The demo-data generator: a deterministic ERP database (companies, customers, products, orders,
// invoices, returns, purchases, stock, receivables, payables, bank and accounting movements over two
// years) written in one bulk transaction. Same options, same file contents.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "erpdb/server_install.h"
#include "platform/rtl/datetime.h"

namespace db {
class Connection;
class Engine;
}

namespace erpdb {

struct DemoOptions {
    int64_t items = 20000;  // outbound invoice items; every other volume follows from it
    uint64_t seed = 1;
    rtl::TDateTime firstDay = 45658;  // 01/01/2025
    int days = 730;                   // two years
    // Progress lines ("itens: 50000/100000"); none when empty.
    std::function<void(const std::string&)> progress;
};

struct DemoStats {
    int64_t rows = 0;                        // rows inserted over all tables
    std::map<std::string, int64_t> tables;   // rows per table
};

// Fills the empty database open on `connection` (schema, rows, indexes) inside one savepoint: all
// or nothing.
DemoStats SeedDemo(db::Connection& connection, const DemoOptions& options = {});

// Writes the demo database to `path` (replacing it). The file is built beside the target and moved
// into place only when complete, so a failure never leaves a half-written database at `path`.
DemoStats CreateDemoDatabase(const std::string& path, const DemoOptions& options = {});

// Installs the ERP's objects into the empty server database `engine` is a session of and loads the
// same rows as CreateDemoDatabase writes for the same options, in one transaction: a failure leaves
// the database as it was. The indexes come after the rows, then the statistics. `shown` names the
// server in the progress lines and messages (never the login). Throws rtl::Exception.
DemoStats SeedServer(db::Engine& engine, const std::string& shown, const DemoOptions& options = {},
                     const ServerInstallOptions& install = ServerInstallOptionsFromEnvironment());

// Moves every sequence behind a key of the ERP's tables past the largest key loaded.
void AdvanceServerSequences(db::Engine& engine);

}  // namespace erpdb
