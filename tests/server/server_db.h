// A database of a test program's own on the test run's server (the pg_cluster fixture), made
// empty at the first use and dropped at exit, so server suites that run side by side never meet.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/engine.h"

namespace servertest {

// The fixture's connection string and login, from the environment the suite's ctest entry sets.
inline std::string ClusterString() {
    const char* s = std::getenv("ERPDB_SERVER");
    if (!s || !*s) {
        ADD_FAILURE() << "ERPDB_SERVER is not set: run the server suites through ctest (label server)";
        std::abort();
    }
    return s;
}

inline db::postgres::ServerLogin Login() {
    db::postgres::ServerLogin l;
    if (const char* u = std::getenv("ERPHOST_USER")) l.user = u;
    if (const char* p = std::getenv("ERPHOST_PASSWORD")) l.password = p;
    return l;
}

// Runs `work`, which must fail with the ORA code given; answers the error's text ("" when it ran).
template <class Work>
std::string FailureText(Work&& work, int code, const std::string& what) {
    try {
        work();
    } catch (const db::DatabaseError& err) {
        EXPECT_EQ(err.Code(), code) << what << ": " << err.what();
        return err.what();
    }
    ADD_FAILURE() << what << " ran through";
    return "";
}

// The same, the text starting with `start` (the ORA code and its words).
template <class Work>
void ExpectOra(Work&& work, int code, const std::string& start, const std::string& what) {
    const std::string text = FailureText(work, code, what);
    EXPECT_EQ(text.rfind(start, 0), 0u) << what << ": " << text;
}

class ProgramDatabase {
public:
    static ProgramDatabase& Get() {
        static ProgramDatabase db;
        return db;
    }
    // "host=DIR dbname=relp_t_PID": the fixture's string with this program's database.
    const std::string& String() const { return string_; }
    const std::string& Name() const { return name_; }
    // A session of the cluster's administrator (a superuser) on this program's database.
    std::unique_ptr<db::postgres::PostgresEngine> OpenAdmin() const {
        const char* admin = std::getenv("ERPDB_SERVER_ADMIN");
        if (!admin) throw std::runtime_error("ERPDB_SERVER_ADMIN is not set: run the server suites through ctest");
        return std::make_unique<db::postgres::PostgresEngine>(std::string(admin) + " dbname=" + name_, db::EngineOptions{}, db::postgres::ServerLogin{});
    }
    std::unique_ptr<db::postgres::PostgresEngine> Open(int busyTimeoutMs = 5000) const {
        db::EngineOptions o;
        o.busyTimeoutMs = busyTimeoutMs;
        return std::make_unique<db::postgres::PostgresEngine>(string_, o, Login());
    }

private:
    ProgramDatabase() : name_("relp_t_" + std::to_string(::getpid())) {
        const std::string cluster = ClusterString();
        db::postgres::PostgresEngine admin(cluster, {}, Login());
        admin.Exec("DROP DATABASE IF EXISTS " + name_);
        admin.Exec("CREATE DATABASE " + name_ + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
        string_ = cluster + " dbname=" + name_;  // a later dbname replaces the fixture's
    }
    ~ProgramDatabase() {
        try {
            db::postgres::PostgresEngine admin(ClusterString(), {}, Login());
            admin.Exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        } catch (...) {
            // the cluster is removed at the end of the run anyway
        }
    }
    std::string name_, string_;
};

// The first column of a statement's first row as text: "NULL", or "(nenhuma)" when it has no row.
inline std::string First(db::Engine& e, const std::string& sql) {
    auto st = e.Prepare(sql);
    if (!st->Step()) return "(nenhuma)";
    return st->ColumnKind(0) == db::StorageKind::Null ? "NULL" : st->ColumnText(0);
}

}  // namespace servertest
