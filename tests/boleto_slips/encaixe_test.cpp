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
    ASSERT_EQ(report::ResolvedFamily(report::Font{}), "Liberation Sans");  // the layouts' Arial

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

namespace {

// Rows of ink in a box of a page picture: runs of pixel rows with any dark pixel.
int FaixasDeTinta(const report::Bitmap& b, int x0, int y0, int x1, int y1) {
    int faixas = 0;
    bool antes = false;
    for (int y = std::max(0, y0); y < std::min(b.height, y1); ++y) {
        bool tinta = false;
        for (int x = std::max(0, x0); x < std::min(b.width, x1) && !tinta; ++x) {
            const uint32_t p = b.At(x, y);
            tinta = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 3 * 128;
        }
        if (tinta && !antes) ++faixas;
        antes = tinta;
    }
    return faixas;
}

// Nine instruction lines print whole in every instructions memo of the generic form (7 pt) and of
// the Caixa and Banestes forms (6 pt, Banestes' box being shorter by its interbank-key line): nine
// rows of ink inside each memo's box.
TEST(MemoDeInstrucoesTest, NoveLinhas) {
    for (const char* banco : {"341", "104", "021"}) {
        SCOPED_TRACE(banco);
        auto t = teste::Titulo(banco);
        t->ImprimeFichaRegistro = boleto::tSim;
        for (int i = 1; i <= 9; ++i) t->Instrucoes().Add("INSTRUCAO NUMERO " + std::to_string(i) + " JPQ");
        auto form = boleto::CriarBoletoPreenchido(*t);
        form->Relatorio().Prepare();
        const report::Document& doc = form->Relatorio().PreparedPages();
        constexpr double dpi = 200, k = dpi / 25.4;
        int memos = 0;
        for (std::size_t p = 0; p < doc.pages.size(); ++p) {
            const report::Page& pg = doc.pages[p];
            const report::Bitmap img = report::RenderPage(doc, static_cast<int>(p), dpi);
            for (const report::Item& it : pg.items) {
                if (it.kind != report::ItemKind::Text || pg.Text(it).find("NUMERO 9") == std::string_view::npos) continue;
                ++memos;
                EXPECT_EQ(doc.FontAt(it.font).size, std::string(banco) == "341" ? 7 : 6);
                EXPECT_EQ(FaixasDeTinta(img, static_cast<int>(it.x * k), static_cast<int>(it.y * k),
                                        static_cast<int>((it.x + it.w) * k), static_cast<int>((it.y + it.h) * k)),
                          9)
                    << "memo at " << it.y << " mm, h " << it.h << " mm, " << doc.FontAt(it.font).size << " pt";
            }
        }
        EXPECT_EQ(memos, 3);  // receipt, registration form and compensation form
    }
}

}  // namespace
