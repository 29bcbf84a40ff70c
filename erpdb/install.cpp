// Install: the session tables and every ERP function on one connection, and the hook that does it
// on every connection the process opens.
#include "erpdb/install.h"

#include <string>

#include "erpdb/functions.h"
#include "erpdb/schema.h"
#include "erpdb/engine_objects.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/rtl/exception.h"

namespace erpdb {

void CreateSchema(db::Connection& connection) {
    db::Engine& e = connection.GetEngine();
    e.Exec(std::string(SchemaSql()));
    e.Exec(std::string(IndexSql()));
    e.ForgetSchema();
}

void Install(db::Connection& connection) {
    db::Engine& e = connection.GetEngine();
    ObjectsOn(e).prepareSession(connection, e);
    e.ForgetSchema();
    db::FunctionRegistry& r = connection.Functions();
    if (r.Has("DRAVO.PKG_DRAVO.GET_EMPRESA")) return;  // already installed on this connection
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
