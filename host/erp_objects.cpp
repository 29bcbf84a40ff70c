// Bridge to the ERP database objects. Without them in the build, the host still runs a library
// on an empty database file and says so; the session table is then the host's own.
#include "host/erp_objects.h"

#include "platform/db/connection.h"

namespace host {

void InstallErpObjects(std::ostream& log) {
    log << "erphost: objetos do ERP não disponíveis nesta compilação; usando apenas a tabela de sessão\n";
}

void CreateDemoDatabase(const std::string& path, std::ostream& log) {
    log << "erphost: criando o banco de demonstração " << path << "\n";
    db::Connection::Open(path);  // creates the file; demo data comes with the ERP objects
    log << "erphost: gerador de dados de demonstração não disponível nesta compilação; banco vazio\n";
}

}  // namespace host
