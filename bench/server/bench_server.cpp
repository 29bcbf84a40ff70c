// The bench's server: taken from the environment, or a throwaway cluster of its own (the project's
// cluster script: C locale, a socket in its folder, no TCP port) stopped and removed at exit or on
// SIGINT, SIGTERM, SIGHUP and SIGPIPE. The seeded year gets a database of its own, loaded under
// another name and renamed when complete, so a run cut short never leaves a half-loaded year to a
// later one.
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
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/postgres/engine.h"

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
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, OnSignal);
    std::fprintf(stderr, "server_bench: iniciando um servidor em %s\n", s->cluster_.c_str());
    // the password goes in the environment: a command's arguments are anyone's to read
    setenv("ERPHOST_PASSWORD", password.c_str(), 1);
    const std::string cmd = std::string("sh '") + RELP_PG_CLUSTER_SCRIPT + "' start " + s->cluster_ + " relp_bench relp_bench >&2";
    if (std::system(cmd.c_str()) != 0)
        throw std::runtime_error("nenhum servidor de banco de dados: o servidor próprio da bancada não iniciou (" + s->cluster_ +
                                 "); defina ERPDB_SERVER para usar um servidor existente");
    setenv("ERPHOST_USER", "relp_bench", 1);
    s->base_ = "host=" + s->cluster_ + " dbname=relp_bench";
    return s;
}

BenchServer::~BenchServer() {
    if (cluster_.empty()) return;
    StopCluster(RELP_PG_CLUSTER_SCRIPT, cluster_.c_str());
    stopDir[0] = 0;
}

std::string BenchServer::Shown() const { return db::ShownConnection(base_); }

std::unique_ptr<db::Connection> BenchServer::OpenYear(int64_t items, int years) {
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
            // the embedded bench's year: the same options give the same rows
            erpdb::DemoOptions o;
            o.items = items * years;
            o.days = 365 * years;
            o.progress = [](const std::string& line) { std::fprintf(stderr, "server_bench: %s\n", line.c_str()); };
            auto engine = db::OpenEngine(WithDatabase(base_, loading), db::EngineOptions{});
            erpdb::SeedServer(*engine, db::ShownConnection(WithDatabase(base_, loading)), o);
        }
        admin->Exec("ALTER DATABASE " + loading + " RENAME TO " + name);
    }
    has.reset();
    auto c = db::Connection::Open(WithDatabase(base_, name));
    erpdb::Install(*c);
    return c;
}

}  // namespace relp_bench
