// The slip fillers: the generic one and the variants of Caixa (104), Banestes (021) and
// unregistered HSBC slips. One set of part routines serves all four; each variant only states
// where it differs (texts, bank box, headings, which boxes stay blank).
#include <algorithm>
#include <memory>
#include <string>

#include "boleto/despacho.h"
#include "boleto/rotinas.h"
#include "boleto/slips/boleto_impresso.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/formats.h"

namespace boleto {

namespace {

// Indexes kSufixo, kBanda and TBoletoBase::Logo::imagens, so its order must match theirs. For
// example, N("txtNossoNumero", Registro) is "txtNossoNumero2", and Recibo takes no suffix.
enum Parte { Entrega = 0, Recibo = 1, Registro = 2, Compensacao = 3 };
// Selects the filler. SemRegistro names the form; the unregistered rules proper apply only when
// SemRegistro() also holds.
enum class Variante { Generico, Caixa, Banestes, SemRegistro };

const char* const kSufixo[4] = {"Entrega", "", "2", "3"};
const char* const kBanda[4] = {kBandaEntrega, kBandaRecibo, kBandaRegistro, kBandaCompensacao};

// Upper case of ASCII and of the accented Latin-1 letters of a UTF-8 text.
std::string Maiusculas(std::string_view s) {
    // Bytes other than 'a'..'z' and two-byte sequences led by C3 are copied as they are. So "ação"
    // becomes "AÇÃO" (C3 A7 to C3 87, C3 A3 to C3 83), and letters outside that range keep their
    // case.
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 'a' && c <= 'z') {
            r.push_back(static_cast<char>(c - 32));
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            // U+00E0..U+00FE (but U+00F7) are C3 A0..C3 BE; their capitals are C3 80..C3 9E.
            if (d >= 0xA0 && d <= 0xBE && d != 0xB7) d = static_cast<unsigned char>(d - 0x20);
            r.push_back(static_cast<char>(c));
            r.push_back(static_cast<char>(d));
            // Skips the second byte, which was already pushed. A C3 in the last byte falls to the
            // plain copy below.
            ++i;
        } else {
            r.push_back(static_cast<char>(c));
        }
    }
    return r;
}

// A zero date is an unset one and prints as an empty box.
std::string Data(TDateTime d) { return d == 0 ? std::string() : rtl::FormatDateTime("dd/mm/yyyy", d); }
std::string Valor(Currency v) { return rtl::FormatFloat("#,##0.00", v.ToDouble()); }
std::string Dinheiro(Currency v) { return rtl::FormatFloat("R$ #,##0.00", v.ToDouble()); }
// A zero or negative amount leaves its box blank instead of printing zero.
std::string SePositivo(Currency v) { return v.scaled > 0 ? Valor(v) : std::string(); }

// The nosso número must hold digits that are not all zeros; looked at digit by digit, since
// some banks' numbers are longer than any integer conversion takes.
void ChecarNossoNumero(const TgbTitulo& t) {
    const std::string& nn = t.NossoNumero;
    const std::string erro = "Nosso Número em branco ou Inválido (" + nn + ")!";
    // "" and "0000" both raise Exception with the same message. "12A4" raises EConvertError at the
    // first non-digit, before the all-zero test is reached.
    if (nn.empty()) throw rtl::Exception(erro);
    bool zero = true;
    for (char c : nn) {
        if (c < '0' || c > '9') throw rtl::EConvertError("'" + nn + "' não é um valor inteiro válido");
        zero = zero && c == '0';
    }
    if (zero) throw rtl::Exception(erro);
}

// Fills one form from one title in a single Executar. The fields hold texts worked out once and
// printed in several parts.
class Preenchedor {
public:
    // The bank code and correspondent bank are read once here; most choices below compare them
    // with literal keys.
    Preenchedor(TgbTitulo& t, TBoletoBase& f, Variante v) :
        t_(t), f_(f), v_(v), banco_(t.Cedente().ContaBancaria().Banco().Codigo()),
        correspondente_(t.Cedente().ContaBancaria().BancoCorrespondente) {}

