// The ERP functions on small hand-made fixtures over the real schema, called through SQL the way
// the reports call them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "erpdb/install.h"
#include "erpdb/sql_util.h"
#include "platform/db/errors.h"
#include "platform/db/oracle/nls.h"
#include "platform/db/query.h"
#include "platform/rtl/datetime.h"

namespace {

using erpdb::Num;
using erpdb::Scalar;
using rtl::Variant;

// Each test gets its own in-memory connection with the ERP schema and functions installed, and a
// clock fixed at noon of 20/03/2026, so a NULL day in the functions means that day. SetUp also
// stores the configuration row that the currency tests later update.
class ErpFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        c = db::Connection::Open(":memory:");
        erpdb::CreateSchema(*c);
        erpdb::Install(*c);
        c->SetClock([] { return rtl::EncodeDate(2026, 3, 20) + 0.5; });
        Run("INSERT INTO DRAVO.CONFIG_DRAVO VALUES (5860, 1, 'CNPJ', 'x')");
    }
    void Run(const std::string& sql, const std::map<std::string, Variant>& binds = {}) { c->Execute(sql, binds); }
    Variant One(const std::string& sql) { return Scalar(*c, sql); }
    // One reads the query's single value. N turns it into an optional number, and the tests read
    // an empty one as NULL.
    std::optional<double> N(const std::string& sql) { return Num(One(sql)); }
    std::unique_ptr<db::Connection> c;
};

// Movements: entries with a value re-average, returns (no value) and exits keep the average.
TEST_F(ErpFunctions, MovingAverageCostFollowsTheMovements) {
    // Columns as the cases use them: id, company, warehouse, material, day, 'E' entry or 'S' exit,
    // two quantities, total value, document kind, sequence. Row 8 belongs to company 2 and stays
    // out of company 1's average; if it were counted, 02/03 would give 149 / 11 instead of 5.
    Run("INSERT INTO DRAVO_MAT.MOVIMENTO_ESTOQUE VALUES "
        "(1, 1, 1, 1001, TO_DATE('02/03/2026','DD/MM/YYYY'), 'E', 10, 10, 50, 'NFE', 1),"
        "(2, 1, 1, 1001, TO_DATE('03/03/2026','DD/MM/YYYY'), 'E', 10, 10, 70, 'NFE', 2),"
        "(3, 1, 1, 1001, TO_DATE('04/03/2026','DD/MM/YYYY'), 'S', 5, 5, NULL, 'NFS', 3),"
        "(4, 1, 2, 1001, TO_DATE('05/03/2026','DD/MM/YYYY'), 'E', 5, 5, 60, 'NFE', 4),"
        "(5, 1, 1, 1001, TO_DATE('06/03/2026','DD/MM/YYYY'), 'E', 2, 2, NULL, 'DEV', 5),"
        "(6, 1, 1, 1001, TO_DATE('07/03/2026','DD/MM/YYYY'), 'S', 22, 22, NULL, 'NFS', 6),"
        "(7, 1, 1, 1001, TO_DATE('08/03/2026','DD/MM/YYYY'), 'E', 4, 4, 48, 'NFE', 7),"
        "(8, 2, 3, 1001, TO_DATE('02/03/2026','DD/MM/YYYY'), 'E', 1, 1, 99, 'NFE', 8)");
    struct Case { const char* day; std::optional<double> cost; };
    const Case cases[] = {
        {"01/03/2026", std::nullopt},  // before the first entry
        {"02/03/2026", 5.0},           // 10 at 5
        {"03/03/2026", 6.0},           // + 10 at 7
        {"04/03/2026", 6.0},           // an exit keeps it
        {"05/03/2026", 7.5},           // (15 x 6 + 60) / 20, across the company's warehouses
        {"06/03/2026", 7.5},           // a return without value keeps it
        {"07/03/2026", 7.5},           // stock back to zero
        {"08/03/2026", 12.0},          // an entry at zero stock takes its own unit cost
        {"31/12/2026", 12.0},
    };
    for (const Case& k : cases) {
        // The arguments are material, day and company. A NULL answer means no entry has come yet.
        auto v = N(std::string("SELECT DRAVO_MAT.CUSTO_MEDIO(1001, TO_DATE('") + k.day + "','DD/MM/YYYY'), 1) FROM DUAL");
        if (k.cost) {
            ASSERT_TRUE(v.has_value()) << k.day;
            EXPECT_NEAR(*v, *k.cost, 1e-9) << k.day;
        } else {
            EXPECT_FALSE(v.has_value()) << k.day;
        }
    }
    // A later movement changes the answer at once (the cached timeline is rebuilt).
    Run("INSERT INTO DRAVO_MAT.MOVIMENTO_ESTOQUE VALUES "
        "(9, 1, 1, 1001, TO_DATE('08/03/2026','DD/MM/YYYY'), 'E', 4, 4, 64, 'NFE', 9)");
    // Two entries of 4 on the same day at zero stock give (48 + 64) / 8 = 14.
    EXPECT_NEAR(*N("SELECT DRAVO_MAT.CUSTO_MEDIO(1001, TO_DATE('08/03/2026','DD/MM/YYYY'), 1) FROM DUAL"), 14.0, 1e-9);

    // Stock position of warehouse 1 and of the whole company, and the weight function.
    auto saldo = [&](const char* almox, const char* day) {
        // The arguments are company, warehouse (NULL for the whole company), material and day.
        return N(std::string("SELECT quantidade FROM TABLE(DRAVO_MAT.PKG_SALDO_ESTOQUE.PPL_SALDO_ESTOQUE_ATUAL(1, ") + almox +
                 ", 1001, TO_DATE('" + day + "','DD/MM/YYYY')))");
    };
    // Warehouse 1 on 04/03 holds 10 + 10 - 5 = 15. On 05/03 the company adds warehouse 2's 5,
    // giving 20. Before any movement the balance is 0, not NULL.
    EXPECT_EQ(saldo("1", "04/03/2026"), 15.0);
    EXPECT_EQ(saldo("NULL", "05/03/2026"), 20.0);
    EXPECT_EQ(saldo("1", "01/01/2026"), 0.0);
    // Only row 4 is in warehouse 2, so its 5 stay through 09/03.
    EXPECT_EQ(N("SELECT DRAVO_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(1001, 2, TO_DATE('09/03/2026','DD/MM/YYYY')) FROM DUAL"), 5.0);
}

