// Database1's class and the alias resolver. The resolver state is per library (the frame is linked
// statically into each plug-in), so the two plug-ins of one host never see each other's module.
#include "frame/data/database.h"

#include "frame/data/DataModule_Library.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/query.h"
#include "platform/rtl/env_secret.h"
#include "platform/ui/grid.h"

namespace frame {

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool SameText(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

struct Resolver {
    TDatabase* database = nullptr;
    db::Connection* plain = nullptr;
};

Resolver& TheResolver() {
    static Resolver r;
    return r;
}

}  // namespace

TDatabase::TDatabase() = default;

TDatabase::~TDatabase() {
    // Only our own connection is freed; the host's handle stays as the host left it.
    dataSets_.clear();
    handle_ = nullptr;
    own_.reset();
    if (TheResolver().database == this) TheResolver().database = nullptr;
}

void TDatabase::SetParamsText(const std::string& text) {
    params_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        params_.push_back(line);
        start = end + 1;
    }
}

std::string TDatabase::ParamsText() const {
    std::string text;
    for (const std::string& line : params_) text += line + "\n";
    return text;
}

bool TDatabase::HasParam(const std::string& key) const {
    for (const std::string& line : params_) {
        size_t eq = line.find('=');
        if (eq != std::string::npos && SameText(line.substr(0, eq), key)) return true;
    }
    return false;
}

std::string TDatabase::ParamValue(const std::string& key) const {
    for (const std::string& line : params_) {
        size_t eq = line.find('=');
        if (eq != std::string::npos && SameText(line.substr(0, eq), key)) return line.substr(eq + 1);
    }
    return {};
}

void TDatabase::SetHandle(db::Connection* handle) {
    if (own_ && handle != own_.get()) own_.reset();
    handle_ = handle;
}

void TDatabase::Open() {
    if (Connected()) return;
    const std::string server = ParamValue("SERVER NAME");
    if (server.empty())
        throw db::DatabaseError("Banco de dados \"" + DatabaseName + "\": parâmetro SERVER NAME não informado.");
    // A server's connection string names the server and its database, never the login: that is
    // USER NAME and PASSWORD, handed to the server apart and kept out of every message.
    const std::string file = db::DatabaseFile(server);
    if (!file.empty() && !std::filesystem::exists(file))
        throw db::DatabaseError("Banco de dados \"" + DatabaseName + "\": o servidor \"" + server + "\" não foi encontrado.");
    db::ConnectionSettings settings;
    const std::string user = ParamValue("USER NAME");
    if (!user.empty()) settings.user = user;
    // the login goes to an engine that has one (a server's); a database file has none to take
    settings.loginUser = user;
    settings.loginPassword = ParamValue("PASSWORD");
    // The database's own check of SET ROLE: a deployment setting, never a built-in value.
    settings.rolePassword = rtl::EnvSecret(kEnvServerRolePassword);
    own_ = db::Connection::Open(server, settings);
    handle_ = own_.get();
    if (AfterConnect) {
        try {
            AfterConnect(*this);
        } catch (...) {
            handle_ = nullptr;
            own_.reset();
            throw;
        }
    }
}

void TDatabase::Close() {
    CloseDataSets();
    handle_ = nullptr;
    own_.reset();
}

db::Connection& TDatabase::Connection() {
    if (!Connected()) Open();
    return *handle_;
}

void TDatabase::AddDataSet(db::Query* query) {
    if (std::find(dataSets_.begin(), dataSets_.end(), query) == dataSets_.end()) dataSets_.push_back(query);
}

void TDatabase::RemoveDataSet(db::Query* query) {
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), query), dataSets_.end());
}

void TDatabase::CloseDataSets() {
    for (db::Query* q : dataSets_)
        if (q->Active()) q->Close();
}

db::Connection* ResolveDatabase(const std::string& name) {
    Resolver& r = TheResolver();
    if (r.database != nullptr) {
        if (!SameText(name, r.database->DatabaseName)) return nullptr;
        return &r.database->Connection();
    }
    return SameText(name, "Data_Base") ? r.plain : nullptr;
}

void SetDatabaseConnection(db::Connection* connection) {
    TheResolver().plain = connection;
    ui::SetDatabaseResolver(&ResolveDatabase);
}

void RegisterDatabase(TDatabase* database) {
    TheResolver().database = database;
    ui::SetDatabaseResolver(&ResolveDatabase);
}

TDatabase* RegisteredDatabase() { return TheResolver().database; }

void PrepareQuery(db::Query& query) {
    if (query.DatabaseName.empty()) query.DatabaseName = "Data_Base";
    db::Connection* connection = ResolveDatabase(query.DatabaseName);
    if (connection == nullptr)
        throw db::DatabaseError("Banco de dados \"" + query.DatabaseName + "\" não está conectado.");
    query.SetConnection(connection);
}

}  // namespace frame
