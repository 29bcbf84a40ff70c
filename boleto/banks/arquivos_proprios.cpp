// File operations of banks 341 and 653 (CNAB400) and 104 (CNAB240 and CNAB400): the record order,
// the refusals and the walk over a return file. Positions and codes are in files/layouts.tsv.
#include "boleto/banks/arquivos_proprios.h"

#include <cmath>

#include "boleto/classe_banco.h"
#include "boleto/despacho.h"
#include "boleto/files/arquivo_texto.h"
#include "boleto/files/layout.h"
#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"

namespace boleto {
namespace {

using arquivos::Contexto;
using arquivos::GravarRegistro;
using arquivos::Leitura;

constexpr std::string_view kVazio = "O retorno está vazio. Não há dados para processar";
constexpr std::string_view kOcorrencia = "Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s";
constexpr std::string_view kCabecalho400 = "02RETORNO01COBRANCA";

struct Banco {
    std::string codigo, nome;
};

std::string Msg2(std::string_view modelo, std::string_view a, std::string_view b) {
    return Mensagem(Mensagem(modelo, a), b);
}

void RecusarOcorrencia(const TgbTitulo& t) { throw rtl::Exception(Msg2(kOcorrencia, t.NossoNumero, t.SeuNumero)); }

std::string Aparar(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// A return number field read for the file values; blanks at both ends removed.
int NumeroArquivo(TgbCobranca& cob, std::string_view linha, int ini, int fim) {
    TgbTitulo vazio;
    Leitura l{cob, vazio, 1, {}};
    return static_cast<int>(arquivos::LerNumero(l, linha, ini, fim));
}

// CNAB400 writer shared by 341, 653 ("400itau") and 104 ("400caixa").
bool GerarRemessa400(const Banco& b, std::string_view layout, TgbCobranca& cob, rtl::TStringList& remessa) {
    remessa.Clear();
    TgbTituloList& titulos = cob.Titulos();
    if (titulos.Count() == 0) throw rtl::Exception("Não há títulos para gerar remessa");
    remessa.Add(GravarRegistro(layout, "header", Contexto{cob, titulos.Items(0), 1, layout}));
    const std::string tabela = "remessa" + std::string(layout);
    for (std::size_t i = 0; i < titulos.Count(); ++i) {
        const TgbTitulo& t = titulos.Items(static_cast<int>(i));
        if (ChaveBancoTitulo(t) != b.codigo) throw rtl::Exception(Msg2("Titulo não pertence ao banco %s - %s", b.codigo, b.nome));
        if (!arquivos::CodigoRemessa(tabela, t.TipoOcorrencia)) RecusarOcorrencia(t);
        remessa.Add(GravarRegistro(layout, "detalhe", Contexto{cob, t, static_cast<long>(i) + 2, layout}));
    }
    remessa.Add(GravarRegistro(layout, "trailer", Contexto{cob, titulos.Items(0), static_cast<long>(titulos.Count()) + 2, layout}));
    return true;
}

TDateTime DataDe(TgbCobranca& cob, std::string_view linha, int ini, int fim) {
    TgbTitulo vazio;
    Leitura l{cob, vazio, 1, {}};
    return arquivos::LerData(l, linha, ini, fim);
}

// Lines that hold records: trailing empty lines and a final end-of-file mark (Ctrl-Z) are not.
int LinhasComRegistros(const arquivos::LinhasArquivo& retorno) {
    int n = retorno.Count();
    while (n > 0) {
        const std::string_view l = retorno[n - 1];
        if (!l.empty() && l != "\x1A") break;
        --n;
    }
    return n;
}

// A file that does not end with its trailers was cut short (an interrupted download): its slips
// are kept as read, and the reading is refused.
[[noreturn]] void FaltaTrailer(const TgbCobranca& cob) {
    throw rtl::Exception(Mensagem("Arquivo %s incompleto: falta o registro trailer", cob.NomeArquivo));
}

// Where the detail records end: before the trailers of a whole file; in a cut file, before a last
// line cut short (the cut itself is what gets reported, not its blank fields).
int FimDosDetalhes(const arquivos::LinhasArquivo& retorno, int n, bool completo, std::size_t largura) {
    if (completo) return n - (largura == 240 ? 2 : 1);
    return n > 0 && ContarCaracteres(retorno[n - 1]) < largura ? n - 1 : n;
}

// A new slip of the file: the previous slip's payee shared, and the values the header gives.
std::unique_ptr<TgbTitulo> NovoTitulo(const TgbTitulo& anterior) {
    auto t = std::make_unique<TgbTitulo>();
    t->CompartilharCedente(anterior);
    return t;
}

// CNAB400 reader: the header's checks, then one slip per detail record ("1") up to the trailer.
bool LerRetorno400(const Banco& b, std::string_view layout, int iniNumero, TgbCobranca& cob,
                   const arquivos::LinhasArquivo& retorno) {
    cob.Titulos().Clear();
    if (retorno.Count() == 0) throw rtl::Exception(std::string(kVazio));
    const std::string_view h = retorno[0];
    if (arquivos::Campo(h, 1, 19) != kCabecalho400)
        throw rtl::Exception(cob.NomeArquivo + " não é um arquivo de retorno de cobrança" +
                             (layout == "400caixa" ? " com layout CNAB400" : ""));
    if (arquivos::Campo(h, 77, 79) != b.codigo)
        throw rtl::Exception(Msg2("Este não é um retorno de cobrança do banco %s - %s", b.codigo, b.nome));
    const std::string empresa = Aparar(arquivos::Campo(h, 47, 76));
    cob.DataArquivo = DataDe(cob, h, 95, 100);
    cob.NumeroArquivo = NumeroArquivo(cob, h, iniNumero, iniNumero + 4);
    const int n = LinhasComRegistros(retorno);
    const bool completo = n >= 2 && retorno[n - 1].substr(0, 1) == "9";
    // Each record makes a new slip that goes into the list as it is: every field the record holds
    // is set, the others keep a new slip's values. The payee is one object for the file until a
    // record brings other payee values.
    TgbTitulo cabecalho;
    cabecalho.Cedente().ContaBancaria().Banco().SetCodigo(b.codigo);
    cabecalho.Cedente().Nome = empresa;
    const TgbTitulo* anterior = &cabecalho;
    const bool itau = layout == "400itau";
    cob.Titulos().Reservar(static_cast<std::size_t>(n));
    for (int i = 1; i < FimDosDetalhes(retorno, n, completo, 400); ++i) {
        const std::string_view linha = retorno[i];
        if (linha.empty() || linha[0] != '1') continue;
        auto t = NovoTitulo(*anterior);
        if (itau) t->Sacado().TipoInscricao = tiOutro;
        Leitura l{cob, *t, i + 1, layout, retorno.Ascii(i)};
        arquivos::LerRegistro("detalhe", linha, l);
        anterior = t.get();
        cob.Titulos().Add(std::move(t));
        if (i % 4096 == 0) retorno.Descartar(i);
    }
    if (!completo) FaltaTrailer(cob);
    return true;
}

const Banco k341{"341", "Banco Itaú S.A."};
const Banco k653{"653", "Banco Indusval S. A. - Voiter"};
const Banco k104{"104", "Caixa Econ. Federal"};

// Bank 104 CNAB240 writer: file header, one batch of P and Q segments, batch and file trailers.
bool GerarRemessaCNAB240(TgbCobranca& cob, rtl::TStringList& remessa) {
    constexpr std::string_view lay = "240caixa";
    remessa.Clear();
    TgbTituloList& titulos = cob.Titulos();
    if (titulos.Count() == 0) throw rtl::Exception("Não há títulos para gerar remessa");
    auto pertence = [](const TgbTitulo& t) {
        if (ChaveBancoTitulo(t) != k104.codigo)
            throw rtl::Exception(Mensagem(Msg2("O título (Nosso Número: %s) não pertence ao banco %s (%s)", t.NossoNumero,
                                               k104.codigo),
                                          k104.nome));
    };
    const TgbTitulo& primeiro = titulos.Items(0);
    pertence(primeiro);
    remessa.Add(GravarRegistro(lay, "header", Contexto{cob, primeiro, 0, lay}));
    remessa.Add(GravarRegistro(lay, "lote", Contexto{cob, primeiro, 0, lay}));
    for (std::size_t k = 0; k < titulos.Count(); ++k) {
        const TgbTitulo& t = titulos.Items(static_cast<int>(k));
        pertence(t);
        if (!arquivos::CodigoRemessa("remessa240caixa", t.TipoOcorrencia)) RecusarOcorrencia(t);
        // Day counts wider than their fields would be cut into another count: refuse them.
        auto dias = [&](TDateTime d, double limite, std::string_view qual) {
            if (d > t.DataVencimento && std::floor(d) - std::floor(t.DataVencimento) > limite)
                throw rtl::Exception("Prazo de " + std::string(qual) + " acima de " + std::to_string(static_cast<int>(limite)) +
                                     " dias - Nosso número: " + t.NossoNumero + " / Seu número: " + t.SeuNumero);
        };
        dias(t.DataProtesto, 99, "protesto");
        dias(t.DataBaixa, 999, "baixa");
        const long seq = 2 * static_cast<long>(k) + 1;
        remessa.Add(GravarRegistro(lay, "P", Contexto{cob, t, seq, lay}));
        remessa.Add(GravarRegistro(lay, "Q", Contexto{cob, t, seq + 1, lay}));
    }
    const long n = static_cast<long>(titulos.Count());
    remessa.Add(GravarRegistro(lay, "trailerLote", Contexto{cob, primeiro, 2 + 2 * n, lay}));
    remessa.Add(GravarRegistro(lay, "trailer", Contexto{cob, primeiro, 4 + 2 * n, lay}));
    return true;
}

bool LerRetornoCNAB240(TgbCobranca& cob, const arquivos::LinhasArquivo& retorno) {
    constexpr std::string_view lay = "240caixa";
    cob.Titulos().Clear();
    if (retorno.Count() == 0) throw rtl::Exception(std::string(kVazio));
    const std::string_view h = retorno[0];
    const int largura = static_cast<int>(ContarCaracteres(h));
    if (largura != 240) {
        cob.LayoutArquivo = laOutro;
        throw rtl::Exception("Tamanho de registro diferente de 240 bytes. Tamanho = " + std::to_string(largura) + " bytes");
    }
    cob.LayoutArquivo = laCNAB240;
    if (arquivos::Campo(h, 143, 143) != "2")
        throw rtl::Exception(cob.NomeArquivo + " não é um arquivo de retorno de cobrança com layout CNAB240");
    if (arquivos::Campo(h, 1, 3) != k104.codigo)
        throw rtl::Exception(Msg2("Este não é um retorno de cobrança do banco %s - %s", k104.codigo, k104.nome));
    if (arquivos::Campo(h, 8, 8) != "0")
        throw rtl::Exception("Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240");
    const std::string_view lote = retorno.Count() > 1 ? retorno[1] : std::string_view();
    if (arquivos::Campo(lote, 9, 11) != "T01") throw rtl::Exception("Este não é um lote de retorno de cobrança");
    {
        TgbTitulo vazio;
        Leitura l{cob, vazio, 2, lay, retorno.Ascii(1)};
        cob.DataArquivo = arquivos::LerData(l, lote, 192, 199);
        cob.NumeroArquivo = static_cast<int>(arquivos::LerNumero(l, lote, 184, 191));
    }
    // The payee values of the file header, one object shared by every slip.
    TgbTitulo cabecalho;
    {
        Leitura cab{cob, cabecalho, 1, lay, retorno.Ascii(0)};
        arquivos::LerRegistro("header", h, cab);
        cabecalho.Cedente().ContaBancaria().Banco().SetCodigo(k104.codigo);
    }
    const int n = LinhasComRegistros(retorno);
    // The batch trailer ('5') and then the file trailer ('9') close the file.
    const bool completo =
        n >= 4 && arquivos::Campo(retorno[n - 2], 8, 8) == "5" && arquivos::Campo(retorno[n - 1], 8, 8) == "9";
    const int fim = completo ? n - 2 : FimDosDetalhes(retorno, n, false, 240);
    auto segmento = [&](int i) { return arquivos::Campo(retorno[i], 14, 14, retorno.Ascii(i)); };
    cob.Titulos().Reservar(static_cast<std::size_t>(fim / 2 + 1));
    int i = 2;
    while (i < fim) {
        if (segmento(i) != "T") {
            // A U without its T, or another record (a second batch's header): nothing to add.
            ++i;
            continue;
        }
        // A segment T sets all of its own fields; what only a U brings starts at a new slip's values.
        auto t = NovoTitulo(cabecalho);
        Leitura l{cob, *t, i + 1, lay, retorno.Ascii(i)};
        arquivos::LerRegistro("T", retorno[i], l);
        ++i;
        if (i < fim && segmento(i) == "U") {
            Leitura u{cob, *t, i + 1, lay, retorno.Ascii(i)};
            arquivos::LerRegistro("U", retorno[i], u);
            ++i;
        }
        cob.Titulos().Add(std::move(t));
        if (i % 4096 < 2) retorno.Descartar(i);
    }
    if (!completo) FaltaTrailer(cob);
    return true;
}

bool LerRetornoCNAB400Caixa(TgbCobranca& cob, const arquivos::LinhasArquivo& retorno) {
    cob.Titulos().Clear();
    if (retorno.Count() == 0) throw rtl::Exception(std::string(kVazio));
    const int largura = static_cast<int>(ContarCaracteres(retorno[0]));
    if (largura != 400) {
        cob.LayoutArquivo = laOutro;
        throw rtl::Exception("Tamanho de registro diferente de 400 bytes. Tamanho = " + std::to_string(largura) + " bytes");
    }
    cob.LayoutArquivo = laCNAB400;
    return LerRetorno400(k104, "400caixa", 390, cob, retorno);
}

bool GerarRemessa104(rtl::TObject&, TgbCobranca& cob, rtl::TStringList& remessa) {
    switch (cob.LayoutArquivo) {
        case laCNAB240: return GerarRemessaCNAB240(cob, remessa);
        case laCNAB400: {
            // Every slip goes out as a registration; another instruction would be sent as one.
            for (std::size_t i = 0; i < cob.Titulos().Count(); ++i) {
                const TgbTitulo& t = cob.Titulos().Items(static_cast<int>(i));
                if (t.TipoOcorrencia != toRemessaRegistrar) RecusarOcorrencia(t);
            }
            return GerarRemessa400(k104, "400caixa", cob, remessa);
        }
        default: return false;
    }
}

bool LerRetorno104(rtl::TObject&, TgbCobranca& cob, const arquivos::LinhasArquivo& retorno) {
    cob.Titulos().Clear();
    if (retorno.Count() == 0) throw rtl::Exception(std::string(kVazio));
    const int largura = static_cast<int>(ContarCaracteres(retorno[0]));
    if (largura == 240) {
        cob.LayoutArquivo = laCNAB240;
        return LerRetornoCNAB240(cob, retorno);
    }
    if (largura == 400) {
        cob.LayoutArquivo = laCNAB400;
        return LerRetornoCNAB400Caixa(cob, retorno);
    }
    cob.LayoutArquivo = laOutro;
    throw rtl::Exception("Tamanho de registro inválido: " + std::to_string(largura));
}

}  // namespace

void PublicarArquivosProprios(const std::string& codigo, rtl::TClass& classe) {
    if (codigo == "341" || codigo == "653") {
        const Banco& b = codigo == "341" ? k341 : k653;
        classe.PublishFn<SigGerarRemessa>("GerarRemessa", [&b](rtl::TObject&, TgbCobranca& c, rtl::TStringList& r) {
            return GerarRemessa400(b, "400itau", c, r);
        });
        classe.PublishFn<SigLerRetorno>("LerRetorno", [&b](rtl::TObject&, TgbCobranca& c, const arquivos::LinhasArquivo& r) {
            return LerRetorno400(b, "400itau", 109, c, r);
        });
    } else if (codigo == "104") {
        classe.PublishFn<SigGerarRemessa>("GerarRemessa", &GerarRemessa104);
        classe.PublishFn<SigLerRetorno>("LerRetorno", &LerRetorno104);
    }
}

}  // namespace boleto
