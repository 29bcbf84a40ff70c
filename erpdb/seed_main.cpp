// erpdb-seed: writes the demo database. `erpdb-seed --items N --days D --seed S --out FILE`; progress
// on stderr. `erpdb-seed --out CONNECTION-STRING` installs the ERP's objects into an empty server
// database and loads the same demo rows into it (the login and the role password from the
// environment); `erpdb-seed --server-sql FILE` writes the script that installs the objects alone,
// for a database administrator.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "erpdb/seed.h"
#include "erpdb/server_install.h"
#include "platform/db/engine.h"
#include "platform/rtl/variant.h"

namespace {
int Usage() {
    std::fprintf(stderr, "uso: erpdb-seed [--items N] [--days D] [--seed S] --out ARQUIVO|CONEXÃO\n"
                         "     erpdb-seed --server-sql ARQUIVO\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    erpdb::DemoOptions o;
    std::string out, serverSql;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        int64_t n = 0;
        if (a == "--items" && hasValue && rtl::TryStrToInt64(argv[i + 1], n) && n >= 0) {
            o.items = n;
            ++i;
        } else if (a == "--days" && hasValue && rtl::TryStrToInt64(argv[i + 1], n) && n >= 30 && n <= 36600) {
            o.days = static_cast<int>(n);
            ++i;
        } else if (a == "--seed" && hasValue && rtl::TryStrToInt64(argv[i + 1], n) && n >= 0) {
            o.seed = static_cast<uint64_t>(n);
            ++i;
        } else if (a == "--server-sql" && hasValue) {
            serverSql = argv[++i];
        } else if (a == "--out" && hasValue) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "erpdb-seed: argumento inválido: %s\n", a.c_str());
            return Usage();
        }
    }
    if (!serverSql.empty()) {
        // The role's password is not in the script: the installer binds it (erpdb::InstallServer).
        std::ofstream f(serverSql, std::ios::binary);
        if (!f || !(f << erpdb::ServerInstallSql()) || !f.flush()) {
            std::fprintf(stderr, "erpdb-seed: não foi possível gravar %s\n", serverSql.c_str());
            return 1;
        }
        return 0;
    }
    if (out.empty()) return Usage();
    o.progress = [](const std::string& line) { std::fprintf(stderr, "erpdb-seed: %s\n", line.c_str()); };
    const auto t0 = std::chrono::steady_clock::now();
    // A database file is made whole beside its name; any other connection names a database that is
    // there already (a server's), which gets the ERP's objects and the rows.
    if (db::DatabaseFile(out).empty() && out != ":memory:") {
        // Only the server and database are ever shown: the string may carry more.
        const std::string server = db::ShownConnection(out);
        try {
            auto engine = db::OpenEngine(out, db::EngineOptions{});
            erpdb::DemoStats st = erpdb::SeedServer(*engine, server, o);
            double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::fprintf(stderr, "erpdb-seed: %s: %lld linhas em %.1f s\n", server.c_str(), static_cast<long long>(st.rows), s);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "erpdb-seed: %s: %s\n", server.c_str(), e.what());
            return 1;
        }
        return 0;
    }
    try {
        erpdb::DemoStats st = erpdb::CreateDemoDatabase(out, o);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::fprintf(stderr, "erpdb-seed: %s: %lld linhas em %.1f s\n", out.c_str(), static_cast<long long>(st.rows), s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erpdb-seed: %s\n", e.what());
        return 1;
    }
    return 0;
}