    void Executar();

private:
    TgbTitulo& t_;
    TBoletoBase& f_;
    Variante v_;
    std::string banco_, correspondente_;
    // Set by Textos before any part is filled. especie_ and usoBanco_ start empty, and nothing
    // else in this file gives them a value before DespacharFormatarBoleto sees them.
    std::string agencia_, nossoNumero_, carteira_, especie_, usoBanco_, cip_;
    std::vector<std::string> instrucoes_;
    // These hold values only after LerCodigoBarras, which each reader calls right before use.
    std::string linhaDigitavel_, barras_;

    // All three conditions must hold. The unregistered form alone is not enough: a
    // CobrancaRegistrada other than 0, or a bank other than "399", takes the registered texts.
    bool SemRegistro() const { return v_ == Variante::SemRegistro && banco_ == "399" && t_.CobrancaRegistrada == 0; }
    std::string N(const char* base, Parte p) const { return std::string(base) + kSufixo[p]; }
    report::Element& E(const char* base, Parte p) { return f_.C(N(base, p)); }
    void Set(const char* base, Parte p, std::string v) { E(base, p).caption = std::move(v); }
    // Clears the caption and the memo lines but leaves the element visible, so its box prints
    // empty.
    void Esvaziar(const std::string& nome) {
        report::Element& e = f_.C(nome);
        e.caption.clear();
        e.lines.clear();
    }

    void Textos();
    void Instrucoes();
    void TituloRelatorio();
    void LerCodigoBarras() {
        // Each call asks the title for its bar code again, and it may run several times in one
        // fill.
        auto cb = t_.CodigoBarra();
        linhaDigitavel_ = cb->LinhaDigitavel();
        barras_ = PadraoBarras(cb->Codigo);
    }

    void PreencherParte(Parte p);
    void CaixaDoBanco(Parte p);
    std::string CabecalhoLocal(Parte p);
    std::string TextoCodigoBanco() const;
    void Cedente(Parte p);
    void EnderecoCedente(Parte p);
    void ValoresRegistrados(Parte p);
    void Sacado(Parte p);
    void Avalista(Parte p);
    void CabecalhoInstrucoes(Parte p);
    void LinhaDigitavelRecibo();
};

void Preenchedor::Textos() {
    const TgbCedente& ced = t_.Cedente();
    const TgbContaBancaria& conta = ced.ContaBancaria();
    // The agency box holds "agency/cedente code", except for bank "399" on the generic and
    // unregistered forms, which prints the cedente code alone.
    if (v_ == Variante::Caixa || v_ == Variante::Banestes) agencia_ = conta.CodigoAgencia + "/" + ced.CodigoCedente;
    else if (banco_ == "399") agencia_ = ced.CodigoCedente;
    else agencia_ = conta.CodigoAgencia + "/" + ced.CodigoCedente;
    // The check digit is appended, as in "12345-6", only when the account asks for it
    // (ImprimirDigitoBoleto 1) and the slip is not unregistered.
    if (SemRegistro() || conta.ImprimirDigitoBoleto != 1) nossoNumero_ = t_.NossoNumero;
    else nossoNumero_ = t_.NossoNumero + "-" + t_.CalcularDigitoNossoNumero();
    carteira_ = t_.Carteira;
    especie_.clear();
    usoBanco_.clear();
    cip_ = conta.CIP;
    // Runs last, after every default above is set.
    DespacharFormatarBoleto(t_, agencia_, nossoNumero_, carteira_, especie_, usoBanco_);
}