TEST_F(ErpFunctions, FixedCostMayBeNullAndCompositeCostUsesTheWarehouse) {
    Run("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA) "
        "VALUES (1, '1001', 'Arroz', 1001, 'KG')");
    Run("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA) "
        "VALUES (2, '1002', 'Kit', 1002, 'UN')");
    Run("INSERT INTO DRAVO_MAT.COMPOSICAO_PRODUTO VALUES (2, 1001, 2), (2, 5001, 3)");
    Run("INSERT INTO DRAVO_MAT.MOVIMENTO_ESTOQUE VALUES "
        "(1, 1, 1, 1001, TO_DATE('02/03/2026','DD/MM/YYYY'), 'E', 10, 10, 40, 'NFE', 1),"
        "(2, 1, 6, 1001, TO_DATE('02/03/2026','DD/MM/YYYY'), 'E', 10, 10, 80, 'NFE', 2),"
        "(3, 1, 1, 5001, TO_DATE('02/03/2026','DD/MM/YYYY'), 'E', 10, 1, 5, 'NFE', 3)");
    // Fixed costs are kept per company, material and starting day, and each day takes the latest
    // one that has begun.
    Run("INSERT INTO DRAVO_MAT.CUSTO_CAPOTE VALUES (1, 1001, TO_DATE('01/03/2026','DD/MM/YYYY'), 3.25),"
        "(1, 1001, TO_DATE('10/03/2026','DD/MM/YYYY'), 3.5)");
    EXPECT_EQ(N("SELECT DRAVO_MAT.CUSTO_MEDIO_CAPOTE('1001', TO_DATE('09/03/2026','DD/MM/YYYY'), 1) FROM DUAL"), 3.25);
    // The cost starting on 10/03 already holds at 08:00 of that day.
    EXPECT_EQ(N("SELECT DRAVO_MAT.CUSTO_MEDIO_CAPOTE('1001', TO_DATE('10/03/2026 08:00','DD/MM/YYYY HH24:MI'), 1) FROM DUAL"), 3.5);
    EXPECT_FALSE(N("SELECT DRAVO_MAT.CUSTO_MEDIO_CAPOTE('1001', TO_DATE('28/02/2026','DD/MM/YYYY'), 1) FROM DUAL"));
    // Company 2 has no fixed cost. The NVL chain below falls to the moving average, (40 + 80) / 20
    // = 6 over warehouses 1 and 6.
    EXPECT_FALSE(N("SELECT DRAVO_MAT.CUSTO_MEDIO_CAPOTE('1001', TO_DATE('09/03/2026','DD/MM/YYYY'), 2) FROM DUAL"));
    // The report's fallback chain: fixed cost, else moving average, else 0.
    EXPECT_EQ(N("SELECT NVL(DRAVO_MAT.CUSTO_MEDIO_CAPOTE('1001', TO_DATE('28/02/2026','DD/MM/YYYY'), 1), "
                "NVL(DRAVO_MAT.CUSTO_MEDIO('1001', TO_DATE('05/03/2026','DD/MM/YYYY'), 1), 0)) FROM DUAL"), 6.0);

    // The first argument is the product's sequence, which product 1 maps to material 1001, and the
    // fourth is the warehouse. Warehouse 1 gives 40 / 10 = 4 and warehouse 6 gives 80 / 10 = 8.
    // Warehouse 2 has no movement and falls back to the company's 6.
    auto composto = [&](const char* almox) {
        return N(std::string("SELECT DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(") + "1, TO_DATE('05/03/2026','DD/MM/YYYY'), 1, " + almox +
                 ", 10) FROM DUAL");
    };
    EXPECT_EQ(composto("1"), 4.0);  // warehouse 1's own average
    EXPECT_EQ(composto("6"), 8.0);
    EXPECT_EQ(composto("2"), 6.0);  // never valued there: the company's average
    // Product 2 is a kit of 2 × material 1001 and 3 × material 5001. The 5001 entry is 10 units of
    // value 5, so 0.5 each, and the kit costs 2 × 4 + 3 × 0.5 in warehouse 1.
    EXPECT_NEAR(*N("SELECT DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(2, TO_DATE('05/03/2026','DD/MM/YYYY'), 1, 1, 0) FROM DUAL"),
                2 * 4.0 + 3 * 0.5, 1e-9);  // a kit: its components
    // On 01/03 no movement has come yet, so there is no cost.
    EXPECT_FALSE(N("SELECT DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(1, TO_DATE('01/03/2026','DD/MM/YYYY'), 1, 1, 10) FROM DUAL"));
}

