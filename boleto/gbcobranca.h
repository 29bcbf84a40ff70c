// The slip library's object model: address, bank, account, person and payee, the slip itself
// (TgbTitulo), the owning list of slips and the file-level object. Plain read/write properties are
// public fields; values with a setter rule (bank code, state, postal code) go through accessors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "boleto/codbar.h"
#include "boleto/reserva.h"
#include "boleto/texto_reserva.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/string_list.h"
#include "platform/rtl/variant.h"

namespace boleto {

using Currency = rtl::Currency;
using TDateTime = rtl::TDateTime;

enum TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TAceiteDocumento { adSim, adNao };
enum TImprimeComprovanteEntrega { aSim, aNao };
enum TImprimeFichaRegistro { tSim, tNao };
enum TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TLayoutArquivo { laCNAB240, laCNAB400, laOutro };
enum TTipoMovimento { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum TEspecieDocumento {
    edAluguel, edApoliceSeguro, edCheque, edContrato, edContribuicaoConfederativa, edCosseguros,
    edDividaAtivaEstado, edDividaAtivaMunicipio, edDividaAtivaUniao, edDuplicataMercantil,
    edDuplicataMercantialIndicacao, edDuplicataRural, edDuplicataServico, edDuplicataServicoIndicacao,
    edFatura, edLetraCambio, edMensalidadeEscolar, edNotaCreditoComercial, edNotaCreditoExportacao,
    edNotaCreditoIndustrial, edNotaCreditoRural, edNotaDebito, edNotaPromissoria, edNotaPromissoriaRural,
    edNotaSeguro, edOutros, edParcelaConsorcio, edRecibo, edTriplicataMercantil, edTriplicataServico,
    edWarrant
};

enum TTipoOcorrencia {
    toRemessaRegistrar, toRemessaBaixar, toRemessaDebitarEmConta, toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento, toRemessaConcederDesconto, toRemessaCancelarDesconto,
    toRemessaAlterarVencimento, toRemessaProtestar, toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros, toRemessaAlterarNomeEnderecoSacado, toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias,
    toRetornoRegistroConfirmado, toRetornoRegistroRecusado, toRetornoComandoRecusado, toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio, toRetornoLiquidadoParcialmente, toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro, toRetornoLiquidadoPorConta, toRetornoBaixaSolicitada, toRetornoBaixado,
    toRetornoBaixadoPorDevolucao, toRetornoBaixadoFrancoPagamento, toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar, toRetornoBaixaOuLiquidacaoEstornada, toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento, toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento, toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto, toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto, toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados, toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento, toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada, toRetornoAlteracaoDadosBaixa, toRetornoRecebimentoInstrucaoProtestar,
    toRetornoProtestado, toRetornoRecebimentoInstrucaoSustarProtesto, toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente, toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado, toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio, toRetornoRetiradoDeCartorio, toRetornoRecebimentoInstrucaoDispensarJuros,
    toRetornoJurosDispensados, toRetornoManutencaoTituloVencido,
    toRetornoRecebimentoInstrucaoAlterarTipoCobranca, toRetornoTipoCobrancaAlterado,
    toRetornoDespesasProtesto, toRetornoDespesasSustacaoProtesto, toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor, toRetornoCustasEdital, toRetornoProtestoOuSustacaoEstornado,
    toRetornoDebitoTarifas, toRetornoAcertoDepositaria, toRetornoOutrasOcorrencias
};

// A part of an object, made on first use and replaceable by a setter: a return file makes hundreds
// of thousands of slips at once, and each touches only a few of its parts. Parts can be shared
// between objects (the payee of one return file's slips): reading goes to the shared object,
// and the first write through one owner gives that owner its own full copy.
template <class T>
class Parte {
public:
    const T& Ler() const {
        if (!p_) p_ = reserva::Compartilhado<T>();
        return *p_;
    }
    T& Escrever() {
        if (!p_) p_ = reserva::Compartilhado<T>();
        else if (p_.use_count() > 1) p_ = p_->Clonar();
        return *p_;
    }
    void Set(std::unique_ptr<T> p) { p_ = std::shared_ptr<T>(std::move(p)); }
    bool Existe() const { return p_ != nullptr; }
    // Copies the other's values; two parts never made stay unmade (both are new objects' values).
    void Copiar(const Parte& o) {
        if (o.Existe() || Existe()) Escrever().Assign(o.Ler());
    }
    // Uses the other's object until either owner writes it.
    void Compartilhar(const Parte& o) {
        o.Ler();
        p_ = o.p_;
    }

private:
    mutable std::shared_ptr<T> p_;
};

// A text that most objects leave at one value known in advance: it points at that value and
// holds a copy of its own only once set, so a hundred thousand slips read from a file do not each
// carry the same long text.
class TextoPadrao {
public:
    explicit TextoPadrao(const std::string& padrao) : p_(&padrao) {}
    TextoPadrao(const TextoPadrao& o)
        : proprio_(o.proprio_ ? std::make_unique<std::string>(*o.proprio_) : nullptr),
          p_(proprio_ ? proprio_.get() : o.p_) {}
    TextoPadrao& operator=(const TextoPadrao& o) {
        if (this == &o) return *this;
        if (!o.proprio_) {
            proprio_.reset();
            p_ = o.p_;
            return *this;
        }
        return *this = std::string(*o.proprio_);
    }
    TextoPadrao& operator=(std::string v) {
        if (proprio_) *proprio_ = std::move(v);
        else proprio_ = std::make_unique<std::string>(std::move(v));
        p_ = proprio_.get();
        return *this;
    }
    const std::string& Texto() const { return *p_; }
    operator const std::string&() const { return *p_; }
    operator std::string_view() const { return *p_; }
    friend bool operator==(const TextoPadrao& a, std::string_view b) { return a.Texto() == b; }

private:
    std::unique_ptr<std::string> proprio_;
    const std::string* p_;
};

class TgbEndereco {
public:
    std::string Rua, Numero, Complemento, Bairro, Cidade, EMail;

