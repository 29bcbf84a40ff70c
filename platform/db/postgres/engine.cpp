// The server session: opening it with the login kept out of every text, the session settings the
// layer reads values by, statements atomic one by one inside a transaction, and the transaction
// words of the server.
#include "platform/db/postgres/engine.h"

#include <libpq-fe.h>

#include <algorithm>
#include <utility>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/db/ascii.h"
#include "platform/db/connection.h"
#include "platform/db/engine_registry.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/errors.h"
#include "platform/db/postgres/params.h"
#include "platform/db/postgres/statement.h"
#include "platform/rtl/secret_env.h"

namespace db::postgres {

namespace {

// The savepoint set before each statement inside a transaction, so a failed statement undoes
// itself alone and the transaction goes on, as on the ERP's database.
constexpr const char* kStatementSavepoint = "relp_stmt";
// How often a running statement's backend checks that its client is still there.
constexpr int kClientCheckMs = 2000;

// A login that is neither a member of DRAVO_USER nor of the role owning the ERP's objects would meet
// "insufficient privileges" on every report: it is refused at the start, named with the role. A
// database without the ERP's objects (one being installed) is let be.
constexpr const char* kOutsideRoleCheck = R"( DO $$
BEGIN
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_namespace n WHERE n.nspname = 'dravo'
             AND NOT pg_catalog.pg_has_role(session_user, n.nspowner, 'MEMBER'))
     AND NOT (EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = 'dravo_user')
              AND pg_catalog.pg_has_role(session_user, 'dravo_user', 'MEMBER')) THEN
    RAISE EXCEPTION 'ORA-01924: o usuário % não é membro do papel DRAVO_USER nem dono dos objetos do ERP neste banco: peça ao administrador que o faça membro (GRANT dravo_user TO %; ALTER ROLE % NOINHERIT)',
      upper(session_user), session_user, session_user USING ERRCODE = '42501';
  END IF;
END $$;)";

// The client library's own text of a failure: its first line, without the severity a server's
// closing notice carries ("FATAL:  terminating connection ..."); the lines after it only explain.
std::string ClientMessage(const char* text) {
    std::string s = text ? text : "";
    s = s.substr(0, s.find('\n'));
    for (const char* severity : {"FATAL:  ", "ERROR:  ", "PANIC:  "})
        if (s.rfind(severity, 0) == 0) s.erase(0, std::char_traits<char>::length(severity));
    return OneLine(s);
}

// The password never reaches a message, not even where a server echoes a text of the login.
std::string WithoutSecret(std::string s, const std::string& secret) {
    if (secret.empty()) return s;
    for (size_t at; (at = s.find(secret)) != std::string::npos;) s.replace(at, secret.size(), "***");
    return s;
}

std::string FirstWord(const std::string& sql) {
    size_t b = sql.find_first_not_of(" \t\r\n(");
    if (b == std::string::npos) return "";
    size_t e = b;
    while (e < sql.size() && std::isalpha(static_cast<unsigned char>(sql[e]))) ++e;
    return detail::Upper(sql.substr(b, e - b));
}

// A statement that only reads: a query, with no data-changing clause in a WITH.
bool ReadsOnly(const std::string& sql) {
    const std::string w = FirstWord(sql);
    if (w == "SELECT" || w == "VALUES" || w == "SHOW" || w == "TABLE" || w == "EXPLAIN") return true;
    if (w != "WITH") return false;
    const std::string u = detail::Upper(sql);
    for (const char* dml : {"INSERT", "UPDATE", "DELETE", "MERGE"}) {
        for (size_t at = u.find(dml); at != std::string::npos; at = u.find(dml, at + 1)) {
            const size_t end = at + std::string(dml).size();
            const bool before = at == 0 || !(std::isalnum(static_cast<unsigned char>(u[at - 1])) || u[at - 1] == '_');
            const bool after = end >= u.size() || !(std::isalnum(static_cast<unsigned char>(u[end])) || u[end] == '_');
            if (before && after) return false;
        }
    }
    return true;
}

void IgnoreNotice(void*, const char*) {}

}  // namespace

std::string ServerDescription(const std::string& connection) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    PQfreemem(error);
    if (!options) return "(conexão ilegível)";
    std::string host, port, dbname;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) continue;
        const std::string k = o->keyword;
        if (k == "host" || (k == "hostaddr" && host.empty())) host = o->val;
        else if (k == "port") port = o->val;
        else if (k == "dbname") dbname = o->val;
    }
    PQconninfoFree(options);
    std::string s = host.empty() ? "localhost" : host;
    if (!port.empty()) s += ":" + port;
    return s + "/" + (dbname.empty() ? "(banco padrão)" : dbname);
}

