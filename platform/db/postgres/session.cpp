// What a connection's session statements and blocks do on a server: the connection's clock and
// login user handed to the session (SYSDATE and USER read them), the role taken through the
// server's own password check, and an ERP procedure of a block run as the server's routine with its
// OUT arguments brought back.
#include <string>
#include <vector>

#include "platform/db/ascii.h"
#include "platform/db/dialect/write/postgres/writer.h"
#include "platform/db/engine.h"
#include "platform/db/engine_functions.h"
#include "platform/db/errors.h"
#include "platform/db/oracle/nls.h"
#include "platform/db/postgres/engine.h"
#include "platform/db/role_proof.h"

namespace db::postgres {

void PostgresEngine::PrepareSession(const std::function<rtl::TDateTime()>& clock, const std::string& user) {
    const std::string now = oracle::FormatDate(clock(), "YYYY-MM-DD HH24:MI:SS");
    const std::string key = user + '\n' + now;
    if (key == sessionKey_) return;
    auto st = Prepare("SELECT set_config('dravo.sysdate', $1, false), set_config('dravo.usuario', $2, false)");
    st->BindText(1, now);
    st->BindText(2, user);
    // read to its end: a statement reset with its result still open is cancelled on the server,
    // a round trip of its own before every statement of a transaction
    while (st->Step()) {
    }
    st->Reset();
    // a setting made inside a transaction goes back with its rollback: it is made again next time
    sessionKey_ = InTransaction() ? std::string() : key;
}

const dialect::write::Writer& PostgresEngine::DialectWriter() const { return dialect::write::postgres::PgWriter(); }

int64_t PostgresEngine::TakeRole(const std::string& role, const std::string& password, const std::string&) {
    // the server keeps a password, and its check, for the ERP's role alone
    if (detail::Upper(role) != "DRAVO_USER")
        throw DatabaseError("ORA-01924: o papel " + role + " não foi concedido ou não existe", 1924);
    // A challenge and a proof: the server and its log see a nonce and a one-time answer, never the password.
    auto challenge = Prepare("SELECT rodadas, sal, desafio, login FROM dravo.desafio_papel()");
    if (!challenge->Step()) throw DatabaseError("ORA-01979: o servidor não deu o desafio do papel DRAVO_USER", 1979);
    const std::string proof = RoleProof(password, static_cast<int>(challenge->ColumnInt(0)), challenge->ColumnText(1),
                                        challenge->ColumnText(2), challenge->ColumnText(3));
    challenge->Reset();
    auto check = Prepare("SELECT dravo.confere_papel($1)");
    check->BindText(1, proof);
    const bool right = check->Step() && check->ColumnInt(0) != 0;
    check->Reset();
    if (!right) throw DatabaseError("ORA-01979: senha inválida para o papel DRAVO_USER", 1979);
    Exec("SET ROLE dravo_user");
    return 0;
}

bool PostgresEngine::LoginNeedsRole() {
    auto st = Prepare(
        "SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'dravo_user') "
        "THEN pg_has_role(session_user, 'dravo_user', 'MEMBER') AND NOT pg_has_role(session_user, 'dravo_user', 'USAGE') "
        "ELSE false END");
    const bool needs = st->Step() && st->ColumnInt(0) != 0;
    st->Reset();
    return needs;
}

std::vector<rtl::Variant> PostgresEngine::CallProcedure(const ProcedureCall& call) {
    const std::string& name = call.name;
    std::vector<rtl::Variant> args;
    for (size_t k = 0; k < call.argSql.size(); ++k) {
        // a bind goes to the server as the value it holds, with its kind (a date stays a date),
        // and without a round trip of its own
        const int bind = call.bareBind[k];
        if (bind >= 0) args.push_back(call.values[static_cast<size_t>(bind)]);
        else args.push_back(SingleValue(call.argSql[k], call.values));
    }
    const std::string routine = dialect::write::postgres::PgRoutineName(name);
    const ServerRoutine& r = Routine(routine, args.size());
    // A function takes its IN and IN OUT arguments and gives back the OUT and IN OUT ones as its
    // row; a procedure is called with all of them and gives the same row.
    std::vector<size_t> sent, back;
    for (size_t k = 0; k < args.size(); ++k) {
        const char mode = k < r.modes.size() ? r.modes[k] : 'i';
        if (r.procedure || mode != 'o') sent.push_back(k);
        if (mode == 'o' || mode == 'b') back.push_back(k);
    }
    std::string list;
    for (size_t i = 0; i < sent.size(); ++i) list += (i ? ", $" : "$") + std::to_string(i + 1);
    const std::string sql = r.procedure    ? "CALL " + routine + "(" + list + ")"
                            : back.empty() ? "SELECT " + routine + "(" + list + ")"
                                           : "SELECT * FROM " + routine + "(" + list + ")";
    auto st = Prepare(sql);
    for (size_t i = 0; i < sent.size(); ++i) {
        const size_t k = sent[i];
        // an OUT argument's value is not the routine's to read
        if (k < r.modes.size() && r.modes[k] == 'o') st->BindNull(static_cast<int>(i) + 1);
        else st->Bind(static_cast<int>(i) + 1, args[k]);
    }
    const bool row = st->Step();
    if (!back.empty()) {
        if (!row || st->ColumnCount() < static_cast<int>(back.size()))
            throw DatabaseError("ORA-06550: " + name + " não devolveu seus argumentos OUT no servidor", 6550);
        for (size_t i = 0; i < back.size(); ++i) {
            const Value v = st->ColumnValue(static_cast<int>(i));
            const size_t k = back[i];
            if (r.dates[k] && !v.IsNull()) args[k] = rtl::Variant::FromDate(DateFromEngine(v.AsDouble()));
            else args[k] = ToVariant(v);
        }
    }
    st->Reset();
    return args;
}

}  // namespace db::postgres