// The costs are cached per connection; every change to what they are computed from shows at once,
// also one undone by a rollback.
TEST_F(ErpFunctions, CachedCostsFollowChangesToTheirTables) {
    Run("INSERT INTO DRAVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA) "
        "VALUES (1, '1001', 'Arroz', 1001, 'KG')");
    Run("INSERT INTO DRAVO_MAT.MOVIMENTO_ESTOQUE VALUES "
        "(1, 1, 1, 1001, TO_DATE('02/03/2026','DD/MM/YYYY'), 'E', 10, 10, 40, 'NFE', 1),"
        "(2, 1, 1, 1002, TO_DATE('02/03/2026','DD/MM/YYYY'), 'E', 10, 10, 90, 'NFE', 2)");
    const std::string composto = "SELECT DRAVO_MAT.CUSTO_MEDIO_COMPOSTO(1, TO_DATE('05/03/2026','DD/MM/YYYY'), 1, 1, 10) FROM DUAL";
    const std::string capote = "SELECT DRAVO_MAT.CUSTO_MEDIO_CAPOTE(1001, TO_DATE('05/03/2026','DD/MM/YYYY'), 1) FROM DUAL";
    // Material 1001 has 10 at 40, so 4. Material 1002 has 10 at 90, ready for when the product is
    // switched to it.
    EXPECT_EQ(N(composto), 4.0);
    EXPECT_EQ(N(composto), 4.0);  // from the cache
    EXPECT_FALSE(N(capote));

    // The new value gives 50 / 10 = 5.
    Run("UPDATE DRAVO_MAT.MOVIMENTO_ESTOQUE SET VALOR_TOTAL = 50 WHERE SEQUENCIAL_MOVIMENTO = 1");
    EXPECT_EQ(N(composto), 5.0) << "a movement's value";
    // Material 1002's 90 / 10 = 9 now applies.
    Run("UPDATE DRAVO_VEN.PRODUTO SET CODIGO_MATERIAL = 1002 WHERE SEQUENCIAL_PRODUTO = 1");
    EXPECT_EQ(N(composto), 9.0) << "the product's material";
    // One composition row turns product 1 into a kit of 2 × material 1001 at 5, giving 10.
    Run("INSERT INTO DRAVO_MAT.COMPOSICAO_PRODUTO VALUES (1, 1001, 2)");
    EXPECT_EQ(N(composto), 10.0) << "the product became a kit";
    Run("INSERT INTO DRAVO_MAT.CUSTO_CAPOTE VALUES (1, 1001, TO_DATE('01/03/2026','DD/MM/YYYY'), 3.25)");
    EXPECT_EQ(N(capote), 3.25) << "a fixed cost";

    // Inside the transaction both tables empty and both costs turn NULL. After the rollback, the
    // answers must again be those from before the transaction, not anything cached from the
    // deleted state.
    c->StartTransaction();
    Run("DELETE DRAVO_MAT.MOVIMENTO_ESTOQUE");
    Run("DELETE DRAVO_MAT.CUSTO_CAPOTE");
    EXPECT_FALSE(N(composto)) << "no movement left";
    EXPECT_FALSE(N(capote));
    c->Rollback();
    EXPECT_EQ(N(composto), 10.0) << "after the rollback";
    EXPECT_EQ(N(capote), 3.25);
}

TEST_F(ErpFunctions, UnitConversionToWeight) {
    Run("INSERT INTO DRAVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, TIPO_MATERIAL, CODIGO_UNIDADE_MEDIDA, PESO_UNITARIO) "
        "VALUES (1001, 'Arroz', 'P', 'SC', 25), (1002, 'Sem peso', 'P', 'UN', NULL)");
    Run("INSERT INTO DRAVO_MAT.CONVERSAO_UNIDADE VALUES (1001, 'CX', 12.5)");
    struct Case { const char* args; std::optional<double> kg; };
    // Material 1001 is counted in 'SC' of 25 kg and has a factor of 12.5 for 'CX'. So 'KG' returns
    // the quantity, 'CX' gives 4 × 12.5 and 'SC' gives 4 × 25. Material 1002 has no weight, so its
    // quantity comes back unchanged. A NULL quantity gives NULL.
    const Case cases[] = {{"1001, 4, 'KG'", 4.0}, {"1001, 4, 'CX'", 50.0}, {"1001, 4, 'SC'", 100.0},
                          {"1002, 4, 'UN'", 4.0}, {"1001, NULL, 'KG'", std::nullopt}};
    for (const Case& k : cases)
        EXPECT_EQ(N(std::string("SELECT DRAVO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(") + k.args + ") FROM DUAL"),
                  k.kg)
            << k.args;
}

// The weight factors are read once and kept: every write to either table shows in the next call.
TEST_F(ErpFunctions, KeptWeightFactorsFollowTheirTables) {
    Run("INSERT INTO DRAVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, TIPO_MATERIAL, CODIGO_UNIDADE_MEDIDA, PESO_UNITARIO) "
        "VALUES (1001, 'Arroz', 'P', 'SC', 25)");
    auto kg = [&](const char* unidade) {
        return N(std::string("SELECT DRAVO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA(1001, 4, '") + unidade + "') FROM DUAL");
    };
    // With no factor for 'CX', the unit weight stands in: 4 × 25 = 100.
    EXPECT_EQ(kg("CX"), 100.0) << "no factor for the unit: the unit weight";
    Run("INSERT INTO DRAVO_MAT.CONVERSAO_UNIDADE VALUES (1001, 'CX', 12.5)");
    EXPECT_EQ(kg("CX"), 50.0) << "a factor added";
    Run("UPDATE DRAVO_MAT.MATERIAL SET PESO_UNITARIO = 30");
    EXPECT_EQ(kg("SC"), 120.0) << "the unit weight changed";
    // The factor outranks the unit weight. Raising the weight to 30 moves 'SC' to 120 but leaves
    // 'CX' at 4 × 12.5.
    EXPECT_EQ(kg("CX"), 50.0) << "the unit's factor still first";
    c->StartTransaction();
    Run("DELETE DRAVO_MAT.CONVERSAO_UNIDADE");
    Run("UPDATE DRAVO_MAT.MATERIAL SET PESO_UNITARIO = NULL");
    // With neither a factor nor a weight, the quantity comes back as it is.
    EXPECT_EQ(kg("CX"), 4.0) << "neither left: the quantity";
    c->Rollback();
    EXPECT_EQ(kg("CX"), 50.0) << "after the rollback";
}

