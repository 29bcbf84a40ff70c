// The bench's server: taken from the environment, or a throwaway cluster of its own (the project's
// cluster script: C locale, a socket in its folder, no TCP port) stopped and removed at exit or on
// SIGINT, SIGTERM and SIGHUP. The seeded year gets a database of its own, loaded under another name
// and renamed when complete, so a run cut short never leaves a half-loaded year to a later one.
#include "bench/server/bench_server.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <stdexcept>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "erpdb/server_install.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/dialect_pg_writer.h"
#include "platform/db/postgres_engine.h"

namespace relp_bench {

namespace {

// The cluster to stop when a signal ends the run: what the handler needs, made before it may come.
char stopDir[256];
char stopScript[512];

void StopCluster(const char* script, const char* dir) {
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", script, "stop", dir, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

extern "C" void OnSignal(int sig) {
    if (stopDir[0]) StopCluster(stopScript, stopDir);
    std::signal(sig, SIG_DFL);
    raise(sig);
}

// `connection` with its database replaced by `dbname`, in the key=value form whatever form it came in.
std::string WithDatabase(const std::string& connection, const std::string& dbname) {
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(connection.c_str(), &err);
    if (!opts) {
        std::string why = err ? err : "";
        PQfreemem(err);
        throw std::runtime_error("ERPDB_SERVER não é uma cadeia de conexão: " + why);
    }
    std::string out;
    auto add = [&out](const char* key, const std::string& value) {
        std::string quoted;
        for (char c : value) {
            if (c == '\'' || c == '\\') quoted += '\\';
            quoted += c;
        }
        out += (out.empty() ? "" : " ") + std::string(key) + "='" + quoted + "'";
    };
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        if (o->val && std::strcmp(o->keyword, "dbname") != 0) add(o->keyword, o->val);
    PQconninfoFree(opts);
    add("dbname", dbname);
    return out;
}

// Copies every table of the embedded year into the server's tables of the same names.
void CopyYear(db::Engine& from, db::Engine& to) {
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
    to.Exec("ANALYZE");
}

}  // namespace

std::unique_ptr<BenchServer> BenchServer::FindOrStart() {
    std::unique_ptr<BenchServer> s(new BenchServer());
    if (const char* e = std::getenv("ERPDB_SERVER"); e && *e) {
        s->base_ = e;
        return s;
    }
    const std::string initdb = "/usr/lib/postgresql/15/bin/initdb";
    if (access(initdb.c_str(), X_OK) != 0)
        throw std::runtime_error("nenhum servidor de banco de dados: defina ERPDB_SERVER (com ERPHOST_USER e ERPHOST_PASSWORD) "
                                 "ou instale postgresql-15 (scripts/deps.sh) para a bancada iniciar um servidor próprio");
    // short and fixed: the server's socket path has a length limit
    s->cluster_ = "/tmp/relp_bench_pg_" + std::to_string(getpid());
    const std::string password = "bancada-" + std::to_string(getpid()) + "-" + std::to_string(std::time(nullptr));
    std::snprintf(stopDir, sizeof stopDir, "%s", s->cluster_.c_str());
    std::snprintf(stopScript, sizeof stopScript, "%s", RELP_PG_CLUSTER_SCRIPT);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, OnSignal);
    std::fprintf(stderr, "server_bench: iniciando um servidor em %s\n", s->cluster_.c_str());
    const std::string cmd = std::string("sh '") + RELP_PG_CLUSTER_SCRIPT + "' start " + s->cluster_ + " relp_bench '" + password +
                            "' relp_bench >&2";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("nenhum servidor de banco de dados: o servidor próprio da bancada não iniciou (" + s->cluster_ +
                                 "); defina ERPDB_SERVER para usar um servidor existente");
    setenv("ERPHOST_USER", "relp_bench", 1);
    setenv("ERPHOST_PASSWORD", password.c_str(), 1);
    s->base_ = "host=" + s->cluster_ + " dbname=relp_bench";
    return s;
}

BenchServer::~BenchServer() {
    if (cluster_.empty()) return;
    StopCluster(RELP_PG_CLUSTER_SCRIPT, cluster_.c_str());
    stopDir[0] = 0;
}

std::string BenchServer::Shown() const { return db::ShownConnection(base_); }

std::unique_ptr<db::Connection> BenchServer::OpenYear(int64_t items, int years, db::Connection& embedded) {
    const std::string name = "relp_bench_" + std::to_string(items) + (years > 1 ? "_" + std::to_string(years) + "y" : "");
    auto admin = db::OpenEngine(base_, db::EngineOptions{});
    auto has = admin->Prepare("SELECT 1 FROM pg_database WHERE datname = '" + name + "'");
    if (!has->Step()) {
        has.reset();
        const std::string loading = name + "_carga";
        std::fprintf(stderr, "server_bench: carregando o ano de %lld itens em %s\n", static_cast<long long>(items * years),
                     name.c_str());
        admin->Exec("DROP DATABASE IF EXISTS " + loading + " WITH (FORCE)");
        admin->Exec("CREATE DATABASE " + loading + " TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'");
        {
            auto engine = db::OpenEngine(WithDatabase(base_, loading), db::EngineOptions{});
            erpdb::InstallServer(*engine);
            CopyYear(embedded.GetEngine(), *engine);
        }
        admin->Exec("ALTER DATABASE " + loading + " RENAME TO " + name);
    }
    has.reset();
    auto c = db::Connection::Open(WithDatabase(base_, name));
    erpdb::Install(*c);
    return c;
}

}  // namespace relp_bench
