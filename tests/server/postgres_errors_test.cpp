// The server's errors in the system's words: each mapped SQLSTATE provoked for real on the server
// and read back as the ORA code and text the embedded engine gives for the same fault.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <chrono>
#include <thread>

#include "platform/db/errors.h"
#include "platform/db/postgres/engine.h"
#include "tests/server/server_db.h"

namespace {

using servertest::ProgramDatabase;

}  // namespace

TEST(ServerErrors, EachFaultGivesItsOraCode) {
    auto e = ProgramDatabase::Get().Open();
    e->Exec("DROP TABLE IF EXISTS filho; DROP TABLE IF EXISTS pai");
    e->Exec("CREATE TABLE pai (id integer PRIMARY KEY, nome varchar(5) NOT NULL, valor numeric(4,2), qtd integer CHECK (qtd >= 0))");
    e->Exec("CREATE TABLE filho (id integer PRIMARY KEY, pai integer REFERENCES pai (id))");
    e->Exec("INSERT INTO pai VALUES (1, 'um', 1, 1); INSERT INTO filho VALUES (1, 1)");
    struct Case {
        const char* sql;
        int code;
        const char* start;
    };
    const Case cases[] = {
        {"INSERT INTO pai VALUES (1, 'outro', 1, 1)", 1, "ORA-00001: restrição de unicidade violada"},
        {"INSERT INTO pai VALUES (2, NULL, 1, 1)", 1400, "ORA-01400: não é possível inserir NULL"},
        {"INSERT INTO pai VALUES (3, 'x', 1, -1)", 2290, "ORA-02290: restrição de verificação violada"},
        {"INSERT INTO filho VALUES (2, 99)", 2291, "ORA-02291: restrição de integridade violada - chave mãe não encontrada"},
        {"DELETE FROM pai WHERE id = 1", 2292, "ORA-02292: restrição de integridade violada - há registro filho"},
        {"INSERT INTO pai VALUES (4, 'x', 123.45, 1)", 1438, "ORA-01438: valor maior que a precisão permitida"},
        {"INSERT INTO pai VALUES (5, 'longo demais', 1, 1)", 12899, "ORA-12899: valor grande demais para a coluna"},
        {"SELECT 1 / 0", 1476, "ORA-01476: o divisor é igual a zero"},
        {"SELECT 2147483647::int + 1", 1426, "ORA-01426: estouro numérico"},
        {"SELECT sqrt(-4::numeric)", 1428, "ORA-01428: argumento fora do intervalo"},
        {"SELECT power(-8::numeric, 0.5)", 1428, "ORA-01428: argumento fora do intervalo"},
        {"SELECT ln(0::numeric)", 1428, "ORA-01428: argumento fora do intervalo"},
        {"SELECT 'abc'::numeric", 1722, "ORA-01722: número inválido"},
        {"SELECT * FROM nao_existe", 942, "ORA-00942: a tabela ou visão não existe"},
        {"SELECT coluna_nenhuma FROM pai", 904, "ORA-00904: identificador inválido"},
        {"SELECT funcao_nenhuma(1)", 904, "ORA-00904: identificador inválido"},
        {"SELECT id FROM pai, filho", 918, "ORA-00918: coluna definida de forma ambígua"},
        {"SELECT nome, count(*) FROM pai", 979, "ORA-00979: não é uma expressão do GROUP BY"},
        {"SELECT id FROM pai WHERE count(*) > 1", 934, "ORA-00934: função de grupo não é permitida aqui"},
        {"SELECT (SELECT id FROM pai UNION ALL SELECT id FROM pai)", 1427, "ORA-01427: a subconsulta de uma só linha devolve mais de uma linha"},
        {"SELEC 1", 900, "ORA-00900: comando SQL inválido"},
        {"CREATE TABLE pai (x integer)", 955, "ORA-00955: o nome já é usado por um objeto existente"},
        {"SELECT 1 FROM pai WHERE nome = 1", 932, "ORA-00932: tipos de dados inconsistentes"},
        {"SELECT 1)", 907, "ORA-00907: falta o parêntese direito"},
        {"SELECT id FROM pai UNION SELECT id, nome FROM pai", 1789, "ORA-01789: o bloco da consulta tem um número incorreto de colunas de resultado"},
        {"SELECT id FROM pai WHERE row_number() OVER () > 1", 30483, "ORA-30483: funções analíticas não são permitidas aqui"},
        {"SELECT 'ontem'::timestamp", 1861, "ORA-01861: o literal não corresponde à máscara de formato"},
        {"SELECT timestamp '2024-01-01' + interval '300000 years'", 1841, "ORA-01841: o ano (completo) deve estar entre"},
    };
    for (const auto& c : cases)
        servertest::ExpectOra(
            [&] {
                auto st = e->Prepare(c.sql);
                while (st->Step()) {
                }
            },
            c.code, c.start, c.sql);
    // a statement the server ends at its time limit: the server's doing, named by its setting
    e->Exec("SET statement_timeout = 50");
    const std::string late = servertest::FailureText([&] { e->Exec("SELECT pg_sleep(2)"); }, 40, "a statement past its time");
    EXPECT_EQ(late.rfind("ORA-00040: o servidor de banco de dados ", 0), 0u) << late;
    EXPECT_NE(late.find("tempo limite (statement_timeout)"), std::string::npos) << late;
    EXPECT_EQ(late.find("usuário"), std::string::npos) << "the user did not cancel it: " << late;
    e->Exec("SET statement_timeout = 0");
    // a statement nested past the parser's limit
    const std::string deep = "SELECT " + std::string(20000, '(') + "1" + std::string(20000, ')');
    servertest::ExpectOra([&] { e->Prepare(deep); }, 1706, "ORA-01706: o comando tem aninhamento profundo demais", "a deep statement");
    // nothing of the failed statements stayed, and the session goes on
    auto st = e->Prepare("SELECT count(*) FROM pai");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->ColumnInt(0), 1);
}