TEST_F(ErpFunctions, CurrencyRateOnADayWithoutQuoteIsTheLastQuote) {
    // Friday 06/03/2026 and Monday 09/03/2026 have quotes; the weekend has none.
    Run("INSERT INTO DRAVO_FIN.COTACAO_INDICE VALUES (2, TO_DATE('06/03/2026','DD/MM/YYYY'), 5.2),"
        "(2, TO_DATE('09/03/2026','DD/MM/YYYY'), 5.4)");
    // The arguments are index and day. A day without a quote takes the latest quote before it.
    auto valor = [&](const char* args) { return N(std::string("SELECT DRAVO_FIN.VALOR_INDICE(") + args + ") FROM DUAL"); };
    EXPECT_EQ(valor("2, TO_DATE('07/03/2026','DD/MM/YYYY')"), 5.2);
    // A quote dated 09/03 already applies at 18:00 that day.
    EXPECT_EQ(valor("2, TO_DATE('09/03/2026 18:00','DD/MM/YYYY HH24:MI')"), 5.4);
    // The text is converted by the session's date format.
    EXPECT_EQ(valor("2, '08/03/2026'"), 5.2);  // the date as session text
    EXPECT_FALSE(valor("2, TO_DATE('05/03/2026','DD/MM/YYYY')"));
    // Index 1 answers 1 on any day, even with no quote stored.
    EXPECT_EQ(valor("1, TO_DATE('01/01/2020','DD/MM/YYYY')"), 1.0);  // the national currency
    // A NULL day means the clock's day, 20/03, whose latest quote is the 5.4 of 09/03.
    EXPECT_EQ(valor("2, NULL"), 5.4);                                // today (20/03/2026)

    auto fator = [&](const char* args) { return N(std::string("SELECT DRAVO_FIN.CONVERSAO_MOEDAS2(") + args + ") FROM DUAL"); };
    // The arguments are source currency, target currency, day and typed rate. From 2 to 1
    // multiplies by currency 2's quote, and from 1 to 2 divides by it, giving 1 / 5.4. A typed
    // rate replaces the quote, 1 / 4 = 0.25. The same currency gives 1.
    EXPECT_NEAR(*fator("2, 1, TO_DATE('08/03/2026','DD/MM/YYYY'), NULL"), 5.2, 1e-12);
    EXPECT_NEAR(*fator("1, 2, TO_DATE('09/03/2026','DD/MM/YYYY'), NULL"), 1 / 5.4, 1e-12);
    EXPECT_NEAR(*fator("1, 2, NULL, 4"), 0.25, 1e-12);  // the typed rate of the target currency
    EXPECT_EQ(fator("2, 2, NULL, NULL"), 1.0);
    // 01/01 comes before every quote of index 2.
    EXPECT_FALSE(fator("2, 1, TO_DATE('01/01/2026','DD/MM/YYYY'), NULL"));  // no quote yet
    // A typed rate of 0 or less is no rate: nothing converts, not even at the day's quote.
    EXPECT_FALSE(fator("1, 2, TO_DATE('09/03/2026','DD/MM/YYYY'), 0"));
    EXPECT_FALSE(fator("1, 2, NULL, -1"));
    // 100 × the 5.2 quoted on 06/03, the latest quote before 07/03.
    EXPECT_EQ(N("SELECT DRAVO_FIN.CONVERSAO_MOEDAS(100, 2, 1, TO_DATE('07/03/2026','DD/MM/YYYY')) FROM DUAL"), 520.0);
}

TEST_F(ErpFunctions, CompanyPermissionsFollowTheConnectionsUser) {
    // Rows are user, company and a flag. DRAVO may use companies 1 and 3, and company 2 belongs to
    // OUTRO.
    Run("INSERT INTO DRAVO.USUARIO_EMPRESA VALUES ('DRAVO', 1, 0), ('DRAVO', 3, 1), ('OUTRO', 2, 1)");
    EXPECT_EQ(N("SELECT DRAVO.PERMISSAO_EMPRESA(1) FROM DUAL"), 1.0);
    // A name written in lowercase reaches the same function.
    EXPECT_EQ(N("SELECT dravo.permissao_empresa(2) FROM DUAL"), 0.0);
    EXPECT_EQ(N("SELECT DRAVO.PERMISSAO_EMPRESA(NULL) FROM DUAL"), 0.0);
    EXPECT_EQ(N("SELECT COUNT(*) FROM dravo.empresas_permitidas"), 2.0);
    // Only DRAVO's companies 1 and 3 pass the filter: 1 + 3 = 4.
    EXPECT_EQ(N("SELECT SUM(CODIGO_EMPRESA) FROM DRAVO.USUARIO_EMPRESA WHERE CODIGO_EMPRESA IN "
                "(SELECT CODIGO_EMPRESA FROM DRAVO.EMPRESAS_PERMITIDAS)"), 4.0);
    // The lowercase user still matches the stored 'OUTRO', and the permissions switch with it.
    c->SetUser("outro");
    EXPECT_EQ(N("SELECT DRAVO.PERMISSAO_EMPRESA(2) FROM DUAL"), 1.0);
    EXPECT_EQ(N("SELECT DRAVO.PERMISSAO_EMPRESA(1) FROM DUAL"), 0.0);
}

TEST_F(ErpFunctions, SessionCompanyIsPerConnection) {
    Run("INSERT INTO DRAVO.USUARIO_EMPRESA VALUES ('DRAVO', 1, 0), ('DRAVO', 3, 1)");
    // With no company set, the session takes the user's row flagged 1, which is company 3.
    EXPECT_EQ(N("select DRAVO.PKG_DRAVO.Get_Empresa EMPRESA from dual"), 3.0);  // the user's default
    db::Query q(c.get());
    q.SQL().SetText("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(:empresa); END;");
    q.ParamByName("empresa").SetAsFloat(2);
    // The value set comes back as it is, though DRAVO has no row for company 2.
    q.ExecSQL();
    EXPECT_EQ(N("select DRAVO.PKG_DRAVO.Get_Empresa EMPRESA from dual"), 2.0);

    // A second in-memory connection has no company set and no user rows, so it answers NULL while
    // the first still answers 2.
    auto other = db::Connection::Open(":memory:");
    erpdb::CreateSchema(*other);
    erpdb::Install(*other);
    EXPECT_FALSE(Num(Scalar(*other, "SELECT DRAVO.PKG_DRAVO.GET_EMPRESA FROM DUAL")));
    EXPECT_EQ(N("SELECT DRAVO.PKG_DRAVO.GET_EMPRESA FROM DUAL"), 2.0);
}

