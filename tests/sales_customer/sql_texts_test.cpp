// The customer form's resolved SQL texts are the very texts the SQL case file
// (tests/sqltexts/sales_customer.txt) runs on the seeded database, with no directive left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "reports/sales/customer/sales_customer_data.h"
#include "tests/support/sql_cases.h"

namespace {

TEST(ClienteSqlTexts, TheCaseFileRunsTheTextsTheFormSends) {
    std::string casos;
    ASSERT_TRUE(LeCasosSql("sales_customer.txt", casos)) << "tests/sqltexts/sales_customer.txt";
    const char* dump = std::getenv("CLIENTE_SQL_DUMP");  // writes the texts out, to refresh the case file
    int consultas = 0;
    for (const std::string& arquivo : DadosVendasCliente().Nomes()) {
        if (arquivo.rfind("Q_", 0) != 0) continue;
        const std::string q = arquivo.substr(0, arquivo.size() - 4);
        ++consultas;
        std::string t = sales_customer::Sql(q);
        while (!t.empty() && t.back() == '\n') t.pop_back();
        if (dump) std::ofstream(std::filesystem::path(dump) / (q + ".sql")) << t << "\n";
        EXPECT_NE(casos.find("\n" + t + "\n"), std::string::npos) << q << " is not in the case file as the form sends it";
        EXPECT_EQ(t.find("--@"), std::string::npos) << q;
        EXPECT_EQ(t.find("{{"), std::string::npos) << q;
        // The edition has no price tables: no listed table, no flag to list it.
        EXPECT_EQ(t.find("NUMERO_TABELA"), std::string::npos) << q;
        EXPECT_EQ(t.find("LISTA_TABELA_PRECO"), std::string::npos) << q;
    }
    EXPECT_EQ(consultas, 10);
}

}  // namespace
