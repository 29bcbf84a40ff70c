// Bridge to the ERP database objects: their installer on every connection, and the demo-data
// generator for a database file that does not exist yet.
#include "host/erp_objects.h"

#include "erpdb/install.h"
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

}  // namespace host
