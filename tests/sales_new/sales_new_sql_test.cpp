// The new edition's SQL texts as the form sends them: each is run by the SQL case file
// (tests/sqltexts/sales_new.txt; RELP_UPDATE_GOLDEN=1 pastes them again), holds no directive or
// slot left, and takes only parameters the form binds.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/db/query.h"
#include "reports/sales/new/sales_new_data.h"
#include "tests/support/sql_cases.h"

namespace {

std::string Texto(const std::string& q) {
    std::string t = sales_new::Sql(q);
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

TEST(SalesNewSqlTexts, TheCaseFileRunsTheTextsTheFormSends) {
    std::map<std::string, std::string> textos;
    for (const std::string& q : sales_new::Consultas()) textos[q] = Texto(q);
    EXPECT_EQ(RelatoColagens(ConfereCasosSql(CaminhoCasosSql("sales_new.txt"), textos)), "");
    for (const auto& [q, t] : textos) {
        EXPECT_EQ(t.find("--@"), std::string::npos) << q;
        EXPECT_EQ(t.find("{{"), std::string::npos) << q;
    }
    EXPECT_EQ(textos.size(), 12u);
}

// Each report query names only parameters of the form's binding (AbrirQueryRelatorio, and the
// period totals for Q_Total); QUEBRA only where the break is, AGRUPAR_FATURAMENTO everywhere but
// Q_Total, APURAR_ICMS in all eight.
TEST(SalesNewSqlTexts, EachQueryNamesOnlyTheParametersOfTheForm) {
    const std::set<std::string> comuns = {"P_CODIGO_REPRESENTANTE", "CODIGO_CLIENTE", "SEQUENCIAL_PEDIDO", "CODIGO_PRODUTO",
                                          "P_DATA_INICIAL", "P_DATA_FINAL", "CFOP", "UF_CLIENTE", "AGRUPAR_FATURAMENTO",
                                          "CODIGO_ALMOXARIFADO", "VENDAS", "TRANSFERENCIA", "EMPRESA", "CATEGORIA_SAIDA",
                                          "CATEGORIA_ENTRADA", "LINHA", "OPCAO_VALOR", "QUEBRA", "APURAR_ICMS",
                                          "SEQUENCIAL_LINHA"};
    for (const std::string& q : sales_new::Consultas()) {
        if (q.rfind("Q_", 0) != 0) continue;
        db::Query query;
        query.SQL().SetText(sales_new::Sql(q));
        std::set<std::string> nomes;
        for (int i = 0; i < query.ParamCount(); ++i) {
            std::string n = query.Params(i).Name();
            for (auto& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            nomes.insert(n);
        }
        for (const std::string& n : nomes) {
            const bool total = q == "Q_Total" && n.size() > 2 && n.compare(n.size() - 2, 2, "_V") == 0;
            EXPECT_TRUE(comuns.count(n) || total) << q << " names " << n;
        }
        EXPECT_EQ(nomes.count("APURAR_ICMS"), 1u) << q;
        EXPECT_EQ(nomes.count("AGRUPAR_FATURAMENTO"), q == "Q_Total" ? 0u : 1u) << q;
        const bool quebra = q == "Q_Relatorio" || q == "Q_Devolucoes" || q == "Q_DevolucoesPeriodo" || q == "Q_ResumoProduto";
        EXPECT_EQ(nomes.count("QUEBRA"), quebra ? 1u : 0u) << q;
        if (q == "Q_Total") {
            for (const char* n : {"VENDAS", "TRANSFERENCIA", "QUEBRA"}) EXPECT_EQ(nomes.count(n), 0u) << n;
        }
        // The line header column names SEQUENCIAL_LINHA, which nothing binds: only the returns queries carry it.
        EXPECT_EQ(nomes.count("SEQUENCIAL_LINHA"), q.find("Devolu") != std::string::npos ? 1u : 0u) << q;
    }
}

}  // namespace
