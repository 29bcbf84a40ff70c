// The SQL texts of the sales editions as data: the fragment and slot resolution over a small
// package of files, and the standard form's resolved texts being the very texts the SQL case
// file (tests/sqltexts/sales_standard.txt) runs on the seeded database.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "reports/sales/common/sql_texto.h"
#include "reports/sales/standard/sales_standard_data.h"
#include "tests/support/sql_cases.h"

namespace {

// A package over literal texts, as the generated index would give.
struct PacoteTeste {
    std::vector<std::pair<std::string, std::string>> arquivos;
    std::vector<sales_common::Dado> dados;
    std::unique_ptr<sales_common::Pacote> pacote;
    explicit PacoteTeste(std::vector<std::pair<std::string, std::string>> a) : arquivos(std::move(a)) {
        for (auto& [n, t] : arquivos)
            dados.push_back({n.c_str(), reinterpret_cast<const unsigned char*>(t.c_str())});
        dados.push_back({nullptr, nullptr});
        pacote = std::make_unique<sales_common::Pacote>("teste", dados.data());
    }
};

std::string Monta(const PacoteTeste& p, const std::string& nome) { return sales_common::MontaSql(nome, {p.pacote.get()}); }

TEST(SqlFragments, IncludesAtTheDirectiveIndentationAndDropsTheFileHeader) {
    PacoteTeste p({{"Q.sql", "SELECT a,\n       --@fragmento colunas\n  FROM t\n"},
                   {"colunas.sql", "-- what this fragment is\n-- (two lines)\nb,\n  c\n"}});
    EXPECT_EQ(Monta(p, "Q.sql"), "SELECT a,\n       b,\n         c\n  FROM t\n");
}

TEST(SqlFragments, SlotValuesArgumentsAndDefaultsInTheirOrderOfPrecedence) {
    PacoteTeste p({{"frag.sql", "--@padrao X\nx_padrao\n--@fim\n--@padrao Y\ny_padrao\n--@fim\n{{X}} {{Y}} {{Z}}\n"},
                   // The including text's value wins over the default; an include argument over both.
                   {"Q.sql", "--@valor Y\ny_texto\n--@fim\n--@valor Z\nz_texto\n--@fim\n--@fragmento frag\n--@fragmento frag X=x_arg\n"},
                   // An argument can name another slot.
                   {"R.sql", "--@valor D2\nb + c\n--@fim\n--@fragmento frag X={{D2}} Y=1 Z=2\n"}});
    EXPECT_EQ(Monta(p, "Q.sql"), "x_padrao y_texto z_texto\nx_arg y_texto z_texto\n");
    EXPECT_EQ(Monta(p, "R.sql"), "b + c 1 2\n");
}

TEST(SqlFragments, FaultsInTheDataAreErrorsNamingTheFile) {
    struct Caso {
        const char* texto;
        const char* erro;
    } casos[] = {
        {"--@fragmento nao_existe\n", "fragmento ausente: nao_existe.sql"},
        {"--@fragmento ciclo\n", "incluído em si mesmo"},
        {"{{SEM_VALOR}}\n", "valor não definido: SEM_VALOR"},
        {"--@valor X\nsem fim\n", "bloco X sem --@fim"},
        {"--@fim\n", "--@fim sem bloco"},
        {"--@qualquer X\n", "diretiva desconhecida"},
        {"--@fragmento ciclo X\n", "argumento sem NOME=valor"},
    };
    for (const auto& c : casos) {
        PacoteTeste p({{"Q.sql", c.texto}, {"ciclo.sql", "--@fragmento ciclo\n"}});
        try {
            Monta(p, "Q.sql");
            ADD_FAILURE() << "no error for: " << c.texto;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << c.texto << " -> " << e.what();
            EXPECT_NE(std::string(e.what()).find(".sql"), std::string::npos) << e.what();
        }
    }
}

// Every query the standard form sends is run, letter for letter, by the SQL case file.
TEST(SalesSqlTexts, TheCaseFileRunsTheTextsTheFormSends) {
    std::string casos;
    ASSERT_TRUE(LeCasosSql("sales_standard.txt", casos)) << "tests/sqltexts/sales_standard.txt";
    int consultas = 0;
    for (const std::string& arquivo : DadosVendasPadrao().Nomes()) {
        if (arquivo.rfind("Q_", 0) != 0) continue;
        const std::string q = arquivo.substr(0, arquivo.size() - 4);
        ++consultas;
        std::string t = sales_standard::Sql(q);
        while (!t.empty() && t.back() == '\n') t.pop_back();
        // A case may wrap the text in an outer select to pick its columns.
        EXPECT_NE(casos.find("\n" + t + "\n"), std::string::npos) << q << " is not in the case file as the form sends it";
        EXPECT_EQ(t.find("--@"), std::string::npos) << q;
        EXPECT_EQ(t.find("{{"), std::string::npos) << q;
    }
    EXPECT_GE(consultas, 8);
}

}  // namespace