    // State abbreviation and postal code are fixed-capacity texts: longer values are cut.
    const std::string& Estado() const { return estado_; }
    void SetEstado(std::string_view v);
    const std::string& CEP() const { return cep_; }
    void SetCEP(std::string_view v);

    void Assign(const TgbEndereco& AEndereco);
    std::shared_ptr<TgbEndereco> Clonar() const { return reserva::Compartilhado<TgbEndereco>(*this); }

private:
    std::string estado_, cep_;
};

class TgbBanco {
public:
    const std::string& Codigo() const { return codigo_; }
    // "1" is kept as "001", "1234" as "234"; an empty or zero code is stored as empty text.
    void SetCodigo(std::string_view v);
    std::string Digito() const;
    // The bank class's name for this code; fails when no class serves it.
    std::string Nome() const;
    void Assign(const TgbBanco& ABanco);

private:
    std::string codigo_;
};

class TgbContaBancaria {
public:
    TgbContaBancaria() = default;
    TgbContaBancaria(const TgbContaBancaria&) = delete;
    TgbContaBancaria& operator=(const TgbContaBancaria&) = delete;

    const TgbBanco& Banco() const { return bancoTrocado_ ? *bancoTrocado_ : banco_; }
    TgbBanco& Banco() { return bancoTrocado_ ? *bancoTrocado_ : banco_; }
    void SetBanco(std::unique_ptr<TgbBanco> b) { bancoTrocado_ = std::move(b); }

    std::string CodigoAgencia, DigitoAgencia, PostoAgencia, NumeroConta, DigitoConta;
    std::string BancoCorrespondente, CodigoAgenciaCorrespondente, DigitoAgenciaCorrespondente;
    std::string NumeroContaCorrespondente, DigitoContaCorrespondente;
    std::string CIP, NomeCliente, TipoConta, UsoBanco, TipoContrato, NumeroContrato, DigitoContrato;
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
    std::string BoletoResponsabilidade;

    void Assign(const TgbContaBancaria& AContaBancaria);
    // Every value, the correspondent bank and the slip settings included (Assign keeps those).
    std::shared_ptr<TgbContaBancaria> Clonar() const;

private:
    // The bank is one short text: held inline, replaced by what the setter hands over.
    TgbBanco banco_;
    std::unique_ptr<TgbBanco> bancoTrocado_;
};

class TgbPessoa {
public:
    TgbPessoa() = default;
    virtual ~TgbPessoa() = default;
    TgbPessoa(const TgbPessoa&) = delete;
    TgbPessoa& operator=(const TgbPessoa&) = delete;

