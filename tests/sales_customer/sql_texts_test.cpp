// The customer form's resolved SQL texts are the very texts the SQL case file
// (tests/sqltexts/sales_customer.txt) runs on the seeded database, with no directive left
// (RELP_UPDATE_GOLDEN=1 pastes them again).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "reports/sales/customer/sales_customer_data.h"
#include "tests/support/sql_cases.h"

namespace {

TEST(ClienteSqlTexts, TheCaseFileRunsTheTextsTheFormSends) {
    std::map<std::string, std::string> textos;
    for (const std::string& arquivo : DadosVendasCliente().Nomes()) {
        if (arquivo.rfind("Q_", 0) != 0) continue;
        const std::string q = arquivo.substr(0, arquivo.size() - 4);
        textos[q] = sales_customer::Sql(q);
    }
    EXPECT_EQ(RelatoColagens(ConfereCasosSql(CaminhoCasosSql("sales_customer.txt"), textos)), "");
    for (const auto& [q, t] : textos) {
        EXPECT_EQ(t.find("--@"), std::string::npos) << q;
        EXPECT_EQ(t.find("{{"), std::string::npos) << q;
        // The edition has no price tables: no listed table, no flag to list it.
        EXPECT_EQ(t.find("NUMERO_TABELA"), std::string::npos) << q;
        EXPECT_EQ(t.find("LISTA_TABELA_PRECO"), std::string::npos) << q;
    }
    EXPECT_EQ(textos.size(), 10u);
}

}  // namespace
