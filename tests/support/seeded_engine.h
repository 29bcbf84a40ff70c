// Where a report suite's seeded demo data lives. By default an embedded file in the suite's folder;
// with RELP_TEST_ENGINE=server (the suites' second ctest entries), a fresh database of the test
// run's server seeded with the same options, so both engines are checked against one set of
// expected figures. Each suite gets a clone of the run's template of its size (loaded once per run).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "erpdb/seed.h"
#include "platform/db/engine.h"
#include "tests/server/seeded_server_db.h"

namespace seeded {

// The suites' second entries set RELP_TEST_ENGINE=server next to the cluster's ERPDB_SERVER.
inline bool OnServer() {
    const char* e = std::getenv("RELP_TEST_ENGINE");
    return e && std::string(e) == "server";
}

namespace detail {

// The suites' databases on the server, each a clone of the run's template of its size; those
// still there when the program ends are dropped.
class ServerDatabases {
public:
    static ServerDatabases& Get() {
        // kept to the end: an exit handler registered after the first clone drops what is left,
        // before the statics the server session made are destroyed
        static auto* d = new ServerDatabases;
        return *d;
    }
    std::string Fresh(const erpdb::DemoOptions& o) {
        if (o.seed != erpdb::DemoOptions{}.seed || o.firstDay != erpdb::DemoOptions{}.firstDay) {
            ADD_FAILURE() << "the server's demo templates hold the default seed and first day only";
            std::abort();
        }
        const std::string name = "relp_r_" + std::to_string(::getpid()) + "_" + std::to_string(++count_);
        servertest::CloneDemo(name, o.items, o.days);
        made_.push_back(name);
        static const bool registered = (std::atexit([] { Get().DropAll(); }), true);
        (void)registered;
        return String(name);
    }
    void Drop(const std::string& connection) {
        for (auto it = made_.begin(); it != made_.end(); ++it)
            if (String(*it) == connection) {
                servertest::DropDatabase(*it);
                made_.erase(it);
                return;
            }
    }

private:
    void DropAll() {
        for (const auto& n : made_) {
            try {
                servertest::DropDatabase(n);
            } catch (...) {
                // the cluster is removed at the end of the run anyway
            }
        }
        made_.clear();
    }
    static std::string String(const std::string& name) { return servertest::ClusterString() + " dbname=" + name; }
    std::vector<std::string> made_;
    int count_ = 0;
};

}  // namespace detail

// Seeds the demo data of `o` and answers where it is: the file `dir/erp.db`, or on the server a
// fresh database's connection string (the login comes from the environment, as the host's).
inline std::string SeedDemo(const std::filesystem::path& dir, const erpdb::DemoOptions& o) {
    if (OnServer()) return detail::ServerDatabases::Get().Fresh(o);
    const std::string file = (dir / "erp.db").string();
    erpdb::CreateDemoDatabase(file, o);
    return file;
}

// Removes what SeedDemo made: the server's database (the file goes with the suite's folder).
inline void Drop(const std::string& connection) {
    if (OnServer() && db::IsServerConnectionString(connection)) detail::ServerDatabases::Get().Drop(connection);
}

}  // namespace seeded