    TTipoInscricao TipoInscricao = tiPessoaFisica;
    std::string NumeroCPFCGC, EnderecoCedente, RazaoSocial;
    // Read for every slip of a return file: held in the slips' reserve.
    TextoReserva Nome;
    const TgbEndereco& Endereco() const { return endereco_.Ler(); }
    TgbEndereco& Endereco() { return endereco_.Escrever(); }
    void SetEndereco(std::unique_ptr<TgbEndereco> e) { endereco_.Set(std::move(e)); }
    const TgbContaBancaria& ContaBancaria() const { return conta_.Ler(); }
    TgbContaBancaria& ContaBancaria() { return conta_.Escrever(); }
    void SetContaBancaria(std::unique_ptr<TgbContaBancaria> c) { conta_.Set(std::move(c)); }

    void Assign(const TgbPessoa& APessoa);
    // A full copy whose address and account are shared until written.
    std::shared_ptr<TgbPessoa> Clonar() const;

protected:
    void CopiarValores(const TgbPessoa& o);  // the values Assign copies, without address and account
    void CopiarTudo(const TgbPessoa& o);

private:
    Parte<TgbEndereco> endereco_;
    Parte<TgbContaBancaria> conta_;
};

class TgbCedente : public TgbPessoa {
public:
    std::string CodigoConvenio, IdentificacaoEmpresa, CodigoEmpresaBanco, CodigoCedente, DigitoCodigoCedente;
    std::string LinhaDigitavelRecibPagador;
    bool Cedente7posicoes = false;

    void Assign(const TgbCedente& ACedente);
    std::shared_ptr<TgbCedente> Clonar() const;

private:
    void CopiarValoresCedente(const TgbCedente& o);  // the payee values Assign copies
};

class TgbTitulo {
public:
    TgbTitulo();
    virtual ~TgbTitulo();
    TgbTitulo(const TgbTitulo&) = delete;
    TgbTitulo& operator=(const TgbTitulo&) = delete;
    // Slips are made by the hundred thousand from one file: their memory comes from the reserve.
    static void* operator new(std::size_t n) { return reserva::Alocar(n); }
    static void operator delete(void* p, std::size_t n) noexcept { reserva::Liberar(p, n); }

    TTipoOcorrencia TipoOcorrencia = toRemessaRegistrar;
    std::string OcorrenciaOriginal, MotivoRejeicaoComando;
    static const std::string kLocalPagamentoPadrao;  // "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"
    TextoPadrao LocalPagamento{kLocalPagamentoPadrao};

    const TgbCedente& Cedente() const { return cedente_.Ler(); }
    TgbCedente& Cedente() { return cedente_.Escrever(); }
    void SetCedente(std::unique_ptr<TgbCedente> c) { cedente_.Set(std::move(c)); }
    const TgbPessoa& Sacado() const { return sacado_.Ler(); }
    TgbPessoa& Sacado() { return sacado_.Escrever(); }
    void SetSacado(std::unique_ptr<TgbPessoa> p) { sacado_.Set(std::move(p)); }
    const TgbPessoa& SacadoAvalista() const { return avalista_.Ler(); }
    TgbPessoa& SacadoAvalista() { return avalista_.Escrever(); }
    void SetSacadoAvalista(std::unique_ptr<TgbPessoa> p) { avalista_.Set(std::move(p)); }
    // Takes the other slip's payee (with its address and account) as shared: the slips of one
    // return file hold one payee until one of them changes its own.
    void CompartilharCedente(const TgbTitulo& o) { cedente_.Compartilhar(o.cedente_); }

    TextoReserva SeuNumero;  // read for every slip of a return file: held in the reserve
    std::string NossoNumero, NumeroDocumento, Carteira;
    TAceiteDocumento AceiteDocumento = adNao;
    TImprimeComprovanteEntrega ImprimeComprovanteEntrega = aNao;
    TImprimeFichaRegistro ImprimeFichaRegistro = tNao;
    TEspecieDocumento EspecieDocumento = edRecibo;
    TDateTime DataProcessamento = 0, DataDocumento = 0, DataVencimento = 0, DataOcorrencia = 0, DataCredito = 0,
              DataAbatimento = 0, DataDesconto = 0, DataMoraJuros = 0, DataProtesto = 0, DataBaixa = 0;
    Currency ValorDocumento, ValorDespesaCobranca, ValorAbatimento, ValorDesconto, ValorMoraJuros, ValorIOF,
        ValorOutrasDespesas, ValorOutrosCreditos;

