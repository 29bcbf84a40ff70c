// The host's run, step by step; every failure names the step and the export involved.
#include "host/host_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/erp_objects.h"
#include "host/plugin_library.h"
#include "host/script_hook.h"
#include "host/session_rows.h"
#include "platform/db/connection.h"
#include "platform/rtl/plugin_abi.h"

namespace host {
namespace {

template <class F>
bool Call(const std::string& what, std::ostream& log, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        log << "erphost: exceção em " << what << ": " << e.what() << "\n";
    } catch (...) {
        log << "erphost: exceção desconhecida em " << what << "\n";
    }
    return false;
}

bool Readable(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

}  // namespace

std::string ProcessEnv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

int RunHost(const HostOptions& o, std::ostream& log, const EnvReader& env) {
    namespace fs = std::filesystem;
    // A library's own interface may play the script: it finds the file here before DBSync.
    if (!o.script.empty()) ::setenv(rtl::kScriptEnv, o.script.c_str(), 1);
    ::unsetenv(rtl::kScriptPendingEnv);
    if (!o.script.empty() && !Readable(o.script)) {
        log << "erphost: não foi possível ler o roteiro " << o.script << "\n";
        return 2;
    }
    if (!o.out.empty()) {
        std::error_code ec;
        fs::create_directories(o.out, ec);
        if (ec || !fs::is_directory(o.out)) {
            log << "erphost: não foi possível criar a pasta de saída " << o.out << "\n";
            return 2;
        }
        ::setenv("RELP_OUT_DIR", o.out.c_str(), 1);  // where the libraries write their pages
        ::setenv("RELP_PNG_PAGES", std::to_string(o.pngPages).c_str(), 1);
    }

    // 1. Load the library and bind its exports by name.
    std::unique_ptr<PluginLibrary> lib;
    TDBSyncProc dbsync = nullptr;
    TLibExitProc libexit = nullptr;
    std::vector<TEntryPointProc> entries;
    try {
        lib = PluginLibrary::Load(o.lib);
        log << "erphost: biblioteca " << o.lib << " carregada\n";
        libexit = lib->Bind<TLibExitProc>(rtl::kLibExitExport);
        dbsync = lib->Bind<TDBSyncProc>(rtl::kDBSyncExport);
        for (const EntryCall& e : o.entries) entries.push_back(lib->Bind<TEntryPointProc>(e.name));
    } catch (const std::exception& e) {
        log << "erphost: " << e.what() << "\n";
        // The library's start-up ran at load: let it release what it made before it goes.
        if (libexit) Call(rtl::kLibExitExport, log, [&] { (void)libexit(); });
        return 1;
    }

    std::unique_ptr<db::Connection> connection;
    std::string dbPath = o.db;
    try {
        InstallErpObjects(log);
        if (dbPath.empty()) dbPath = o.out.empty() ? "demo.db" : (fs::path(o.out) / "demo.db").string();
        if (dbPath != ":memory:" && !fs::exists(dbPath)) CreateDemoDatabase(dbPath, log);
        db::ConnectionSettings settings;
        std::string user = !o.user.empty() ? o.user : env("ERPHOST_USER");
        if (!user.empty()) settings.user = user;
        settings.rolePassword = env("ERPHOST_ROLE_PASSWORD");
        connection = db::Connection::Open(dbPath, settings);
        log << "erphost: banco de dados " << dbPath << " aberto\n";  // the login is not printed either
    } catch (const std::exception& e) {
        log << "erphost: não foi possível abrir o banco de dados " << dbPath << ": " << e.what() << "\n";
        Call(rtl::kLibExitExport, log, [&] { (void)libexit(); });
        return 1;
    }

    bool ok = true;
    // 2. The session rows on the host's own connection.
    try {
        EnsureSessionTable(*connection);
        SessionValues values;
        values.database = dbPath;
        values.user = connection->User();
        values.password = env("ERPHOST_PASSWORD");
        values.language = o.language;
        values.company = o.company;
        std::vector<SessionParam> params = BuildSessionParams(values);
        WriteSessionRows(*connection, params);
        log << "erphost: " << params.size() << " parâmetros de sessão gravados\n";
    } catch (const std::exception& e) {
        log << "erphost: não foi possível gravar os parâmetros de sessão: " << e.what() << "\n";
        ok = false;
    }

    // 3. DBSync with the connection in the second slot.
    if (ok) {
        log << "erphost: chamando " << rtl::kDBSyncExport << "\n";
        ok = Call(rtl::kDBSyncExport, log, [&] { dbsync(nullptr, connection.get(), nullptr); });
    }
    if (ok && !o.script.empty()) {
        if (PlayScript(o.script)) log << "erphost: roteiro " << o.script << " entregue à interface\n";
        else log << "erphost: roteiro " << o.script << " entregue à biblioteca\n";
    }
    // 4. The entry points, one at a time, with the modal flag in the second slot.
    for (size_t i = 0; ok && i < entries.size(); ++i) {
        const EntryCall& e = o.entries[i];
        log << "erphost: chamando " << e.name << (e.modal ? " (modal)" : " (não modal)") << "\n";
        ok = Call(e.name, log, [&] { entries[i](nullptr, e.modal ? 1 : 0); });
    }
    // 5. LibExit, then unload.
    log << "erphost: chamando " << rtl::kLibExitExport << "\n";
    if (!Call(rtl::kLibExitExport, log, [&] { (void)libexit(); })) ok = false;
    lib.reset();
    log << "erphost: biblioteca descarregada\n";
    // A script with steps left over means the run did not do what it was asked to.
    const std::string pendentes = ProcessEnv(rtl::kScriptPendingEnv);
    if (!pendentes.empty()) {
        size_t n = 0;
        for (char c : pendentes) n += c == '\n';
        log << "erphost: roteiro " << o.script << " incompleto: " << n << (n == 1 ? " passo não executado" : " passos não executados") << "\n";
        std::istringstream passos(pendentes);
        for (std::string passo; std::getline(passos, passo);) log << "  " << passo << "\n";
        ok = false;
    }
    return ok ? 0 : 1;
}

}  // namespace host
