// Where the printed slip puts its digitable lines: read from each form's display list, every
// digitable line measured in Liberation Sans bold (the face the devices give the layouts' Arial,
// in its wider weight) starts right of the separator after the bank-code box and ends on the page.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/report/devices.h"
#include "tests/boleto_slips/apoio.h"

namespace {

struct Forma {
    const char* banco;
    int registrada;
};

class EncaixeTest : public ::testing::TestWithParam<Forma> {};

bool Vertical(const report::Item& it) { return it.kind == report::ItemKind::Line && std::fabs(it.w) < 0.01f; }

TEST_P(EncaixeTest, LinhaDigitavelADireitaDoCodigoDoBanco) {
    const Forma f = GetParam();
    auto t = teste::Titulo(f.banco);
    t->CobrancaRegistrada = f.registrada;
    t->ImprimeComprovanteEntrega = boleto::aSim;
    t->ImprimeFichaRegistro = boleto::tSim;
    t->Cedente().LinhaDigitavelRecibPagador = "1";  // the receipt's top line shows it too
    const std::string linha = t->CodigoBarra()->LinhaDigitavel();
    const std::string codigo = t->Cedente().ContaBancaria().Banco().Codigo() + "-" +
                               t->Cedente().ContaBancaria().Banco().Digito();
    auto form = boleto::CriarBoletoPreenchido(*t);
    form->Relatorio().Prepare();
    const report::Document& doc = form->Relatorio().PreparedPages();
    ASSERT_NE(report::ResolvedFamily("Arial").find("Liberation Sans"), std::string::npos);

    int linhas = 0;
    for (std::size_t p = 0; p < doc.pages.size(); ++p) {
        const report::Page& pg = doc.pages[p];
        for (const report::Item& it : pg.items) {
            if (it.kind != report::ItemKind::Text || pg.Text(it) != linha) continue;
            ++linhas;
            SCOPED_TRACE("página " + std::to_string(p + 1) + ", y " + std::to_string(it.y) + " mm");
            // The bank code printed on the same top line, and the separator at its box's right edge.
            const report::Item* caixa = nullptr;
            for (const report::Item& c : pg.items)
                if (c.kind == report::ItemKind::Text && pg.Text(c) == codigo && std::fabs(c.y - it.y) < 6)
                    caixa = &c;
            ASSERT_NE(caixa, nullptr) << "no bank code beside the digitable line";
            const report::Item* separador = nullptr;
            for (const report::Item& l : pg.items)
                if (Vertical(l) && std::fabs(l.x - (caixa->x + caixa->w)) < 1.5 && l.y < it.y + it.h && l.y + l.h > it.y)
                    separador = &l;
            ASSERT_NE(separador, nullptr) << "no separator after the bank-code box";

            report::Font fonte = doc.FontAt(it.font);
            fonte.name = "Liberation Sans";
            fonte.bold = true;
            const double largura = report::MeasureTextWidth(linha, fonte);
            ASSERT_EQ(it.align, report::Align::Right);
            const double inicio = it.x + it.w - largura, fim = it.x + it.w;
            EXPECT_GT(inicio, separador->x + separador->pen / 2)
                << "the line (" << largura << " mm at " << fonte.size << " pt) runs under the bank-code box";
            EXPECT_LE(fim, pg.width);
            EXPECT_GE(it.w, largura) << "the line is wider than its box";
        }
    }
    // Every form prints it on the compensation form, and all but the unregistered one on the receipt.
    EXPECT_EQ(linhas, f.registrada == 0 ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Formularios, EncaixeTest,
                         ::testing::Values(Forma{"341", 1}, Forma{"104", 1}, Forma{"021", 1}, Forma{"399", 0}),
                         [](const auto& i) { return std::string("banco_") + i.param.banco; });

}  // namespace
