// Dispatch of the six bank operations through the class registry. The instance is created for
// the one call and destroyed when it ends, by return or by error.
#include "boleto/despacho.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/rtl/exception.h"

namespace boleto {
namespace {

constexpr std::string_view kSemBoletos = "Os boletos para o banco %s não estão disponíveis";
constexpr std::string_view kSemArquivos = "Processamento de arquivos remessa / retorno para o banco %s não está disponível";

const rtl::TClass* ClasseDoBanco(std::string_view chave) {
    char nome[24] = "TgbBanco";
    std::size_t n = 8;
    for (char c : chave.substr(0, 15)) nome[n++] = c;
    return rtl::FindClass(std::string_view(nome, n));
}

// A class and an instance of it for one call, or the message for a missing class.
struct Chamada {
    const rtl::TClass& classe;
    std::unique_ptr<rtl::TObject> instancia;
};

Chamada Instanciar(std::string_view chave, std::string_view chaveMensagem, std::string_view msgClasse) {
    const rtl::TClass* classe = ClasseDoBanco(chave);
    if (!classe) throw rtl::Exception(Mensagem(msgClasse, chaveMensagem));
    return Chamada{*classe, classe->Create()};
}

template <class Sig>
const std::function<Sig>& Operacao(const Chamada& c, std::string_view nome, std::string_view msgOp,
                                   std::string_view chave) {
    const std::function<Sig>* op = c.classe.template MethodAddress<Sig>(nome);
    if (!op) throw rtl::Exception(Mensagem(msgOp, chave));
    return *op;
}

constexpr std::string_view kSemCodigoBarras = "A geração de código de barras para títulos do banco %s não está disponível";

// The classes and operations found for slips, per thread, in a small table by bank and operation:
// every bar code asks for its bank's free field again. An entry holds while the registry has not
// changed since it was made.
// The bank key (at most 15 characters, as in a class name) packed into two words, zero-padded.
struct ChaveCurta {
    std::uint64_t a = 0, b = 0;
    explicit ChaveCurta(std::string_view s) {
        char t[16] = {};
        std::memcpy(t, s.data(), std::min<std::size_t>(s.size(), 15));
        t[15] = static_cast<char>(s.size());
        std::memcpy(&a, t, 8);
        std::memcpy(&b, t + 8, 8);
    }
    ChaveCurta() = default;
    bool operator==(const ChaveCurta&) const = default;
};
// Operation names are this file's own constants, so the text's address identifies one.
struct OperacaoGuardada {
    std::uint64_t geracao = 0;
    ChaveCurta chave;
    const char* operacao = nullptr;
    const rtl::TClass* classe = nullptr;
    const std::function<SigTitulo>* op = nullptr;
};
constexpr std::size_t kGuardadas = 256;  // room for every bank with both slip operations

TextoBanco DespacharTitulo(const TgbTitulo& titulo, std::string_view chave, std::string_view exibida,
                           std::string_view operacao, std::string_view msgOp) {
    thread_local OperacaoGuardada guardadas[kGuardadas];
    const std::uint64_t geracao = rtl::RegistryGeneration();
    const ChaveCurta k(chave);
    const std::uint64_t h = (k.a ^ (k.b * 0x9E3779B97F4A7C15ull) ^ reinterpret_cast<std::uintptr_t>(operacao.data())) *
                            0x9E3779B97F4A7C15ull;
    // Four places per key, so two banks whose keys meet in one place do not keep evicting each other.
    const std::size_t inicio = (h >> 56) % kGuardadas;
    OperacaoGuardada* livre = nullptr;
    for (std::size_t j = 0; j < 4 && chave.size() <= 15; ++j) {
        OperacaoGuardada& g = guardadas[(inicio + j) % kGuardadas];
        if (g.geracao == geracao && g.chave == k && g.operacao == operacao.data()) {
            const std::unique_ptr<rtl::TObject> instancia = g.classe->Create();
            return (*g.op)(*instancia, titulo);
        }
        if (!livre && g.geracao != geracao) livre = &g;
    }
    Chamada c = Instanciar(chave, exibida, kSemBoletos);
    const std::function<SigTitulo>& op = Operacao<SigTitulo>(c, operacao, msgOp, exibida);
    if (chave.size() <= 15)
        *(livre ? livre : &guardadas[inicio]) = OperacaoGuardada{geracao, k, operacao.data(), &c.classe, &op};
    return op(*c.instancia, titulo);
}

}  // namespace

std::string Mensagem(std::string_view modelo, std::string_view valor) {
    std::string r(modelo);
    const auto p = r.find("%s");
    if (p != std::string::npos) r.replace(p, 2, valor);
    return r;
}

std::string ChaveBancoTitulo(const TgbTitulo& titulo) {
    return ChaveBanco(titulo.Cedente().ContaBancaria().Banco().Codigo());
}

std::string ChaveExibidaTitulo(const TgbTitulo& titulo) {
    std::string chave = ChaveBancoTitulo(titulo);
    return chave == "229" ? std::string("237") : chave;
}

std::string DespacharGetNomeBanco(std::string_view codigo) {
    const std::string chave = ChaveBanco(codigo);
    Chamada c = Instanciar(chave, chave, "O banco %s não está disponível");
    return Operacao<SigGetNomeBanco>(c, "GetNomeBanco", "O nome do banco %s não está disponível", chave)(*c.instancia);
}

TextoBanco DespacharCampoLivre(const TgbTitulo& titulo) {
    const std::string chave = ChaveBancoTitulo(titulo);
    return DespacharCampoLivre(titulo, chave, chave == "229" ? std::string_view("237") : std::string_view(chave));
}

TextoBanco DespacharCampoLivre(const TgbTitulo& titulo, std::string_view chave, std::string_view exibida) {
    return DespacharTitulo(titulo, chave, exibida, "GetCampoLivreCodigoBarra", kSemCodigoBarras);
}

TextoBanco DespacharDigitoNossoNumero(const TgbTitulo& titulo) {
    const std::string chave = ChaveBancoTitulo(titulo);
    return DespacharTitulo(titulo, chave, chave == "229" ? std::string_view("237") : std::string_view(chave),
                           "CalcularDigitoNossoNumero",
                           "O cálculo do dígito do nosso número para o banco %s não está disponível");
}

bool DespacharFormatarBoleto(const TgbTitulo& titulo, std::string& AAgenciaCodigoCedente, std::string& ANossoNumero,
                             std::string& ACarteira, std::string& AEspecieDocumento, std::string& AUsoBanco) {
    const rtl::TClass* classe = ClasseDoBanco(ChaveBancoTitulo(titulo));
    if (!classe) return false;
    const auto* op = classe->MethodAddress<SigFormatarBoleto>("FormatarBoleto");
    if (!op) return false;
    const std::unique_ptr<rtl::TObject> instancia = classe->Create();
    (*op)(*instancia, titulo, AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento, AUsoBanco);
    return true;
}

bool DespacharGerarRemessa(TgbCobranca& cobranca, rtl::TStringList& remessa) {
    const std::string chave = ChaveBancoTitulo(cobranca.Titulos().Items(0));
    Chamada c = Instanciar(chave, chave, kSemArquivos);
    return Operacao<SigGerarRemessa>(c, "GerarRemessa", "A geração de arquivo remessa para o banco %s não está disponível",
                                     chave)(*c.instancia, cobranca, remessa);
}

bool DespacharLerRetorno(std::string_view codigoLido, TgbCobranca& cobranca, const arquivos::LinhasArquivo& retorno) {
    const std::string chave(codigoLido);
    Chamada c = Instanciar(chave, chave, kSemArquivos);
    return Operacao<SigLerRetorno>(c, "LerRetorno", "O processamento de arquivo retorno do banco %s não está disponível",
                                   chave)(*c.instancia, cobranca, retorno);
}

}  // namespace boleto
