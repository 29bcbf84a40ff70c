// Where a report suite's seeded demo data lives. By default an embedded file in the suite's folder;
// with RELP_TEST_ENGINE=server (the suites' second ctest entries), a fresh database of the test
// run's server seeded with the same options, so both engines are checked against one set of
// expected figures. Seeded data of one size is made once per program and copied for each suite.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "erpdb/seed.h"
#include "erpdb/server_install.h"
#include "platform/db/connection.h"
#include "platform/db/dialect_pg_writer.h"
#include "platform/db/engine.h"
#include "platform/db/postgres_engine.h"

namespace seeded {

// The suites' second entries set RELP_TEST_ENGINE=server next to the cluster's ERPDB_SERVER.
inline bool OnServer() {
    const char* e = std::getenv("RELP_TEST_ENGINE");
    return e && std::string(e) == "server";
}

namespace detail {

inline std::string Cluster() {
    const char* s = std::getenv("ERPDB_SERVER");
    if (!s || !*s) {
        ADD_FAILURE() << "RELP_TEST_ENGINE=server without ERPDB_SERVER: run the server entries through ctest (label server)";
        std::abort();
    }
    return s;
}

inline db::ServerLogin Login() {
    db::ServerLogin l;
    if (const char* u = std::getenv("ERPHOST_USER")) l.user = u;
    if (const char* p = std::getenv("ERPHOST_PASSWORD")) l.password = p;
    return l;
}

// Every table of a seeded embedded database copied into the server's tables of the same names,
// each value as the kind it is.
inline void CopyTables(db::Engine& from, db::Engine& to) {
    to.Begin();
    for (const auto& table : from.RelationNames(db::Engine::Relations::Tables)) {
        const auto columns = from.TableColumns(table);
        if (columns.empty() || to.TableColumns(table).empty()) continue;
        std::string names, marks, select;
        for (size_t i = 0; i < columns.size(); ++i) {
            names += (i ? ", " : "") + columns[i].first;
            marks += (i ? ", $" : "$") + std::to_string(i + 1);
            select += (i ? ", \"" : "\"") + columns[i].first + "\"";
        }
        auto read = from.Prepare("SELECT " + select + " FROM \"" + table + "\"");
        auto write = to.Prepare("INSERT INTO " + db::dialect::tree::PgTableName(table) + " (" + names + ") VALUES (" + marks + ")");
        while (read->Step()) {
            write->Reset();
            write->ClearBindings();
            for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
                switch (read->ColumnKind(i)) {
                    case db::StorageKind::Null: write->BindNull(i + 1); break;
                    case db::StorageKind::Integer: write->BindInt(i + 1, read->ColumnInt(i)); break;
                    case db::StorageKind::Float: write->BindFloat(i + 1, read->ColumnFloat(i)); break;
                    case db::StorageKind::Text: write->BindText(i + 1, read->ColumnView(i)); break;
                    case db::StorageKind::Blob: write->BindBlob(i + 1, read->ColumnText(i)); break;
                }
            }
            write->Step();
        }
    }
    to.Commit();
}

// The program's databases on the server: a seeded template per size, and the suites' copies of
// them; all dropped when the program ends.
class ServerDatabases {
public:
    static ServerDatabases& Get() {
        static ServerDatabases d;
        return d;
    }
    std::string Fresh(const erpdb::DemoOptions& o) {
        const std::string tpl = Template(o);
        const std::string name = Prefix() + "_" + std::to_string(++count_);
        Admin().Exec("CREATE DATABASE " + name + " TEMPLATE " + tpl);
        made_.push_back(name);
        return String(name);
    }
    void Drop(const std::string& connection) {
        for (auto it = made_.begin(); it != made_.end(); ++it)
            if (String(*it) == connection) {
                Admin().Exec("DROP DATABASE IF EXISTS " + *it + " WITH (FORCE)");
                made_.erase(it);
                return;
            }
    }
    ~ServerDatabases() {
        try {
            for (const auto& n : made_) Admin().Exec("DROP DATABASE IF EXISTS " + n + " WITH (FORCE)");
            for (const auto& [k, n] : templates_) Admin().Exec("DROP DATABASE IF EXISTS " + n + " WITH (FORCE)");
        } catch (...) {
            // the cluster is removed at the end of the run anyway
        }
    }

private:
    using Key = std::tuple<int64_t, int, uint64_t, double>;
    static std::string Prefix() { return "relp_r_" + std::to_string(::getpid()); }
    static std::string String(const std::string& name) { return Cluster() + " dbname=" + name; }
    db::PostgresEngine& Admin() {
        if (!admin_) admin_ = std::make_unique<db::PostgresEngine>(Cluster(), db::EngineOptions{}, Login());
        return *admin_;
    }
    // The ERP's objects and the demo rows of `o`, seeded once per size into a database the copies
    // are made from (a template takes no sessions while it is copied: the seeding one is closed).
    std::string Template(const erpdb::DemoOptions& o) {
        const Key key{o.items, o.days, o.seed, o.firstDay};
        if (auto it = templates_.find(key); it != templates_.end()) return it->second;
        const std::string name = Prefix() + "_modelo_" + std::to_string(templates_.size() + 1);
        Admin().Exec("DROP DATABASE IF EXISTS " + name);
        Admin().Exec("CREATE DATABASE " + name + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
        templates_[key] = name;
        {
            db::PostgresEngine server(String(name), db::EngineOptions{}, Login());
            erpdb::InstallServer(server, erpdb::ServerInstallOptionsFromEnvironment());
            auto embedded = db::Connection::Open(":memory:");
            erpdb::SeedDemo(*embedded, o);
            CopyTables(embedded->GetEngine(), server);
            server.Exec("ANALYZE");
        }
        return name;
    }

    std::unique_ptr<db::PostgresEngine> admin_;
    std::map<Key, std::string> templates_;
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