PostgresEngine::PostgresEngine(const std::string& connection, const EngineOptions& options, const ServerLogin& login)
    : server_(ServerDescription(connection)) {
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(connection.c_str(), &parseError);
    PQfreemem(parseError);
    if (!parsed)
        throw DatabaseError("A conexão com o servidor de banco de dados não pôde ser lida: escreva-a como "
                            "\"host=SERVIDOR dbname=BANCO\" ou \"postgresql://SERVIDOR/BANCO\".");
    bool secret = false;
    for (PQconninfoOption* o = parsed; o->keyword; ++o)
        if (o->val && *o->val && std::string_view(o->keyword) == "password") secret = true;
    PQconninfoFree(parsed);
    // A string is shown and logged as it stands, so a password in it would be too.
    if (secret)
        throw DatabaseError("A conexão com o servidor de banco de dados " + server_ +
                            " traz uma senha: tire-a da conexão e informe-a em ERPHOST_PASSWORD.");
    // The string's own fields come first so the login given apart (never in the string) wins.
    std::vector<const char*> keys = {"connect_timeout", "fallback_application_name", "dbname"};
    std::vector<const char*> values = {"10", "relp", connection.c_str()};
    if (!login.user.empty()) {
        keys.push_back("user");
        values.push_back(login.user.c_str());
    }
    if (!login.password.empty()) {
        keys.push_back("password");
        values.push_back(login.password.c_str());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    // Over TCP a peer that vanished (its machine off, the network cut) is found within a minute.
    for (const auto& [k, v] : {std::pair{"keepalives", "1"}, {"keepalives_idle", "30"}, {"keepalives_interval", "10"},
                               {"keepalives_count", "3"}}) {
        keys.push_back(k);
        values.push_back(v);
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!conn_) throw DatabaseError("Sem memória para conectar ao servidor de banco de dados " + server_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string why = WithoutSecret(OneLine(PQerrorMessage(conn_)), login.password);
        PQfinish(conn_);
        conn_ = nullptr;
        if (why.find("authentication failed") != std::string::npos || why.find("password") != std::string::npos)
            throw DatabaseError("ORA-01017: usuário ou senha inválidos no servidor de banco de dados " + server_ + " (" + why +
                                    "). Confira o usuário (ERPHOST_USER) e a senha (ERPHOST_PASSWORD).",
                                1017);
        throw DatabaseError("ORA-12541: não foi possível conectar ao servidor de banco de dados " + server_ + " (" + why +
                                "). Verifique se o servidor está no ar e se o endereço da conexão está certo.",
                            12541);
    }
    PQsetNoticeProcessor(conn_, &IgnoreNotice, nullptr);
    // A lock wait ends where the embedded engine's busy wait does; 0 there means not to wait at all.
    lockTimeoutMs_ = std::max(1, options.busyTimeoutMs);
    // The texts the layer writes and reads do not follow what the server, database or role set
    // as their defaults: literals keep their backslashes and a blob comes as hex.
    std::string setup =
        "SET DateStyle = 'ISO, YMD'; SET IntervalStyle = 'postgres'; SET extra_float_digits = 3; "
        "SET standard_conforming_strings = on; SET bytea_output = 'hex'; "
        "SET client_min_messages = warning; SET lock_timeout = " + std::to_string(lockTimeoutMs_) + "; " +
        // the server looks for its client while a statement runs, so none outlives a client that is gone
        "SET client_connection_check_interval = " + std::to_string(kClientCheckMs) + ";";
    if (options.readOnly) setup += " SET default_transaction_read_only = on;";
    setup += kOutsideRoleCheck;
    try {
        PQclear(ExecResult(setup));
    } catch (...) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw;
    }
}

PostgresEngine::~PostgresEngine() { PQfinish(conn_); }

int PostgresEngine::BackendPid() const { return PQbackendPID(conn_); }

bool PostgresEngine::InTransaction() const {
    const PGTransactionStatusType s = PQtransactionStatus(conn_);
    // while a statement's rows stream the server says only that it is busy
    if (s == PQTRANS_ACTIVE) return statementSavepoint_ || !savepoints_.empty() || inTransaction_;
    inTransaction_ = s == PQTRANS_INTRANS || s == PQTRANS_INERROR;
    return inTransaction_;
}

