// The host's run, step by step; every failure names the step and the export involved.
#include "host/host_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "host/desktop.h"
#include "host/erp_objects.h"
#include "host/host_menu.h"
#include "host/library_exports.h"
#include "host/plugin_library.h"
#include "host/report_names.h"
#include "host/script_hook.h"
#include "host/session_rows.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/env_secret.h"
#include "platform/rtl/plugin_abi.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"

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

// One report library of the run, loaded, with the two exports every library has.
struct Loaded {
    std::string path;
    std::unique_ptr<PluginLibrary> lib;
    TDBSyncProc dbsync = nullptr;
    TLibExitProc libexit = nullptr;
};

// LibExit of every library loaded so far, last loaded first; false when one of them failed. A run
// that stops early calls it without a word: only the failure that stopped it is news.
bool ExitAll(std::vector<Loaded>& libs, std::ostream& log, bool announce = false) {
    bool ok = true;
    for (auto it = libs.rbegin(); it != libs.rend(); ++it) {
        if (!it->libexit) continue;
        if (announce)
            log << "erphost: chamando " << rtl::kLibExitExport << (libs.size() > 1 ? " de " + it->path : std::string()) << "\n";
        if (!Call(rtl::kLibExitExport, log, [&] { (void)it->libexit(); })) ok = false;
    }
    return ok;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Readable(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return in.good();
}

}  // namespace

std::string NoDisplayMessage() {
    return "não há tela: DISPLAY e WAYLAND_DISPLAY estão vazias; para rodar sem janelas, use --script ROTEIRO (o "
           "usuário roteirizado) ou --headless (sem usuário)";
}

std::string EntryPointsHelp(const std::vector<std::string>& libs, int language) {
    std::string out;
    for (const std::string& path : libs) {
        out += "Pontos de entrada de " + path + ":\n";
        try {
            const std::vector<std::string> entries = LibraryEntryPoints(path);
            if (entries.empty()) out += "  (nenhum)\n";
            for (const std::string& e : entries) out += "  " + e + "  " + ReportName(e, language) + "\n";
        } catch (const std::exception& e) {
            out += "  " + std::string(e.what()) + "\n";
        }
    }
    return out;
}

std::string ProcessEnv(const char* name) { return rtl::EnvSecret(name); }

namespace {
// ORA-03113: the server ended the session or the link to it broke.
constexpr int kServerLost = 3113;
}  // namespace

