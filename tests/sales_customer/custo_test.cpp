// The purchase-cost block on a hand-made fixture beside the seeded calendar: one product per
// window (period, -30, -60, -90, none) and one per trap (situation, quantity, order date, time
// of day on the final day, unknown category, null value, zero cost, other company), each key-22
// row against a figure worked out by hand, under every company set key 2 can hold.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>

#include "erpdb/install.h"
#include "erpdb/seed.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "reports/sales/customer/sales_customer_data.h"
#include "tests/support/data_sql.h"
#include "tests/support/seeded_engine.h"

namespace fs = std::filesystem;

namespace {

constexpr double I = 46500;  // initial date: after the seeded calendar, so only the fixture counts
constexpr double F = 46509;  // final date

struct Compra {
    double dia;
    double quantidade;
    std::optional<double> valor;
    const char* situacao = "F";
    int categoria = 1;
    int empresa = 1;
};
struct Produto {
    int seq;
    const char* nome;
    std::vector<std::pair<double, int>> pedidos;  // order day, company
    std::vector<Compra> compras;
};

// Product codes differ from material codes, so the purchases must be matched by material.
const std::vector<Produto>& Fixture() {
    static const std::vector<Produto> v = {
        {1, "periodo", {{I + 1, 1}}, {{I + 2, 10, 100}, {I + 5, 30, 360}, {I - 10, 10, 1000}}},
        {2, "menos30", {{I, 1}}, {{I - 30, 4, 50}, {I - 45, 100, 1}}},
        {3, "menos60", {{I - 60, 1}}, {{I - 31, 2, 30}, {I - 60, 2, 10}, {I - 61, 1, 500}}},
        {4, "menos90", {{I, 1}}, {{I - 90, 5, 35}, {I - 91, 1, 1000}}},
        {5, "nenhuma", {{I, 1}}, {{I - 91, 1, 10}}},
        {6, "situacao_quantidade", {{I, 1}}, {{I + 1, 10, 1000, "A"}, {I + 1, 0, 500}, {I + 1, -5, -50}, {I - 30, 3, 9}}},
        {7, "pedido_cedo", {{I - 61, 1}}, {{I + 1, 1, 10}}},
        {8, "pedido_ultimo_dia_com_hora", {{F + 0.5, 1}}, {{I + 1, 1, 10}}},
        {9, "compra_ultimo_dia", {{I, 1}}, {{F, 1, 20}, {F + 0.5, 1, 1000}}},
        {10, "categoria_desconhecida", {{I, 1}}, {{I + 1, 1, 100, "F", 999}, {I - 60, 1, 40}}},
        {11, "valor_nulo", {{I, 1}}, {{I + 1, 2, std::nullopt}, {I - 30, 1, 50}}},
        {12, "custo_zero", {{I, 1}}, {{I + 1, 2, 0}}},
        {13, "outra_empresa", {{I, 2}}, {{I + 1, 1, 77, "F", 1, 2}}},
        {14, "primeiro_dia", {{I, 1}}, {{I, 1, 8}, {I + 1, 1, 16}}},
    };
    return v;
}

class CustoTest : public ::testing::Test {
protected:
    static fs::path& Dir() {
        static fs::path d;
        return d;
    }
    static std::string& Banco() {
        static std::string b;
        return b;
    }
    static void SetUpTestSuite() {
        Dir() = fs::temp_directory_path() / ("custo_" + std::to_string(::getpid()));
        fs::create_directories(Dir());
        erpdb::DemoOptions o;
        o.items = 600;
        o.days = 30;
        Banco() = seeded::SeedDemo(Dir(), o);
    }
    static void TearDownTestSuite() {
        seeded::Drop(Banco());
        fs::remove_all(Dir());
    }

