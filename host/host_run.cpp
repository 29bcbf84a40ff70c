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

    // The database is checked before anything is loaded: a wrong path or a file of something else is
    // the user's slip, refused as such and never written.
    std::string dbPath = o.db;
    if (dbPath.empty()) dbPath = o.out.empty() ? "demo.db" : (fs::path(o.out) / "demo.db").string();
    if (dbPath != ":memory:") {
        std::error_code ec;
        const bool exists = fs::exists(dbPath, ec);
        if (!exists && !o.db.empty()) {
            log << "erphost: o banco de dados " << dbPath << " não existe; deixe --db de fora para usar o banco de "
                   "demonstração (demo.db em --out ou na pasta atual, criado no primeiro uso)\n";
            return 2;
        }
        if (exists) {
            std::string fault = fs::is_regular_file(dbPath, ec) ? ErpDatabaseFault(dbPath) : "não é um arquivo";
            if (!fault.empty()) {
                log << "erphost: " << dbPath << " não serve como banco de dados do ERP: " << fault << "; nada foi gravado nele";
                if (o.db.empty()) log << " (apague-o para que o banco de demonstração seja criado de novo)";
                log << "\n";
                return 2;
            }
        }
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
    } catch (const std::exception& e) {
        log << "erphost: " << e.what() << "\n";
        // The library's start-up ran at load: let it release what it made before it goes.
        if (libexit) Call(rtl::kLibExitExport, log, [&] { (void)libexit(); });
        return 1;
    }
    // An entry point is a function of the library's own export list; the loader would also resolve
    // any name of the libraries beneath it (abort, exit, puts), which are no reports to call.
    for (const EntryCall& e : o.entries) {
        const std::string fault = lib->OwnFunctionFault(e.name);
        if (!fault.empty()) {
            log << "erphost: " << fault << ": --entry aceita só os pontos de entrada (Ex_...) que ela exporta\n";
            Call(rtl::kLibExitExport, log, [&] { (void)libexit(); });
            return 2;
        }
        entries.push_back(reinterpret_cast<TEntryPointProc>(lib->Symbol(e.name)));
    }

    std::unique_ptr<db::Connection> connection;
    try {
        InstallErpObjects(log);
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
    // The session's company, on the host's own connection: DBSync attaches the library to it without
    // the after-connect work of a connection of the library's own, so nothing else would set it.
    if (o.companyGiven) {
        try {
            SetSessionCompany(*connection, o.company);
            log << "erphost: empresa " << o.company << " da sessão definida\n";
        } catch (const std::exception& e) {
            log << "erphost: " << e.what() << "\n";
            Call(rtl::kLibExitExport, log, [&] { (void)libexit(); });
            return 1;
        }
    }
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
