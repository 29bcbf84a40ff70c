// Bridge to the ERP database objects: their installer on every connection, the demo-data
// generator for a database file that does not exist yet, and the check of a file given with --db.
#include "host/erp_objects.h"

#include <memory>
#include <regex>
#include <set>

#include "erpdb/install.h"
#include "erpdb/schema.h"
#include "erpdb/seed.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"

namespace host {

void InstallErpObjects(std::ostream& log) {
    static bool installed = false;
    if (installed) return;
    erpdb::InstallOnEveryConnection();
    installed = true;
}

void CreateDemoDatabase(const std::string& path, std::ostream& log) {
    log << "erphost: criando o banco de demonstração " << path << "\n";
    erpdb::DemoStats stats = erpdb::CreateDemoDatabase(path);
    log << "erphost: banco de demonstração criado com " << stats.rows << " linhas\n";
}

std::string ErpDatabaseFault(const std::string& path) {
    std::unique_ptr<db::Connection> connection;
    std::set<std::string> present;
    bool opened = false;
    try {
        // Read-only, and waiting for other sessions that may be writing it as a connection of the host does.
        db::ConnectionSettings settings;
        settings.readOnly = true;
        settings.busyTimeoutMs = 5000;
        connection = db::Connection::Open(path, settings);
        opened = true;
        for (auto& name : connection->GetEngine().RelationNames(db::Engine::Relations::TablesAndViews))
            present.insert(std::move(name));
    } catch (const db::DatabaseError& e) {
        // A lock held by another program, a folder that cannot take the log, a full or failing disk:
        // the file is sound, and the message names what is wrong around it.
        if (db::IsSoundFileFault(e.Code())) throw;
        if (e.Code() == db::kNotADatabase) return std::string("não é um banco de dados: ") + e.what();
        return std::string(opened ? "não foi possível lê-lo: " : "não foi possível abri-lo: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("não foi possível abri-lo: ") + e.what();
    }
    // The tables and views the ERP's schema creates, by the names the schema file gives them.
    const std::string schema(erpdb::SchemaSql());
    static const std::regex created(R"re(CREATE\s+(?:TABLE|VIEW)\s+"([^"]+)")re", std::regex::icase);
    size_t wanted = 0;
    std::string missing;
    size_t missingCount = 0;
    for (auto it = std::sregex_iterator(schema.begin(), schema.end(), created); it != std::sregex_iterator(); ++it) {
        ++wanted;
        const std::string name = (*it)[1].str();
        if (present.count(name)) continue;
        if (++missingCount <= 3) missing += (missing.empty() ? "" : ", ") + name;
    }
    if (missingCount == 0) return "";
    if (missingCount > 3) missing += " e outras " + std::to_string(missingCount - 3);
    return "não tem as tabelas do ERP (faltam " + std::to_string(missingCount) + " de " + std::to_string(wanted) +
           ": " + missing + ")";
}

}  // namespace host