void PostgresEngine::BeforeStatement(bool atomic) {
    if (streaming_) streaming_->Drain();
    std::string pre;
    for (const auto& name : toDeallocate_) pre += "DEALLOCATE " + name + "; ";
    toDeallocate_.clear();
    if (!InTransaction()) {
        statementSavepoint_ = savepointFresh_ = false;
        savepoints_.clear();
        savepointOpened_ = false;
    } else if (atomic && !savepointFresh_) {
        if (statementSavepoint_) pre += std::string("RELEASE SAVEPOINT ") + kStatementSavepoint + "; ";
        pre += std::string("SAVEPOINT ") + kStatementSavepoint + ";";
        statementSavepoint_ = savepointFresh_ = true;
    }
    if (pre.empty()) return;
    PGresult* r = PQexec(conn_, pre.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) Fail(r);
    PQclear(r);
}

void PostgresEngine::AfterStatement(pg_result* done) {
    const std::string status = PQcmdStatus(done);
    const std::string word = status.substr(0, status.find(' '));
    if (word == "INSERT" || word == "UPDATE" || word == "DELETE" || word == "MERGE") {
        changes_ = std::atoll(PQcmdTuples(done));
        totalChanges_ += changes_;
        ++anyChange_;
        return;
    }
    if (word == "BEGIN" || word == "START" || word == "COMMIT" || word == "ROLLBACK" || word == "END") transactionCatalog_ = -1;
    // a rollback may undo the session's own DDL, which moved the version inside the transaction
    if (word == "ROLLBACK") ++localSchemaChanges_;
    // this session's own DDL moves its schema version at once, before any notice of it
    if (word == "CREATE" || word == "ALTER" || word == "DROP" || word == "TRUNCATE" || word == "COMMENT" || word == "GRANT" ||
        word == "REVOKE")
        ++localSchemaChanges_;
    // anything but a read or the session's own bookkeeping may have changed tables a cache reads
    static const char* const quiet[] = {"SELECT", "SHOW", "SET", "BEGIN", "START", "SAVEPOINT", "RELEASE",
                                        "DEALLOCATE", "COMMIT", "LISTEN", "EXPLAIN", "PREPARE", ""};
    if (std::find_if(std::begin(quiet), std::end(quiet), [&](const char* q) { return word == q; }) == std::end(quiet)) ++anyChange_;
}

void PostgresEngine::StatementFailed() {
    ++anyChange_;
    if (PQstatus(conn_) != CONNECTION_OK) return;
    if (statementSavepoint_ && PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        PQclear(PQexec(conn_, (std::string("ROLLBACK TO SAVEPOINT ") + kStatementSavepoint).c_str()));
        savepointFresh_ = true;
    }
}

void PostgresEngine::AfterCancel() {
    // the cancel failed the transaction's current statement: only that statement is undone
    if (PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) == PQTRANS_INERROR) StatementFailed();
}

void PostgresEngine::Fail(pg_result* failed) {
    ServerFailure f;
    f.server = server_;
    f.lockTimeoutMs = lockTimeoutMs_;
    const char* state = failed ? PQresultErrorField(failed, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = failed ? PQresultErrorField(failed, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    f.sqlstate = state ? state : "";
    f.message = primary ? OneLine(primary) : ClientMessage(PQerrorMessage(conn_));
    PQclear(failed);
    f.connectionLost = PQstatus(conn_) != CONNECTION_OK;
    StatementFailed();
    DatabaseError e = ServerError(f);
    if (f.sqlstate == "42883")
        for (const auto& name : missingFunctions_)
            if (detail::Upper(f.message).find(name) != std::string::npos)
                throw DatabaseError(std::string(e.what()) + " A função " + name + " não está instalada no servidor " + server_ +
                                        ": instale nele os objetos do ERP (erpdb-seed --out CONEXÃO).",
                                    e.Code());
    // a function of that name is the server's: the call's arguments are what it does not take
    if (f.sqlstate == "42883" && f.message.rfind("function ", 0) == 0) {
        const std::string called = detail::Upper(f.message.substr(9, f.message.find('(') - 9));
        if (functions_.count(called))
            throw DatabaseError("ORA-06553: PLS-306: wrong number or types of arguments in call to '" + called + "' (" + f.message + ")",
                                6553);
    }
    throw e;
}

pg_result* PostgresEngine::ExecResult(const std::string& sql) {
    BeforeStatement(true);
    savepointFresh_ = false;
    ++statements_;
    PGresult* r = PQexec(conn_, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_EMPTY_QUERY) Fail(r);
    AfterStatement(r);
    return r;
}

pg_result* PostgresEngine::QueryResult(const std::string& sql, const std::vector<std::string>& params) {
    BeforeStatement(true);
    savepointFresh_ = false;
    ++statements_;
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) Fail(r);
    return r;
}

std::unique_ptr<Statement> PostgresEngine::Prepare(const std::string& sql) {
    if (sql.find_first_not_of(" \t\r\n;") == std::string::npos) throw DatabaseError("ORA-00900: comando SQL inválido", 900);
    BeforeStatement(true);
    const std::string name = NewStatementName();
    const std::vector<unsigned> types = UnreadParamTypes(sql);
    PGresult* r = PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(types.size()), types.empty() ? nullptr : types.data());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) Fail(r);
    PQclear(r);
    PGresult* d = PQdescribePrepared(conn_, name.c_str());
    if (PQresultStatus(d) != PGRES_COMMAND_OK) {
        Forget(name);
        Fail(d);
    }
    return std::make_unique<PostgresStatement>(*this, name, d, ReadsOnly(sql), IsUpdateText(sql));
}

