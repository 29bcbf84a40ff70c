// Bridge to the ERP database objects: their installer on every connection, the demo-data
// generator for a database file that does not exist yet, and the check of a file given with --db.
#include "host/erp_objects.h"

#include <sqlite3.h>

#include <memory>
#include <regex>
#include <set>

#include "erpdb/install.h"
#include "erpdb/schema.h"
#include "erpdb/seed.h"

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
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    if (rc != SQLITE_OK) return std::string("não foi possível abri-lo: ") + (raw ? sqlite3_errmsg(raw) : "sem memória");
    // Other sessions may be writing it meanwhile: wait for them as a connection of the host does.
    sqlite3_busy_timeout(db.get(), 5000);
    std::set<std::string> present;
    auto collect = [](void* data, int, char** values, char**) {
        if (values[0] != nullptr) static_cast<std::set<std::string>*>(data)->insert(values[0]);
        return 0;
    };
    const int read = sqlite3_exec(db.get(), "SELECT name FROM sqlite_master WHERE type IN ('table', 'view')", collect,
                                  &present, nullptr);
    if ((read & 0xFF) == SQLITE_NOTADB) return std::string("não é um banco de dados: ") + sqlite3_errmsg(db.get());
    if (read != SQLITE_OK) return std::string("não foi possível lê-lo: ") + sqlite3_errmsg(db.get());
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