int RunHost(const HostOptions& o, std::ostream& log, const EnvReader& env) {
    namespace fs = std::filesystem;
    // --clock: one moment for the whole run, the pages' print time and the database's SYSDATE alike,
    // so runs of the same work give the same pages.
    struct ClockGuard {
        bool set;
        ~ClockGuard() {
            if (set) rtl::SetLocalClock({});
        }
    } clockGuard{o.clock > 0};
    if (o.clock > 0) rtl::SetLocalClock([t = o.clock] { return t; });
    // Which user the forms meet: the script, nobody (--headless), or a person at the display.
    std::unique_ptr<Desktop> desktop;
    if (o.script.empty() && !o.headless) {
        if (env("DISPLAY").empty() && env("WAYLAND_DISPLAY").empty()) {
            log << "erphost: " << NoDisplayMessage() << "\n";
            return 2;
        }
        std::string why;
        desktop = OpenDesktop(why);
        if (!desktop) {
            log << "erphost: " << why << "\n";
            return 2;
        }
    }
    // A library's own interface may play the script: it finds the file here before DBSync. Every
    // player of the process (one per library, the host's menu) shares one position in it.
    if (!o.script.empty()) {
        ::setenv(rtl::kScriptEnv, o.script.c_str(), 1);
        ::setenv(rtl::kScriptStepEnv, "0", 1);
    } else {
        ::unsetenv(rtl::kScriptEnv);
        ::unsetenv(rtl::kScriptStepEnv);
    }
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
    // A server's database is the server's to check: it is never created here nor read as a file.
    const std::string dbFile = db::DatabaseFile(dbPath);
    if (!dbFile.empty()) {
        std::error_code ec;
        const bool exists = fs::exists(dbPath, ec);
        if (!exists && !o.db.empty()) {
            log << "erphost: o banco de dados " << dbPath << " não existe; deixe --db de fora para usar o banco de "
                   "demonstração (demo.db em --out ou na pasta atual, criado no primeiro uso)\n";
            return 2;
        }
        if (exists) {
            std::string fault;
            try {
                fault = fs::is_regular_file(dbPath, ec) ? ErpDatabaseFault(dbPath) : "não é um arquivo";
            } catch (const std::exception& e) {
                log << "erphost: não foi possível ler o banco de dados " << dbPath << ": " << e.what() << " Nada foi gravado nele.\n";
                return 1;
            }
            if (!fault.empty()) {
                log << "erphost: " << dbPath << " não serve como banco de dados do ERP: " << fault << "; nada foi gravado nele";
                if (o.db.empty()) log << " (apague-o para que o banco de demonstração seja criado de novo)";
                log << "\n";
                return 2;
            }
        }
    }
    if (desktop) desktop->PrepareLibraries();

    // 1. Load each library and bind its exports by name.
    std::vector<Loaded> libs;
    for (const std::string& path : o.libs) {
        Loaded l;
        l.path = path;
        try {
            l.lib = PluginLibrary::Load(path);
            log << "erphost: biblioteca " << path << " carregada\n";
            l.libexit = l.lib->Bind<TLibExitProc>(rtl::kLibExitExport);
            l.dbsync = l.lib->Bind<TDBSyncProc>(rtl::kDBSyncExport);
            libs.push_back(std::move(l));
        } catch (const std::exception& e) {
            log << "erphost: " << e.what() << "\n";
            // A library's start-up ran at load: let it release what it made before it goes.
            if (l.libexit) libs.push_back(std::move(l));
            ExitAll(libs, log);
            return 1;
        }
    }
    // An entry point is a function of a library's own export list; the loader would also resolve
    // any name of the libraries beneath it (abort, exit, puts), which are no reports to call.
    // With two libraries, the first that exports the name has it.
    std::vector<TEntryPointProc> entries;
    for (const EntryCall& e : o.entries) {
        std::string fault;
        TEntryPointProc proc = nullptr;
        for (const Loaded& l : libs) {
            const std::string why = l.lib->OwnFunctionFault(e.name);
            if (why.empty()) {
                proc = reinterpret_cast<TEntryPointProc>(l.lib->Symbol(e.name));
                break;
            }
            if (fault.empty()) fault = why;
        }
        if (!proc) {
            if (libs.size() > 1) fault = "nenhuma das bibliotecas exporta o ponto de entrada " + e.name;
            log << "erphost: " << fault << ": --entry aceita só os pontos de entrada (Ex_...) que "
                << (libs.size() > 1 ? "elas exportam" : "ela exporta") << "\n";
            ExitAll(libs, log);
            return 2;
        }
        entries.push_back(proc);
    }

    std::unique_ptr<db::Connection> connection;
    try {
        InstallErpObjects(log);
        if (!dbFile.empty() && !fs::exists(dbFile)) CreateDemoDatabase(dbPath, log);
        db::ConnectionSettings settings;
        std::string user = !o.user.empty() ? o.user : env("ERPHOST_USER");
        if (!user.empty()) settings.user = settings.loginUser = user;
        settings.rolePassword = env("ERPHOST_ROLE_PASSWORD");
        connection = db::Connection::Open(dbPath, settings);
        // A login that reaches the ERP's objects only through DRAVO_USER takes the role here, as
        // the ERP does at its logon: the libraries run their reports on this connection.
        if (connection->GetEngine().LoginNeedsRole()) {
            if (settings.rolePassword.empty())
                throw db::DatabaseError("o usuário " + connection->User() +
                                        " só alcança os objetos do ERP pelo papel DRAVO_USER: dê a senha do papel em "
                                        "ERPHOST_ROLE_PASSWORD");
            connection->GetEngine().TakeRole("DRAVO_USER", settings.rolePassword, settings.rolePassword);
        }
        log << "erphost: banco de dados " << db::ShownConnection(dbPath) << " aberto\n";  // the login is not printed either
    } catch (const std::exception& e) {
        log << "erphost: não foi possível abrir o banco de dados " << db::ShownConnection(dbPath) << ": " << e.what() << "\n";
        ExitAll(libs, log);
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
            ExitAll(libs, log);
            return 1;
        }
    }
    // 2. and 3. for each library: the session rows on the host's own connection (the library reads
    // and deletes them), then DBSync with the connection in the second slot.
    for (Loaded& l : libs) {
        if (!ok) break;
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
            break;
        }
        log << "erphost: chamando " << rtl::kDBSyncExport << (libs.size() > 1 ? " de " + l.path : std::string()) << "\n";
        ok = Call(rtl::kDBSyncExport, log, [&] { l.dbsync(nullptr, connection.get(), nullptr); });
    }
    if (ok && !o.script.empty()) {
        if (PlayScript(o.script)) log << "erphost: roteiro " << o.script << " entregue à interface\n";
        else log << "erphost: roteiro " << o.script << " entregue à biblioteca\n";
    }
    // The host's menu plays its part of the script on the host's own forms.
    std::unique_ptr<ui::ScriptedUser> menuUser;
    // 4. The entry points, one at a time, with the modal flag in the second slot: those of the
    // command line in order, else those a person (or the script) opens in the host's menu.
    if (ok && !o.entries.empty()) {
        for (size_t i = 0; ok && i < entries.size(); ++i) {
            const EntryCall& e = o.entries[i];
            log << "erphost: chamando " << e.name << (e.modal ? " (modal)" : " (não modal)") << "\n";
            ok = Call(e.name, log, [&] { entries[i](nullptr, e.modal ? 1 : 0); });
        }
        // A modeless report form stays open beside the others until the person closes it.
        if (ok && desktop) desktop->RunUntilAllClosed();
    } else if (ok) {
        std::vector<MenuEntry> menu;
        std::vector<TEntryPointProc> procs;
        for (const Loaded& l : libs) {
            std::vector<std::string> names;
            try {
                names = LibraryEntryPoints(l.path);
            } catch (const std::exception& e) {
                log << "erphost: " << e.what() << "\n";
            }
            for (const std::string& n : names) {
                if (!l.lib->OwnFunctionFault(n).empty()) continue;
                menu.push_back({n, ReportName(n, o.language)});
                procs.push_back(reinterpret_cast<TEntryPointProc>(l.lib->Symbol(n)));
            }
        }
        log << "erphost: janela do host com " << menu.size() << (menu.size() == 1 ? " relatório" : " relatórios") << "\n";
        HostMenu* form = nullptr;
        bool failed = false;
        auto open = [&](const MenuEntry& entry, bool modal) {
            size_t i = 0;
            while (menu[i].entryPoint != entry.entryPoint) ++i;
            log << "erphost: chamando " << entry.entryPoint << (modal ? " (modal)" : " (não modal)") << "\n";
            if (!Call(entry.entryPoint, log, [&] { procs[i](nullptr, modal ? 1 : 0); })) {
                failed = true;
                // Without a person to try again, the run ends at the first failure.
                if (!desktop && form) form->SetModalResult(ui::mrAbort);
            }
        };
        const bool shown = Call("F_MenuHost", log, [&] {
            form = ui::CreateForm<HostMenu>(&ui::App(), menu, o.language, open);
            if (desktop) {
                desktop->AttachHost();
                form->Show();
                desktop->RunUntilAllClosed();
                return;
            }
            if (!o.script.empty()) {
                menuUser = std::make_unique<ui::ScriptedUser>(ReadAll(o.script));
                menuUser->Attach();
            }
            form->ShowModal();
            if (menuUser) menuUser->PlayWhileNoForm();
        });
        if (menuUser) menuUser->Detach();
        ui::App().DestroyComponents();
        ui::App().ProcessMessages();
        ok = shown && !failed;
    }
    // A server lost during the run leaves the report undone even where a form showed the error and
    // the user went on: the run names the server and fails.
    if (connection) {
        try {
            connection->GetEngine().CheckLink();
        } catch (const db::DatabaseError& e) {
            if (e.Code() == kServerLost) {
                log << "erphost: " << e.what() << "\n";
                ok = false;
            }
        } catch (const std::exception&) {
            // any other failure of the probe says nothing about the link
        }
    }
    // 5. LibExit, then unload.
    if (!ExitAll(libs, log, /*announce=*/true)) ok = false;
    while (!libs.empty()) libs.pop_back();
    log << (o.libs.size() > 1 ? "erphost: bibliotecas descarregadas\n" : "erphost: biblioteca descarregada\n");
    // A script with steps left over means the run did not do what it was asked to.
    std::string pendentes = ProcessEnv(rtl::kScriptPendingEnv);
    if (pendentes.empty() && menuUser && !menuUser->Finished())
        for (const std::string& passo : menuUser->RemainingSteps()) pendentes += passo + "\n";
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
