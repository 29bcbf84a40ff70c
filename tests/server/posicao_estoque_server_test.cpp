// The server's kept stock positions (dravo_mat.posicao_estoque_dia) under sessions that post at once:
// two sessions posting different materials never wait on each other, two posting one material take
// turns and the later one builds on what the first committed; and after any mix of inserts, updates
// and deletes the kept positions are those a full rebuild from the movements gives.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "erpdb/server_install.h"
#include "platform/db/errors.h"
#include "platform/db/postgres/engine.h"
#include "tests/server/server_db.h"

namespace {

using servertest::First;
using servertest::ProgramDatabase;

// Installed once per program, then each test's materials removed from the last one's.
db::Engine& Installed() {
    static std::unique_ptr<db::postgres::PostgresEngine> e = [] {
        auto engine = ProgramDatabase::Get().Open();
        erpdb::InstallServer(*engine, {});
        return engine;
    }();
    return *e;
}

std::string Movimento(int seq, int empresa, int almox, int material, const std::string& dia, char tipo, double qtd,
                      const std::string& valor) {
    return "INSERT INTO dravo_mat.movimento_estoque VALUES (" + std::to_string(seq) + ", " + std::to_string(empresa) + ", " +
           std::to_string(almox) + ", " + std::to_string(material) + ", timestamp '" + dia + "', '" + tipo + "', " +
           std::to_string(qtd) + ", " + std::to_string(qtd) + ", " + valor + ", 'NFE', " + std::to_string(seq) + ")";
}

std::string Custo(db::Engine& e, int material, const std::string& dia) {
    return First(e, "SELECT trim_scale(dravo_mat.custo_medio(" + std::to_string(material) + ", timestamp '" + dia + "', 1))::text");
}

// Rows where the kept positions and a full rebuild from the movements differ (the rebuild undone).
std::string Diferencas(db::Engine& e) {
    e.Begin();
    e.Exec("CREATE TEMP TABLE posicao_mantida ON COMMIT DROP AS SELECT * FROM dravo_mat.posicao_estoque_dia");
    e.Exec("SELECT dravo_mat.refaz_posicao_estoque()");
    const std::string n = First(e,
                                "SELECT count(*) FROM ((SELECT * FROM posicao_mantida EXCEPT ALL SELECT * FROM dravo_mat.posicao_estoque_dia) "
                                "UNION ALL (SELECT * FROM dravo_mat.posicao_estoque_dia EXCEPT ALL SELECT * FROM posicao_mantida)) d");
    e.Rollback();
    return n;
}

// One session holds its posting of material 8001 open; another posts 8002 and commits within a
// short lock wait, then cannot post 8001 in that time (ORA-00054).
TEST(ServerStockPositions, SessionsPostingDifferentMaterialsNeverWait) {
    db::Engine& setup = Installed();
    setup.Exec("DELETE FROM dravo_mat.movimento_estoque WHERE codigo_material IN (8001, 8002)");
    auto a = ProgramDatabase::Get().Open();
    auto b = ProgramDatabase::Get().Open(300);
    a->Begin();
    a->Exec(Movimento(801, 1, 1, 8001, "2026-03-10", 'E', 10, "100"));
    b->Begin();
    b->Exec(Movimento(802, 1, 1, 8002, "2026-03-10", 'E', 10, "50"));
    b->Exec("UPDATE dravo_mat.movimento_estoque SET valor_total = 70 WHERE sequencial_movimento = 802");
    b->Commit();
    EXPECT_EQ(Custo(setup, 8002, "2026-03-10"), "7");

    b->Begin();
    servertest::ExpectOra([&] { b->Exec(Movimento(803, 2, 3, 8001, "2026-03-12", 'E', 1, "1")); }, db::kLocked, "ORA-00054",
                          "a second session posting the held material");
    b->Rollback();
    a->Commit();
    EXPECT_EQ(Custo(setup, 8001, "2026-03-10"), "10");
    EXPECT_EQ(Diferencas(setup), "0");
}

// The later of two sessions posting one material waits for the first to commit, then continues
// from the position the first left, as a replay of both movements gives.
TEST(ServerStockPositions, SessionsPostingOneMaterialTakeTurns) {
    db::Engine& setup = Installed();
    setup.Exec("DELETE FROM dravo_mat.movimento_estoque WHERE codigo_material = 8003");
    auto a = ProgramDatabase::Get().Open();
    auto b = ProgramDatabase::Get().Open(30000);
    a->Begin();
    a->Exec(Movimento(811, 1, 1, 8003, "2026-03-10", 'E', 10, "100"));
    std::string erro;
    std::thread later([&] {
        try {
            b->Exec(Movimento(812, 1, 1, 8003, "2026-03-12", 'E', 10, "300"));
        } catch (const std::exception& e) {
            erro = e.what();
        }
    });
    // the first session commits only once the second waits for the material
    std::string waiting = "0";
    for (int i = 0; i < 200 && waiting == "0"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        waiting = First(setup, "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted");
    }
    EXPECT_EQ(waiting, "1") << "the second session never waited for the material";
    a->Commit();
    later.join();
    EXPECT_EQ(erro, "");
    EXPECT_EQ(Custo(setup, 8003, "2026-03-11"), "10");
    EXPECT_EQ(Custo(setup, 8003, "2026-03-12"), "20");
    EXPECT_EQ(Diferencas(setup), "0");
}

// The replay over the movements that the positions replace, kept here as the reference: every
// digit a kept position gives must be the replay's.
const char* const kReplay = R"(
CREATE OR REPLACE FUNCTION pg_temp.replay(material numeric, empresa numeric, almox numeric, dia timestamp,
                                          OUT quantidade numeric, OUT peso numeric, OUT custo numeric) LANGUAGE plpgsql AS $$
DECLARE
  m record;
BEGIN
  quantidade := 0;
  peso := 0;
  FOR m IN SELECT tipo_movimento, e.quantidade AS qtd, e.peso AS pes, e.valor_total FROM dravo_mat.movimento_estoque e
            WHERE e.codigo_material = material AND (empresa < 0 OR e.codigo_empresa = empresa)
              AND (almox < 0 OR e.codigo_almoxarifado = almox) AND e.data_movimento < date_trunc('day', dia) + interval '1 day'
            ORDER BY e.data_movimento, e.sequencial_movimento LOOP
    IF m.tipo_movimento = 'E' THEN
      IF m.valor_total IS NOT NULL AND m.qtd > 0 THEN
        custo := CASE WHEN quantidade <= 0 OR custo IS NULL THEN m.valor_total / m.qtd
                      ELSE (quantidade * custo + m.valor_total) / (quantidade + m.qtd) END;
      END IF;
      quantidade := quantidade + m.qtd;
      peso := peso + m.pes;
    ELSE
      quantidade := quantidade - m.qtd;
      peso := peso - m.pes;
    END IF;
  END LOOP;
END $$)";

