// erpdb-seed: writes the demo database. `erpdb-seed --items N --days D --seed S --out FILE`; progress
// on stderr. `erpdb-seed --out CONNECTION-STRING` installs the ERP's objects into an empty server
// database and loads the same demo rows into it (the login and the role password from the
// environment, or the role's typed at a prompt with --ask-role-password); `erpdb-seed --server-sql
// FILE` writes the script that installs the objects alone, for a database administrator, and
// `erpdb-seed --role-verifier` prints the verifier of a role password typed at its prompt.
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

#include "erpdb/seed.h"
#include "erpdb/server_install.h"
#include "platform/db/engine.h"
#include "platform/db/role_proof.h"
#include "platform/rtl/secret_env.h"
#include "platform/rtl/variant.h"

namespace {
int Usage() {
    std::fprintf(stderr, "uso: erpdb-seed [--items N] [--days D] [--seed S] [--ask-role-password] --out ARQUIVO|CONEXÃO\n"
                         "     erpdb-seed --server-sql ARQUIVO\n"
                         "     erpdb-seed --role-verifier\n");
    return 2;
}

// A line typed at the terminal without echo (a password), or the first line of stdin when it is
// no terminal; never an argument, which any user's `ps` shows.
bool ReadSecret(const char* prompt, std::string& out) {
    const bool tty = ::isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
        ::tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    out.clear();
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') out += static_cast<char>(c);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    if (tty) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
        std::fprintf(stderr, "\n");
    }
    return c != EOF || !out.empty();
}
}  // namespace

int main(int argc, char** argv) {
    // the passwords of the environment are read once and leave it, so no child nor `ps e` shows them
    rtl::SealSecretEnvironment();
    erpdb::DemoOptions o;
    std::string out, serverSql;
    bool verifier = false, askRole = false;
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
        } else if (a == "--role-verifier") {
            verifier = true;
        } else if (a == "--ask-role-password") {
            askRole = true;
        } else if (a == "--out" && hasValue) {
            out = argv[++i];
        } else {
            std::fprintf(stderr, "erpdb-seed: argumento inválido: %s\n", a.c_str());
            return Usage();
        }
    }
    if (verifier) {
        std::string password;
        if (!ReadSecret("Senha do papel DRAVO_USER: ", password) || password.empty()) {
            std::fprintf(stderr, "erpdb-seed: nenhuma senha foi dada\n");
            return 1;
        }
        // what the server keeps: a slow salted derivation, never the password
        std::printf("%s\n", db::RoleVerifier(password).c_str());
        return 0;
    }
    if (!serverSql.empty()) {
        // The role's password is not in the script. One transaction: a failure half way leaves the
        // database as it was.
        std::ofstream f(serverSql, std::ios::binary);
        if (!f || !(f << "BEGIN;\n" << erpdb::ServerInstallSql() << "\nCOMMIT;\n") || !f.flush()) {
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
            erpdb::ServerInstallOptions install = erpdb::ServerInstallOptionsFromEnvironment();
            // the role's password may be typed instead, when asked for
            if (askRole && install.rolePassword.empty() &&
                !ReadSecret("Senha do papel DRAVO_USER (vazia: nenhuma, e SET ROLE fica recusado): ", install.rolePassword))
                install.rolePassword.clear();
            auto engine = db::OpenEngine(out, db::EngineOptions{});
            erpdb::DemoStats st = erpdb::SeedServer(*engine, server, o, install);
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