void Preenchedor::Instrucoes() {
    // The title's own lines. Bank "329" on the generic form puts them before the generated lines;
    // every other case puts them after.
    auto proprias = [&] {
        for (int i = 0; i < t_.Instrucoes().Count(); ++i) instrucoes_.push_back(t_.Instrucoes()[i]);
    };
    if (v_ == Variante::Generico && banco_ == "329") proprias();
    // Generated lines come only when the flag is 1, and each one also needs its amount or date to
    // be non-zero.
    if (t_.GeraObsevacaoPadraoVariaveis == 1) {
        if (t_.DataProtesto != 0) instrucoes_.push_back("Protestar em " + Data(t_.DataProtesto));
        // Without a date of its own, the abatement runs up to the due date.
        if (t_.ValorAbatimento.scaled != 0)
            instrucoes_.push_back("Conceder abatimento de " + Dinheiro(t_.ValorAbatimento) + " para pagamento até " +
                                  Data(t_.DataAbatimento != 0 ? t_.DataAbatimento : t_.DataVencimento));
        if (t_.ValorDesconto.scaled != 0)
            instrucoes_.push_back("Conceder desconto de " + Dinheiro(t_.ValorDesconto) +
                                  (t_.DataDesconto != 0 ? " para pagamento até " + Data(t_.DataDesconto) : std::string()));
        // With no DataMoraJuros, the "a partir de" clause is left off the line.
        if (t_.ValorMoraJuros.scaled != 0)
            instrucoes_.push_back("Cobrar juros de " + Dinheiro(t_.ValorMoraJuros) + " por dia de atraso" +
                                  (t_.DataMoraJuros != 0 ? " para pagamento a partir de " + Data(t_.DataMoraJuros)
                                                         : std::string()));
    }
    if (!(v_ == Variante::Generico && banco_ == "329")) proprias();
    // Correspondent "320" adds the cedente's name, CNPJ and address. The unregistered form leaves
    // out the line about paying the cedente directly, and Banestes adds none of these lines.
    if (correspondente_ == "320" && v_ != Variante::Banestes) {
        const TgbCedente& c = t_.Cedente();
        const TgbEndereco& e = c.Endereco();
        if (v_ != Variante::SemRegistro)
            instrucoes_.push_back("Titulo cedido fiduciariamente, não pagar diretamente a " + c.RazaoSocial);
        instrucoes_.push_back(c.RazaoSocial + " CNPJ: " + c.NumeroCPFCGC);
        instrucoes_.push_back(e.Rua + ", " + e.Numero + " - " + e.CEP() + " " + e.Bairro + " " + e.Cidade + " " +
                              e.Estado());
    }
}

// The two spellings differ only in a leading blank and in the separator before the bank name.
void Preenchedor::TituloRelatorio() {
    const std::string nome = t_.Cedente().ContaBancaria().Banco().Nome();
    if (v_ == Variante::SemRegistro)
        f_.SetTitulo("Cobrança - " + t_.NumeroDocumento + " - " + nome + " - Sacado: " + t_.Sacado().Nome);
    else
        f_.SetTitulo(" Cobrança - " + t_.NumeroDocumento + "  " + nome + " - Sacado: " + t_.Sacado().Nome);
}

void Preenchedor::CaixaDoBanco(Parte p) {
    // Every logo of the part is emptied first; then at most one is shown.
    for (const auto& l : f_.Logos())
        if (*l.imagens[p]) f_.C(l.imagens[p]).visible = false;
    auto mostrar = [&](const char* banco) {
        for (const auto& l : f_.Logos())
            if (banco_ == l.banco && *l.imagens[p] && std::string(l.banco) == banco) {
                f_.C(l.imagens[p]).visible = true;
                return true;
            }
        return false;
    };
    // Banestes shows its logo and leaves the name box alone, since PreencherParte does not set the
    // name for Banestes.
    if (v_ == Variante::Banestes) {
        mostrar("021");
        return;
    }
    report::Element& nome = E("txtNomeBanco", p);
    if (v_ == Variante::Caixa) {
        // On the Caixa form the logo replaces the name; without the logo, the name prints at size
        // 10.
        if (banco_ == "104" && mostrar("104")) nome.caption.clear();
        else nome.font.size = 10;
        return;
    }
    if (v_ == Variante::SemRegistro) {
        // On the unregistered form, keys "399" and "356" get their logo next to the name. Other
        // banks keep the name only: size 15 for "033", 8 for "004", 10 otherwise.
        if (banco_ == "399" || banco_ == "356") mostrar(banco_.c_str());
        else nome.font.size = banco_ == "033" ? 15 : banco_ == "004" ? 8 : 10;
        return;
    }
    static const char* const kSoLogo[] = {"033", "246", "212", "748", "341", "653", "707",
                                          "224", "756", "643", "329", "604", "457", "094"};
    // On the generic form, the logo replaces the name for these banks. "399" and "356" show the
    // logo and keep the name; all others print the name only.
    bool soLogo = std::find_if(std::begin(kSoLogo), std::end(kSoLogo), [&](const char* c) { return banco_ == c; }) !=
                  std::end(kSoLogo);
    if (soLogo) {
        // The delivery receipt has no Daycoval or Fibra image: there the name stays.
        if (mostrar(banco_.c_str())) nome.caption.clear();
    } else if (banco_ == "399" || banco_ == "356") {
        mostrar(banco_.c_str());
    } else {
        nome.font.size = banco_ == "004" ? 8 : 10;
    }
}

