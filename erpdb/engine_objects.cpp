// The ERP's objects on each engine (engine_objects.h): the embedded engine takes the embedded
// scripts as they are and makes its session tables as its own temporary tables; a server has the
// objects installed once (erpdb-seed), gets the scripts in its words and makes each session's
// tables in pg_temp.
#include "erpdb/engine_objects.h"

#include <string>

#include "erpdb/schema.h"
#include "erpdb/server_ddl.h"
#include "erpdb/server_install.h"
#include "platform/db/connection.h"
#include "platform/db/dialect/write/writer.h"
#include "platform/db/engine.h"
#include "platform/db/errors.h"

namespace erpdb {

namespace {

// Straight to the engine: the session tables are the engine's own temporary tables.
void EmbeddedSession(db::Connection&, db::Engine& e) { e.Exec(std::string(SessionSql())); }

// A server connection: its temporary tables, and the ERP user its functions compare companies by.
void ServerSession(db::Connection& connection, db::Engine& e) {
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

std::string AsWritten(std::string_view embedded) { return std::string(embedded); }

const EngineObjects kObjects[] = {
    {"sqlite", &EmbeddedSession, &AsWritten, false},
    // COPY sends its rows in batches: the last batch goes when the load finishes
    {"postgres", &ServerSession, &ServerDdl, true},
};

}  // namespace

const EngineObjects& ObjectsOn(const db::Engine& engine) {
    const std::string dialect = engine.DialectWriter().Name();
    for (const EngineObjects& o : kObjects)
        if (dialect == o.dialect) return o;
    throw db::DatabaseError("Os objetos do ERP não existem para o banco de dados de dialeto " + dialect + ".");
}

}  // namespace erpdb
