// Slips filled to the limits a payee can reach (names and addresses of 150 characters, a document
// number of 20, nine instruction lines as wide as their box), on every form and bank: no text runs into another
// or across a ruled line. And the ruled lines of the slip images: every one on whole pixels, so the
// monochrome picture keeps all of them at any resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "boleto/banks/gbcob.h"
#include "platform/report/devices.h"
#include "tests/boleto_slips/apoio.h"
#include "tests/support/page_text_check.h"

namespace {

std::string Longo(const std::string& inicio, std::size_t n) {
    std::string r = inicio;
    while (r.size() < n) r += " ABCDEFGHIJ";
    return r.substr(0, n);
}

void Encher(boleto::TgbTitulo& t) {
    auto& ced = t.Cedente();
    ced.Nome = Longo("COMERCIO DE PECAS E SERVICOS", 150);
    ced.RazaoSocial = ced.Nome;
    ced.Endereco().Rua = Longo("RUA DAS ACACIAS", 150);
    ced.Endereco().Complemento = Longo("BLOCO", 40);
    ced.EnderecoCedente = Longo("RUA DAS ACACIAS 120", 150);
    auto& sac = t.Sacado();
    sac.Nome = Longo("JOSE DA CONCEICAO", 150);
    sac.Endereco().Rua = Longo("AVENIDA BRASIL", 150);
    sac.Endereco().Complemento = Longo("APTO", 40);
    sac.Endereco().Bairro = Longo("CENTRO", 40);
    sac.Endereco().Cidade = Longo("VITORIA", 40);
    t.SacadoAvalista().Nome = Longo("AVALISTA", 150);
    t.SacadoAvalista().NumeroCPFCGC = "12345678000195";
    t.SacadoAvalista().TipoInscricao = boleto::tiPessoaJuridica;
    t.NumeroDocumento = "NF-2024/000123456789";  // 20 characters
    t.Instrucoes().Clear();
    // A longer instruction wraps and one past the box is refused: nine lines as wide as the box.
    for (int i = 0; i < 9; ++i) t.Instrucoes().Add(Longo("INSTRUCAO " + std::to_string(i + 1), 80));
    t.ImprimeComprovanteEntrega = boleto::aSim;
    t.ImprimeFichaRegistro = boleto::tSim;
}

// Faults of a page beyond the text check: a text's ink across a ruled line (a vertical rule
// through it, or a horizontal one through its middle rows).
std::vector<std::string> TextosSobreLinhas(const report::Document& doc) {
    constexpr double kFolga = 0.1;  // mm
    std::vector<std::string> r;
    for (std::size_t pg = 0; pg < doc.pages.size(); ++pg) {
        const report::Page& p = doc.pages[pg];
        for (const report::TextInk& t : report::InkBoxes(doc, static_cast<int>(pg))) {
            for (const report::Item& l : p.items) {
                if (l.kind != report::ItemKind::Line) continue;
                const double meia = l.pen / 2;
                bool cruza = false;
                if (std::fabs(l.w) < 0.01f) {
                    const double y0 = std::min(l.y, l.y + l.h), y1 = std::max(l.y, l.y + l.h);
                    cruza = l.x + meia > t.x + kFolga && l.x - meia < t.x + t.w - kFolga && y1 > t.y + kFolga &&
                            y0 < t.y + t.h - kFolga;
                } else if (std::fabs(l.h) < 0.01f) {
                    const double x0 = std::min(l.x, l.x + l.w), x1 = std::max(l.x, l.x + l.w);
                    cruza = l.y + meia > t.y + kFolga && l.y - meia < t.y + t.h - kFolga && x1 > t.x + kFolga &&
                            x0 < t.x + t.w - kFolga;
                }
                if (!cruza) continue;
                char b[200];
                std::snprintf(b, sizeof b, "página %zu: \"%.40s\" (tinta %.1f a %.1f, y %.1f a %.1f) cruza a linha em x %.1f, y %.1f",
                              pg + 1, std::string(p.Text(p.items[t.item])).c_str(), t.x, t.x + t.w, t.y, t.y + t.h, l.x, l.y);
                r.push_back(b);
                break;
            }
        }
    }
    return r;
}

TEST(RegrasTest, NenhumTextoCruzaOutroOuUmaLinhaEmQualquerFormularioEBanco) {
    struct Caso {
        std::string banco;
        int registrada;
    };
    std::vector<Caso> casos;
    for (const std::string& b : boleto::CodigosBancos()) casos.push_back({b, 1});
    casos.push_back({"399", 0});
    ASSERT_GE(casos.size(), 29u);
    for (const Caso& c : casos) {
        for (const char* correspondente : {"", "320"}) {
            SCOPED_TRACE(c.banco + (c.registrada ? "" : " sem registro") + " correspondente " + correspondente);
            auto t = teste::Titulo(c.banco);
            t->CobrancaRegistrada = c.registrada;
            if (c.banco == "756") {  // its free field holds a six-digit payee code and a numeric instalment
                t->Cedente().CodigoCedente = "765432";
                t->Parcela = "1";
            }
            t->Cedente().ContaBancaria().BancoCorrespondente = correspondente;
            Encher(*t);
            // The correspondent 320 adds lines of its own (the 150-character name and address wrap).
            if (*correspondente)
                while (t->Instrucoes().Count() > 2) t->Instrucoes().Delete(t->Instrucoes().Count() - 1);
            auto f = boleto::CriarBoletoPreenchido(*t);
            // The form's own headings fit their boxes: cutting leaves every one whole.
            std::vector<std::pair<report::Element*, std::string>> cabecalhos;
            report::Report& r = f->Relatorio();
            std::vector<report::Band*> bandas{r.title.get(), r.summary.get()};
            for (auto& b : r.subDetails) bandas.push_back(b.get());
            for (report::Band* b : bandas)
                if (b)
                    for (auto& e : b->elements)
                        if (e->name.rfind("lbl", 0) == 0 && e->visible) cabecalhos.emplace_back(e.get(), e->caption);
            boleto::CortarNasCaixas(*f);
            for (const auto& [e, antes] : cabecalhos) EXPECT_EQ(e->caption, antes) << e->name;
            f->Relatorio().Prepare();
            const report::Document& doc = f->Relatorio().PreparedPages();
            const std::vector<std::string> textos = pagecheck::Faults(doc, 20);
            EXPECT_TRUE(textos.empty()) << f->ClassName() << "\n" << pagecheck::Report(textos);
            // The 20-character document number is printed whole in each of the four parts, not cut.
            int numeros = 0;
            for (const report::Page& p : doc.pages)
                for (const report::Item& it : p.items)
                    numeros += it.kind == report::ItemKind::Text && p.Text(it) == t->NumeroDocumento;
            EXPECT_EQ(numeros, 4) << f->ClassName();
            const std::vector<std::string> linhas = TextosSobreLinhas(doc);
            std::string todas;
            for (std::size_t i = 0; i < std::min<std::size_t>(linhas.size(), 20); ++i) todas += linhas[i] + "\n";
            EXPECT_TRUE(linhas.empty()) << f->ClassName() << "\n" << todas;
        }
    }
}

// Every straight ruled line of every form, drawn at 96, 150 and 300 dpi in black and white, is
// there: black along its whole length.
TEST(RegrasTest, ImagemMonocromaticaGuardaTodasAsLinhas) {
    struct Caso {
        const char* banco;
        int registrada;
    } casos[] = {{"341", 1}, {"104", 1}, {"021", 1}, {"399", 0}};
    for (const Caso& c : casos) {
        auto t = teste::Titulo(c.banco);
        t->CobrancaRegistrada = c.registrada;
        t->ImprimeFichaRegistro = boleto::tSim;
        t->ImprimeComprovanteEntrega = boleto::aSim;
        auto f = boleto::CriarBoletoPreenchido(*t);
        f->Relatorio().Prepare();
        const report::Document& doc = f->Relatorio().PreparedPages();
        for (const double dpi : {96.0, 150.0, 300.0}) {
            for (int pg = 0; pg < static_cast<int>(doc.pages.size()); ++pg) {
                SCOPED_TRACE(std::string(f->ClassName()) + " " + std::to_string(static_cast<int>(dpi)) + " dpi, página " +
                             std::to_string(pg + 1));
                const report::Bitmap b = report::RenderPage(doc, pg, dpi, true);
                const double k = dpi / 25.4;
                int linhas = 0, perdidas = 0;
                for (const report::Item& l : doc.pages[static_cast<std::size_t>(pg)].items) {
                    if (l.kind != report::ItemKind::Line || (l.flags & 1)) continue;
                    const bool horizontal = std::fabs(l.h) < 0.01f, vertical = std::fabs(l.w) < 0.01f;
                    if (!horizontal && !vertical) continue;
                    ++linhas;
                    // Black pixels along the line, one pixel in from each end, on the row or column of
                    // its centre or the one beside it.
                    const double a = horizontal ? std::min(l.x, l.x + l.w) : std::min(l.y, l.y + l.h);
                    const double z = horizontal ? std::max(l.x, l.x + l.w) : std::max(l.y, l.y + l.h);
                    const int c = static_cast<int>(std::floor((horizontal ? l.y : l.x) * k));
                    int vistos = 0, pretos = 0;
                    for (int s = static_cast<int>(std::ceil(a * k)) + 1; s < static_cast<int>(std::floor(z * k)) - 1; ++s) {
                        ++vistos;
                        bool preto = false;
                        for (int d = -1; d <= 1 && !preto; ++d) {
                            const int x = horizontal ? s : c + d, y = horizontal ? c + d : s;
                            if (x >= 0 && y >= 0 && x < b.width && y < b.height) preto = b.At(x, y) == 0xFF000000u;
                        }
                        pretos += preto;
                    }
                    if (vistos > 0 && pretos < vistos) ++perdidas;
                }
                EXPECT_GT(linhas, 20);
                EXPECT_EQ(perdidas, 0) << "of " << linhas << " lines";
            }
        }
    }
}

}  // namespace
