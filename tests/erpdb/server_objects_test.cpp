// The ERP's objects on a real server: the install on an empty database and again over it, the
// function cases both engines run, and the role DRAVO_USER reached only through its password.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "erpdb/schema.h"
#include "erpdb/server_install.h"
#include "erpdb/install.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"
#include "platform/db/ascii.h"
#include "platform/db/postgres/engine.h"
#include "platform/db/role_proof.h"
#include "tests/erpdb/function_cases.h"
#include "tests/erpdb/server_case_sql.h"
#include "tests/server/server_db.h"

namespace {

using servertest::First;
using servertest::ProgramDatabase;

const char* kRolePassword = "ROLE7PASSWORD3TEST";

// Installed once per program, as the template database of a test run would be.
db::Engine& Installed() {
    static std::unique_ptr<db::postgres::PostgresEngine> e = [] {
        auto engine = ProgramDatabase::Get().Open();
        erpdb::ServerInstallOptions o;
        o.rolePassword = kRolePassword;
        erpdb::InstallServer(*engine, o);
        return engine;
    }();
    return *e;
}

TEST(ErpServerObjects, InstallMakesEverySchemaTableAndViewAndRunsAgain) {
    db::Engine& e = Installed();
    erpdb::ServerInstallOptions o;
    o.rolePassword = kRolePassword;
    erpdb::InstallServer(e, o);  // over an installed database, the role already there
    EXPECT_EQ(First(e, "SELECT count(*) FROM pg_namespace WHERE nspname IN ('dravo', 'dravo_ven', 'dravo_fin', 'dravo_fis', "
                       "'dravo_mat', 'dravo_nfe', 'dravo_rh', 'dravo_ger')"),
              "8");
    // as many tables and views as the embedded schema declares
    std::string embedded(erpdb::SchemaSql());
    int tables = 0, views = 0;
    for (size_t p = 0; (p = embedded.find("CREATE TABLE \"", p)) != std::string::npos; ++p) ++tables;
    for (size_t p = 0; (p = embedded.find("CREATE VIEW \"", p)) != std::string::npos; ++p) ++views;
    const std::string ours = "table_schema LIKE 'dravo%' AND table_name NOT IN ('regra_mensagem_erro', 'verificador_papel', 'desafio_aberto', 'falha_papel', 'posicao_estoque_dia')";
    EXPECT_EQ(First(e, "SELECT count(*) FROM information_schema.tables WHERE table_type = 'BASE TABLE' AND " + ours),
              std::to_string(tables));
    EXPECT_EQ(First(e, "SELECT count(*) FROM information_schema.tables WHERE table_type = 'VIEW' AND " + ours),
              std::to_string(views));
    EXPECT_EQ(First(e, "SELECT count(*) FROM dravo.regra_mensagem_erro"), First(e, "SELECT max(ordem) FROM dravo.regra_mensagem_erro"));
    EXPECT_EQ(First(e, "SELECT data_type FROM information_schema.columns WHERE table_schema = 'dravo_ven' AND "
                       "table_name = 'nota_saida' AND column_name = 'data_faturamento'"),
              "timestamp without time zone");
    EXPECT_EQ(First(e, "SELECT rolcanlogin::text FROM pg_roles WHERE rolname = 'dravo_user'"), "false");
    EXPECT_EQ(First(e, "SELECT count(*) FROM dravo_ven.v_relacao_faturamento"), "0");
}

// A connection of the system on the server gets its session tables and its ERP user; on a database
// without the ERP's objects it is told what to install.
TEST(ErpServerObjects, ConnectionInstallPreparesTheSession) {
    Installed();
    db::ConnectionSettings settings;
    settings.user = "dravo";
    auto c = db::Connection::Open(ProgramDatabase::Get().String(), settings);
    erpdb::Install(*c);
    erpdb::Install(*c);  // again on the same connection: harmless
    EXPECT_EQ(First(c->GetEngine(), "SELECT dravo.usuario()"), "DRAVO");
    EXPECT_EQ(First(c->GetEngine(), "SELECT count(*) FROM pg_temp.clausula_in"), "0");

    const std::string bare = ProgramDatabase::Get().Name() + "_vazio";
    auto admin = ProgramDatabase::Get().Open();
    admin->Exec("DROP DATABASE IF EXISTS " + bare);
    admin->Exec("CREATE DATABASE " + bare + " TEMPLATE template0");
    {
        auto empty = db::Connection::Open(servertest::ClusterString() + " dbname=" + bare, settings);
        try {
            erpdb::Install(*empty);
            ADD_FAILURE() << "installed on a database without the ERP's objects";
        } catch (const db::DatabaseError& e) {
            EXPECT_NE(std::string(e.what()).find("erpdb-seed --out"), std::string::npos) << e.what();
        }
    }
    admin->Exec("DROP DATABASE " + bare + " WITH (FORCE)");
}

// The seeder's command line installs the objects into an empty server database, naming the server and
// never the login's password, and fails with a message for a server that cannot be reached.
TEST(ErpServerObjects, SeederInstallsIntoAServerDatabase) {
    const std::string target = ProgramDatabase::Get().Name() + "_seed";
    auto admin = ProgramDatabase::Get().Open();
    admin->Exec("DROP DATABASE IF EXISTS " + target);
    admin->Exec("CREATE DATABASE " + target + " TEMPLATE template0");
    const std::string log = ::testing::TempDir() + "erpdb_seed_" + std::to_string(::getpid()) + ".log";
    auto seed = [&](const std::string& connection) {
        std::string cmd = std::string("ERPHOST_ROLE_PASSWORD=") + kRolePassword + " '" ERPDB_SEED_BIN "' --out '" + connection +
                          "' >'" + log + "' 2>&1";
        int rc = std::system(cmd.c_str());
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        std::remove(log.c_str());
        return std::make_pair(rc, text.str());
    };
    auto [rc, out] = seed(servertest::ClusterString() + " dbname=" + target);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("objetos do ERP instalados em"), std::string::npos) << out;
    EXPECT_NE(out.find(target), std::string::npos) << out;
    const char* password = std::getenv("ERPHOST_PASSWORD");
    ASSERT_TRUE(password && *password);
    EXPECT_EQ(out.find(password), std::string::npos) << out;
    {
        db::postgres::PostgresEngine e(servertest::ClusterString() + " dbname=" + target, {}, servertest::Login());
        EXPECT_EQ(First(e, "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                           "WHERE n.nspname = 'dravo_mat' AND p.proname = 'custo_medio'"),
                  "1");
        EXPECT_EQ(First(e, "SELECT count(*) FROM dravo.verificador_papel"), "1");
    }
    admin->Exec("DROP DATABASE " + target + " WITH (FORCE)");

    auto [badRc, badOut] = seed("host=/nao/existe dbname=erp");
    EXPECT_NE(badRc, 0) << badOut;
    EXPECT_NE(badOut.find("/nao/existe"), std::string::npos) << badOut;
    EXPECT_EQ(badOut.find(password), std::string::npos) << badOut;
}

// The same table of cases as the embedded suite, each to its exact value.
TEST(ErpServerObjects, FunctionCasesGiveTheirValues) {
    Installed();
    auto e = ProgramDatabase::Get().Open();
    e->Exec(erpdb::ServerSessionSql());
    e->Exec("SELECT set_config('dravo.sysdate', '2026-03-20 12:00:00', false)");
    auto run = [&](const std::string& sql, bool rows) {
        std::string out;
        for (const std::string& st : erpdb_test::ServerCaseSql(sql)) {
            auto s = e->Prepare(st);
            out.clear();
            while (s->Step()) {
                if (!out.empty()) out += " ; ";
                for (int i = 0; i < s->ColumnCount(); ++i) {
                    if (i) out += " | ";
                    switch (s->ColumnKind(i)) {
                        case db::StorageKind::Null: out += erpdb_test::RenderNull(); break;
                        case db::StorageKind::Integer: out += erpdb_test::RenderInteger(s->ColumnInt(i)); break;
                        case db::StorageKind::Float: out += erpdb_test::RenderNumber(s->ColumnFloat(i)); break;
                        default: out += erpdb_test::RenderText(s->ColumnText(i));
                    }
                }
            }
        }
        if (!rows) return std::string("ok");
        return out.empty() ? std::string("(nenhuma)") : out;
    };
    auto cases = erpdb_test::LoadFunctionCases(ERPDB_CASES);
    ASSERT_GT(cases.size(), 100u);
    for (const std::string& f : erpdb_test::RunFunctionCases(cases, true, run)) ADD_FAILURE() << f;
}

// A login user that is a member of DRAVO_USER without inheriting it reaches the ERP's tables only
// after it proves the role's password against the server's challenge and takes the role. The server
// keeps a slow verifier, sees a nonce and a proof, counts the wrong ones per login and answers them
// after a second; a challenge is good for one answer; a login that is no member gets no challenge.
TEST(ErpServerObjects, RoleIsReachedOnlyByProvingItsPassword) {
    db::Engine& admin = Installed();
    const std::string login = "erp_login_" + std::to_string(::getpid());
    const std::string outsider = "erp_fora_" + std::to_string(::getpid());
    const std::string password = "senha-do-login-" + std::to_string(::getpid());
    for (const std::string& r : {login, outsider}) {
        admin.Exec("DROP ROLE IF EXISTS " + r);
        admin.Exec("CREATE ROLE " + r + " LOGIN PASSWORD '" + password + "'");
    }
    erpdb::ServerInstallOptions o;
    o.rolePassword = kRolePassword;
    o.loginUsers = {login};
    erpdb::InstallServer(admin, o);
    EXPECT_EQ(First(admin, "SELECT rolinherit::text FROM pg_roles WHERE rolname = '" + login + "'"), "false");
    // what the server keeps is no password: the rounds of a slow derivation, a salt and a key
    EXPECT_EQ(First(admin, "SELECT rodadas >= 100000 AND length(sal) >= 16 AND length(chave) = 32 FROM dravo.verificador_papel"), "1");
    EXPECT_EQ(First(admin, "SELECT count(*) FROM dravo.verificador_papel WHERE position(convert_to('" + std::string(kRolePassword) +
                               "', 'UTF8') IN chave || sal) > 0"),
              "0");
    // a password, or a verifier of too few rounds, is refused in place of a verifier
    for (const std::string& bad : {std::string(kRolePassword), db::RoleVerifier(kRolePassword, 100000).replace(14, 6, "099999")}) {
        auto st = admin.Prepare("SELECT dravo.define_senha_papel($1)");
        st->BindText(1, bad);
        servertest::ExpectOra([&] { st->Step(); }, 28003, "ORA-28003: o valor dado não é um verificador", bad);
    }
    const auto failures = [&] {
        return First(admin, "SELECT falhas FROM dravo.falha_papel WHERE login = '" + login + "'");
    };
    const std::string before = failures();
    {
        db::postgres::PostgresEngine user(ProgramDatabase::Get().String(), {}, db::postgres::ServerLogin{login, password});
        EXPECT_THROW(First(user, "SELECT count(*) FROM dravo_ven.nota_saida"), db::DatabaseError);
        const auto t0 = std::chrono::steady_clock::now();
        const std::string wrong = servertest::FailureText([&] { user.TakeRole("DRAVO_USER", "ERRADA", ""); }, 1979, "a wrong password");
        EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(950)) << "a wrong proof is answered after a second";
        EXPECT_EQ(wrong.find("ERRADA"), std::string::npos) << wrong;
        EXPECT_THROW(First(user, "SELECT count(*) FROM dravo_rh.funcionario"), db::DatabaseError)
            << "a failed check leaves the session as it was";
        // a proof without a challenge, and one made for a challenge already answered, are wrong
        EXPECT_EQ(First(user, "SELECT dravo.confere_papel(repeat('ab', 32))::int"), "0");
        const std::string proofOfAnswered = [&] {
            auto ch = user.Prepare("SELECT rodadas, sal, desafio, login FROM dravo.desafio_papel()");
            EXPECT_TRUE(ch->Step());
            const std::string p = db::RoleProof(kRolePassword, static_cast<int>(ch->ColumnInt(0)), ch->ColumnText(1), ch->ColumnText(2),
                                                ch->ColumnText(3));
            ch->Reset();
            auto ok = user.Prepare("SELECT dravo.confere_papel($1)::int");
            ok->BindText(1, p);
            EXPECT_TRUE(ok->Step());
            EXPECT_EQ(ok->ColumnInt(0), 1) << "the right proof of a fresh challenge";
            return p;
        }();
        auto again = user.Prepare("SELECT dravo.confere_papel($1)::int");
        again->BindText(1, proofOfAnswered);
        ASSERT_TRUE(again->Step());
        EXPECT_EQ(again->ColumnInt(0), 0) << "a proof is good for its challenge once";
        again->Reset();
        user.TakeRole("DRAVO_USER", kRolePassword, "");
        EXPECT_EQ(First(user, "SELECT count(*) FROM dravo_rh.funcionario"), "0");
        user.Exec(erpdb::ServerSessionSql());
        EXPECT_EQ(First(user, "SELECT count(*) FROM pg_temp.clausula_in"), "0");
        for (const char* kept : {"dravo.verificador_papel", "dravo.desafio_aberto", "dravo.falha_papel"})
            EXPECT_THROW(First(user, std::string("SELECT count(*) FROM ") + kept), db::DatabaseError) << kept;
    }
    // the wrong password, the proof with no challenge and the one answered twice
    EXPECT_EQ(std::stoll(failures()) - (before == "(nenhuma)" ? 0 : std::stoll(before)), 3) << failures();
    {
        // no member: refused at the start, naming the login and the role
        const std::string refused = servertest::FailureText(
            [&] { db::postgres::PostgresEngine other(ProgramDatabase::Get().String(), {}, db::postgres::ServerLogin{outsider, password}); },
            1924, "a non-member's session");
        EXPECT_NE(refused.find(db::detail::Upper(outsider)), std::string::npos) << refused;
        EXPECT_NE(refused.find("DRAVO_USER"), std::string::npos) << refused;
        // ... and a session that became it (an administrator's) gets no challenge to guess at
        auto super = ProgramDatabase::Get().OpenAdmin();
        super->Exec("SET SESSION AUTHORIZATION " + outsider);
        const std::string text = servertest::FailureText([&] { First(*super, "SELECT sal FROM dravo.desafio_papel()"); }, 1924, "a non-member's challenge");
        EXPECT_NE(text.find(db::detail::Upper(outsider)), std::string::npos) << text;
        servertest::ExpectOra([&] { First(*super, "SELECT dravo.confere_papel(repeat('ab', 32))"); }, 1924, "ORA-01924", "a non-member's check");
    }
    EXPECT_EQ(First(admin, "SELECT count(*) FROM dravo.falha_papel WHERE login = '" + outsider + "'"), "0");
    admin.Exec("DROP ROLE " + login);
    admin.Exec("DROP ROLE " + outsider);
}

}  // namespace