// Days, scopes and materials where a read differs from the replay in any digit.
std::string DiferencasDoReplay(db::Engine& e) {
    e.Exec(kReplay);
    return First(e, R"(
SELECT count(*) FROM generate_series(8100, 8105) m, (VALUES (-1, -1), (1, -1), (2, -1), (-1, 1), (-1, 3), (1, 1), (2, 3), (-1, 9)) s (e, a),
       generate_series(timestamp '2025-12-10', timestamp '2026-03-05', interval '1 day') d,
       LATERAL (SELECT (dravo_mat.posicao_estoque(m, s.e, s.a, d)).*) p, LATERAL (SELECT (pg_temp.replay(m, s.e, s.a, d)).*) r
 WHERE p.quantidade::text IS DISTINCT FROM r.quantidade::text OR p.peso::text IS DISTINCT FROM r.peso::text
    OR p.custo::text IS DISTINCT FROM r.custo::text)");
}

// Statements of many rows over several materials, companies and warehouses, posted out of date
// order, changed (dates, quantities, values, materials, warehouses) and removed in part: the kept
// positions stay those of a rebuild, and every read gives the replay's digits.
TEST(ServerStockPositions, KeptPositionsFollowEveryKindOfChange) {
    db::Engine& e = Installed();
    e.Exec("DELETE FROM dravo_mat.movimento_estoque WHERE codigo_material BETWEEN 8100 AND 8199");
    e.Exec("INSERT INTO dravo_mat.movimento_estoque "
           "SELECT 10000 + g, 1 + g % 2, 1 + g % 3, 8100 + g % 5, timestamp '2026-01-01' + ((g * 37) % 60) * interval '1 day' "
           "+ (g % 4) * interval '5 hours', CASE WHEN g % 3 = 0 THEN 'S' ELSE 'E' END, 1 + g % 7, 2 + g % 5, "
           "CASE WHEN g % 3 = 1 THEN 10 + g % 11 END, 'NFE', g FROM generate_series(1, 300) g");
    EXPECT_EQ(Diferencas(e), "0");
    e.Exec("UPDATE dravo_mat.movimento_estoque SET data_movimento = data_movimento - interval '20 days' "
           "WHERE sequencial_movimento BETWEEN 10100 AND 10140");
    e.Exec("UPDATE dravo_mat.movimento_estoque SET quantidade = quantidade + 3, valor_total = valor_total * 2 "
           "WHERE sequencial_movimento % 10 = 1 AND codigo_material BETWEEN 8100 AND 8199");
    e.Exec("UPDATE dravo_mat.movimento_estoque SET codigo_material = 8199, codigo_almoxarifado = 9 "
           "WHERE sequencial_movimento BETWEEN 10200 AND 10230");
    e.Exec("DELETE FROM dravo_mat.movimento_estoque WHERE sequencial_movimento % 13 = 0 AND codigo_material BETWEEN 8100 AND 8199");
    EXPECT_EQ(Diferencas(e), "0");
    EXPECT_EQ(DiferencasDoReplay(e), "0");
    EXPECT_NE(First(e, "SELECT count(*) FROM dravo_mat.posicao_estoque_dia WHERE codigo_material = 8199 AND codigo_almoxarifado = 9"),
              "0");
    // the last movement of a material gone: its scopes keep no point from that day on
    e.Exec("DELETE FROM dravo_mat.movimento_estoque WHERE codigo_material = 8199");
    EXPECT_EQ(First(e, "SELECT count(*) FROM dravo_mat.posicao_estoque_dia WHERE codigo_material = 8199"), "0");
    EXPECT_EQ(Diferencas(e), "0");
}

}  // namespace
