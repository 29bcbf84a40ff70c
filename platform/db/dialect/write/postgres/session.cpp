// The session settings a server's text reads for SYSDATE and USER (dravo.sysdate(), dravo.usuario()):
// the connection's clock and login user, handed to the session before a statement runs.
#include "platform/db/dialect/write/postgres/writer.h"

#include <any>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/engine.h"
#include "platform/db/oracle/nls.h"

namespace db {

void ShareSessionSettings(Engine& engine, Connection& c) {
    const std::string clock = oracle::FormatDate(c.SysDate(), "YYYY-MM-DD HH24:MI:SS");
    const std::string key = c.User() + '\n' + clock;
    std::any& last = c.State("servidor.sessao");
    if (const auto* k = std::any_cast<std::string>(&last); k && *k == key) return;
    auto st = engine.Prepare("SELECT set_config('dravo.sysdate', $1, false), set_config('dravo.usuario', $2, false)");
    st->BindText(1, clock);
    st->BindText(2, c.User());
    // read to its end: a statement reset with its result still open is cancelled on the server,
    // a round trip of its own before every statement of a transaction
    while (st->Step()) {
    }
    st->Reset();
    // a setting made inside a transaction goes back with its rollback: it is made again next time
    last = engine.InTransaction() ? std::string() : key;
}

}  // namespace db