TEST_F(ErpFunctions, NlsParametersAreTheErpsConventions) {
    db::oracle::NlsSettings odd;
    odd.decimal = '.';
    odd.group = ',';
    odd.dateFormat = "YYYY-MM-DD";
    // Settings unlike the ERP's come first, so each value checked afterwards must have been set by
    // the procedure.
    db::oracle::SetNls(*c, odd);
    Run("BEGIN DRAVO.SET_NLS_PARAMETERS; END;");
    const db::oracle::NlsSettings& s = db::oracle::GetNls(*c);
    EXPECT_EQ(s.decimal, ',');
    EXPECT_EQ(s.group, '.');
    EXPECT_EQ(s.dateFormat, "DD/MM/YYYY HH24:MI:SS");
}

TEST_F(ErpFunctions, ErrorMessagesInPortuguese) {
    // The rows below repeat the second value, 10, which raises the duplicate whose message is
    // stored here under the table and column name.
    Run("INSERT INTO DRAVO.MENSAGEM_ERRO VALUES ('DRAVO_VEN.LINHA.CODIGO_LINHA', 'Linha já cadastrada.')");
    Run("INSERT INTO DRAVO_VEN.LINHA VALUES (1, 10, 'CEREAIS', 'CER')");
    // Real engine errors, as the error form receives them.
    auto engineError = [&](const std::string& sql) {
        try {
            Run(sql);
        } catch (const db::DatabaseError& e) {
            return std::string(e.what());
        }
        ADD_FAILURE() << "no error: " << sql;
        return std::string();
    };
    std::string dup = engineError("INSERT INTO DRAVO_VEN.LINHA VALUES (2, 10, 'OUTRA', 'OUT')");
    std::string nul = engineError("INSERT INTO DRAVO_VEN.LINHA VALUES (3, 30, NULL, 'X')");
    // 'X' is not a movement type that the check constraint allows.
    std::string chk = engineError("INSERT INTO DRAVO_MAT.MOVIMENTO_ESTOQUE VALUES (1, 1, 1, 1, 1, 'X', 1, 1, 1, 'A', 1)");
    // 1 / 0 raises the engine's division error.
    std::string div = engineError("INSERT INTO DRAVO_VEN.LINHA SELECT 4, 1 / 0, 'X', 'X' FROM DUAL");
    struct Case { std::string text; std::string message; };
    // Texts not taken from the engine cover the rest. An ORA-20001 text loses its code and the
    // ORA-06512 trailer, an ORA-00001 with no stored message names its constraint, and text
    // without an ORA- code comes back unchanged.
    const Case cases[] = {
        {"ORA-20001: Cliente bloqueado para faturamento.\nORA-06512: at line 1", "Cliente bloqueado para faturamento."},
        {dup, "Linha já cadastrada."},
        {nul, "O campo DRAVO_VEN.LINHA.DESCRICAO é de preenchimento obrigatório."},
        {chk, "Valor inválido: a restrição CK_MOVIMENTO_ESTOQUE_TIPO não foi atendida."},
        {div, "Divisão por zero no cálculo."},
        {"ORA-00001: unique constraint (DRAVO_FIN.PK_CLIENTE) violated",
         "Registro duplicado: já existe um registro com o mesmo valor (DRAVO_FIN.PK_CLIENTE)."},
        {"Falha qualquer do servidor", "Falha qualquer do servidor"},
        {"ORA-30926: unable to get a stable set of rows in the source tables",
         "Os dados de origem trazem mais de um registro para o mesmo registro a atualizar."},
    };
    for (const Case& k : cases) {
        db::Query q(c.get());
        q.SQL().SetText("select dravo.pkg_erro.mensagem_erro(:1) mensagem from dual");
        q.ParamByName("1").SetAsString(k.text);
        q.Open();
        EXPECT_EQ(q.FieldByName("mensagem").AsString(), k.message) << k.text;
    }
    // A NULL error gives NULL.
    EXPECT_TRUE(One("SELECT dravo.pkg_erro.mensagem_erro(NULL) FROM DUAL").IsNullOrEmpty());
}