// A role without the grant is refused its read; two sessions that wait on each other's rows are
// told of the deadlock, one of them, while the other goes on.
TEST(ServerErrors, PrivilegesAndDeadlocks) {
    auto e = ProgramDatabase::Get().Open();
    e->Exec("DROP TABLE IF EXISTS guarda; CREATE TABLE guarda (id integer PRIMARY KEY, v integer); INSERT INTO guarda VALUES (1, 0), (2, 0)");
    e->Exec("DROP ROLE IF EXISTS relp_sem_direitos; CREATE ROLE relp_sem_direitos NOLOGIN; GRANT relp_sem_direitos TO CURRENT_USER");
    e->Exec("SET ROLE relp_sem_direitos");
    servertest::ExpectOra([&] { e->Exec("SELECT * FROM guarda"); }, 1031, "ORA-01031: privilégios insuficientes",
                          "a read by a role without the grant");
    e->Exec("RESET ROLE; DROP ROLE relp_sem_direitos");

    auto other = ProgramDatabase::Get().Open();
    e->Begin();
    other->Begin();
    e->Exec("UPDATE guarda SET v = 1 WHERE id = 1");
    other->Exec("UPDATE guarda SET v = 2 WHERE id = 2");
    // each side ends its own transaction as soon as its statement ends: the one told gives way
    auto cross = [](db::Engine& session, const char* sql, std::optional<db::DatabaseError>& told) {
        try {
            session.Exec(sql);
            session.Commit();
        } catch (const db::DatabaseError& err) {
            told = err;
            session.Rollback();
        }
    };
    std::optional<db::DatabaseError> otherError, mine;
    std::thread crossing([&] { cross(*other, "UPDATE guarda SET v = 2 WHERE id = 1", otherError); });
    cross(*e, "UPDATE guarda SET v = 1 WHERE id = 2", mine);
    crossing.join();
    ASSERT_NE(mine.has_value(), otherError.has_value()) << "exactly one session is told of the deadlock: " << (mine ? mine->what() : "-") << " / " << (otherError ? otherError->what() : "-");
    const db::DatabaseError& told = mine ? *mine : *otherError;
    EXPECT_EQ(told.Code(), 60) << told.what();
    EXPECT_EQ(std::string(told.what()).rfind("ORA-00060: impasse (deadlock) detectado", 0), 0u) << told.what();
}

// A session left inside a transaction past the server's limit is ended by the server: the next
// statement says so, names the setting, and the session is known to be gone.
TEST(ServerErrors, IdleTransactionLimitNamesItsSetting) {
    auto e = ProgramDatabase::Get().Open();
    e->Exec("SET idle_in_transaction_session_timeout = 100");
    e->Begin();
    e->Exec("SELECT 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const std::string text = servertest::FailureText([&] { e->Exec("SELECT 2"); }, 2396, "a statement after the idle limit");
    EXPECT_EQ(text.rfind("ORA-02396: o servidor de banco de dados ", 0), 0u) << text;
    EXPECT_NE(text.find("(idle_in_transaction_session_timeout)"), std::string::npos) << text;
    EXPECT_EQ(text.find("usuário"), std::string::npos) << text;
}
