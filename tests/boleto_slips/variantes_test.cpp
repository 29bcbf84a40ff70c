// Each slip form as a person and a bar-code reader see it: the page holds the digitable line,
// beneficiary, payer and due date; a high-resolution picture of the page scans back to the
// slip's 44-digit code; the PDF file's text holds the digitable line.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/report/devices.h"
#include "platform/report/printer.h"
#include "tests/boleto_slips/apoio.h"

namespace {

// One parameter set: the bank code given to teste::Titulo, the value stored in CobrancaRegistrada,
// and the class name that CriarBoletoPreenchido must pick for that pair.
struct Variante {
    const char* banco;
    int registrada;
    const char* formulario;
};

class VariantesTest : public ::testing::TestWithParam<Variante> {};

// Runs an external program through report::RunProgram and returns everything it wrote to standard
// output. A nonzero exit code is a non-fatal failure that names the program and its last argument,
// usually the file it read, and the output is returned anyway.
std::string Ler(const std::string& programa, const std::vector<std::string>& args) {
    std::vector<std::string> argv{programa};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    int rc = report::RunProgram(argv, &out);
    EXPECT_EQ(rc, 0) << programa << " " << (args.empty() ? "" : args.back());
    return out;
}

TEST_P(VariantesTest, PaginaLeitorDeBarrasEPdf) {
    const Variante v = GetParam();
    teste::PastaTemporaria pasta;
    auto t = teste::Titulo(v.banco);
    t->CobrancaRegistrada = v.registrada;
    // Both strings come from the same CodigoBarra. The reader's decode is compared with the
    // 44-digit code, while the page text and the PDF text are searched for the digitable line.
    const std::string codigo = t->CodigoBarra()->Codigo;
    const std::string linha = t->CodigoBarra()->LinhaDigitavel();
    ASSERT_EQ(codigo.size(), 44u);

    auto form = boleto::CriarBoletoPreenchido(*t);
    EXPECT_STREQ(form->ClassName(), v.formulario);
    // The texts of the filled form are searched as substrings, so the order and position of the
    // fields on the page do not matter.
    const std::string textos = teste::Textos(*form);
    EXPECT_NE(textos.find(linha), std::string::npos) << textos;
    EXPECT_NE(textos.find("COMÉRCIO DE PEÇAS RIBEIRA LTDA"), std::string::npos);
    EXPECT_NE(textos.find("JOSÉ DA CONCEIÇÃO"), std::string::npos);
    EXPECT_NE(textos.find("10/05/2024"), std::string::npos);
    EXPECT_NE(textos.find("1.234,56"), std::string::npos);
    const auto& doc = form->Relatorio().PreparedPages();
    // The slip must fit on exactly one prepared page.
    EXPECT_EQ(doc.pages.size(), 1u);

    // The page rendered at 300 dpi; the compensation form cut out of it goes to a bar-code reader.
    int pagina = -1;
    double topo = 0, altura = 0;
    // FindBand fills in the page index and the band's top and height. The conversion below divides
    // by 25.4, so those values are in millimetres.
    ASSERT_TRUE(doc.FindBand(boleto::kBandaCompensacao, pagina, topo, altura));
    const report::Bitmap imagem = report::RenderPage(doc, pagina, 300);
    // Converts millimetres to rows at 300 dpi, truncating toward zero. For example, a top of 190
    // mm gives 190 * 300 / 25.4 = 2244.09, so the first row is 2244.
    const int y0 = static_cast<int>(topo * 300 / 25.4), y1 = static_cast<int>((topo + altura) * 300 / 25.4);
    const std::string png = pasta.Caminho() + "/compensacao.png";
    // Keeps the full page width and only the band's rows, copied at their own size, so the reader
    // sees the bars at 300 dpi.
    imagem.CopyStretched(0, y0, imagem.width, y1, imagem.width, y1 - y0).SavePng(png);
    // The zbarimg option -Sdisable turns every symbology off and -Si25.enable turns Interleaved 2
    // of 5 back on, so no other kind of code can be decoded. The --raw option prints only the
    // decoded data.
    std::string lido = Ler("zbarimg", {"--quiet", "--raw", "-Sdisable", "-Si25.enable", png});
    while (!lido.empty() && (lido.back() == '\n' || lido.back() == '\r')) lido.pop_back();
    EXPECT_EQ(lido, codigo);

    rtl::TStringList instrucoes;
    const std::string pdf = boleto::GerarPDF(*t, "", "A", instrucoes);
    ASSERT_TRUE(std::filesystem::is_regular_file(pdf)) << pdf;
    // pdftotext with "-" writes to standard output, which is what Ler captures. The -layout option
    // keeps the digitable line's groups on one line.
    EXPECT_NE(Ler("pdftotext", {"-layout", pdf, "-"}).find(linha), std::string::npos);
}

// Bank 399 appears twice, once registered and once not, and each time it must select a different
// form class.
INSTANTIATE_TEST_SUITE_P(Formularios, VariantesTest,
                         ::testing::Values(Variante{"341", 1, "TBoleto"}, Variante{"237", 1, "TBoleto"},
                                           Variante{"399", 1, "TBoleto"}, Variante{"104", 1, "TBoleto104"},
                                           Variante{"021", 1, "TBoleto021"}, Variante{"399", 0, "TBoletoSemRegistro"}),
                         [](const auto& i) {
                             // Builds test names such as "TBoleto_341" or
                             // "TBoletoSemRegistro_399". The two cases for bank 399 still get
                             // distinct names because their form classes differ.
                             return std::string(i.param.formulario) + "_" + i.param.banco;
                         });

}  // namespace

::testing::Environment* const kAmbiente = ::testing::AddGlobalTestEnvironment(new teste::Ambiente);
