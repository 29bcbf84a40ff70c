// File operations of banks 341 and 653 (CNAB400) and 104 (CNAB240 and CNAB400): the record order,
// the refusals and the walk over a return file. Positions and codes are in files/layouts.tsv.
#include "boleto/banks/arquivos_proprios.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "boleto/classe_banco.h"
#include "boleto/despacho.h"
#include "boleto/files/arquivo_texto.h"
#include "boleto/files/layout.h"
#include "boleto/files/registros_retorno.h"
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

TDateTime DataDe(TgbCobranca& cob, std::string_view linha, int ini, int fim, int numeroLinha) {
    TgbTitulo vazio;
    Leitura l{cob, vazio, numeroLinha, {}};
    return arquivos::LerData(l, linha, ini, fim);
}

// A file that does not end with its trailers was cut short (an interrupted download): its slips
// are kept as read, and the reading is refused.
[[noreturn]] void FaltaTrailer(const TgbCobranca& cob) {
    throw rtl::Exception(Mensagem("Arquivo %s incompleto: falta o registro trailer", cob.NomeArquivo));
}

std::string Linha(const TgbCobranca& cob, int i) { return "Arquivo " + cob.NomeArquivo + ", linha " + std::to_string(i + 1); }

// A count a trailer carries that disagrees with the records read: a record was lost or added on
// the way, and the bank's file is the record of what was paid, so the file is refused as it is.
[[noreturn]] void ContagemErrada(const TgbCobranca& cob, int i, const std::string& oQue) {
    throw rtl::Exception(Linha(cob, i) + ": " + oQue + ": falta ou sobra um registro, o arquivo não pode ser lido");
}

// A file with more records than its layout's sequence or count fields can number: whatever those
// fields then hold, no record is missing, and the file is one the bank could not have written.
[[noreturn]] void AlemDoLimite(const TgbCobranca& cob, const arquivos::LinhasArquivo& linhas, std::string_view onde,
                               std::string_view layout, std::string_view campo, long long limite) {
    const long long registros = arquivos::ContarRegistros(linhas, std::numeric_limits<int>::max());
    throw rtl::Exception(std::string(onde) + ": o arquivo tem " + std::to_string(registros) +
                         " registros e passa do limite do layout " + std::string(layout) + ", cujo " + std::string(campo) +
                         " conta até " + std::to_string(limite) + ", o arquivo não pode ser lido");
}

// Refused before any slip is made: a file of more records than its counts can number.
void LimiteDoArquivo(const TgbCobranca& cob, const arquivos::LinhasArquivo& linhas, std::string_view layout,
                     std::string_view campo) {
    constexpr int kLimite = 999999;
    if (arquivos::ContarRegistros(linhas, kLimite + 1) > kLimite)
        AlemDoLimite(cob, linhas, "Arquivo " + cob.NomeArquivo, layout, campo, kLimite);
}

std::string Seis(long long n) {
    std::string r = std::to_string(n);
    return r.size() < 6 ? std::string(6 - r.size(), '0') + r : r;
}

// A new slip of the file: the previous slip's payee shared, and the values the header gives.
std::unique_ptr<TgbTitulo> NovoTitulo(const TgbTitulo& anterior) {
    auto t = std::make_unique<TgbTitulo>();
    t->CompartilharCedente(anterior);
    return t;
}