    // The owned instruction lines (made on first write; few return records bring any); assigning
    // copies the lines.
    const rtl::TStringList& Instrucoes() const { return instrucoes_ ? *instrucoes_ : SemInstrucoes(); }
    rtl::TStringList& Instrucoes() {
        if (!instrucoes_) instrucoes_ = std::make_unique<rtl::TStringList>();
        return *instrucoes_;
    }
    void SetInstrucoes(const rtl::TStringList& linhas);

    TEmissaoBoleto EmissaoBoleto = ebClienteEmite;
    Currency DescontoAbatimento, ValorCobrado;
    std::string Parcela;
    int TipoIdentificadorBoleto = 4;
    int CobrancaRegistrada = 1;
    std::string DataJuliana;
    std::string ChaveASBACE;
    int GeraObsevacaoPadraoVariaveis = 0;

    // A new bar code on each read, owned by the caller; sets ChaveASBACE on the way.
    std::unique_ptr<TgbCobCodBar> CodigoBarra();
    std::string DigitoNossoNumero() const { return CalcularDigitoNossoNumero(); }
    std::string CalcularDigitoNossoNumero() const;
    std::string ModuloHsbc(std::string_view Valor1, std::string_view Valor2, std::string_view Valor3) const;

    void Assign(const TgbTitulo& ATitulo);

private:
    Parte<TgbCedente> cedente_;
    Parte<TgbPessoa> sacado_, avalista_;
    static const rtl::TStringList& SemInstrucoes();
    std::unique_ptr<rtl::TStringList> instrucoes_;
};

// The slips of a file; it owns them: removing, replacing or clearing an item destroys it.
class TgbTituloList {
public:
    std::size_t Count() const { return itens_.size(); }
    // Appends a copy of the slip; the caller keeps its own object.
    int Add(const TgbTitulo& ATitulo);
    // Appends the slip itself (a new object, in no list); a null slip is refused.
    int Add(std::unique_ptr<TgbTitulo> ATitulo);
    // Takes the object itself; a null slip is refused (so is one SetItem is given).
    void Insert(int Index, std::unique_ptr<TgbTitulo> ATitulo);
    TgbTitulo& Items(int Index) const;
    void SetItem(int Index, std::unique_ptr<TgbTitulo> ATitulo);
    // -1 for a slip not in the list, null included.
    int IndexOf(const TgbTitulo* ATitulo) const;
    int Remove(const TgbTitulo* ATitulo);
    void Delete(int Index);
    void Clear() { itens_.clear(); }
    // Room for n slips in all, so a reader that knows how many are coming adds them without moves.
    void Reservar(std::size_t n) { itens_.reserve(n); }

    // First index from AStartAt whose item is exactly of type T (AExact) or derives from T.
    template <class T>
    int FindInstanceOf(bool AExact, int AStartAt = 0) const {
        if (AStartAt < 0) AStartAt = 0;
        for (std::size_t i = static_cast<std::size_t>(AStartAt); i < itens_.size(); ++i) {
            const TgbTitulo& t = *itens_[i];
            if (AExact ? typeid(t) == typeid(T) : dynamic_cast<const T*>(&t) != nullptr) return static_cast<int>(i);
        }
        return -1;
    }

private:
    void ChecarIndice(int Index, bool paraInserir) const;
    static void ChecarTitulo(const TgbTitulo* ATitulo);
    std::vector<std::unique_ptr<TgbTitulo>, reserva::AlocadorPaginas<std::unique_ptr<TgbTitulo>>> itens_;
};

class TgbCobranca {
public:
    TgbCobranca();
    virtual ~TgbCobranca() = default;
    TgbCobranca(const TgbCobranca&) = delete;
    TgbCobranca& operator=(const TgbCobranca&) = delete;

    std::string NomeArquivo;
    int NumeroArquivo = 0;
    TDateTime DataArquivo = 0;
    TLayoutArquivo LayoutArquivo = laCNAB400;
    TTipoMovimento TipoMovimento = tmRetorno;
    TgbTituloList& Titulos() const { return *titulos_; }

    // Writes the remittance file NomeArquivo from Titulos through the first slip's bank.
    bool GerarRemessa();
    // Replaces Titulos with the slips of the return file NomeArquivo; the bank reader's result.
    bool LerRetorno();
    // The text report of the file and its slips, a new list owned by the caller.
    std::unique_ptr<rtl::TStringList> GerarRelatorio() const;
    std::unique_ptr<rtl::TStringList> Relatorio() const { return GerarRelatorio(); }

private:
    std::unique_ptr<TgbTituloList> titulos_;
};

}  // namespace boleto
