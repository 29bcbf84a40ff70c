// The one opening of the period totals shared by the sales editions, over a real connection: the
// panel's filters, the edition's own values and the report query's totals reach the text's binds,
// a second opening takes the new values, the totals bound are the text's own <FIELD>_GERAL_V binds,
// and a total the report query lacks stops with its name rather than binding NULL.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "reports/sales/common/parametros.h"
#include "reports/sales/common/parametros_total.h"

namespace {

using sales_common::AbreTotal;
using sales_common::FiltrosTotal;

class ParametrosTotalTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn = db::Connection::Open(":memory:");
        rel = std::make_unique<db::Query>(conn.get());
        rel->SQL().Add("SELECT 12.5 CUSTO_TOTAL_GERAL, 3 FRETE_GERAL, 7 PESO_GERAL FROM DUAL");
        rel->Open();
        total = std::make_unique<db::Query>(conn.get());
        // The text names some of the totals, as each edition's Q_Total does (one in mixed case);
        // FRETE_GERAL_V and PESO_GERAL_V it does not.
        total->SQL().Add("SELECT :p_codigo_representante AGENTE, :codigo_cliente CLIENTE, :sequencial_pedido PEDIDO,");
        total->SQL().Add(" :codigo_produto PRODUTO, :p_data_final - :p_data_inicial DIAS, :codigo_almoxarifado ALMOX,");
        total->SQL().Add(" :Empresa EMPRESA, :LINHA LINHA, :CUSTO_TOTAL_geral_V CUSTO FROM DUAL");
    }
    static FiltrosTotal Filtros(double base) {
        FiltrosTotal f;
        f.agente = base + 1;
        f.cliente = base + 2;
        f.pedido = base + 3;
        f.produto = base + 4;
        f.almoxarifado = base + 5;
        f.empresa = base + 6;
        f.dataInicial = 45000;
        f.dataFinal = 45000 + base;
        return f;
    }
    double Campo(const char* nome) { return total->FieldByName(nome).AsFloat(); }

    std::unique_ptr<db::Connection> conn;
    std::unique_ptr<db::Query> rel, total;
};

TEST_F(ParametrosTotalTest, FiltersOwnValuesAndReportTotalsReachTheTextAndASecondOpeningTakesNewValues) {
    for (double base : {10.0, 20.0}) {
        SCOPED_TRACE(base);
        AbreTotal(*total, *rel, Filtros(base),
                  [base](db::Query& q) { sales_common::SetFloat(q, "LINHA", base + 7); });
        ASSERT_TRUE(total->Active());
        EXPECT_EQ(Campo("AGENTE"), base + 1);
        EXPECT_EQ(Campo("CLIENTE"), base + 2);
        EXPECT_EQ(Campo("PEDIDO"), base + 3);
        EXPECT_EQ(Campo("PRODUTO"), base + 4);
        EXPECT_EQ(Campo("ALMOX"), base + 5);
        EXPECT_EQ(Campo("EMPRESA"), base + 6);
        EXPECT_EQ(Campo("DIAS"), base);
        EXPECT_EQ(Campo("LINHA"), base + 7);
        EXPECT_EQ(Campo("CUSTO"), 12.5);
    }
}

TEST_F(ParametrosTotalTest, TheTotalsBoundAreTheTextsOwnGeneralBinds) {
    // Binds that merely end in _V or in GERAL are not totals; the order is the text's.
    total->SQL().SetText("SELECT :PESO_GERAL_V P, :x_v X, :FRETE_GERAL G, :Custo_Total_Geral_v C, :PESO_GERAL_V Q FROM DUAL");
    EXPECT_EQ(sales_common::TotaisDoTexto(*total), (std::vector<std::string>{"PESO_GERAL", "CUSTO_TOTAL_GERAL"}));
    AbreTotal(*total, *rel, Filtros(0), nullptr);
    EXPECT_EQ(Campo("P"), 7);
    EXPECT_EQ(Campo("Q"), 7);
    EXPECT_EQ(Campo("C"), 12.5);
    EXPECT_TRUE(total->FieldByName("X").IsNull());
}

TEST_F(ParametrosTotalTest, ATotalTheReportQueryLacksStopsNamingIt) {
    // A column added to the totals text but not yet to the report query.
    total->SQL().SetText("SELECT :CUSTO_TOTAL_GERAL_V CUSTO, :MARGEM_GERAL_V MARGEM FROM DUAL");
    try {
        AbreTotal(*total, *rel, Filtros(0), nullptr);
        FAIL() << "opened without MARGEM_GERAL";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("MARGEM_GERAL"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(total->Active());
}

}  // namespace
