// A seeded database of a test program's own on the test run's server: cloned from a template that
// holds the demo of the size asked for (the cluster's start loads the suites' size, items 300 and
// days 30; another size is loaded once, by the first program that asks, and kept for the run), and
// dropped at exit. A clone takes a moment where a load takes seconds.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "erpdb/seed.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "tests/server/server_db.h"

namespace servertest {

// The run's template of the demo with `items` and `days`, made when missing. Programs that ask at
// once wait on one lock, so the demo is loaded once.
inline std::string DemoTemplate(int64_t items = 300, int days = 30) {
    const std::string name = "relp_demo_" + std::to_string(items) + "_" + std::to_string(days);
    auto session = db::OpenEngine(ClusterString(), {});
    db::Engine& admin = *session;
    // another program may be loading a size for a minute: its lock is waited for however long
    admin.Exec("SET lock_timeout = 0");
    admin.Exec("SELECT pg_advisory_lock(46002)");
    try {
        auto exists = admin.Prepare("SELECT 1 FROM pg_database WHERE datname = $1");
        exists->BindText(1, name);
        if (!exists->Step()) {
            // loaded under another name and renamed when whole: a template is never seen half made
            const std::string loading = name + "_carga";
            exists.reset();
            admin.Exec("DROP DATABASE IF EXISTS " + loading);
            admin.Exec("CREATE DATABASE " + loading + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
            {
                auto target = db::OpenEngine(ClusterString() + " dbname=" + loading, {});
                erpdb::DemoOptions o;
                o.items = items;
                o.days = days;
                erpdb::SeedServer(*target, loading, o);
            }
            admin.Exec("ALTER DATABASE " + loading + " RENAME TO " + name);
            admin.Exec("ALTER DATABASE " + name + " IS_TEMPLATE true");
            admin.Exec("ALTER DATABASE " + name + " ALLOW_CONNECTIONS false");
        }
    } catch (...) {
        admin.Exec("SELECT pg_advisory_unlock(46002)");
        throw;
    }
    admin.Exec("SELECT pg_advisory_unlock(46002)");
    return name;
}

// A fresh database cloned from the demo template; `name` must be free.
inline void CloneDemo(const std::string& name, int64_t items = 300, int days = 30) {
    const std::string from = DemoTemplate(items, days);
    auto session = db::OpenEngine(ClusterString(), {});
    db::Engine& admin = *session;
    admin.Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
    admin.Exec("CREATE DATABASE " + name + " TEMPLATE " + from);
}

inline void DropDatabase(const std::string& name) {
    auto session = db::OpenEngine(ClusterString(), {});
    db::Engine& admin = *session;
    admin.Exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

// The program's seeded database of one size: cloned at the first use, dropped at exit.
class SeededDatabase {
public:
    static SeededDatabase& Get(int64_t items = 300, int days = 30) {
        // kept to the end: the databases are dropped by an exit handler, which runs before the
        // statics the server session uses are destroyed (they were made before it was registered)
        static auto* all = new std::map<std::pair<int64_t, int>, std::unique_ptr<SeededDatabase>>;
        auto& db = (*all)[{items, days}];
        if (!db) {
            db.reset(new SeededDatabase(items, days));
            static const bool registered = [] {
                std::atexit([] {
                    for (const auto& [size, seeded] : *all) {
                        try {
                            DropDatabase(seeded->name_);
                        } catch (...) {
                            // the cluster is removed at the end of the run anyway
                        }
                    }
                });
                return true;
            }();
            (void)registered;
        }
        return *db;
    }
    // "host=DIR dbname=relp_s_PID_...": the fixture's string with this database.
    const std::string& String() const { return string_; }
    const std::string& Name() const { return name_; }
    // A connection of the system to it (the ERP's objects are there; erpdb::Install prepares the
    // session).
    std::unique_ptr<db::Connection> Connect(db::ConnectionSettings settings = {}) const {
        return db::Connection::Open(string_, std::move(settings));
    }

private:
    SeededDatabase(int64_t items, int days)
        : name_("relp_s_" + std::to_string(::getpid()) + "_" + std::to_string(items) + "_" + std::to_string(days)) {
        CloneDemo(name_, items, days);
        string_ = ClusterString() + " dbname=" + name_;
    }
    std::string name_, string_;
};

}  // namespace servertest