TEST_F(ErpFunctions, InconsistenciesAreRecordedOnceAndCleared) {
    // Columns are id, company, code, mask, name, active flag, parent and nature. Account 1 is the
    // parent of 2 and 3, so it is not analytic, and account 3 is inactive.
    Run("INSERT INTO DRAVO_FIS.CONTA_CONTABIL VALUES (1, 1, 3, '3', 'DESPESAS', 1, NULL, 'D'),"
        "(2, 1, 3101, '3.1.01', 'SALARIOS', 1, 1, 'D'), (3, 1, 3102, '3.1.02', 'ANTIGA', 0, 1, 'D')");
    // Lot 10 balances and lot 11 has 50 against 40. Lot 12 posts to the parent account 1 and to
    // the inactive account 3. Lot 13 is company 2's and has no account.
    Run("INSERT INTO DRAVO_FIS.LANCAMENTO_CONTABIL VALUES "
        "(1, 1, 10, TO_DATE('02/03/2026','DD/MM/YYYY'), 'NFE', 'D10', 2, 100, 0, 'ok'),"
        "(2, 1, 10, TO_DATE('02/03/2026','DD/MM/YYYY'), 'NFE', 'D10', 2, 0, 100, 'ok'),"
        "(3, 1, 11, TO_DATE('03/03/2026','DD/MM/YYYY'), 'TR', 'D11', 2, 50, 0, 'desbalanceado'),"
        "(4, 1, 11, TO_DATE('03/03/2026','DD/MM/YYYY'), 'TR', 'D11', 2, 0, 40, 'desbalanceado'),"
        "(5, 1, 12, TO_DATE('04/03/2026','DD/MM/YYYY'), 'NFS', 'D12', 1, 10, 0, 'sintetica'),"
        "(6, 1, 12, TO_DATE('04/03/2026','DD/MM/YYYY'), 'NFS', 'D12', 3, 0, 10, 'inativa'),"
        "(7, 2, 13, TO_DATE('05/03/2026','DD/MM/YYYY'), 'NFS', 'D13', NULL, 10, 10, 'sem conta')");
    // The check covers only the session's company, so lot 13 waits until company 2 is set further
    // down.
    Run("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(1); END;");
    const std::string grava = std::string("BEGIN") + "  DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" + "END;";
    const std::string zera = std::string("BEGIN") + "  DRAVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;" +
                             "  DELETE DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO;" + "END;";
    Run(grava);
    // Running the check again in the same session must still leave three rows, not six.
    Run(grava);  // the same session does not record twice
    db::Query q(c.get());
    // Rows come ordered by date, then kind: lot 11 on 03/03, then lot 12's two rows on 04/03.
    q.SQL().SetText("select i.*,\nsubstr(i.descricao_erro, 1, 250) descricao\nfrom dravo_fis.inconsistencia_contabilizacao i\n"
                    "order by i.data,\ni.especie");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName("CHAVE").AsInteger(), 11);
    // Amounts are written with comma decimals.
    EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "Lote 11 desbalanceado: débitos 50,00, créditos 40,00.");
    // DATA comes back as a date field, not as text or a number.
    EXPECT_EQ(q.FieldByName("DATA").DataType(), db::FieldType::Date);
    EXPECT_EQ(q.FieldByName("DATA").AsDateTime(), rtl::EncodeDate(2026, 3, 3));
    q.Next();
    EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "Lote 12: Conta contábil 3 - DESPESAS não é analítica.");
    q.Next();
    EXPECT_EQ(q.FieldByName("DESCRICAO").AsString(), "Lote 12: Conta contábil 3.1.02 - ANTIGA inativa.");
    q.Close();

    // The block both clears through the package and deletes the table, so the zero count that
    // follows covers the pair.
    Run(zera);
    EXPECT_EQ(N("SELECT COUNT(*) FROM DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO"), 0.0);
    Run("BEGIN DRAVO.PKG_DRAVO.SET_EMPRESA(2); END;");
    Run(grava);
    EXPECT_EQ(One("SELECT DESCRICAO_ERRO FROM DRAVO_FIS.INCONSISTENCIA_CONTABILIZACAO").ToString(),
              "Lote 13: Lançamento sem conta contábil.");
    // Account 1 has children 2 and 3; account 2 has none.
    EXPECT_EQ(N("SELECT DRAVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(1) FROM DUAL"), 1.0);
    EXPECT_EQ(N("SELECT dravo_fis.pkg_conta_contabil.possui_filhos(2) FROM DUAL"), 0.0);
}

TEST_F(ErpFunctions, FreightOfALoadIsSharedByWeightOfItsValidInvoices) {
    // Columns are id, company, a NULL third column, plate and freight. Load 1 carries 100, load 2
    // carries 90, and load 3 carries no freight.
    Run("INSERT INTO DRAVO_VEN.ROMANEIO VALUES (1, 1, NULL, 'ABC1234', 100), (2, 1, NULL, 'ABC1234', 90), (3, 1, NULL, 'X', 0)");
    const char* nota = "INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, "
                       "SERIE_NOTA_FISCAL, DATA_EMISSAO, DATA_FATURAMENTO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_INDICE, "
                       "SEQUENCIAL_ROMANEIO, SITUACAO_NOTA) VALUES ";
    // Invoice 2 is cancelled ('C'). Invoice 3 belongs to load 2 and invoice 4 to load 3.
    Run(std::string(nota) + "(1, 1, 1, '1', SYSDATE, SYSDATE, 1, 1, 1, 'N'), (2, 1, 2, '1', SYSDATE, SYSDATE, 1, 1, 1, 'C'),"
                            "(3, 1, 3, '1', SYSDATE, SYSDATE, 1, 1, 2, 'N'), (4, 1, 4, '1', SYSDATE, SYSDATE, 1, 1, 3, 'N')");
    Run("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_PESO, "
        "VALOR_PRODUTO_ITEM) VALUES (1, 1, 1, 10, 10), (2, 1, 1, 30, 10), (3, 2, 1, 60, 10), (4, 3, 1, 0, 20), (5, 3, 1, 0, 10),"
        "(6, 4, 1, 5, 5)");
    struct Case { const char* args; double frete; };
    // Load 1 shares its 100 by weight over its valid items only, 10 and 30 of 40, giving 25 and
    // 75; item 3 is on the cancelled invoice. Load 2's items weigh nothing, so its 90 goes by
    // value, 20 and 10 of 30, giving 60 and 30. A load without freight, a NULL load and an unknown
    // item all give 0.
    const Case cases[] = {{"1, 1", 25}, {"1, 2", 75}, {"1, 3", 0},  // item of a cancelled invoice
                          {"2, 4", 60}, {"2, 5", 30},                // a weightless load: by value
                          {"3, 6", 0},  {"NULL, 1", 0}, {"1, 99", 0}};
    for (const Case& k : cases)
        EXPECT_EQ(N(std::string("SELECT DRAVO_VEN.RATEIO_FRETE_ITEM(") + k.args + ") FROM DUAL"), k.frete) << k.args;
}