    void SetUp() override {
        conn = db::Connection::Open(Banco());
        erpdb::Install(*conn);
        conn->StartTransaction();
        int pedido = 880000, item = 880000, nota = 880000;
        for (const Produto& p : Fixture()) {
            const int seq = 88000 + p.seq, material = 77000 + p.seq;
            conn->Execute("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, SEQUENCIAL_LINHA, CODIGO_MATERIAL, "
                          "CODIGO_UNIDADE_MEDIDA, PESO_LIQUIDO, ATIVO) VALUES (:s, :c, :d, 1, :m, 'UN', 1, 1)",
                          {{"s", rtl::Variant(seq)}, {"c", rtl::Variant(std::to_string(seq))}, {"d", rtl::Variant(std::string(p.nome))},
                           {"m", rtl::Variant(material)}});
            for (auto [dia, empresa] : p.pedidos) {
                ++pedido;
                conn->Execute("INSERT INTO DRAVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, CODIGO_EMPRESA, DATA_EMISSAO) VALUES (:p, :e, :d)",
                              {{"p", rtl::Variant(pedido)}, {"e", rtl::Variant(empresa)}, {"d", rtl::Variant::FromDate(dia)}});
                conn->Execute("INSERT INTO DRAVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) "
                              "VALUES (:i, :p, :s, 1)",
                              {{"i", rtl::Variant(++item)}, {"p", rtl::Variant(pedido)}, {"s", rtl::Variant(seq)}});
            }
            for (const Compra& c : p.compras) {
                ++nota;
                conn->Execute("INSERT INTO DRAVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, DATA_ENTRADA, SITUACAO, "
                              "SEQUENCIAL_CATEGORIA_ENTRADA) VALUES (:n, :e, :d, :s, :c)",
                              {{"n", rtl::Variant(nota)}, {"e", rtl::Variant(c.empresa)}, {"d", rtl::Variant::FromDate(c.dia)},
                               {"s", rtl::Variant(std::string(c.situacao))}, {"c", rtl::Variant(c.categoria)}});
                conn->Execute("INSERT INTO DRAVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL, "
                              "QUANTIDADE, VALOR_TOTAL) VALUES (:i, :n, :m, :q, :v)",
                              {{"i", rtl::Variant(nota)}, {"n", rtl::Variant(nota)}, {"m", rtl::Variant(material)},
                               {"q", rtl::Variant(c.quantidade)}, {"v", c.valor ? rtl::Variant(*c.valor) : rtl::Variant()}});
            }
        }
    }
    void TearDown() override {
        conn->Rollback();
        conn.reset();
    }
    // Runs the block as the form does (dates bound as dates) and returns key 22 by product name.
    std::map<std::string, double> Executa(const std::vector<int>& chave2, double inicial = I, double final_ = F) {
        conn->Execute("DELETE FROM DRAVO.CLAUSULA_IN WHERE CHAVE IN (2, 22)");
        for (int e : chave2) conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (2, :e)", {{"e", rtl::Variant(e)}});
        db::Query q;
        q.SetConnection(conn.get());
        q.SQL().SetText(sales_customer::Sql("Q_ExecutaCusto"));
        q.ParamByName("p_data_inicial").SetAsDateTime(inicial);
        q.ParamByName("p_data_final").SetAsDateTime(final_);
        q.ExecSQL();
        db::Query k;
        k.SetConnection(conn.get());
        k.SQL().SetText("SELECT p.DESCRICAO, k.NUMERO, k.CARACTER FROM DRAVO.CLAUSULA_IN k "
                        "LEFT JOIN DRAVO_VEN.PRODUTO p ON p.CODIGO_PRODUTO = k.CARACTER WHERE k.CHAVE = 22");
        k.Open();
        std::map<std::string, double> r;
        for (k.First(); !k.Eof(); k.Next()) {
            EXPECT_FALSE(k.Fields(0).IsNull()) << "key 22 names an unknown product code " << k.Fields(2).AsString();
            r[k.Fields(0).AsString()] = k.Fields(1).AsFloat();
        }
        return r;
    }
    std::unique_ptr<db::Connection> conn;
};

// Company 1 listed: each product's cost from the smallest window that holds a purchase.
TEST_F(CustoTest, EachProductTakesTheAverageOfItsFirstWindowWithAPurchase) {
    const std::map<std::string, double> esperado = {
        {"periodo", 460.0 / 40},          // the purchase before the period is not averaged in
        {"menos30", 50.0 / 4},            // starts exactly 30 days before
        {"menos60", 40.0 / 4},            // [I-60, I-30): both purchases, not the one 61 days before
        {"menos90", 35.0 / 5},            // 91 days before is outside every window
        {"situacao_quantidade", 9.0 / 3}, // open invoice, zero and negative quantities ignored
        {"compra_ultimo_dia", 20.0},      // the final day at midnight counts, later that day does not
        {"categoria_desconhecida", 40.0}, // an invoice without a known category takes no part
        {"primeiro_dia", 24.0 / 2},
    };
    EXPECT_EQ(Executa({1}), esperado);
}

TEST_F(CustoTest, CompanySetsOfKeyTwo) {
    // Nothing listed and a 0 row both stand for every company: the other company's product is costed.
    for (const std::vector<int>& todas : {std::vector<int>{}, std::vector<int>{0}, std::vector<int>{1, 0}}) {
        auto r = Executa(todas);
        ASSERT_TRUE(r.count("outra_empresa")) << todas.size();
        EXPECT_DOUBLE_EQ(r["outra_empresa"], 77);
        EXPECT_DOUBLE_EQ(r["periodo"], 11.5);
    }
    // Only company 2: its order, its purchase; company 1's products are not ordered there.
    auto r = Executa({2});
    EXPECT_EQ(r, (std::map<std::string, double>{{"outra_empresa", 77}}));
}

TEST_F(CustoTest, FirstWindowStartsAtTheInitialDateAsBound) {
    // With a time of day on the initial date, the purchase at its midnight falls into the 30-day window.
    auto r = Executa({1}, I + 0.5);
    EXPECT_DOUBLE_EQ(r["primeiro_dia"], 16);
    EXPECT_DOUBLE_EQ(r["periodo"], 11.5);
}

TEST_F(CustoTest, BlockWritesNothingElseAndKeepsOtherKeys) {
    conn->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (5, 42)");
    auto r = Executa({1});
    db::Query q;
    q.SetConnection(conn.get());
    q.SQL().SetText("SELECT CHAVE, COUNT(*) FROM DRAVO.CLAUSULA_IN GROUP BY CHAVE ORDER BY CHAVE");
    q.Open();
    std::map<int, int> n;
    for (q.First(); !q.Eof(); q.Next()) n[q.Fields(0).AsInteger()] = q.Fields(1).AsInteger();
    EXPECT_EQ(n, (std::map<int, int>{{2, 1}, {5, 1}, {22, static_cast<int>(r.size())}}));
}

}  // namespace