// The default wording reads the part's txtNomeBanco as CaixaDoBanco left it, so PreencherParte
// must call this after CaixaDoBanco.
std::string Preenchedor::CabecalhoLocal(Parte p) {
    if (v_ == Variante::Caixa) return "Local de Pagamento";
    if (v_ == Variante::Banestes)
        return p == Entrega ? "Local de Pagamento"
                            : "Local de Pagamento (Pagável preferencialmente em qualquer agência até o vencimento)";
    if (banco_ == "341") return "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)";
    if (banco_ == "399") return "Local de Pagamento (Pagar preferencialmente em agência do HSBC)";
    if (banco_ == "409") return "Local de Pagamento:   Até o vencimento pagável em qualquer Banco.";
    // Bank "237" uses the short heading only with correspondent "229" or "707".
    if (banco_ == "001" || banco_ == "329" || (banco_ == "237" && (correspondente_ == "229" || correspondente_ == "707")))
        return "Local de Pagamento";
    return "Local de Pagamento (Pagável preferencialmente em qualquer Agência " + E("txtNomeBanco", p).caption + ")";
}

std::string Preenchedor::TextoCodigoBanco() const {
    // Code and check digit come from the bank, so "104" with digit "0" gives "104-0". Fixed texts
    // below replace this for some banks and correspondents, but never on the Caixa or Banestes
    // forms.
    const std::string padrao = banco_ + "-" + t_.Cedente().ContaBancaria().Banco().Digito();
    if (v_ == Variante::Caixa || v_ == Variante::Banestes) return padrao;
    if (banco_ == "237" && correspondente_ == "229") return "237-2";
    if (banco_ == "094") return "094-1";
    if (banco_ == "748") return "748-X";
    if (banco_ == "237" && correspondente_ == "707") return "237-4";
    if (banco_ == "329") return "329-8";
    return padrao;
}

// Where the beneficiary's name box ends (px of the form): a little before the rule of the right
// column ("Agência/Código Beneficiário").
constexpr double kFimNomeCedente = 545;

void Preenchedor::Cedente(Parte p) {
    const TgbCedente& c = t_.Cedente();
    std::string nome = Maiusculas(c.Nome);
    const bool daycoval = correspondente_ == "707";
    // Banestes prints the bare name everywhere except on the registration form.
    if (v_ == Variante::Banestes && p != Registro) {
        // the name alone
    } else if (v_ == Variante::SemRegistro && SemRegistro()) {
        if (daycoval) nome += " / BANCO DAYCOVAL S.A";
        else if (p != Entrega && !c.NumeroCPFCGC.empty()) nome += "      CNPJ: " + c.NumeroCPFCGC;
    } else {
        if (daycoval) nome += " / BANCO DAYCOVAL S.A";
        // On registered slips, the CNPJ is added only for correspondent "637".
        if (p != Entrega && correspondente_ == "637" && !c.NumeroCPFCGC.empty()) nome += "      CNPJ: " + c.NumeroCPFCGC;
    }
    Set("txtNomeCedente", p, nome);
    if (p != Entrega) {
        report::Element& e = E("txtNomeCedente", p);
        // 545 px is 545 × 25.4 / 96 ≈ 144.2 mm, so with a left of 12.7 mm the width becomes at
        // most 131.5 mm. The delivery receipt is not clamped.
        e.width = std::min(e.width, kFimNomeCedente * 25.4 / 96.0 - e.left);
    }
}

