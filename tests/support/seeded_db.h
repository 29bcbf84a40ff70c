// The seeded test bed the form tests share: one small demo database per test suite (an embedded
// file, or a server database when the engine is the server: seeded_engine.h), and for each test a
// connection to it with the ERP objects installed, handed to the frame, inside a transaction that
// the tear-down rolls back, so each test's own rows go away with it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "frame/data/database.h"
#include "platform/db/connection.h"
#include "tests/frame_forms/frame_fixture.h"
#include "tests/support/seeded_engine.h"

class SeededDbTest : public FrameTest {
protected:
    static std::filesystem::path& Dir() {
        static std::filesystem::path d;
        return d;
    }
    // The seeded database's connection string: the file in Dir(), or a server database.
    static std::string& Banco() {
        static std::string b;
        return b;
    }
    // `prefix` names the program's folder in the temporary directory; `items` and `days` size the
    // seeded calendar (the statements need more rows than the small default).
    static void CreateSeededDb(const std::string& prefix, int64_t items = 300, int days = 30) {
        Dir() = std::filesystem::temp_directory_path() / (prefix + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir());
        erpdb::DemoOptions o;
        o.items = items;
        o.days = days;
        Banco() = seeded::SeedDemo(Dir(), o);
    }
    static void TearDownTestSuite() {
        seeded::Drop(Banco());
        std::filesystem::remove_all(Dir());
    }

    void SetUp() override {
        conn = db::Connection::Open(Banco());
        erpdb::Install(*conn);
        frame::SetDatabaseConnection(conn.get());
        conn->StartTransaction();
    }
    void TearDown() override {
        FrameTest::TearDown();
        if (conn->InTransaction()) conn->Rollback();
        frame::SetDatabaseConnection(nullptr);
    }

    std::unique_ptr<db::Connection> conn;
};
