// Getting slips out: PDF files in the user's private temporary folder (name, replacement in the
// same second, links, folder rights, failures that leave nothing), preview and printing through
// the printer list, and the 96-dpi monochrome page and compensation-form images.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/report/printer.h"
#include "platform/rtl/exception.h"
#include "platform/ui/script.h"
#include "tests/boleto_slips/apoio.h"

namespace fs = std::filesystem;

namespace {

// The local clock fixed at a moment for the test's lifetime.
struct RelogioFixo {
    explicit RelogioFixo(rtl::TDateTime t) {
        rtl::SetLocalClock([t] { return t; });
    }
    ~RelogioFixo() { rtl::SetLocalClock({}); }
};

const rtl::TDateTime kAgora = rtl::EncodeDate(2024, 5, 10) + rtl::EncodeTime(14, 30, 5, 0);

std::string TextoPdf(const std::string& pdf) {
    std::string out;
    EXPECT_EQ(report::RunProgram({"pdftotext", "-layout", pdf, "-"}, &out), 0);
    return out;
}

std::vector<std::string> Arquivos(const std::string& pasta) {
    std::vector<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta)) r.push_back(e.path().filename().string());
    std::sort(r.begin(), r.end());
    return r;
}

TEST(ArquivoPdfTest, NomePastaPrivadaESubstituicaoNoMesmoSegundo) {
    teste::PastaTemporaria tmp;
    RelogioFixo relogio(kAgora);
    auto t = teste::Titulo("341");
    t->Instrucoes().Add("Não receber após 30 dias");
    rtl::TStringList mensagens;
    mensagens.Add("linha antiga");
    const std::string pdf = boleto::GerarPDF(*t, "", "A", mensagens);
    EXPECT_EQ(pdf, tmp.Privada() + "/Tit12345678NF4471_110052024143005.pdf");
    struct stat st {};
    ASSERT_EQ(::lstat(tmp.Privada().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(mensagens.Count(), 1);
    EXPECT_EQ(mensagens[0], "Não receber após 30 dias");

    std::string info;
    ASSERT_EQ(report::RunProgram({"pdfinfo", pdf}, &info), 0);
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;

    // Same slip, same second: the same name, and the second file replaces the first.
    t->ValorDocumento.scaled = 20000000;
    EXPECT_EQ(boleto::GerarPDF(*t, "", "A", mensagens), pdf);
    EXPECT_NE(TextoPdf(pdf).find("2.000,00"), std::string::npos);
    EXPECT_EQ(Arquivos(tmp.Privada()), std::vector<std::string>{"Tit12345678NF4471_110052024143005.pdf"});

    // Every character that is not an ASCII letter or digit becomes one "_".
    t->NumeroDocumento = "Nº 7/ç.a";
    EXPECT_EQ(boleto::NomeArquivoPDF(*t, kAgora), "Tit12345678N__7___a10052024143005.pdf");
}

TEST(ArquivoPdfTest, LigacoesEPastasQueNaoSaoPrivadas) {
    teste::PastaTemporaria tmp;
    RelogioFixo relogio(kAgora);
    auto t = teste::Titulo("341");
    rtl::TStringList m;
    const std::string nome = boleto::NomeArquivoPDF(*t, kAgora);

    // A link planted under the final name is replaced; what it pointed at is untouched.
    fs::create_directories(tmp.Privada());
    ::chmod(tmp.Privada().c_str(), 0755);
    const std::string alvo = tmp.Caminho() + "/alvo.txt";
    std::ofstream(alvo) << "intocado";
    fs::create_symlink(alvo, tmp.Privada() + "/" + nome);
    const std::string pdf = boleto::GerarPDF(*t, "", "A", m);
    EXPECT_FALSE(fs::is_symlink(pdf));
    EXPECT_TRUE(fs::is_regular_file(pdf));
    std::ifstream in(alvo);
    std::string conteudo((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(conteudo, "intocado");
    struct stat st {};
    ASSERT_EQ(::lstat(tmp.Privada().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);  // the folder's rights were narrowed

    // The private folder itself replaced by a link: refused, nothing written where it points.
    fs::remove_all(tmp.Privada());
    const std::string outra = tmp.Caminho() + "/outra";
    fs::create_directories(outra);
    fs::create_directory_symlink(outra, tmp.Privada());
    try {
        boleto::GerarPDF(*t, "", "A", m);
        ADD_FAILURE() << "a linked folder was used";
    } catch (const rtl::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("não é uma pasta privada do usuário"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Arquivos(outra).empty());
}

TEST(ArquivoPdfTest, FalhaDoPreenchimentoNaoDeixaArquivo) {
    teste::PastaTemporaria tmp;
    auto t = teste::Titulo("341");
    t->NossoNumero = "0";
    rtl::TStringList m;
    EXPECT_THROW(boleto::GerarPDF(*t, "V", "A", m), rtl::Exception);
    if (fs::exists(tmp.Privada())) {
        EXPECT_TRUE(Arquivos(tmp.Privada()).empty());
    }
}

// A spooler stand-in on PATH that records the printer each job went to.
class ImpressorasTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bin = tmp_.Caminho() + "/bin";
        fs::create_directories(bin);
        log_ = tmp_.Caminho() + "/lp.log";
        std::ofstream(bin + "/lp") << "#!/bin/sh\necho \"$2\" >> '" << log_ << "'\n";
        fs::permissions(bin + "/lp", fs::perms::owner_all);
        path_ = getenv("PATH");
        setenv("PATH", (bin + ":" + path_).c_str(), 1);
        report::SetPrinters({"Laser_Escritorio", "Cups-PDF", "Outra_PDF"});
    }
    void TearDown() override {
        report::SetPrinters({});
        setenv("PATH", path_.c_str(), 1);
    }
    std::vector<std::string> Trabalhos() {
        std::vector<std::string> r;
        std::ifstream in(log_);
        for (std::string l; std::getline(in, l);) r.push_back(l);
        return r;
    }
    teste::PastaTemporaria tmp_;
    std::string log_, path_;
};

TEST_F(ImpressorasTest, OrigemDefineAImpressoraEOperacaoImprime) {
    auto t = teste::Titulo("341");
    rtl::TStringList m;
    boleto::GerarPDF(*t, "I", "a", m);  // "a" is not "A": the first PDF printer
    boleto::GerarPDF(*t, "Imprimir", "A", m);
    boleto::GerarPDF(*t, "", "x", m);  // no print at all
    boleto::Imprimir(*t);
    EXPECT_EQ(Trabalhos(), (std::vector<std::string>{"Cups-PDF", "Laser_Escritorio", "Laser_Escritorio"}));
}

TEST_F(ImpressorasTest, VisualizarDepoisDeGravar) {
    auto t = teste::Titulo("104");
    rtl::TStringList m;
    ui::ScriptedUser user("expect form SlipPreview\nexpect text L_Status \"Página 1 de 1\"\nclick B_Fechar\n");
    user.Attach();
    const std::string pdf = boleto::GerarPDF(*t, "V", "A", m);
    EXPECT_TRUE(user.Finished());
    EXPECT_TRUE(fs::is_regular_file(pdf));
    EXPECT_TRUE(Trabalhos().empty());
    ui::ScriptedUser outro("expect form SlipPreview\nclick B_Fechar\n");
    outro.Attach();
    boleto::Visualizar(*t);
    EXPECT_TRUE(outro.Finished());
}

// Rows of a bitmap that are dark over most of its width (the grid's full-width lines).
std::vector<int> LinhasEscuras(const report::Bitmap& b) {
    std::vector<int> r;
    for (int y = 0; y < b.height; ++y) {
        int pretos = 0;
        for (int x = 0; x < b.width; ++x) pretos += b.At(x, y) == 0xFF000000u;
        if (pretos > b.width * 3 / 4) r.push_back(y);
    }
    return r;
}

TEST(ImagensTest, PaginaMonocromaticaEFichaRecortadaOndeComeca) {
    auto t = teste::Titulo("104");  // the images use the generic form whatever the bank
    auto pagina = boleto::ImagemBoleto(*t);
    ASSERT_EQ(pagina->width, 794);
    ASSERT_EQ(pagina->height, 1123);
    for (uint32_t p : pagina->pixels) ASSERT_TRUE(p == 0xFF000000u || p == 0xFFFFFFFFu);

    // The band starts 386 px down on the 96-dpi page without the registration form, 725 px with it.
    for (const boleto::TImprimeFichaRegistro registro : {boleto::tNao, boleto::tSim}) {
        t->ImprimeFichaRegistro = registro;
        auto ficha = boleto::ImagemFichaCompensacao(*t);
        EXPECT_EQ(ficha->width, 794);
        // The compensation band's 100 mm at the scale that makes the 727-px strip 794 px wide.
        EXPECT_EQ(ficha->height, 413);
        // The band's first rows are blank and its first full line is the bank box's bottom edge.
        const std::vector<int> linhas = LinhasEscuras(*ficha);
        ASSERT_FALSE(linhas.empty());
        EXPECT_GE(linhas.front(), 28);
        EXPECT_LE(linhas.front(), 34);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < ficha->width; ++x) ASSERT_EQ(ficha->At(x, y), 0xFFFFFFFFu) << y;
    }
    // With both optional parts on, the page image is the first page only, and the cut-out comes
    // from the page where the compensation form is.
    t->ImprimeComprovanteEntrega = boleto::aSim;
    auto ficha = boleto::ImagemFichaCompensacao(*t);
    EXPECT_EQ(ficha->height, 413);
    EXPECT_EQ(boleto::ImagemBoleto(*t)->height, 1123);
}

// Ink of a box's text that the black-and-white picture lost: pixels visibly inked on the grey page
// (a third dark or more) with no black pixel at or next to them.
int TintaPerdida(const report::Bitmap& cinza, const report::Bitmap& mono, const report::Item& it) {
    constexpr double k = 96 / 25.4;
    const int x0 = static_cast<int>(it.x * k), x1 = std::min(cinza.width, static_cast<int>((it.x + it.w) * k));
    const int y0 = static_cast<int>(it.y * k), y1 = std::min(cinza.height, static_cast<int>((it.y + it.h) * k));
    auto preto = [&](int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int xx = x + dx, yy = y + dy;
                if (xx >= 0 && yy >= 0 && xx < mono.width && yy < mono.height && mono.At(xx, yy) == 0xFF000000u) return true;
            }
        return false;
    };
    int perdidos = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = cinza.At(x, y);
            const double escuro = 1.0 - ((p >> 16 & 0xFF) * 0.299 + (p >> 8 & 0xFF) * 0.587 + (p & 0xFF) * 0.114) / 255.0;
            if (escuro >= 0.33 && !preto(x, y)) ++perdidos;
        }
    return perdidos;
}

// Small text stays legible in the black-and-white page image: in the headings of the payee,
// due-date and neighbouring boxes the ink of the grey page is kept, where a threshold of
// anti-aliased text drops thin strokes ("Benef c ário").
TEST(ImagensTest, TextoPequenoLegivelEmPretoEBranco) {
    auto t = teste::Titulo("341");
    boleto::TBoleto form;
    boleto::PrepararBoleto(*t, form);
    form.Relatorio().Prepare();
    const report::Document& doc = form.Relatorio().PreparedPages();
    const report::Bitmap cinza = report::RenderPage(doc, 0, 96, false);
    report::Bitmap limiar = cinza;
    limiar.MakeMonochrome();
    auto mono = boleto::ImagemBoleto(*t);
    int vistos = 0, perdidosMono = 0, perdidosNoLimiar = 0;
    for (const report::Item& it : doc.pages[0].items) {
        if (it.kind != report::ItemKind::Text) continue;
        const std::string_view texto = doc.pages[0].Text(it);
        if (texto != "Beneficiário" && texto != "Vencimento" && texto != "Pagador" && texto != "Data do Documento" &&
            texto != "Agência/Código Beneficiário" && texto.rfind("Local de Pagamento", 0) != 0)
            continue;
        ++vistos;
        SCOPED_TRACE(std::string(texto) + " at " + std::to_string(doc.FontAt(it.font).size) + " pt");
        const int perdidos = TintaPerdida(cinza, *mono, it);
        EXPECT_LE(perdidos, 6);  // a pixel here and there where hinting moved a stroke
        perdidosMono += perdidos;
        perdidosNoLimiar += TintaPerdida(cinza, limiar, it);
    }
    EXPECT_GE(vistos, 8);  // each in the receipt and in the compensation form
    // A plain threshold of the anti-aliased page loses several times that.
    EXPECT_GT(perdidosNoLimiar, 4 * perdidosMono) << perdidosMono << " pixels lost";
}

// What zbarimg reads in a picture: the interleaved 2 of 5 codes, one per line.
std::string Decodificar(const report::Bitmap& b, const std::string& png) {
    b.SavePng(png);
    std::string out;
    report::RunProgram({"zbarimg", "--quiet", "--raw", "-Sdisable", "-Si25.enable", png}, &out);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// The 96-dpi page image and the compensation-form image scan back to the slip's code, bank by bank,
// with the registration form on and the delivery receipt off (where the cut frames the form).
TEST(ImagensTest, CodigoDeBarrasLidoNasDuasImagens) {
    teste::PastaTemporaria tmp;
    for (const char* banco : {"341", "237", "001", "033", "104", "021", "748", "399"}) {
        SCOPED_TRACE(banco);
        auto t = teste::Titulo(banco);
        t->ImprimeFichaRegistro = boleto::tSim;
        t->ImprimeComprovanteEntrega = boleto::aNao;
        const std::string codigo = t->CodigoBarra()->Codigo;
        auto pagina = boleto::ImagemBoleto(*t);
        EXPECT_EQ(Decodificar(*pagina, tmp.Caminho() + "/pagina.png"), codigo);
        auto ficha = boleto::ImagemFichaCompensacao(*t);
        EXPECT_EQ(ficha->width, 794);
        EXPECT_EQ(Decodificar(*ficha, tmp.Caminho() + "/ficha.png"), codigo);
        // Bars on whole pixels: every run of black across the bars (the cut-out's last rows) is 1 or
        // 3 pixels wide.
        int y = -1;
        for (int yy = ficha->height - 1; yy >= 0 && y < 0; --yy) {
            int trocas = 0;
            for (int x = 1; x < ficha->width; ++x) trocas += ficha->At(x, yy) != ficha->At(x - 1, yy);
            if (trocas > 150) y = yy - 5;
        }
        ASSERT_GE(y, 0) << "no bar code in the cut-out";
        std::map<int, int> larguras;
        for (int x = 0, run = 0; x < ficha->width; ++x) {
            if (ficha->At(x, y) == 0xFF000000u) {
                ++run;
            } else if (run > 0) {
                ++larguras[run];
                run = 0;
            }
        }
        for (const auto& [w, n] : larguras) EXPECT_TRUE(w == 1 || w == 3) << w << " px bars: " << n;

    }
}

}  // namespace

namespace {

// The PDF's text with every run of blanks and line breaks as one blank.
std::string TextoCorrido(const std::string& pdf) {
    std::string out, r;
    EXPECT_EQ(report::RunProgram({"pdftotext", "-layout", pdf, "-"}, &out), 0);
    for (char c : out) {
        const bool branco = c == ' ' || c == '\n' || c == '\r' || c == '\f' || c == '\t';
        if (!branco) r += c;
        else if (!r.empty() && r.back() != ' ') r += ' ';
    }
    return r;
}

std::size_t Ocorrencias(const std::string& texto, const std::string& trecho) {
    std::size_t n = 0;
    for (auto p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + 1)) ++n;
    return n;
}

// A nosso número, account or carteira wider than bank 341 shows it never reaches paper: the PDF,
// the page image and the compensation form refuse it before anything is written. Leading zeros are
// no width: that slip prints, and its bar code scans to the code without them.
TEST(RecusaTest, NumeroMaiorQueSeuCampoNaoChegaAoPapel) {
    teste::PastaTemporaria tmp;
    RelogioFixo relogio(kAgora);
    struct Caso {
        const char* campo;
        std::function<void(boleto::TgbTitulo&)> ajuste;
    };
    const Caso casos[] = {
        {"NossoNumero", [](boleto::TgbTitulo& t) { t.NossoNumero = "123456789"; }},
        {"Cedente.ContaBancaria.NumeroConta", [](boleto::TgbTitulo& t) { t.Cedente().ContaBancaria().NumeroConta = "167890"; }},
        {"Carteira", [](boleto::TgbTitulo& t) { t.Carteira = "1109"; }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        auto t = teste::Titulo("341");
        c.ajuste(*t);
        const std::string erro = std::string("Valor grande demais em ") + c.campo + " do título (Nosso número: " +
                                 t->NossoNumero + " / Seu número: ): o boleto não foi gerado";
        rtl::TStringList m;
        for (const auto& saida : std::vector<std::function<void()>>{
                 [&] { boleto::GerarPDF(*t, "", "A", m); }, [&] { boleto::ImagemBoleto(*t); },
                 [&] { boleto::ImagemFichaCompensacao(*t); }}) {
            try {
                saida();
                ADD_FAILURE() << "the slip was drawn";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(std::string(e.what()), erro);
            }
        }
        if (fs::exists(tmp.Privada())) {
            EXPECT_TRUE(Arquivos(tmp.Privada()).empty());
        }
    }
    auto t = teste::Titulo("341");
    const std::string codigo = t->CodigoBarra()->Codigo;
    t->NossoNumero = "0000" + t->NossoNumero;
    rtl::TStringList m;
    const std::string texto = TextoCorrido(boleto::GerarPDF(*t, "", "A", m));
    EXPECT_NE(texto.find("109/12345678-"), std::string::npos) << texto;
    EXPECT_EQ(Decodificar(*boleto::ImagemFichaCompensacao(*t), tmp.Caminho() + "/ficha.png"), codigo);
}

// A long instruction (a protest term at its end) wraps inside its box on the payer's receipt and
// the compensation form, in the PDF's text as in the image; instructions that still do not fit are
// refused with their line counts, and no file is written.
TEST(RecusaTest, InstrucaoLongaQuebraNaCaixaOuERecusada) {
    teste::PastaTemporaria tmp;
    RelogioFixo relogio(kAgora);
    const std::string longa =
        "Após o vencimento cobrar multa de 2% e juros de 1% ao mês; não receber após 60 dias do vencimento; "
        "sujeito a protesto: protestar após 5 dias úteis do vencimento";
    for (const char* banco : {"341", "104", "021"}) {
        SCOPED_TRACE(banco);
        auto t = teste::Titulo(banco);
        t->ImprimeComprovanteEntrega = boleto::aNao;
        t->Instrucoes().Add("Não receber após 30 dias");
        t->Instrucoes().Add(longa);
        rtl::TStringList m;
        const std::string pdf = boleto::GerarPDF(*t, "", "A", m);
        const std::string texto = TextoCorrido(pdf);
        // The receipt's memo holds it wrapped; each of its lines prints whole on the receipt and on
        // the compensation form, the protest term included.
        ASSERT_GE(m.Count(), 3) << m[m.Count() - 1];
        EXPECT_GE(Ocorrencias(texto, "protestar após 5 dias úteis"), 2u) << texto;
        std::string junto;
        for (int i = 1; i < m.Count(); ++i) {
            junto += (i > 1 ? " " : "") + m[i];
            EXPECT_GE(Ocorrencias(texto, m[i]), 2u) << m[i] << "\n" << texto;
        }
        EXPECT_EQ(junto, longa);
        fs::remove(pdf);

        // Nine lines of that length would need some thirty lines of the box: refused, nothing written.
        t->Instrucoes().Clear();
        for (int i = 0; i < 9; ++i) t->Instrucoes().Add(longa);
        try {
            boleto::GerarPDF(*t, "", "A", m);
            ADD_FAILURE() << "instructions past their box were printed";
        } catch (const rtl::Exception& e) {
            const std::string erro = e.what();
            EXPECT_EQ(erro.rfind("As instruções do título (Nosso número: " + t->NossoNumero + " / Seu número: ) ocupam ", 0), 0u)
                << erro;
            EXPECT_NE(erro.find(" linhas na caixa de instruções, onde cabem "), std::string::npos) << erro;
            EXPECT_NE(erro.find(": encurte as instruções; o boleto não foi gerado"),
                      std::string::npos)
                << erro;
        }
        EXPECT_TRUE(Arquivos(tmp.Privada()).empty());
    }
}

}  // namespace