void Preenchedor::EnderecoCedente(Parte p) {
    struct Posicoes {
        int nomeTop, enderecoTop, nomeLeft, cabecalhoTop;
    };
    // Tops and lefts in px of the form for the payer's receipt, registration form and compensation
    // form. Row 0 is unused because the delivery receipt never reaches this method. Without an
    // address, the name moves left to 8 px and drops close to the address row.
    static const Posicoes kCom[4] = {{0, 0, 0, 0}, {61, 74, 48, 63}, {59, 72, 48, 61}, {63, 76, 48, 65}};
    static const Posicoes kSem[4] = {{0, 0, 0, 0}, {71, 74, 8, 61}, {68, 72, 8, 59}, {72, 76, 8, 61}};
    constexpr double kMmPorPixel = 25.4 / 96.0;
    const std::string& endereco = t_.Cedente().EnderecoCedente;
    // Banestes never shows the address on the compensation form.
    const bool mostra = !endereco.empty() && !(v_ == Variante::Banestes && p == Compensacao);
    const Posicoes& pos = mostra ? kCom[p] : kSem[p];
    const std::string nomeEndereco = N("txtEnderecoCedente", p);
    report::Element& e = f_.C(nomeEndereco);
    report::Band& banda = f_.Banda(kBanda[p]);
    if (mostra) {
        e.caption = endereco;
        e.visible = true;
    } else {
        e.caption.clear();
        e.visible = false;
        // A hidden address is also sent behind the other elements of its band.
        banda.SendToBack(nomeEndereco);
    }
    report::Element& nome = E("txtNomeCedente", p);
    nome.top = pos.nomeTop * kMmPorPixel;
    nome.left = pos.nomeLeft * kMmPorPixel;
    // The name's box ends at the right column's rule, wherever it starts: a long name is cut there.
    nome.width = kFimNomeCedente * kMmPorPixel - nome.left;
    e.top = pos.enderecoTop * kMmPorPixel;
    E("lblNomeCedente", p).top = pos.cabecalhoTop * kMmPorPixel;
}

void Preenchedor::ValoresRegistrados(Parte p) {
    // Only the generic form for bank "341" with CobrancaRegistrada 0 blanks the wallet and amount
    // boxes, along with two labels; every other slip fills them.
    const bool sempre = v_ != Variante::Generico || !(banco_ == "341" && t_.CobrancaRegistrada == 0);
    if (sempre) {
        // Wallet "101" of bank "033" prints as "RCR".
        const bool rcr = banco_ == "033" && carteira_ == "101" && (v_ == Variante::Generico || SemRegistro());
        Set("txtCarteira", p, rcr ? "RCR" : carteira_);
        Set("txtValorDescontoAbatimento", p, SePositivo(t_.DescontoAbatimento));
        Set("txtValorCobrado", p, SePositivo(t_.ValorCobrado));
        Set("txtValorMoraMultaB", p, SePositivo(t_.ValorOutrosCreditos));
    } else {
        for (const char* n : {"txtCarteira", "txtValorDescontoAbatimento", "txtValorCobrado", "txtValorMoraMultaB",
                              "lblOutrasDeducoes", "lblOutrosAcrescimos"})
            Esvaziar(N(n, p));
    }
    // These two boxes stay blank on every slip.
    Set("txtValorDescontoAbatimentoB", p, "");
    Set("txtValorMoraMulta", p, "");
}

