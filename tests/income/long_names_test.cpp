// The income statement with names as long as the schema allows (groups of 60 characters, cost
// objects and accounts of 100): every name whole in the PDF's text, wrapped in its row where the
// column is narrower, with and without the cost-object break, and the totals whole beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/report/devices.h"
#include "platform/rtl/formats.h"
#include "tests/income/income_fixture.h"
#include "tests/support/nomes_longos.h"
#include "tests/support/page_text_check.h"

namespace {

using IncomeNomesLongosTest = IncomeTest;

TEST_F(IncomeNomesLongosTest, GroupCostObjectAndAccountNamesPrintWholeWithAndWithoutTheBreak) {
    std::vector<std::string> nomes;
    auto nome = [&](const std::string& tabela, const std::string& coluna, const std::string& chave, int codigo, size_t tamanho,
                    int forma) {
        nomes.push_back(nomes_longos::Nome(codigo, tamanho, forma));
        conn->Execute("UPDATE " + tabela + " SET " + coluna + " = :n WHERE " + chave + " = :c",
                      {{"n", rtl::Variant(nomes.back())}, {"c", rtl::Variant(codigo)}});
    };
    nome("DRAVO_MAT.GRUPO", "NOME", "CODIGO_GRUPO", 7711, 60, 0);
    nome("DRAVO_MAT.GRUPO", "NOME", "CODIGO_GRUPO", 7712, 60, 1);
    nome("DRAVO_MAT.GRUPO", "NOME", "CODIGO_GRUPO", 7714, 60, 2);
    nome("DRAVO_GER.OBJETO_CUSTO", "DESCRICAO", "CODIGO_OBJETO_CUSTO", 7701, 100, 0);
    for (int conta : {7701, 7702}) {
        nome("DRAVO_GER.EMPENHO", "DESCRICAO", "CODIGO_EMPENHO", conta, 100, conta == 7701 ? 0 : 1);
        conn->Execute("UPDATE DRAVO_FIS.CONTA_CONTABIL SET DESCRICAO = :n WHERE CODIGO_EMPRESA = 77 AND CONTA = :c",
                      {{"n", rtl::Variant(nomes.back())}, {"c", rtl::Variant(conta)}});
    }
    conn->Execute("UPDATE DRAVO_FIN.RATEIO_TITULO_PAGAR SET VALOR_RATEIO = 987654321098.76 WHERE SEQUENCIAL_RATEIO = 770001");
    for (bool quebra : {false, true}) {
        SCOPED_TRACE(quebra ? "com objeto de custo" : "sem objeto de custo");
        const report::Document& d = PreparaComQuebra(quebra);
        ASSERT_GT(d.pages.size(), 0u) << LastMessage();
        const std::string pdf = (Dir() / "dre_nomes.pdf").string();
        report::WritePdf(d, pdf);
        const std::string texto = nomes_longos::TextoSemEspacos(nomes_longos::TextoDoPdf(pdf));
        ASSERT_FALSE(texto.empty());
        for (size_t k = 0; k < nomes.size(); ++k) {
            if (k == 3 && !quebra) continue;  // the cost object prints only with its break
            EXPECT_NE(texto.find(nomes_longos::TextoSemEspacos(nomes[k])), std::string::npos) << nomes[k];
        }
        // An expense of 12 integer digits prints with every digit beside the wrapped names.
        db::Query& despesas = form->Qr_DespesaContabil;
        double maior = 0;
        for (despesas.First(); !despesas.Eof(); despesas.Next())
            if (std::fabs(despesas.FieldByName("DEBITO").AsFloat()) > std::fabs(maior)) maior = despesas.FieldByName("DEBITO").AsFloat();
        EXPECT_GT(std::fabs(maior), 1e11);
        const std::string figura = rtl::FormatFloat("##,#0.00", maior);
        EXPECT_NE(texto.find(figura), std::string::npos) << figura;
        std::vector<std::string> faults = pagecheck::Faults(d, 40);
        EXPECT_TRUE(faults.empty()) << d.pages.size() << " páginas:\n" << pagecheck::Report(faults);
    }
}

}  // namespace