// A load's items arrive in the order they were stored, not by id: every one must still find its share.
TEST_F(ErpFunctions, FreightSharesOfALargeLoadStoredOutOfIdOrder) {
    Run("INSERT INTO DRAVO_VEN.ROMANEIO VALUES (1, 1, NULL, 'ABC1234', 1000)");
    Run("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "DATA_EMISSAO, DATA_FATURAMENTO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_INDICE, SEQUENCIAL_ROMANEIO, SITUACAO_NOTA) "
        "VALUES (1, 1, 1, '1', SYSDATE, SYSDATE, 1, 1, 1, 'N'), (2, 1, 2, '1', SYSDATE, SYSDATE, 1, 1, 1, 'N')");
    // Ids scrambled over two invoices; item k weighs k, so the 40 items weigh 820 in all.
    std::string items = "INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, "
                        "QUANTIDADE_PESO, VALOR_PRODUTO_ITEM) VALUES ";
    for (int n = 0; n < 40; ++n) {
        // 17 and 40 share no factor, so (n × 17) mod 40 + 1 visits each id from 1 to 40 once, out
        // of order. Items alternate between invoices 1 and 2 by n.
        int id = (n * 17) % 40 + 1;
        items += (n ? ", (" : "(") + std::to_string(id) + ", " + std::to_string(n % 2 + 1) + ", 1, " + std::to_string(id) + ", 1)";
    }
    Run(items);
    // Each share is 1000 × id / 820 rounded to cents, so id 1 gives 1.2195... and thus 1.22.
    for (int id = 1; id <= 40; ++id)
        EXPECT_DOUBLE_EQ(N("SELECT DRAVO_VEN.RATEIO_FRETE_ITEM(1, " + std::to_string(id) + ") FROM DUAL").value_or(-1),
                         std::round(1000.0 * (id / 820.0) * 100) / 100)
            << id;
    EXPECT_EQ(N("SELECT DRAVO_VEN.RATEIO_FRETE_ITEM(1, 41) FROM DUAL"), 0.0) << "past the last id";
    // 0.5 lies before the first id and matches no item.
    EXPECT_EQ(N("SELECT DRAVO_VEN.RATEIO_FRETE_ITEM(1, 0.5) FROM DUAL"), 0.0) << "before the first id";

    // Ids more than 32 bits apart in one load, and a negative weight, still answer exactly.
    Run("INSERT INTO DRAVO_VEN.ROMANEIO VALUES (2, 1, NULL, 'ABC1234', 100), (3, 1, NULL, 'ABC1234', 100)");
    Run("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "DATA_EMISSAO, DATA_FATURAMENTO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_INDICE, SEQUENCIAL_ROMANEIO, SITUACAO_NOTA) "
        "VALUES (3, 1, 3, '1', SYSDATE, SYSDATE, 1, 1, 2, 'N'), (4, 1, 4, '1', SYSDATE, SYSDATE, 1, 1, 3, 'N')");
    // Load 2 holds ids 100 and 900000000000, weighing 10 and 30, which gives 25 and 75 of 100.
    // Load 3 weighs -10 and 30, 20 in all, which gives -10 / 20 × 100 = -50 and 30 / 20 × 100 =
    // 150.
    Run("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_PESO, "
        "VALOR_PRODUTO_ITEM) VALUES (900000000000, 3, 1, 30, 1), (100, 3, 1, 10, 1), (101, 4, 1, -10, 1), (102, 4, 1, 30, 1)");
    struct Case { const char* args; double frete; };
    // 4295000000 is stored in no load, and item 100 belongs to load 2. Each of these asks a load
    // for an item it lacks and gets 0.
    const Case cases[] = {{"2, 100", 25}, {"2, 900000000000", 75}, {"2, 4295000000", 0},
                          {"3, 101", -50}, {"3, 102", 150}, {"3, 100", 0}};
    for (const Case& k : cases)
        EXPECT_EQ(N(std::string("SELECT DRAVO_VEN.RATEIO_FRETE_ITEM(") + k.args + ") FROM DUAL"), k.frete) << k.args;
}

// The currency quotes and the loads' shares are read once and kept: every write to what they
// come from must show in the next call.
TEST_F(ErpFunctions, KeptQuotesAndFreightSharesFollowTheirTables) {
    Run("INSERT INTO DRAVO_FIN.COTACAO_INDICE VALUES (2, TO_DATE('06/03/2026','DD/MM/YYYY'), 5.2)");
    // The quote asked for is the latest on or before 10/03, so each change below moves it.
    const std::string valor = "SELECT DRAVO_FIN.VALOR_INDICE(2, TO_DATE('10/03/2026','DD/MM/YYYY')) FROM DUAL";
    EXPECT_EQ(N(valor), 5.2);
    Run("INSERT INTO DRAVO_FIN.COTACAO_INDICE VALUES (2, TO_DATE('09/03/2026','DD/MM/YYYY'), 5.4)");
    EXPECT_EQ(N(valor), 5.4) << "a newer quote";
    // Once index 2 is the national currency it answers 1. Setting it back and deleting every quote
    // then leaves NULL.
    Run("UPDATE DRAVO.CONFIG_DRAVO SET MOEDA_NACIONAL = 2");
    EXPECT_EQ(N(valor), 1.0) << "the national currency changed";
    Run("UPDATE DRAVO.CONFIG_DRAVO SET MOEDA_NACIONAL = 1");
    Run("DELETE DRAVO_FIN.COTACAO_INDICE");
    EXPECT_FALSE(N(valor)) << "no quote left";

    Run("INSERT INTO DRAVO_VEN.ROMANEIO VALUES (1, 1, NULL, 'ABC1234', 100)");
    Run("INSERT INTO DRAVO_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
        "DATA_EMISSAO, DATA_FATURAMENTO, SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_INDICE, SEQUENCIAL_ROMANEIO, SITUACAO_NOTA) "
        "VALUES (1, 1, 1, '1', SYSDATE, SYSDATE, 1, 1, 1, 'N'), (2, 1, 2, '1', SYSDATE, SYSDATE, 1, 1, 1, 'N')");
    Run("INSERT INTO DRAVO_VEN.ITEM_NOTA_SAIDA (ID_ITEM_NOTA, SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PRODUTO, QUANTIDADE_PESO, "
        "VALOR_PRODUTO_ITEM) VALUES (1, 1, 1, 10, 10), (2, 2, 1, 30, 10)");
    const std::string frete = "SELECT DRAVO_VEN.RATEIO_FRETE_ITEM(1, 1) FROM DUAL";
    // Items 1 and 2 weigh 10 and 30 over two valid invoices: 100 × 10 / 40 = 25.
    EXPECT_EQ(N(frete), 25.0);
    Run("UPDATE DRAVO_VEN.ROMANEIO SET VALOR_FRETE = 200");
    EXPECT_EQ(N(frete), 50.0) << "the load's freight";
    Run("UPDATE DRAVO_VEN.NOTA_SAIDA SET SITUACAO_NOTA = 'C' WHERE SEQUENCIAL_NOTA_SAIDA = 2");
    // With invoice 2 cancelled, item 1 is the only valid item and takes all 200.
    EXPECT_EQ(N(frete), 200.0) << "the other invoice was cancelled";
    Run("UPDATE DRAVO_VEN.ITEM_NOTA_SAIDA SET SEQUENCIAL_NOTA_SAIDA = 1 WHERE ID_ITEM_NOTA = 2");
    // With item 2 back on a valid invoice, the share is 200 × 10 / 40 = 50.
    EXPECT_EQ(N(frete), 50.0) << "an item moved into a valid invoice";
    c->StartTransaction();
    Run("UPDATE DRAVO_VEN.ITEM_NOTA_SAIDA SET QUANTIDADE_PESO = 0");
    // With every weight 0 the share goes by value, 10 of 20, so 100.
    EXPECT_EQ(N(frete), 100.0) << "a weightless load shares by value";
    c->Rollback();
    EXPECT_EQ(N(frete), 50.0) << "after the rollback";
}

