// Storage that fails a sound database: a full folder (a small tmpfs in a private mount namespace)
// under a rollback-journal and a WAL database, and a file that may not grow (the process's file
// size limit). Each is named with its folder or file and its reason, never as an internal error,
// and the database reads as it was once the write was refused.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "tests/support/private_mount.h"

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path;
    explicit Folder(const std::string& name) {
        path = fs::temp_directory_path() / ("relp_storage_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

// A database of one table and a row, closed (a WAL database leaves no -wal or -shm behind).
void MakeDatabase(const fs::path& file, bool wal) {
    db::ConnectionSettings s;
    s.walMode = wal;
    auto c = db::Connection::Open(file.string(), s);
    c->Execute("CREATE TABLE DRAVO.T (A NUMBER, S VARCHAR2(4000))");
    c->Execute("INSERT INTO DRAVO.T (A, S) VALUES (1, 'um')");
}

// Writes into the folder until the system says it is full.
void Fill(const fs::path& folder) {
    const int fd = ::open((folder / "enchimento").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(16384, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    // What a partial block leaves, byte by byte.
    while (fd >= 0 && ::write(fd, "x", 1) > 0) {
    }
    if (fd >= 0) ::close(fd);
}

std::string Outcome(const std::function<void()>& f) {
    try {
        f();
        return "ok";
    } catch (const db::DatabaseError& e) {
        return std::to_string(e.Code()) + " " + e.what();
    }
}

std::string Count(const fs::path& file) {
    auto c = db::Connection::Open(file.string());
    auto st = c->GetEngine().Prepare("SELECT COUNT(*) FROM \"DRAVO.T\"");
    return st->Step() ? st->ColumnText(0) : "?";
}

// A line per step: "<step>: <code> <message>" or "<step>: ok".
TEST(Storage, AFullDatabaseFolderIsNamedWithItsReasonForRollbackAndWalDatabases) {
    Folder dir("cheia");
    const fs::path rollback = dir.path / "rollback.db", wal = dir.path / "wal.db";
    const auto out = privatemount::In(dir.path, privatemount::Tmpfs("1m"), [&] {
        MakeDatabase(rollback, false);
        MakeDatabase(wal, true);
        Fill(dir.path);
        std::string seen;
        auto c = db::Connection::Open(rollback.string());
        seen += "rollback write: " + Outcome([&] {
                    for (int i = 0; i < 50; ++i)
                        c->Execute("INSERT INTO DRAVO.T (A, S) VALUES (:a, :s)",
                                   {{"a", rtl::Variant(i)}, {"s", rtl::Variant(std::string(3000, 'y'))}});
                }) + "\n";
        seen += "rollback rows: " + Count(rollback) + "\n";
        // The WAL database needs its -shm file made beside it, also to be read.
        db::ConnectionSettings ro;
        ro.readOnly = true;
        seen += "wal read-only: " + Outcome([&] { db::Connection::Open(wal.string(), ro)->Execute("SELECT COUNT(*) FROM DRAVO.T"); }) + "\n";
        seen += "wal: " + Outcome([&] { db::Connection::Open(wal.string())->Execute("INSERT INTO DRAVO.T (A) VALUES (2)"); }) + "\n";
        return seen;
    });
    if (!out) GTEST_SKIP() << "no private mount namespace here (it needs root): the small full folder is not made";
    const std::string folder = "a pasta \"" + dir.path.string() + "\" está cheia";
    for (const char* step : {"rollback write: ", "wal read-only: ", "wal: "}) {
        const size_t at = out->find(step);
        ASSERT_NE(at, std::string::npos) << *out;
        const std::string line = out->substr(at, out->find('\n', at) - at);
        EXPECT_NE(line.find(std::string(step) + std::to_string(db::kStorageFull) + " ORA-01653: " + folder), std::string::npos)
            << line;
        EXPECT_EQ(line.find("ORA-00600"), std::string::npos) << line;
        EXPECT_EQ(line.find("disk I/O error"), std::string::npos) << line;
    }
    EXPECT_NE(out->find("rollback rows: 1\n"), std::string::npos) << *out;
    EXPECT_NE(out->find("\"" + wal.string() + "-shm\""), std::string::npos) << "the WAL's shared file is named\n" << *out;
}

// Under a file size limit (SIGXFSZ ignored, as a shell's ulimit -f leaves a program to meet EFBIG)
// the database cannot grow: the file and the reason are named, and its rows stay as they were.
TEST(Storage, ADatabaseThatMayNotGrowSaysSoAndKeepsItsRows) {
    Folder dir("limite");
    const fs::path file = dir.path / "limitado.db";
    MakeDatabase(file, false);
    const auto out = privatemount::InChild(
        [&] {
            const rlimit limit{static_cast<rlim_t>(fs::file_size(file) + 8192), RLIM_INFINITY};
            return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        [&] {
            auto c = db::Connection::Open(file.string());
            int stored = 0;
            const std::string outcome = Outcome([&] {
                for (; stored < 40; ++stored)
                    c->Execute("INSERT INTO DRAVO.T (A, S) VALUES (:a, :s)",
                               {{"a", rtl::Variant(stored)}, {"s", rtl::Variant(std::string(4000, 'z'))}});
            });
            return outcome + "\n" + std::to_string(stored + 1);
        });
    ASSERT_TRUE(out) << "the child could not set its file size limit";
    EXPECT_EQ(out->rfind(std::to_string(db::kStorageCannotGrow) + " ORA-01144: o banco de dados \"" + file.string() +
                             "\" não pode crescer: o arquivo chegou ao maior tamanho",
                         0),
              0u)
        << *out;
    // The rows written before the limit was met, and not one more.
    EXPECT_EQ(Count(file), out->substr(out->rfind('\n') + 1)) << *out;
}

}  // namespace