void PostgresEngine::Exec(const std::string& sql) {
    if (FirstWord(sql) == "ROLLBACK") ++anyChange_;
    PQclear(ExecResult(sql));
}

// Transaction control runs as it stands: a savepoint of its own before it would be wrong.
void PostgresEngine::Control(const std::string& sql) {
    BeforeStatement(false);
    RunControl(sql);
}

void PostgresEngine::RunControl(const std::string& sql) {
    transactionCatalog_ = -1;  // a transaction that starts or ends sums the catalogs again
    PGresult* r = PQexec(conn_, sql.c_str());
    if (PQresultStatus(r) != PGRES_COMMAND_OK) Fail(r);
    PQclear(r);
}

void PostgresEngine::Begin() {
    Control("BEGIN");
    statementSavepoint_ = savepointFresh_ = false;
    savepoints_.clear();
    savepointOpened_ = false;
}

void PostgresEngine::Commit() {
    statementSavepoint_ = savepointFresh_ = false;
    savepoints_.clear();
    Control("COMMIT");
}

void PostgresEngine::Rollback() {
    ++anyChange_;
    ++localSchemaChanges_;
    statementSavepoint_ = savepointFresh_ = false;
    savepoints_.clear();
    Control("ROLLBACK");
}

void PostgresEngine::Savepoint(const std::string& name) {
    const std::string n = ValidateIdentifier(name);
    std::string sql;
    BeforeStatement(false);
    if (!InTransaction()) {
        // outside a transaction a savepoint opens one, which its release commits
        sql = "BEGIN; ";
        savepoints_.clear();
        savepointOpened_ = true;
        statementSavepoint_ = false;
    } else if (statementSavepoint_) {
        // the statement's savepoint comes off first: released later it would take this one along
        sql = std::string("RELEASE SAVEPOINT ") + kStatementSavepoint + "; ";
        statementSavepoint_ = false;
    }
    savepointFresh_ = false;
    RunControl(sql + "SAVEPOINT " + n);
    savepoints_.push_back(detail::Upper(n));
}

void PostgresEngine::Release(const std::string& name) {
    const std::string n = detail::Upper(ValidateIdentifier(name));
    auto it = std::find(savepoints_.begin(), savepoints_.end(), n);
    statementSavepoint_ = savepointFresh_ = false;
    if (savepointOpened_ && it == savepoints_.begin()) {
        savepoints_.clear();
        savepointOpened_ = false;
        Control("COMMIT");
        return;
    }
    savepoints_.erase(it, savepoints_.end());
    Control("RELEASE SAVEPOINT " + n);
}

void PostgresEngine::RollbackTo(const std::string& name) {
    const std::string n = detail::Upper(ValidateIdentifier(name));
    auto it = std::find(savepoints_.begin(), savepoints_.end(), n);
    if (it != savepoints_.end()) savepoints_.erase(it + 1, savepoints_.end());
    statementSavepoint_ = savepointFresh_ = false;
    ++anyChange_;
    ++localSchemaChanges_;
    Control("ROLLBACK TO SAVEPOINT " + n);
}

}  // namespace db::postgres

// The server engine's entry (engine_registry.h), found by the registry when it loads this library.
extern "C" __attribute__((visibility("default"))) const db::EngineEntry* relp_postgres_engine() {
    static const db::EngineEntry entry{
        [](const std::string& connection, const db::EngineOptions& options) -> std::unique_ptr<db::Engine> {
            // The login comes apart from the string: the caller's, else the environment's, as the host's.
            db::postgres::ServerLogin login{options.loginUser, options.loginPassword};
            if (login.user.empty()) login.user = rtl::EnvValue("ERPHOST_USER");
            if (login.password.empty()) login.password = rtl::EnvValue("ERPHOST_PASSWORD");
            login.user = db::detail::LoginRole(login.user);
            return std::make_unique<db::postgres::PostgresEngine>(connection, options, login);
        },
        &db::postgres::ServerDescription,
    };
    return &entry;
}
