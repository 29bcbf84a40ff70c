// Install: the session tables and every ERP function on one connection, and the hook that does it
// on every connection the process opens.
#include "erpdb/install.h"

#include <string>

#include "erpdb/functions.h"
#include "erpdb/schema.h"
#include "erpdb/sql_util.h"
#include "platform/db/connection.h"

namespace erpdb {

void Install(db::Connection& connection) {
    std::string script(SessionSql());
    size_t at = 0;
    while (at < script.size()) {
        size_t end = script.find(';', at);
        if (end == std::string::npos) end = script.size();
        std::string stmt = script.substr(at, end - at);
        at = end + 1;
        // drop comment lines; run what is left
        std::string body;
        size_t p = 0;
        while (p < stmt.size()) {
            size_t nl = stmt.find('\n', p);
            if (nl == std::string::npos) nl = stmt.size();
            std::string line = stmt.substr(p, nl - p);
            p = nl + 1;
            if (line.rfind("--", 0) != 0) body += line + "\n";
        }
        if (body.find_first_not_of(" \n\t") != std::string::npos) connection.Execute(body);
    }
    db::FunctionRegistry& r = connection.Functions();
    RegisterSessao(r);
    RegisterErro(r);
    RegisterContabil(r);
    RegisterMoeda(r);
    RegisterCusto(r);
}

int InstallOnEveryConnection() {
    return db::Connection::AddInitializer([](db::Connection& c) { Install(c); });
}

}  // namespace erpdb
