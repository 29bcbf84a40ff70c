// The server install script, put together from the embedded scripts and the server's own files.
#include "erpdb/server_install.h"

#include <cstdlib>
#include <sstream>

#include "erpdb/schema.h"
#include "erpdb/server_ddl.h"
#include "platform/db/engine.h"
#include "platform/db/dialect/write/postgres/routines.h"
#include "platform/db/role_proof.h"
#include "platform/rtl/secret_env.h"
#include "platform/rtl/exception.h"

namespace erpdb {
namespace {

// Doubles each single quote and wraps the text in quotes, so it's becomes 'it''s'; the rule texts
// go into the script this way.
std::string SqlLiteral(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// A role name as an identifier: letters, digits and '_' only, so it never needs quoting.
std::string RoleName(const std::string& name) {
    // At most 63 characters; the name is checked before it is pasted into GRANT and ALTER ROLE,
    // which take it unquoted.
    bool ok = !name.empty() && name.size() <= 63;
    for (char c : name) ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (!ok) throw rtl::Exception("Nome de usuário do banco inválido: \"" + name + "\" (use letras, dígitos e _).");
    return name;
}

// The rules of mensagens_erro.tsv as rows of dravo.regra_mensagem_erro, in their order.
std::string MessageRules() {
    std::ostringstream out;
    // Emptying the table first lets the script run again without doubling the rules; ordem counts
    // from 1 in file order, and rows with fewer than two fields are skipped without using a
    // number.
    out << "DELETE FROM dravo.regra_mensagem_erro;\n";
    int ordem = 0;
    for (const auto& row : TsvRows(ErrorMessageRules())) {
        if (row.size() < 2) continue;
        out << "INSERT INTO dravo.regra_mensagem_erro VALUES (" << ++ordem << ", " << SqlLiteral(row[0]) << ", "
            << SqlLiteral(row[1]) << ");\n";
    }
    return out.str();
}

void RunScript(db::Engine& engine, const std::string& sql) {
    try {
        // Any std::exception comes back as rtl::Exception, with the server's own text after the
        // prefix.
        engine.Exec(sql);
    } catch (const std::exception& e) {
        throw rtl::Exception(std::string("Erro ao instalar os objetos do ERP no servidor: ") + e.what());
    }
}

}  // namespace

ServerInstallOptions ServerInstallOptionsFromEnvironment() {
    ServerInstallOptions o;
    o.rolePassword = rtl::EnvValue("ERPHOST_ROLE_PASSWORD");
    return o;
}

std::string ServerObjectsSql() {
    // The schemas come first because the translated DDL names its tables inside them; IF NOT
    // EXISTS keeps the script re-runnable.
    std::string sql =
        "CREATE SCHEMA IF NOT EXISTS dravo;\nCREATE SCHEMA IF NOT EXISTS dravo_ven;\nCREATE SCHEMA IF NOT EXISTS dravo_fin;\n"
        "CREATE SCHEMA IF NOT EXISTS dravo_fis;\nCREATE SCHEMA IF NOT EXISTS dravo_mat;\nCREATE SCHEMA IF NOT EXISTS dravo_nfe;\n"
        "CREATE SCHEMA IF NOT EXISTS dravo_rh;\nCREATE SCHEMA IF NOT EXISTS dravo_ger;\n";
    sql += ServerDdl(SchemaSql());
    sql += "\n";
    sql += db::dialect::write::postgres::RoutinesSql();
    sql += "\n";
    sql += ServerFunctionsSql();
    sql += MessageRules();
    sql += ServerRoleSql();
    return sql;
}

std::string ServerIndexSql() { return ServerDdl(IndexSql()); }

std::string ServerInstallSql() { return ServerObjectsSql() + "\n" + ServerIndexSql(); }

std::string ServerSessionSql() {
    return ServerDdl(SessionSql()) +
           "\nGRANT SELECT, INSERT, UPDATE, DELETE ON pg_temp.dravo_session, pg_temp.clausula_in TO dravo_user;\n";
}

void InstallServerObjects(db::Engine& engine, const ServerInstallOptions& options) {
    RunScript(engine, ServerObjectsSql());
    for (const std::string& login : options.loginUsers) {
        // A bad login throws here, after the objects script has run; only the caller's open
        // transaction undoes that work.
        std::string role = RoleName(login);
        RunScript(engine, "GRANT dravo_user TO " + role + ";\nALTER ROLE " + role + " NOINHERIT;\n");
    }
    if (!options.rolePassword.empty()) {
        // the server keeps a slow verifier of the password, made here: the password never reaches it
        auto st = engine.Prepare("SELECT dravo.define_senha_papel($1)");
        // The verifier goes in as a bound value and is made on this side, so it never appears in
        // the statement text.
        st->BindText(1, db::RoleVerifier(options.rolePassword));
        while (st->Step()) {
        }
    }
}

void InstallServer(db::Engine& engine, const ServerInstallOptions& options) {
    // Unlike InstallServerObjects, this opens and commits its own transaction. A failed ROLLBACK
    // is swallowed so the first error is the one rethrown. ForgetSchema runs only after a commit.
    RunScript(engine, "BEGIN");
    try {
        InstallServerObjects(engine, options);
        RunScript(engine, ServerIndexSql());
        RunScript(engine, "COMMIT");
    } catch (...) {
        try {
            engine.Exec("ROLLBACK");
        } catch (...) {
        }
        throw;
    }
    engine.ForgetSchema();
}

}  // namespace erpdb
