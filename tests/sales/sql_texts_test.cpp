// The SQL texts of the sales editions as data: the fragment and slot resolution over a small
// package of files, and the standard form's resolved texts being the very texts the SQL case
// file (tests/sqltexts/sales_standard.txt) runs on the seeded database, pasted again by a switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "reports/sales/common/sql_texto.h"
#include "reports/sales/standard/sales_standard_data.h"
#include "tests/support/sql_cases.h"
#include "tests/support/stand_ins.h"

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

std::map<std::string, std::string> TextosPadrao() {
    std::map<std::string, std::string> textos;
    for (const std::string& arquivo : DadosVendasPadrao().Nomes()) {
        if (arquivo.rfind("Q_", 0) != 0) continue;
        const std::string q = arquivo.substr(0, arquivo.size() - 4);
        textos[q] = sales_standard::Sql(q);
    }
    return textos;
}

// Every query the standard form sends is run, letter for letter, by the SQL case file.
TEST(SalesSqlTexts, TheCaseFileRunsTheTextsTheFormSends) {
    const auto textos = TextosPadrao();
    EXPECT_EQ(RelatoColagens(ConfereCasosSql(CaminhoCasosSql("sales_standard.txt"), textos)), "");
    for (const auto& [q, t] : textos) {
        EXPECT_EQ(t.find("--@"), std::string::npos) << q;
        EXPECT_EQ(t.find("{{"), std::string::npos) << q;
    }
    EXPECT_GE(textos.size(), 8u);
}

// A column added to a form's text: the check names the text, and the switch pastes it again into
// every case that runs it, leaving the other pastes and the expected rows as they were.
TEST(SalesSqlTexts, TheSwitchPastesAChangedTextAgain) {
    char pasta[] = "/tmp/relp_sqltexts_XXXXXX";
    ASSERT_NE(::mkdtemp(pasta), nullptr);
    const std::filesystem::path copia = std::filesystem::path(pasta) / "sales_standard.txt";
    std::filesystem::copy_file(CaminhoCasosSql("sales_standard.txt"), copia);
    std::string antes;
    ASSERT_TRUE(LeArquivo(copia, antes));

    auto textos = TextosPadrao();
    const std::string velho = textos.at("Q_Total");
    const size_t at = velho.find("SELECT d.*,");
    ASSERT_NE(at, std::string::npos);
    textos["Q_Total"] = std::string(velho).insert(at + 11, "\n       0 NOVA_COLUNA_L,");
    {
        standin::ScopedEnv semSwitch("RELP_UPDATE_GOLDEN", nullptr);
        const auto r = ConfereCasosSql(copia, textos);
        EXPECT_EQ(r.desatualizados, std::vector<std::string>{"Q_Total"});
        EXPECT_TRUE(r.ausentes.empty() && r.desconhecidos.empty());
        std::string depois;
        ASSERT_TRUE(LeArquivo(copia, depois));
        EXPECT_EQ(depois, antes) << "written without the switch";
    }
    {
        standin::ScopedEnv comSwitch("RELP_UPDATE_GOLDEN", "1");
        EXPECT_EQ(RelatoColagens(ConfereCasosSql(copia, textos)), "");
    }
    std::string depois;
    ASSERT_TRUE(LeArquivo(copia, depois));
    // Every paste of Q_Total took the column; against the form as it is, only Q_Total differs.
    const auto colagens = Colagens(depois);
    const auto totais = std::count_if(colagens.begin(), colagens.end(), [](const Colagem& c) { return c.nome == "Q_Total"; });
    EXPECT_GE(totais, 1);
    size_t novas = 0;
    for (size_t p = depois.find("0 NOVA_COLUNA_L,"); p != std::string::npos; p = depois.find("0 NOVA_COLUNA_L,", p + 1)) ++novas;
    EXPECT_EQ(novas, static_cast<size_t>(totais));
    const auto r = ConfereColagens(depois, TextosPadrao());
    EXPECT_EQ(r.desatualizados, std::vector<std::string>{"Q_Total"});
    EXPECT_EQ(ConfereColagens(depois, TextosPadrao()).renovado, antes);
    std::filesystem::remove_all(pasta);
}

// Faults of the markers themselves stop the check, naming the line.
TEST(SalesSqlTexts, MarkersLeftOpenOrClosedTwiceAreErrors) {
    struct Caso {
        const char* texto;
        const char* erro;
    } casos[] = {
        {"case a\nquery\n#@texto Q_A\nSELECT 1 FROM DUAL\n", "#@texto Q_A without #@fim"},
        {"case a\nquery\n#@texto Q_A\n#@texto Q_B\n#@fim\n", "line 4: #@texto inside Q_A"},
        {"case a\nquery\nSELECT 1 FROM DUAL\n#@fim\n", "line 4: #@fim without #@texto"},
    };
    for (const auto& c : casos) {
        try {
            Colagens(c.texto);
            ADD_FAILURE() << "no error for: " << c.texto;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.erro), std::string::npos) << e.what();
        }
    }
}

}  // namespace
