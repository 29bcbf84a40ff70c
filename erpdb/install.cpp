// Install: the session tables and every ERP function on one connection, and the hook that does it
// on every connection the process opens.
#include "erpdb/install.h"

#include <string>

#include "erpdb/functions.h"
#include "erpdb/schema.h"
#include "erpdb/server_install.h"
#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/engine.h"
#include "platform/rtl/exception.h"

namespace erpdb {

void CreateSchema(db::Connection& connection) {
    db::Engine& e = connection.GetEngine();
    e.Exec(std::string(SchemaSql()));
    e.Exec(std::string(IndexSql()));
    e.ForgetSchema();
}

namespace {
// A server connection: its temporary tables, and the ERP user its functions compare companies by.
void PrepareServerSession(db::Connection& connection, db::Engine& e) {
    const std::string install = " Instale no servidor os objetos do ERP (erpdb-seed --out CONEXÃO) antes de usá-lo.";
    {
        auto st = e.Prepare("SELECT to_regprocedure('dravo.pkg_dravo__get_empresa()') IS NOT NULL");
        if (!st->Step() || st->ColumnInt(0) == 0)
            throw db::DatabaseError("O banco de dados do servidor não tem os objetos do ERP." + install);
    }
    try {
        e.Exec(ServerSessionSql());
        auto st = e.Prepare("SELECT set_config('dravo.usuario', $1, false)");
        st->BindText(1, connection.User());
        while (st->Step()) {
        }
    } catch (const db::DatabaseError& err) {
        throw db::DatabaseError(std::string(err.what()) + install, err.Code());
    }
}
}  // namespace

void Install(db::Connection& connection) {
    // Straight to the engine: the session tables are the engine's own temporary tables.
    db::Engine& e = connection.GetEngine();
    if (dynamic_cast<db::postgres::PostgresEngine*>(&e)) PrepareServerSession(connection, e);
    else e.Exec(std::string(SessionSql()));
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