void Preenchedor::Sacado(Parte p) {
    const TgbPessoa& s = t_.Sacado();
    const TgbEndereco& e = s.Endereco();
    std::string doc;
    switch (s.TipoInscricao) {
        // The masks keep only the digits and fill gaps with blanks, so "12345678901" prints as
        // "CPF: 123.456.789-01". An inscription type not listed here leaves the box empty.
        case tiPessoaFisica: doc = "CPF: " + rtl::FormatMaskText("!000\\.000\\.000\\-00;0; ", s.NumeroCPFCGC); break;
        case tiPessoaJuridica: doc = "CNPJ: " + rtl::FormatMaskText("!00\\.000\\.000\\/0000\\-00;0; ", s.NumeroCPFCGC); break;
        case tiOutro: doc = s.NumeroCPFCGC; break;
    }
    Set("txtSacadoCPFCGC", p, doc);
    Set("txtSacadoRuaNumeroComplemento", p, Maiusculas(e.Rua + ", " + e.Numero + "   " + e.Complemento));
    Set("txtSacadoCEPBairroCidadeEstado", p,
        Maiusculas(rtl::FormatMaskText("00000-000;0; ", e.CEP()) + "    " + e.Bairro + "    " + e.Cidade + "    " +
                   e.Estado()));
}

void Preenchedor::Avalista(Parte p) {
    const TgbPessoa& a = t_.SacadoAvalista();
    // With no avalist, the label and both boxes are emptied; a present avalist always gets the
    // CNPJ mask.
    if (!a.Nome.empty()) {
        Set("txtSacadoAvalistaNome", p, Maiusculas(a.Nome));
        Set("txtSacadoAvalistaCPFCGC", p, "CNPJ: " + rtl::FormatMaskText("!00\\.000\\.000\\/0000\\-00;0; ", a.NumeroCPFCGC));
    } else {
        for (const char* n : {"lblSacadoAvalista", "txtSacadoAvalistaNome", "txtSacadoAvalistaCPFCGC"}) Esvaziar(N(n, p));
    }
}

void Preenchedor::CabecalhoInstrucoes(Parte p) {
    // "S" in BoletoResponsabilidade switches the heading to the avalist's wording. On the Caixa
    // form, the registration part's text ends with an extra period.
    const bool avalista = t_.Cedente().ContaBancaria().BoletoResponsabilidade == "S";
    std::string t;
    if (v_ == Variante::Caixa) {
        t = avalista ? (p == Registro ? "Instruções (Texto de Responsabilidade do Sacador/Avalista.)"
                                      : "Instruções (Texto de Responsabilidade do Sacador/Avalista)")
                     : "Instruções (Texto de Responsabilidade do Beneficiário)";
    } else {
        t = avalista ? "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
                       "Sacador/Avalista.)"
                     : "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
                       "beneficiário.)";
    }
    Set("lblInstrucoes", p, t);
    // A long instruction wraps inside its box; one that still does not fit (a protest term, say)
    // is refused rather than lost below the box's edge.
    report::Element& memo = E("txtInstrucoes", p);
    // QuebrarNaCaixa stores the wrapped lines in the memo and returns how many the box holds.
    // Seven lines in a box of five raise below, leaving the form partly filled for the caller to
    // free.
    const std::size_t cabem = QuebrarNaCaixa(memo, instrucoes_);
    if (memo.lines.size() > cabem)
        throw rtl::Exception("As instruções do título (Nosso número: " + t_.NossoNumero + " / Seu número: " +
                             t_.SeuNumero + ") ocupam " + std::to_string(memo.lines.size()) +
                             " linhas na caixa de instruções, onde cabem " + std::to_string(cabem) +
                             ": encurte as instruções; o boleto não foi gerado");
}

