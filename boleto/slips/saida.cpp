// Getting a filled slip out: the form choice by bank, preview, print, the PDF file in the user's
// private temporary folder (exclusive temporary name, then renamed over the final name, never
// through a link), and the page and compensation-form images.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boleto/slips/boleto_impresso.h"
#include "platform/report/printer.h"
#include "platform/report/slip_preview.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"
#include "platform/rtl/temp_file.h"

namespace boleto {

namespace {

std::string ErroSistema(const std::string& o_que, const std::string& caminho) {
    return o_que + " \"" + caminho + "\": " + std::strerror(errno);
}

// Closes a descriptor on every road out.
struct Descritor {
    int fd = -1;
    ~Descritor() {
        if (fd >= 0) ::close(fd);
    }
};

// The private folder, opened without following a link; the descriptor anchors every later step.
int AbrirPastaPrivada(std::string& caminho) {
    caminho = PastaTemporariaBoletos();
    int fd = ::open(caminho.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw rtl::Exception(ErroSistema("Não foi possível abrir a pasta temporária dos boletos", caminho));
    // What was opened is what gets written into: check it again through the descriptor.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        ::close(fd);
        throw rtl::Exception("A pasta temporária dos boletos \"" + caminho + "\" não é uma pasta privada do usuário.");
    }
    return fd;
}

void SelecionarImpressoraPDF(TBoletoBase& form) {
    const std::vector<std::string> impressoras = report::Printers();
    for (std::size_t i = 0; i < impressoras.size(); ++i) {
        std::string nome = impressoras[i];
        for (char& c : nome) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (nome.find("PDF") != std::string::npos) {
            if (form.Relatorio().settings.printerIndex != static_cast<int>(i))
                form.Relatorio().settings.printerIndex = static_cast<int>(i);
            return;
        }
    }
}

// Writes the prepared pages under `nome` in the private folder; returns the file's path.
std::string SalvarRelatorioPDF(TBoletoBase& form, const std::string& OrigemGeracao, const std::string& nome) {
    CortarNasCaixas(form);
    if (OrigemGeracao != "A") SelecionarImpressoraPDF(form);
    form.Relatorio().Prepare();
    std::string pasta;
    Descritor dir{AbrirPastaPrivada(pasta)};
    // The one writer, anchored at the folder checked above: exclusive temporary beside the name,
    // held while written, renamed once whole, removed on any failure or interrupt.
    rtl::FileBeside arquivo(dir.fd, pasta, nome);
    report::WritePagesOnA4Pdf(form.Relatorio().PreparedPages(), arquivo.Stream(), arquivo.Target());
    arquivo.Commit();
    const std::string final = arquivo.Target();
    return final;
}

void ImprimirFormulario(TBoletoBase& form) {
    CortarNasCaixas(form);
    report::Report& r = form.Relatorio();
    r.settings.device = report::DeviceType::Printer;
    r.settings.showPrintDialog = false;
    r.Print();
}

void MostrarFormulario(TBoletoBase& form, bool ajustarPagina) {
    CortarNasCaixas(form);
    report::ShowSlipPreview(form.Relatorio(), ajustarPagina);
}

// The page of the generic form holding the compensation band, as a monochrome picture at `dpi`.
struct PaginaImagem {
    report::Bitmap imagem;
    double topoCompensacao = 0;    // mm
    double alturaCompensacao = 0;  // mm
};

PaginaImagem ImagemDaPagina(TgbTitulo& titulo, bool paginaDaCompensacao, double dpi) {
    TBoleto form;
    PrepararBoleto(titulo, form);
    CortarNasCaixas(form);
    form.Relatorio().Prepare();
    const report::Document& doc = form.Relatorio().PreparedPages();
    int pagina = 0;
    double topo = 0, altura = 0;
    PaginaImagem r;
    if (paginaDaCompensacao && doc.FindBand(kBandaCompensacao, pagina, topo, altura)) {
        r.topoCompensacao = topo;
        r.alturaCompensacao = altura;
    }
    r.imagem = report::RenderPage(doc, paginaDaCompensacao ? pagina : 0, dpi, true);
    return r;
}

// The page picture is 96 dpi; the compensation form is the 727-pixel-wide strip from x = 35 shown
// at the page picture's width.
constexpr double kDpiPagina = 96;
constexpr int kEsquerdaFicha = 35, kLarguraFicha = 727;

}  // namespace

std::unique_ptr<TBoletoBase> CriarBoletoPreenchido(TgbTitulo& titulo) {
    const std::string banco = titulo.Cedente().ContaBancaria().Banco().Codigo();
    std::unique_ptr<TBoletoBase> form;
    if (banco == "399" && titulo.CobrancaRegistrada == 0) {
        form = std::make_unique<TBoletoSemRegistro>();
        PrepararBoletoSemRegistro(titulo, *form);
    } else if (banco == "104") {
        form = std::make_unique<TBoleto104>();
        PrepararBoleto104(titulo, *form);
    } else if (banco == "021") {
        form = std::make_unique<TBoleto021>();
        PrepararBoleto021(titulo, *form);
    } else {
        form = std::make_unique<TBoleto>();
        PrepararBoleto(titulo, *form);
    }
    return form;
}

void Visualizar(TgbTitulo& titulo) {
    auto form = CriarBoletoPreenchido(titulo);
    MostrarFormulario(*form, dynamic_cast<TBoletoSemRegistro*>(form.get()) == nullptr);
}

void Imprimir(TgbTitulo& titulo) {
    auto form = CriarBoletoPreenchido(titulo);
    ImprimirFormulario(*form);
}

std::string GerarPDF(TgbTitulo& titulo, const std::string& Operacao, const std::string& OrigemGeracao,
                     rtl::TStringList& MensagemInstrucao) {
    const std::string nome = NomeArquivoPDF(titulo, rtl::Now());
    auto form = CriarBoletoPreenchido(titulo);
    MensagemInstrucao.Clear();
    for (const std::string& l : form->C("txtInstrucoes").lines) MensagemInstrucao.Add(l);
    const std::string caminho = SalvarRelatorioPDF(*form, OrigemGeracao, nome);
    if (!Operacao.empty() && Operacao[0] == 'I') ImprimirFormulario(*form);
    else if (!Operacao.empty() && Operacao[0] == 'V')
        MostrarFormulario(*form, dynamic_cast<TBoletoSemRegistro*>(form.get()) == nullptr);
    return caminho;
}

std::unique_ptr<report::Bitmap> ImagemBoleto(TgbTitulo& titulo) {
    return std::make_unique<report::Bitmap>(ImagemDaPagina(titulo, false, kDpiPagina).imagem);
}

std::unique_ptr<report::Bitmap> ImagemFichaCompensacao(TgbTitulo& titulo) {
    // A stretched picture of a bar code does not scan: the page is drawn at the scale that makes the
    // strip as wide as the page picture, and cut out as drawn.
    // The cut is the compensation band's own height at that scale, bar code included, and nothing
    // of the page below it.
    const int largura = static_cast<int>(std::lround(210 * kDpiPagina / 25.4));
    const double escala = static_cast<double>(largura) / kLarguraFicha;
    const PaginaImagem p = ImagemDaPagina(titulo, true, kDpiPagina * escala);
    const double pxPorMm = kDpiPagina * escala / 25.4;
    const int topo = static_cast<int>(std::lround(p.topoCompensacao * pxPorMm));
    const int altura = std::min(static_cast<int>(std::lround(p.alturaCompensacao * pxPorMm)), p.imagem.height - topo);
    return std::make_unique<report::Bitmap>(
        p.imagem.Crop(static_cast<int>(std::lround(kEsquerdaFicha * escala)), topo, largura, altura));
}

std::string PastaTemporariaBoletos() {
    std::string base = "/tmp";
    if (const char* t = std::getenv("TMPDIR"); t && t[0] == '/') base = t;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string pasta = base + "/relp-boletos-" + std::to_string(::geteuid());
    if (::mkdir(pasta.c_str(), 0700) != 0 && errno != EEXIST)
        throw rtl::Exception(ErroSistema("Não foi possível criar a pasta temporária dos boletos", pasta));
    struct stat st {};
    if (::lstat(pasta.c_str(), &st) != 0)
        throw rtl::Exception(ErroSistema("Não foi possível abrir a pasta temporária dos boletos", pasta));
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw rtl::Exception("A pasta temporária dos boletos \"" + pasta + "\" não é uma pasta privada do usuário.");
    if ((st.st_mode & 077) != 0 && ::chmod(pasta.c_str(), 0700) != 0)
        throw rtl::Exception(ErroSistema("Não foi possível proteger a pasta temporária dos boletos", pasta));
    return pasta;
}

std::string NomeArquivoPDF(const TgbTitulo& titulo, rtl::TDateTime agora) {
    auto limpo = [](const std::string& s) {
        std::string r;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
                r.push_back(static_cast<char>(c));
                continue;
            }
            r.push_back('_');
            // One "_" per character: skip the continuation bytes of a UTF-8 sequence.
            while (c >= 0xC0 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
        }
        return r;
    };
    std::string digitos;
    for (char c : rtl::FormatDateTime("c", agora))
        if (c >= '0' && c <= '9') digitos.push_back(c);
    return "Tit" + limpo(titulo.NossoNumero) + limpo(titulo.NumeroDocumento) + digitos + ".pdf";
}

}  // namespace boleto
