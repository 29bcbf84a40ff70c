// The slip object model, its copies, and the assembly of the 44-digit collection code.
#include "boleto/gbcobranca.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "boleto/codbar.h"
#include "boleto/despacho.h"
#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"

namespace boleto {
namespace {

// The first `n` characters of a text (UTF-8 aware).
std::string CortarCaracteres(std::string_view v, std::size_t n) {
    // Counts characters, not bytes, by stepping past UTF-8 continuation bytes (10xxxxxx). For
    // example, "SÃO" with n = 2 takes 'S' and then the two bytes of 'Ã', so i ends at 3 and the
    // result is "SÃ". A text with n or fewer characters comes back whole, and n = 0 gives an empty
    // string.
    std::size_t i = 0, k = 0;
    while (i < v.size() && k < n) {
        ++i;
        while (i < v.size() && (static_cast<unsigned char>(v[i]) & 0xC0u) == 0x80u) ++i;
        ++k;
    }
    return std::string(v.substr(0, i));
}

}  // namespace

// The state keeps at most 2 characters and the CEP at most 8. Longer input is cut, not refused.
void TgbEndereco::SetEstado(std::string_view v) { estado_ = CortarCaracteres(v, 2); }
void TgbEndereco::SetCEP(std::string_view v) { cep_ = CortarCaracteres(v, 8); }

// Copies estado_ and cep_ directly rather than through the setters, because they were already cut
// when the source stored them.
void TgbEndereco::Assign(const TgbEndereco& AEndereco) {
    Rua = AEndereco.Rua;
    Numero = AEndereco.Numero;
    Complemento = AEndereco.Complemento;
    Bairro = AEndereco.Bairro;
    Cidade = AEndereco.Cidade;
    estado_ = AEndereco.estado_;
    cep_ = AEndereco.cep_;
    EMail = AEndereco.EMail;
}

// A code that formats to "000" is stored as empty, so Digito() gives an empty string for it.
void TgbBanco::SetCodigo(std::string_view v) {
    std::string c = Formatar(v, 3, false, '0');
    codigo_ = c == "000" ? std::string() : std::move(c);
}

// Derived on each call from the stored code, never stored itself.
std::string TgbBanco::Digito() const { return codigo_.empty() ? std::string() : Modulo11(codigo_, 9, false); }

std::string TgbBanco::Nome() const { return DespacharGetNomeBanco(codigo_); }

// Goes through SetCodigo, so the copied code is formatted again by the same rule.
void TgbBanco::Assign(const TgbBanco& ABanco) { SetCodigo(ABanco.Codigo()); }

void TgbContaBancaria::Assign(const TgbContaBancaria& o) {
    // Copies the bank into this account's own bank object.
    Banco().Assign(o.Banco());
    CodigoAgencia = o.CodigoAgencia;
    DigitoAgencia = o.DigitoAgencia;
    PostoAgencia = o.PostoAgencia;
    NumeroConta = o.NumeroConta;
    DigitoConta = o.DigitoConta;
    NomeCliente = o.NomeCliente;
    TipoConta = o.TipoConta;
    UsoBanco = o.UsoBanco;
    TipoContrato = o.TipoContrato;
    NumeroContrato = o.NumeroContrato;
    DigitoContrato = o.DigitoContrato;
}

// Assign does not copy the correspondent-bank fields, CIP or the printing and responsibility
// flags, so the clone copies them here. A new field must be added to Assign or to this list, or
// clones will lose it.
std::shared_ptr<TgbContaBancaria> TgbContaBancaria::Clonar() const {
    auto c = reserva::Compartilhado<TgbContaBancaria>();
    c->Assign(*this);
    c->BancoCorrespondente = BancoCorrespondente;
    c->CodigoAgenciaCorrespondente = CodigoAgenciaCorrespondente;
    c->DigitoAgenciaCorrespondente = DigitoAgenciaCorrespondente;
    c->NumeroContaCorrespondente = NumeroContaCorrespondente;
    c->DigitoContaCorrespondente = DigitoContaCorrespondente;
    c->CIP = CIP;
    c->ImprimirDigitoBoleto = ImprimirDigitoBoleto;
    c->NossoNumeroRegraPadrao = NossoNumeroRegraPadrao;
    c->BoletoResponsabilidade = BoletoResponsabilidade;
    return c;
}

// Copies only the plain values. CopiarTudo then calls Compartilhar on the address and account,
// while Assign calls Copiar on them; that is the only difference between cloning and assigning a
// person.
void TgbPessoa::CopiarValores(const TgbPessoa& o) {
    TipoInscricao = o.TipoInscricao;
    NumeroCPFCGC = o.NumeroCPFCGC;
    Nome = o.Nome;
    EnderecoCedente = o.EnderecoCedente;
    RazaoSocial = o.RazaoSocial;
}

void TgbPessoa::CopiarTudo(const TgbPessoa& o) {
    CopiarValores(o);
    endereco_.Compartilhar(o.endereco_);
    conta_.Compartilhar(o.conta_);
}

std::shared_ptr<TgbPessoa> TgbPessoa::Clonar() const {
    auto p = reserva::Compartilhado<TgbPessoa>();
    p->CopiarTudo(*this);
    return p;
}

// Copies IdentificacaoEmpresa and CodigoEmpresaBanco, which TgbCedente::Assign leaves untouched.
std::shared_ptr<TgbCedente> TgbCedente::Clonar() const {
    auto c = reserva::Compartilhado<TgbCedente>();
    c->CopiarTudo(*this);
    c->CopiarValoresCedente(*this);
    c->IdentificacaoEmpresa = IdentificacaoEmpresa;
    c->CodigoEmpresaBanco = CodigoEmpresaBanco;
    return c;
}

void TgbPessoa::Assign(const TgbPessoa& o) {
    CopiarValores(o);
    endereco_.Copiar(o.endereco_);
    conta_.Copiar(o.conta_);
}

void TgbCedente::CopiarValoresCedente(const TgbCedente& o) {
    CodigoConvenio = o.CodigoConvenio;
    CodigoCedente = o.CodigoCedente;
    DigitoCodigoCedente = o.DigitoCodigoCedente;
    LinhaDigitavelRecibPagador = o.LinhaDigitavelRecibPagador;
    Cedente7posicoes = o.Cedente7posicoes;
}

void TgbCedente::Assign(const TgbCedente& o) {
    TgbPessoa::Assign(o);
    CopiarValoresCedente(o);
}

// One function-local static list serves every caller; it is created on first use and is never
// changed here.
const rtl::TStringList& TgbTitulo::SemInstrucoes() {
    static const rtl::TStringList vazia;
    return vazia;
}

const std::string TgbTitulo::kLocalPagamentoPadrao = "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO";

TgbTitulo::TgbTitulo() = default;

TgbTitulo::~TgbTitulo() = default;

void TgbTitulo::Assign(const TgbTitulo& o) {
    // Returns early when assigning a slip to itself. ChaveASBACE is not copied; CodigoBarra sets
    // it.
    if (this == &o) return;
    OcorrenciaOriginal = o.OcorrenciaOriginal;
    TipoOcorrencia = o.TipoOcorrencia;
    MotivoRejeicaoComando = o.MotivoRejeicaoComando;
    cedente_.Copiar(o.cedente_);
    sacado_.Copiar(o.sacado_);
    avalista_.Copiar(o.avalista_);
    LocalPagamento = o.LocalPagamento;
    SeuNumero = o.SeuNumero;
    NossoNumero = o.NossoNumero;
    NumeroDocumento = o.NumeroDocumento;
    Carteira = o.Carteira;
    AceiteDocumento = o.AceiteDocumento;
    ImprimeComprovanteEntrega = o.ImprimeComprovanteEntrega;
    ImprimeFichaRegistro = o.ImprimeFichaRegistro;
    EspecieDocumento = o.EspecieDocumento;
    DataProcessamento = o.DataProcessamento;
    DataDocumento = o.DataDocumento;
    DataVencimento = o.DataVencimento;
    DataOcorrencia = o.DataOcorrencia;
    DataCredito = o.DataCredito;
    DataAbatimento = o.DataAbatimento;
    DataDesconto = o.DataDesconto;
    DataMoraJuros = o.DataMoraJuros;
    DataProtesto = o.DataProtesto;
    DataBaixa = o.DataBaixa;
    ValorDocumento = o.ValorDocumento;
    ValorDespesaCobranca = o.ValorDespesaCobranca;
    ValorAbatimento = o.ValorAbatimento;
    ValorDesconto = o.ValorDesconto;
    ValorMoraJuros = o.ValorMoraJuros;
    ValorIOF = o.ValorIOF;
    ValorOutrasDespesas = o.ValorOutrasDespesas;
    ValorOutrosCreditos = o.ValorOutrosCreditos;
    SetInstrucoes(o.Instrucoes());
    EmissaoBoleto = o.EmissaoBoleto;
    DescontoAbatimento = o.DescontoAbatimento;
    ValorCobrado = o.ValorCobrado;
    Parcela = o.Parcela;
    TipoIdentificadorBoleto = o.TipoIdentificadorBoleto;
    CobrancaRegistrada = o.CobrancaRegistrada;
    GeraObsevacaoPadraoVariaveis = o.GeraObsevacaoPadraoVariaveis;
}

void TgbTitulo::SetInstrucoes(const rtl::TStringList& linhas) {
    // Returns early when a slip's own list is given to itself. It also returns early when the
    // source is empty and no list exists yet, so copying an empty list never calls Instrucoes()
    // and leaves instrucoes_ null.
    if (&linhas == instrucoes_.get()) return;
    if (linhas.Count() == 0 && !instrucoes_) return;
    rtl::TStringList& proprias = Instrucoes();
    proprias.Clear();
    for (int i = 0; i < linhas.Count(); ++i) proprias.Add(linhas[i]);
}

std::string TgbTitulo::CalcularDigitoNossoNumero() const { return DespacharDigitoNossoNumero(*this).Str(); }

std::unique_ptr<TgbCobCodBar> TgbTitulo::CodigoBarra() {
    // Factor: day count from the base date; from day 10000 on it restarts at 1000 (a 9000-day
    // cycle), and no due date codes as "0000".
    long long fator = 0;
    if (DataVencimento != 0) {
        // The whole number of days since kDataBaseFator, with the fraction dropped. Day 10000
        // gives (10000 - 1000) % 9000 + 1000 = 1000, and day 10001 gives 1001.
        fator = static_cast<long long>(std::trunc(DataVencimento - kDataBaseFator));
        if (fator < 0)
            throw rtl::Exception("A data de vencimento do título " + NossoNumero +
                                 " é anterior a 07/10/1997 e não pode ser representada no código de barras");
        if (fator >= 1000) fator = (fator - 1000) % 9000 + 1000;
    }
    // Whole cents, rounded half away from zero; they must fit ten digits.
    const int64_t v = ValorDocumento.scaled;
    // Rounds to whole cents with a divisor of 100. For example, a scaled value of 123456 gives
    // (123456 + 50) / 100 = 1235, and 123449 gives 1234.
    const int64_t centavos = v >= 0 ? (v + 50) / 100 : -((-v + 50) / 100);
    if (v < 0 || centavos > 9999999999LL)
        throw rtl::Exception(Mensagem("Valor do título %s fora dos limites do código de barras", NossoNumero));

    const std::string chave = ChaveBancoTitulo(*this);
    // The key "229" is written as "237" both in the code and in what the free field receives; any
    // other key is used as it is.
    const std::string_view exibida = Iguais(chave, "229") ? std::string_view("237") : std::string_view(chave);
    const TextoBanco livre = DespacharCampoLivre(*this, chave, exibida);
    const std::string_view campo = livre.View();
    char junto[44];
    // The free field must be exactly 25 digits. It fills positions 18..42 of the 43 characters
    // that precede the check digit.
    const bool digitos = campo.size() == 25 && SoDigitos(campo.data(), 25);
    if (digitos) std::memcpy(junto + 18, campo.data(), 25);
    if (!digitos)
        throw rtl::Exception(Mensagem("O campo livre do código de barras do banco %s não tem 25 dígitos", exibida));

    // Positions 0..2 hold the bank, 3 holds '9', 4..7 the factor and 8..17 the value in cents.
    std::memcpy(junto, exibida.data(), 3);
    junto[3] = '9';
    // Fixed-width digits two at a time from a table of pairs (the value in two 32-bit halves).
    auto fixos = [](char* o, unsigned v, int n) {
        static constexpr char kPares[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839404142434445464748495051525354"
            "555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
        for (; n >= 2; n -= 2, v /= 100) std::memcpy(o + n - 2, kPares + 2 * (v % 100), 2);
        if (n) o[0] = static_cast<char>('0' + v % 10);
    };
    fixos(junto + 4, static_cast<unsigned>(fator), 4);
    // Ten digits do not fit an unsigned 32-bit value, so the cents go in two 5-digit halves. For
    // example, 1235 cents becomes "00000" and "01235".
    fixos(junto + 8, static_cast<unsigned>(centavos / 100000), 5);
    fixos(junto + 13, static_cast<unsigned>(centavos % 100000), 5);
    // ChaveASBACE holds the free field only when the account's bank code is "021" and is cleared
    // otherwise, so a value left from an earlier call never survives. The lookup goes through the
    // const accessors.
    if (Iguais(std::as_const(*this).Cedente().ContaBancaria().Banco().Codigo(), "021"))
        ChaveASBACE.assign(campo);
    else
        ChaveASBACE.clear();
    int dv = Modulo11Digito(std::string_view(junto, 43), 9);
    // A computed digit of 0 is written as 1, so the check digit is never '0'.
    if (dv == 0) dv = 1;

    char codigo[44];
    // The check digit is inserted at position 4, moving the factor, value and free field one place
    // right. This makes the final code 44 characters long.
    std::memcpy(codigo, junto, 4);
    codigo[4] = static_cast<char>('0' + dv);
    std::memcpy(codigo + 5, junto + 4, 39);
    auto cb = std::make_unique<TgbCobCodBar>();
    cb->Codigo.assign(codigo, 44);
    return cb;
}

std::string TgbTitulo::ModuloHsbc(std::string_view Valor1, std::string_view Valor2, std::string_view Valor3) const {
    // Each text is parsed as a float, and the three are summed and formatted with an empty format
    // string.
    const double soma = rtl::StrToFloat(std::string(Valor1)) + rtl::StrToFloat(std::string(Valor2)) +
                        rtl::StrToFloat(std::string(Valor3));
    return rtl::FormatFloat("", soma);
}

int TgbTituloList::Add(std::unique_ptr<TgbTitulo> ATitulo) {
    // Rejects null before taking ownership. The returned value is the new item's index.
    ChecarTitulo(ATitulo.get());
    itens_.push_back(std::move(ATitulo));
    return static_cast<int>(itens_.size()) - 1;
}

int TgbTituloList::Add(const TgbTitulo& ATitulo) {
    // Stores a fresh copy made with Assign; the caller keeps its own slip.
    auto copia = std::make_unique<TgbTitulo>();
    copia->Assign(ATitulo);
    itens_.push_back(std::move(copia));
    return static_cast<int>(itens_.size()) - 1;
}

void TgbTituloList::ChecarIndice(int Index, bool paraInserir) const {
    // Inserting may also use the position one past the end, which appends. With 3 items, reads
    // accept 0..2 and inserts accept 0..3.
    const int limite = static_cast<int>(itens_.size()) + (paraInserir ? 1 : 0);
    if (Index < 0 || Index >= limite)
        throw rtl::Exception("Índice da lista fora dos limites (" + std::to_string(Index) + ")");
}

// Every item is a slip: an empty place would only fail later, in whoever reads it.
void TgbTituloList::ChecarTitulo(const TgbTitulo* ATitulo) {
    if (!ATitulo) throw rtl::Exception("Não é possível guardar um título inexistente (nulo) na lista de títulos");
}

void TgbTituloList::Insert(int Index, std::unique_ptr<TgbTitulo> ATitulo) {
    ChecarIndice(Index, true);
    ChecarTitulo(ATitulo.get());
    if (IndexOf(ATitulo.get()) >= 0) {
        (void)ATitulo.release();  // already owned by this list
        throw rtl::Exception("O título já pertence à lista");
    }
    itens_.insert(itens_.begin() + Index, std::move(ATitulo));
}

TgbTitulo& TgbTituloList::Items(int Index) const {
    ChecarIndice(Index, false);
    return *itens_[static_cast<std::size_t>(Index)];
}

void TgbTituloList::SetItem(int Index, std::unique_ptr<TgbTitulo> ATitulo) {
    ChecarIndice(Index, false);
    ChecarTitulo(ATitulo.get());
    auto& item = itens_[static_cast<std::size_t>(Index)];
    if (item.get() == ATitulo.get()) {
        (void)ATitulo.release();  // storing the item over itself keeps it
        return;
    }
    if (IndexOf(ATitulo.get()) >= 0) {
        (void)ATitulo.release();
        throw rtl::Exception("O título já pertence à lista");
    }
    // Replacing the item destroys the slip it held before.
    item = std::move(ATitulo);
}

int TgbTituloList::IndexOf(const TgbTitulo* ATitulo) const {
    if (!ATitulo) return -1;
    for (std::size_t i = 0; i < itens_.size(); ++i)
        if (itens_[i].get() == ATitulo) return static_cast<int>(i);
    return -1;
}

int TgbTituloList::Remove(const TgbTitulo* ATitulo) {
    // Returns the removed index, or -1 when the slip is not in the list or is null. Erasing
    // destroys the slip.
    const int i = IndexOf(ATitulo);
    if (i >= 0) itens_.erase(itens_.begin() + i);
    return i;
}

void TgbTituloList::Delete(int Index) {
    ChecarIndice(Index, false);
    itens_.erase(itens_.begin() + Index);
}

// The slip list is created with the collection, so it exists before anything is added.
TgbCobranca::TgbCobranca() : titulos_(std::make_unique<TgbTituloList>()) {}

}  // namespace boleto