void Preenchedor::LinhaDigitavelRecibo() {
    report::Band& banda = f_.Banda(kBandaRecibo);
    report::Element& linha = f_.C("txtLinhaDigitavel");
    report::Element& sacado = f_.C("lblReciboSacado");
    report::Element& pagador = f_.C("lblReciboPagador");
    // "1" puts the digitable line on the receipt and relabels it "Recibo Pagador"; any other value
    // brings back the plain receipt label. Each branch swaps both visibility and stacking so the
    // element shown is on top.
    if (t_.Cedente().LinhaDigitavelRecibPagador == "1") {
        LerCodigoBarras();
        linha.caption = linhaDigitavel_;
        linha.visible = true;
        banda.BringToFront("txtLinhaDigitavel");
        sacado.visible = false;
        banda.SendToBack("lblReciboSacado");
        pagador.visible = true;
        pagador.caption = "Recibo Pagador";
    } else {
        linha.caption.clear();
        linha.visible = false;
        banda.SendToBack("txtLinhaDigitavel");
        sacado.visible = true;
        banda.BringToFront("lblReciboSacado");
        pagador.caption.clear();
        pagador.visible = false;
    }
}

void Preenchedor::PreencherParte(Parte p) {
    const bool sr = SemRegistro();
    const bool ficha = p != Entrega;
    // The order matters here: the name is set first, CaixaDoBanco may clear it, and CabecalhoLocal
    // reads what is left.
    if (v_ != Variante::Banestes) Set("txtNomeBanco", p, t_.Cedente().ContaBancaria().Banco().Nome());
    CaixaDoBanco(p);
    Set("txtCodigoBanco", p, TextoCodigoBanco());
    Set("lblLocalPagamento", p, CabecalhoLocal(p));
    report::Element& local = E("txtLocalPagamento", p);
    // Bank "409" on the generic form prints the payment place as given; every other case
    // upper-cases it.
    local.caption = banco_ == "409" && v_ == Variante::Generico ? t_.LocalPagamento.Texto() : Maiusculas(t_.LocalPagamento);
    // On the three slip-form parts of the generic and unregistered forms, the text shrinks to size
    // 8, or 7 for bank "001".
    if (ficha && (v_ == Variante::Generico || v_ == Variante::SemRegistro)) local.font.size = banco_ == "001" ? 7 : 8;
    if (v_ == Variante::Banestes) local.font.size = 8;
    Set("txtDataVencimento", p, Data(t_.DataVencimento));
    Cedente(p);
    Set("txtAgenciaCodigoCedente", p, agencia_);
    Set("txtNumeroDocumento", p, t_.NumeroDocumento);
    Set("txtNossoNumero", p, nossoNumero_);
    // The processing date is today's date, left blank on the slip-form parts of unregistered
    // slips.
    const std::string hoje = Data(rtl::DateOf(rtl::Now()));
    const bool generico = v_ == Variante::Generico || (v_ == Variante::SemRegistro && !sr);
    const bool real = banco_ == "399" && (v_ == Variante::Generico || v_ == Variante::SemRegistro);
    // "REAL" appears only for bank "399" on the generic or unregistered form.
    Set("txtEspecieMoeda", p, real ? "REAL" : "R$");
    Set("txtValorDocumento", p, Valor(t_.ValorDocumento));
    Set("txtSacadoNome", p, Maiusculas(t_.Sacado().Nome));
    Set("txtDataProcessamento", p, sr && ficha ? std::string() : hoje);
    // The delivery receipt stops after these common boxes.
    if (!ficha) return;

    // The unregistered payer's receipt has its own cedente address boxes, filled below, instead of
    // the moved name and address.
    if (!(v_ == Variante::SemRegistro && p == Recibo)) EnderecoCedente(p);
    Set("txtDataDocumento", p, Data(t_.DataDocumento));
    if (sr) {
        Set("txtEspecieDocumento", p, "");
        Set("txtAceite", p, "");
    } else {
        Set("txtEspecieDocumento", p, generico && banco_ == "399" ? "PD" : especie_);
        Set("txtAceite", p, t_.AceiteDocumento == adSim ? "S" : "N");
    }
    Set("txtUsoBanco", p, usoBanco_);
    // The CIP boxes are named irregularly per part and looked up with Achar, so a form without one
    // is skipped.
    if (report::Element* cip = f_.Achar(p == Recibo ? "txtCIP" : p == Registro ? "txtCip2" : "txtCIP3")) cip->caption = cip_;
    Set("txtQuantidadeMoeda", p, "");
    Set("txtValorMoeda", p, "");
    ValoresRegistrados(p);
    CabecalhoInstrucoes(p);
    Sacado(p);
    // The write-off code repeats the nosso número, except on unregistered slips and on
    // generic-form "399" titles with CobrancaRegistrada 0.
    const bool baixaVazia = sr || (generico && banco_ == "399" && t_.CobrancaRegistrada == 0);
    Set("txtCodigoBaixa", p, baixaVazia ? std::string() : nossoNumero_);
    if (v_ == Variante::SemRegistro) {
        f_.C(p == Recibo ? "txtParcela" : p == Registro ? "txtParcela2" : "txtParcela3").caption =
            t_.Parcela;
        if (p == Recibo) {
            const TgbEndereco& e = t_.Cedente().Endereco();
            // The street goes into the first box and the complement into the CEP/state box.
            f_.C("txtCedenteRuaNumeroComplementoBairro").caption = e.Rua;
            f_.C("txtCedenteCEPEstado").caption = e.Complemento;
        }
    }
    // The registration form gets no avalist.
    if (p != Registro) Avalista(p);
}

