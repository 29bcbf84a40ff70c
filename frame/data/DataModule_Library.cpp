// The data module: Database1 with its design-time parameter list, the after-connect set-up of the
// library's own connections, and the loading of the component pack's translation file.
#include "frame/data/DataModule_Library.h"

#include <cstdlib>
#include <filesystem>

#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"
#include "platform/rtl/env_secret.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"

namespace frame {

TDataModule_Library* DataModule_Library = nullptr;

namespace {

// a password among them may have been taken out of the environment into the process
std::string Env(const char* name) { return rtl::EnvSecret(name); }

// The role password is pasted into SET ROLE (it cannot be bound), so only letters and digits pass.
bool PlainPassword(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

}  // namespace

std::string TDataModule_Library::DesignTimeParams() {
    return "SERVER NAME=" + Env(kEnvServerName) + "\n"
           "NET PROTOCOL=TNS\n"
           "OPEN MODE=READ/WRITE\n"
           "SCHEMA CACHE SIZE=8\n"
           "LANGDRIVER=BLLT1PT0\n"
           "SQLQRYMODE=SERVER\n"
           "SQLPASSTHRU MODE=SHARED AUTOCOMMIT\n"
           "SCHEMA CACHE TIME=-1\n"
           "MAX ROWS=-1\n"
           "BATCH COUNT=200\n"
           "ENABLE SCHEMA CACHE=FALSE\n"
           "SCHEMA CACHE DIR=\n"
           "ENABLE BCD=FALSE\n"
           "ENABLE INTEGERS=FALSE\n"
           "LIST SYNONYMS=NONE\n"
           "ROWSET SIZE=20\n"
           "BLOBS TO CACHE=6144\n"
           "BLOB SIZE=8192\n"
           "USER NAME=" + Env(kEnvUserName) + "\n"
           "PASSWORD=" + Env(kEnvPassword) + "\n"
           "DEFAULT COMPANY=1\n";
}

TDataModule_Library::TDataModule_Library(ui::Component* owner) : ui::DataModule(owner) {
    Name = "DataModule_Library";
    Database1.DatabaseName = "Data_Base";
    Database1.DriverName = "ORACLE";
    Database1.SessionName = "Default";
    Database1.LoginPrompt = false;
    Database1.SetParamsText(DesignTimeParams());
    Database1.AfterConnect = [this](TDatabase& d) { Database1AfterConnect(d); };
    RegisterDatabase(&Database1);
    // The library's translatable forms follow this module's dispatcher.
    i18n::SetMainDispatcher(&siLangDispatcher_Main);
    OnCreate = [this](ui::Component*) { DataModuleCreate(); };
}

TDataModule_Library::~TDataModule_Library() {
    ui::GetServices().packTexts = nullptr;
    if (&i18n::MainDispatcher() == &siLangDispatcher_Main) i18n::SetMainDispatcher(nullptr);
    if (RegisteredDatabase() == &Database1) RegisterDatabase(nullptr);
}

void TDataModule_Library::DataModuleCreate() {
    std::error_code ec;
    std::filesystem::path exe = ui::App().ExeName;
    if (exe.empty()) exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path file = exe.parent_path() / "traducaodevexpress.ini";
    if (!std::filesystem::exists(file, ec)) return;
    cxLocalizer.LoadFromFile(file.string());
    cxLocalizer.SetLanguageIndex(1);
    cxLocalizer.SetActive(true);
    // The pack's grids and date edits read their texts from here from now on.
    ui::GetServices().packTexts = [this](const std::string& key, const std::string& fallback) {
        return cxLocalizer.Active() ? cxLocalizer.Text(key, fallback) : fallback;
    };
}

void TDataModule_Library::Database1AfterConnect(TDatabase& database) {
    const std::string role = Env(kEnvRolePassword);
    if (!PlainPassword(role))
        throw db::DatabaseError(std::string("A senha do papel DRAVO_USER não está configurada (variável ") +
                                kEnvRolePassword + ").");
    db::Query q(&database.Connection());
    q.DatabaseName = "Data_Base";
    q.SQL().Add("SET ROLE DRAVO_USER IDENTIFIED BY " + role);
    q.ExecSQL();
    q.SQL().Clear();
    q.SQL().Add("BEGIN DRAVO.SET_NLS_PARAMETERS; END;");
    q.ExecSQL();
    q.SQL().Clear();
    q.SQL().Add("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:empresa); END;");
    double company = 1;
    if (!rtl::TryStrToFloat(database.ParamValue("DEFAULT COMPANY"), company)) company = 1;
    q.ParamByName("empresa").SetAsFloat(company);
    q.ExecSQL();
}

}  // namespace frame