// CNAB400 reader: the header's checks, then one slip per detail record ("1") up to the trailer.
// Every record carries its sequence number in positions 395 to 400, counted from the header's 1.
bool LerRetorno400(const Banco& b, std::string_view layout, int iniNumero, TgbCobranca& cob,
                   const arquivos::LinhasArquivo& retorno) {
    cob.Titulos().Clear();
    const arquivos::RegistrosRetorno regs(cob, retorno, 400);
    if (regs.Vazio()) throw rtl::Exception(std::string(kVazio));
    const int ih = regs.Primeiro();
    const std::string_view h = regs[ih];
    if (arquivos::Campo(h, 1, 19) != kCabecalho400)
        throw rtl::Exception(cob.NomeArquivo + " não é um arquivo de retorno de cobrança" +
                             (layout == "400caixa" ? " com layout CNAB400" : ""));
    if (arquivos::Campo(h, 77, 79) != b.codigo)
        throw rtl::Exception(Msg2("Este não é um retorno de cobrança do banco %s - %s", b.codigo, b.nome));
    regs.Verificar(ih);
    LimiteDoArquivo(cob, retorno, "CNAB400", "número sequencial");
    const std::string empresa = Aparar(arquivos::Campo(h, 47, 76));
    cob.DataArquivo = DataDe(cob, h, 95, 100, ih + 1);
    {
        TgbTitulo vazio;
        Leitura l{cob, vazio, ih + 1, {}};
        cob.NumeroArquivo = static_cast<int>(arquivos::LerNumero(l, h, iniNumero, iniNumero + 4));
    }
    long long esperado = 1;
    auto sequencia = [&](int i, std::string_view linha) {
        TgbTitulo vazio;
        Leitura l{cob, vazio, i + 1, {}, regs.Ascii(i)};
        const long long seq = arquivos::LerNumero(l, linha, 395, 400);
        if (seq != esperado)
            ContagemErrada(cob, i, "número sequencial " + Seis(seq) + " onde se esperava " + Seis(esperado));
        ++esperado;
    };
    sequencia(ih, h);
    const int ultimo = regs.Ultimo();
    const bool completo = ultimo > ih && regs[ultimo].substr(0, 1) == "9" && regs.Largura(ultimo) == 400;
    // Each record makes a new slip that goes into the list as it is: every field the record holds
    // is set, the others keep a new slip's values. The payee is one object for the file until a
    // record brings other payee values.
    TgbTitulo cabecalho;
    cabecalho.Cedente().ContaBancaria().Banco().SetCodigo(b.codigo);
    cabecalho.Cedente().Nome = empresa;
    const TgbTitulo* anterior = &cabecalho;
    const bool itau = layout == "400itau";
    cob.Titulos().Reservar(static_cast<std::size_t>(ultimo - ih + 1));
    const int fim = completo ? ultimo : ultimo + 1;
    int lidos = 0;
    for (int i = regs.Proximo(ih + 1); i < fim; i = regs.Proximo(i + 1)) {
        const std::string_view linha = regs[i];
        // A file cut inside its last record: the cut is what gets reported, not its blank fields.
        if (!completo && i == ultimo && regs.Largura(i) < 400) break;
        regs.Verificar(i);
        if (linha[0] == '9') {
            if (!completo) FaltaTrailer(cob);
            throw rtl::Exception(Linha(cob, i) + ": registro trailer antes do fim do arquivo, o arquivo não pode ser lido");
        }
        sequencia(i, linha);
        if (linha[0] != '1') continue;
        auto t = NovoTitulo(*anterior);
        if (itau) t->Sacado().TipoInscricao = tiOutro;
        Leitura l{cob, *t, i + 1, layout, regs.Ascii(i)};
        arquivos::LerRegistro("detalhe", linha, l);
        anterior = t.get();
        cob.Titulos().Add(std::move(t));
        if (++lidos % 4096 == 0) regs.Descartar(i);
    }
    if (!completo) FaltaTrailer(cob);
    sequencia(ultimo, regs[ultimo]);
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

// CNAB240 reader: file header, batches of T and U segments each closed by its batch trailer, and
// the file trailer. The trailers' counts are checked against the records read.
bool LerRetornoCNAB240(TgbCobranca& cob, const arquivos::LinhasArquivo& retorno) {
    constexpr std::string_view lay = "240caixa";
    cob.Titulos().Clear();
    const arquivos::RegistrosRetorno regs(cob, retorno, 240);
    if (regs.Vazio()) throw rtl::Exception(std::string(kVazio));
    const int ih = regs.Primeiro();
    const std::string_view h = regs[ih];
    const int largura = static_cast<int>(regs.Largura(ih));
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
    const int il = regs.Proximo(ih + 1);
    const std::string_view lote = il <= regs.Ultimo() ? regs[il] : std::string_view();
    if (arquivos::Campo(lote, 9, 11) != "T01") throw rtl::Exception("Este não é um lote de retorno de cobrança");
    regs.Verificar(il);
    LimiteDoArquivo(cob, retorno, "CNAB240", "trailer do arquivo");
    {
        TgbTitulo vazio;
        Leitura l{cob, vazio, il + 1, lay, regs.Ascii(il)};
        cob.DataArquivo = arquivos::LerData(l, lote, 192, 199);
        cob.NumeroArquivo = static_cast<int>(arquivos::LerNumero(l, lote, 184, 191));
    }
    // The payee values of the file header, one object shared by every slip.
    TgbTitulo cabecalho;
    {
        Leitura cab{cob, cabecalho, ih + 1, lay, regs.Ascii(ih)};
        arquivos::LerRegistro("header", h, cab);
        cabecalho.Cedente().ContaBancaria().Banco().SetCodigo(k104.codigo);
    }
    const int ultimo = regs.Ultimo();
    const int penultimo = regs.Anterior(ultimo);
    auto tipo = [&](int i) { return arquivos::Campo(regs[i], 8, 8, regs.Ascii(i)); };
    auto segmento = [&](int i) { return arquivos::Campo(regs[i], 14, 14, regs.Ascii(i)); };
    auto inteiro = [&](int i) { return regs.Largura(i) == 240; };
    // The batch trailer ('5') and then the file trailer ('9') close the file.
    const bool completo = penultimo > il && inteiro(ultimo) && inteiro(penultimo) && tipo(penultimo) == "5" &&
                          tipo(ultimo) == "9";
    auto contagem = [&](int i, int ini, int fim) {
        TgbTitulo vazio;
        Leitura l{cob, vazio, i + 1, lay, regs.Ascii(i)};
        return arquivos::LerNumero(l, regs[i], ini, fim);
    };
    const int fim = completo ? ultimo : ultimo + 1;
    cob.Titulos().Reservar(static_cast<std::size_t>((ultimo - il) / 2 + 1));
    long long registros = 2, lotes = 1, noLote = 1;  // file header and batch header so far
    bool loteAberto = true;
    int lidos = 0;
    // Every detail record carries its place in the batch (positions 9 to 13, from 1): a segment out
    // of place, repeated or lost is found by it, so no slip takes another slip's segment.
    auto sequencia = [&](int i) {
        const long long esperado = noLote - 1;
        if (esperado > 99999)
            AlemDoLimite(cob, retorno, Linha(cob, i), "CNAB240", "número sequencial do registro no lote", 99999);
        const long long seq = contagem(i, 9, 13);
        if (seq == esperado) return;
        char b[64];
        std::snprintf(b, sizeof b, "%05lld do segmento %.*s onde se esperava %05lld", seq,
                      static_cast<int>(segmento(i).size()), segmento(i).data(), esperado);
        throw rtl::Exception(Linha(cob, i) + ": número sequencial " + b +
                             " no lote: um registro fora de ordem, repetido ou perdido, o arquivo não pode ser lido");
    };
    for (int i = regs.Proximo(il + 1); i < fim; i = regs.Proximo(i + 1)) {
        if (!completo && i == ultimo && regs.Largura(i) < 240) break;
        regs.Verificar(i);
        const std::string_view t = tipo(i);
        ++registros;
        if (t == "9") {
            if (!completo) FaltaTrailer(cob);
            throw rtl::Exception(Linha(cob, i) + ": registro trailer antes do fim do arquivo, o arquivo não pode ser lido");
        }
        if (t == "1") {
            if (loteAberto)
                throw rtl::Exception(Linha(cob, i) + ": um novo lote começa antes do trailer do lote anterior, o arquivo não pode ser lido");
            if (arquivos::Campo(regs[i], 9, 11, regs.Ascii(i)) != "T01")
                throw rtl::Exception("Este não é um lote de retorno de cobrança");
            loteAberto = true;
            ++lotes;
            noLote = 1;
            continue;
        }
        if (t == "5") {
            if (!loteAberto)
                throw rtl::Exception(Linha(cob, i) + ": trailer de lote sem o seu lote, o arquivo não pode ser lido");
            ++noLote;
            const long long n = contagem(i, 18, 23);
            if (n != noLote)
                ContagemErrada(cob, i, "o trailer do lote conta " + std::to_string(n) + " registros e o lote tem " +
                                           std::to_string(noLote));
            loteAberto = false;
            continue;
        }
        if (t != "3" || !loteAberto)
            throw rtl::Exception(Linha(cob, i) + ": registro do tipo \"" + std::string(t) +
                                 "\" fora de um lote de cobrança, o arquivo não pode ser lido");
        ++noLote;
        sequencia(i);
        const std::string_view seg = segmento(i);
        if (seg == "U")
            throw rtl::Exception(Linha(cob, i) + ": segmento U sem o seu segmento T, o arquivo não pode ser lido");
        if (seg != "T") continue;  // a segment this reader has no field of
        // A segment T sets all of its own fields; its U follows it at once.
        auto titulo = NovoTitulo(cabecalho);
        Leitura l{cob, *titulo, i + 1, lay, regs.Ascii(i)};
        arquivos::LerRegistro("T", regs[i], l);
        const int j = regs.Proximo(i + 1);
        const bool temU = j < fim && !(!completo && j == ultimo && regs.Largura(j) < 240) && inteiro(j) &&
                          tipo(j) == "3" && segmento(j) == "U";
        if (temU) {
            ++noLote;
            sequencia(j);
            Leitura u{cob, *titulo, j + 1, lay, regs.Ascii(j)};
            arquivos::LerRegistro("U", regs[j], u);
            ++registros;
            i = j;
        } else if (!(!completo && (j >= fim || (j == ultimo && regs.Largura(j) < 240)))) {
            // A T's interest, discount, abatement and credit date come only in its U: a T without
            // one would be a paid slip with values it does not have. (A file cut after a T is
            // refused as cut once the walk ends.)
            regs.Verificar(j);
            if (tipo(j) == "3" && segmento(j) != "T")
                throw rtl::Exception(Linha(cob, j) + ": registro entre o segmento T da linha " + std::to_string(i + 1) +
                                     " e o seu segmento U, o arquivo não pode ser lido");
            throw rtl::Exception(Linha(cob, i) + ": segmento T sem o seu segmento U, o arquivo não pode ser lido");
        }
        cob.Titulos().Add(std::move(titulo));
        if (++lidos % 2048 == 0) regs.Descartar(i);
    }
    if (!completo) FaltaTrailer(cob);
    ++registros;
    const long long nLotes = contagem(ultimo, 18, 23), nRegistros = contagem(ultimo, 24, 29);
    if (nLotes != lotes)
        ContagemErrada(cob, ultimo, "o trailer do arquivo conta " + std::to_string(nLotes) + " lotes e o arquivo tem " +
                                        std::to_string(lotes));
    if (nRegistros != registros)
        ContagemErrada(cob, ultimo, "o trailer do arquivo conta " + std::to_string(nRegistros) +
                                        " registros e o arquivo tem " + std::to_string(registros));
    return true;
}

bool LerRetornoCNAB400Caixa(TgbCobranca& cob, const arquivos::LinhasArquivo& retorno) {
    cob.Titulos().Clear();
    const arquivos::CabecalhoRetorno cab = arquivos::Cabecalho(retorno);
    if (cab.linha < 0) throw rtl::Exception(std::string(kVazio));
    if (cab.largura != 400) {
        cob.LayoutArquivo = laOutro;
        throw rtl::Exception("Tamanho de registro diferente de 400 bytes. Tamanho = " + std::to_string(cab.largura) + " bytes");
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
    const arquivos::CabecalhoRetorno cab = arquivos::Cabecalho(retorno);
    if (cab.linha < 0) throw rtl::Exception(std::string(kVazio));
    const int largura = static_cast<int>(cab.largura);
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