void Preenchedor::Executar() {
    // The check raises before anything is written into the form.
    ChecarNossoNumero(t_);
    Textos();
    // Banestes prints the interbank key, which only reading the bar code sets.
    if (v_ == Variante::Banestes) LerCodigoBarras();
    // Must run once, before any part is filled: it appends to instrucoes_, which
    // CabecalhoInstrucoes wraps for each part.
    Instrucoes();
    TituloRelatorio();

    report::Band& entrega = f_.Banda(kBandaEntrega);
    // A hidden band is left unfilled, with its layout texts untouched; the registration band below
    // follows the same rule.
    entrega.visible = t_.ImprimeComprovanteEntrega != aNao;
    if (entrega.visible) PreencherParte(Entrega);

    PreencherParte(Recibo);
    // The Caixa form prints the digitable line in a box of its own, and the unregistered form
    // fills no receipt line.
    if (v_ == Variante::Caixa) {
        LerCodigoBarras();
        f_.C("txtLinhaDigitavel4").caption = linhaDigitavel_;
    } else if (v_ != Variante::SemRegistro) {
        LinhaDigitavelRecibo();
    }

    report::Band& registro = f_.Banda(kBandaRegistro);
    registro.visible = t_.ImprimeFichaRegistro != tNao;
    if (registro.visible) PreencherParte(Registro);

    PreencherParte(Compensacao);
    // The compensation form is always filled, and the bar code is read last so its line and bars
    // match the title as it is now.
    LerCodigoBarras();
    f_.C("txtLinhaDigitavel3").caption = linhaDigitavel_;
    f_.C("imgCodigoBarras3").bars = barras_;

    // The interbank key, read at the start, goes into all three Banestes boxes.
    if (v_ == Variante::Banestes)
        for (const char* n : {"txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"})
            f_.C(n).caption = "CHAVE ASBACE: " + t_.ChaveASBACE;
}

}  // namespace

// Each function builds a filler for one call. An exception from its checks leaves the caller's
// form untouched or partly filled.
void PrepararBoleto(TgbTitulo& titulo, TBoletoBase& form) { Preenchedor(titulo, form, Variante::Generico).Executar(); }
void PrepararBoleto104(TgbTitulo& titulo, TBoletoBase& form) { Preenchedor(titulo, form, Variante::Caixa).Executar(); }
void PrepararBoleto021(TgbTitulo& titulo, TBoletoBase& form) { Preenchedor(titulo, form, Variante::Banestes).Executar(); }
void PrepararBoletoSemRegistro(TgbTitulo& titulo, TBoletoBase& form) {
    Preenchedor(titulo, form, Variante::SemRegistro).Executar();
}

}  // namespace boleto