// Another connection's commit reaches the kept quotes at this connection's next statement.
TEST(ErpFunctionsOnAFile, KeptQuotesSeeOtherConnectionsCommits) {
    // Several connections share one file. The first creates the schema and rows and is closed by
    // the end of its block.
    std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_erpdb_quotes.db";
    std::remove(path.c_str());
    {
        auto c = db::Connection::Open(path);
        erpdb::CreateSchema(*c);
        c->Execute("INSERT INTO DRAVO.CONFIG_DRAVO VALUES (5860, 1, 'CNPJ', 'x')");
        c->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE VALUES (2, TO_DATE('06/03/2026','DD/MM/YYYY'), 5.2)");
    }
    auto c = db::Connection::Open(path);
    // Only this connection installs the functions and so keeps the quotes; the other connection
    // only writes.
    erpdb::Install(*c);
    const std::string valor = "SELECT DRAVO_FIN.VALOR_INDICE(2, TO_DATE('10/03/2026','DD/MM/YYYY')) FROM DUAL";
    EXPECT_EQ(Num(Scalar(*c, valor)), 5.2);
    {
        auto other = db::Connection::Open(path);
        // Closing at the block's end leaves the new quote committed in the file before the next
        // read.
        other->Execute("INSERT INTO DRAVO_FIN.COTACAO_INDICE VALUES (2, TO_DATE('09/03/2026','DD/MM/YYYY'), 5.4)");
    }
    // The kept 5.2 must give way to the other connection's 5.4.
    EXPECT_EQ(Num(Scalar(*c, valor)), 5.4);
    // The connection closes before the file is removed.
    c.reset();
    std::remove(path.c_str());
}

TEST(ErpSessionTables, AreTemporaryAndTakeAnyMember) {
    std::string path = ::testing::TempDir() + std::to_string(getpid()) + "_erpdb_session.db";
    std::remove(path.c_str());
    {
        auto c = db::Connection::Open(path);
        erpdb::CreateSchema(*c);
        erpdb::Install(*c);
        // Installing twice must neither fail nor change what is read below.
        erpdb::Install(*c);  // a second install is harmless
        c->Execute("INSERT INTO dravo.dravo_session (name, c_value, n_value) VALUES ('*BDE*PASSWORD', 'segredo', 1)");
        // The number column keeps its fraction, so 4.75 comes back as it was stored.
        c->Execute("INSERT INTO DRAVO.CLAUSULA_IN (CHAVE, NUMERO, CARACTER) VALUES (22, 4.75, '1001')");
        EXPECT_EQ(Num(Scalar(*c, "SELECT NUMERO FROM DRAVO.CLAUSULA_IN WHERE CHAVE = 22 AND CARACTER = '1001'")), 4.75);
        EXPECT_EQ(Num(Scalar(*c, "SELECT COUNT(*) FROM dravo.dravo_session")), 1.0);
    }
    auto c = db::Connection::Open(path);
    // Install runs on the new connection too. Both session tables then read empty, so nothing
    // written on the first connection was kept.
    erpdb::Install(*c);
    EXPECT_EQ(Num(Scalar(*c, "SELECT COUNT(*) FROM dravo.dravo_session")), 0.0);
    EXPECT_EQ(Num(Scalar(*c, "SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN")), 0.0);
    c.reset();
    // Nothing of the session reached the file.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    std::string bytes;
    char buf[4096];
    // The whole file is read, so the password value must appear nowhere in its bytes.
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
    EXPECT_EQ(bytes.find("segredo"), std::string::npos);
    std::remove(path.c_str());
}

}  // namespace

namespace {

TEST(ErpInstall, OnEveryConnectionOpenedAfterwards) {
    // The handle from InstallOnEveryConnection is what RemoveInitializer takes. Only connections
    // opened between the two calls get the install.
    int handle = erpdb::InstallOnEveryConnection();
    auto c = db::Connection::Open(":memory:");
    db::Connection::RemoveInitializer(handle);
    auto plain = db::Connection::Open(":memory:");
    EXPECT_TRUE(c->Functions().Has("dravo.pkg_erro.mensagem_erro"));
    EXPECT_EQ(Scalar(*c, "SELECT dravo.pkg_erro.mensagem_erro('x') FROM DUAL").ToString(), "x");
    // The session table also exists, empty, on the connection opened while the initializer was
    // registered.
    EXPECT_EQ(Num(Scalar(*c, "SELECT COUNT(*) FROM DRAVO.CLAUSULA_IN")), 0.0);
    // plain was opened after the removal, so it lacks the functions.
    EXPECT_FALSE(plain->Functions().Has("dravo.pkg_erro.mensagem_erro"));
}

}  // namespace
