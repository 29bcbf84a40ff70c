// The five slip boxes each bank formats (cases in caixas_boleto.tsv), and the nosso-numero digits whose rules have edge cases
// (Rule P's "P", bank 021's double digit with its increment, bank 453's complement).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>

#include "apoio.h"
#include "boleto/banks/rotinas_bancos.h"
#include "boleto/despacho.h"
#include "boleto/gbcobranca.h"

using namespace teste;
using boleto::TgbTitulo;

namespace {

// One row of caixas_boleto.tsv. An expected agency box starting with "!" means formatting must be
// refused, naming the field that follows the "!".
struct CasoCaixas {
    std::string nome, banco, ajustes;
    std::string esperado[5];  // agency/code, nosso numero, carteira, kind, bank use
};

// Defaults passed in: a box the bank leaves alone shows one of these.
const std::string kPadroes[5] = {"AGDEF", "NNDEF", "CDEF", "EDEF", "UDEF"};

std::vector<CasoCaixas> LerCasos() {
    std::ifstream f(std::string(RELP_TEST_DATA) + "/caixas_boleto.tsv");
    std::vector<CasoCaixas> casos;
    std::string linha;
    while (std::getline(f, linha)) {
        if (linha.empty() || linha[0] == '#') continue;
        std::vector<std::string> col;
        std::size_t i = 0;
        // Pushes each column that ends in a tab. For "a\tb\tc" this gives a and b, and the line
        // below adds c.
        for (std::size_t tab; (tab = linha.find('\t', i)) != std::string::npos; i = tab + 1)
            col.push_back(linha.substr(i, tab - i));
        col.push_back(linha.substr(i));
        if (col.size() != 8) throw std::runtime_error("caixas_boleto.tsv: 8 campos esperados em: " + linha);
        CasoCaixas c{col[0], col[1], col[2] == "-" ? "" : col[2], {}};
        for (int k = 0; k < 5; ++k) {
            const std::string& v = col[static_cast<std::size_t>(3 + k)];
            if (v.size() < 2 || v.front() != '"' || v.back() != '"')
                throw std::runtime_error("caixas_boleto.tsv: texto sem aspas em " + c.nome);
            c.esperado[k] = v.substr(1, v.size() - 2);
        }
        casos.push_back(std::move(c));
    }
    return casos;
}

// Static, so the file is read once and shared by the instantiation and the bank count.
const std::vector<CasoCaixas>& Casos() {
    static const std::vector<CasoCaixas> casos = LerCasos();
    return casos;
}

// Maps the enum names as written in the file. An unknown name throws, failing the whole read.
boleto::TEspecieDocumento EspeciePorNome(const std::string& nome) {
    static const std::pair<const char*, boleto::TEspecieDocumento> nomes[] = {
        {"edOutros", boleto::edOutros},
        {"edFatura", boleto::edFatura},
        {"edRecibo", boleto::edRecibo},
        {"edDuplicataMercantil", boleto::edDuplicataMercantil},
        {"edDuplicataMercantialIndicacao", boleto::edDuplicataMercantialIndicacao},
        {"edDuplicataServicoIndicacao", boleto::edDuplicataServicoIndicacao}};
    for (auto [n, e] : nomes)
        if (nome == n) return e;
    throw std::runtime_error("espécie desconhecida no caso: " + nome);
}

// Applies "field=value" pairs separated by ";". For example, "DigitoConta=;NossoNumero=12" empties
// DigitoConta and sets NossoNumero to "12". The numeric fields go through stoi, which throws on
// text.
void Ajustar(TgbTitulo& t, const std::string& ajustes) {
    auto& ced = t.Cedente();
    auto& conta = ced.ContaBancaria();
    std::size_t i = 0;
    while (i < ajustes.size()) {
        // Without a further ";", find gives npos and min clamps it to the end, so the last pair
        // runs to the end of the text.
        const std::size_t fim = std::min(ajustes.find(';', i), ajustes.size());
        const std::string par = ajustes.substr(i, fim - i);
        i = fim + 1;
        const std::size_t eq = par.find('=');
        const std::string campo = par.substr(0, eq), valor = par.substr(eq + 1);
        if (campo == "CodigoAgencia") conta.CodigoAgencia = valor;
        else if (campo == "DigitoConta") conta.DigitoConta = valor;
        else if (campo == "UsoBanco") conta.UsoBanco = valor;
        else if (campo == "BancoCorrespondente") conta.BancoCorrespondente = valor;
        else if (campo == "ImprimirDigitoBoleto") conta.ImprimirDigitoBoleto = std::stoi(valor);
        else if (campo == "NossoNumeroRegraPadrao") conta.NossoNumeroRegraPadrao = std::stoi(valor);
        else if (campo == "CodigoCedente") ced.CodigoCedente = valor;
        else if (campo == "CodigoConvenio") ced.CodigoConvenio = valor;
        else if (campo == "Cedente7posicoes") ced.Cedente7posicoes = valor == "1";
        else if (campo == "CobrancaRegistrada") t.CobrancaRegistrada = std::stoi(valor);
        else if (campo == "EspecieDocumento") t.EspecieDocumento = EspeciePorNome(valor);
        else if (campo == "NossoNumero") t.NossoNumero = valor;
        else if (campo == "Carteira") t.Carteira = valor;
        else if (campo == "NumeroConta") conta.NumeroConta = valor;
        else throw std::runtime_error("campo de ajuste desconhecido: " + campo);
    }
}

// The search resumes after the inserted value, so a value that contains the mark is not replaced
// again.
void Trocar(std::string& s, const std::string& marca, const std::string& valor) {
    for (auto p = s.find(marca); p != std::string::npos; p = s.find(marca, p + valor.size())) s.replace(p, marca.size(), valor);
}

// Expected text with its marks replaced; {M10:..} and {M11:..} by the independent routines.
std::string Expandir(std::string s, const TgbTitulo& t) {
    // {DV} becomes the digit the slip computes itself, and {Y2} becomes "26", the year of the
    // clock set by the test. Each box mark becomes the default that box started with.
    Trocar(s, "{DV}", t.DigitoNossoNumero());
    Trocar(s, "{Y2}", "26");
    const char* nomes[5] = {"{AG}", "{NN}", "{CART}", "{ESP}", "{USO}"};
    for (int k = 0; k < 5; ++k) Trocar(s, nomes[k], kPadroes[k]);
    // Each {M10:digits} or {M11:digits} becomes D of the independent routine over those digits.
    // The search restarts from the beginning because each replacement removes its mark.
    for (const std::string marca : {"{M10:", "{M11:"}) {
        for (auto p = s.find(marca); p != std::string::npos; p = s.find(marca)) {
            const auto fim = s.find('}', p);
            const std::string digitos = s.substr(p + marca.size(), fim - p - marca.size());
            s.replace(p, fim - p + 1, D(marca == "{M10:" ? M10(digitos) : M11(digitos, 9)));
        }
    }
    return s;
}

// Lets gtest print a case by its name.
void PrintTo(const CasoCaixas& c, std::ostream* os) { *os << c.nome; }

class Caixas : public ::testing::TestWithParam<CasoCaixas> {};

// The clock is fixed so that year-dependent text matches {Y2}. UsoBanco is given surrounding
// spaces, so the expected texts show how each bank handles them.
TEST_P(Caixas, FormatarBoleto) {
    const CasoCaixas& c = GetParam();
    rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 4); });
    TgbTitulo t;
    Preencher(t, c.banco);
    t.Cedente().ContaBancaria().UsoBanco = " U1 ";
    Ajustar(t, c.ajustes);
    std::string caixas[5] = {kPadroes[0], kPadroes[1], kPadroes[2], kPadroes[3], kPadroes[4]};
    // Tests whether the expected text starts with "!".
    if (c.esperado[0].rfind("!", 0) == 0) {
        try {
            boleto::DespacharFormatarBoleto(t, caixas[0], caixas[1], caixas[2], caixas[3], caixas[4]);
            ADD_FAILURE() << "a number wider than its box was formatted";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Valor grande demais em " + c.esperado[0].substr(1) +
                                                 " do título (Nosso número: " + t.NossoNumero +
                                                 " / Seu número: ): o boleto não foi gerado");
        }
        // A refused slip must leave all five boxes at their defaults.
        for (int k = 0; k < 5; ++k) EXPECT_EQ(caixas[k], kPadroes[k]) << "a box half-replaced";
        // Restored before the early return so later tests see the real clock.
        rtl::SetLocalClock(nullptr);
        return;
    }
    EXPECT_TRUE(boleto::DespacharFormatarBoleto(t, caixas[0], caixas[1], caixas[2], caixas[3], caixas[4]));
    const char* nomes[5] = {"agência/código", "nosso número", "carteira", "espécie", "uso do banco"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(caixas[k], Expandir(c.esperado[k], t)) << nomes[k];
    rtl::SetLocalClock(nullptr);
}

// Each test is named after its case name from the file.
INSTANTIATE_TEST_SUITE_P(Bancos, Caixas, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<CasoCaixas>& i) { return i.param.nome; });

// The file must cover 28 distinct bank codes.
TEST(Caixas, TodosOs28BancosTemCaso) {
    std::set<std::string> bancos;
    for (const auto& c : Casos()) bancos.insert(c.banco);
    EXPECT_EQ(bancos.size(), 28u);
}

// Rule P: M11Resto(…, 7) over carteira and nosso número gives "P" for remainder 1, "0" for
// remainder 0, and otherwise 11 − r, so a remainder of 10 gives "1". Banks 329 and 457 must agree
// with bank 237. Bank 094 uses a nosso número one digit shorter.
TEST(Digito, RegraPDaPParaRestoUmEZeroParaRestoZero) {
    bool viuP = false, viu0 = false, viuOutro = false;
    for (int n = 0; n < 200; ++n) {
        TgbTitulo t;
        Preencher(t, "237");
        t.NossoNumero = std::to_string(n);
        const int r = M11Resto(Z(t.Carteira, 2) + Z(t.NossoNumero, 11), 7);
        const std::string esperado = r == 1 ? "P" : r == 0 ? "0" : D(11 - r);
        EXPECT_EQ(t.DigitoNossoNumero(), esperado) << n;
        viuP = viuP || r == 1;
        viu0 = viu0 || r == 0;
        // Records that remainder 10 occurred, so that case is known to be covered.
        viuOutro = viuOutro || r == 10;
        for (const char* b : {"329", "457"}) {
            t.Cedente().ContaBancaria().Banco().SetCodigo(b);
            EXPECT_EQ(t.DigitoNossoNumero(), esperado) << b << " " << n;
        }
        t.Cedente().ContaBancaria().Banco().SetCodigo("094");
        const int r94 = M11Resto(Z(t.Carteira, 2) + Z(t.NossoNumero, 10), 7);
        EXPECT_EQ(t.DigitoNossoNumero(), r94 == 1 ? "P" : r94 == 0 ? "0" : D(11 - r94));
    }
    // Fails unless the remainders 1, 0 and 10 were each seen, so the three branches above are all
    // exercised.
    EXPECT_TRUE(viuP && viu0 && viuOutro);
}

// The digit input for correspondents 320 and 422 differs. For 422 it carries "31", the same year
// the clock gives and the free field shows at positions 25 and 26.
TEST(Digito, Bradesco320E422) {
    rtl::SetLocalClock([] { return rtl::EncodeDate(2031, 1, 2); });
    TgbTitulo t;
    Preencher(t, "237");
    auto regraP = [](const std::string& s) {
        const int r = M11Resto(s, 7);
        return r == 1 ? std::string("P") : r == 0 ? std::string("0") : D(11 - r);
    };
    t.Cedente().ContaBancaria().BancoCorrespondente = "320";
    EXPECT_EQ(t.DigitoNossoNumero(), regraP("09" "45" "012345678"));
    t.Cedente().ContaBancaria().BancoCorrespondente = "422";
    EXPECT_EQ(t.DigitoNossoNumero(), regraP("09" "31" "12345678" "9"));
    // The free field's year follows the clock.
    EXPECT_EQ(t.CodigoBarra()->Codigo.substr(25, 2), "31");
    rtl::SetLocalClock(nullptr);
}

// The first digit is M10 of the key. If the remainder of key plus that digit is 1, the digit is
// raised modulo 10 (9 becomes 0) and the remainder is taken again. The second digit is 0 for
// remainder 0 and otherwise 11 − r. The 23-digit key plus its two digits gives 25.
TEST(Digito, Banestes021DuploDigitoComIncremento) {
    // Find keys whose first digit is raised (remainder 1) and check the pair by hand.
    int incrementos = 0;
    for (int n = 0; n < 300; ++n) {
        const std::string k = Z(std::to_string(n * 37), 8) + "00000678901" "4" "021";
        const int d1 = M10(k);
        int esperadoD1 = d1;
        int r = M11Resto(k + D(d1), 7);
        if (r == 1) {
            ++incrementos;
            esperadoD1 = (d1 + 1) % 10;
            r = M11Resto(k + D(esperadoD1), 7);
            // After the increment, a remainder of 1 must not recur.
            ASSERT_NE(r, 1);
        }
        const std::string esperado = D(esperadoD1) + D(r == 0 ? 0 : 11 - r);
        EXPECT_EQ(boleto::DuploDigitoASBACE(k), esperado) << k;
        // Modulo11ASBACE writes the raised first digit back through its reference argument.
        int d = d1;
        boleto::Modulo11ASBACE(k, d);
        EXPECT_EQ(d, esperadoD1);  // the caller's digit keeps the increment
    }
    EXPECT_GT(incrementos, 0);

    // The nosso-número pair for bank 021 uses M11 twice instead: the second digit is taken over
    // the number with its first digit appended.
    TgbTitulo t;
    Preencher(t, "021");
    const std::string nn = Z(t.NossoNumero, 8);
    const int d1 = M11(nn, 9);
    EXPECT_EQ(t.DigitoNossoNumero(), D(d1) + D(M11(nn + D(d1), 10)));
}

// The 21 digits are weighted position by position, and the digit is 10 minus the last digit of the
// sum. A sum of 143 gives 7, and a sum ending in 0 gives 0.
TEST(Digito, Rural453ComplementoDoPonderado) {
    for (const char* nn : {"0000000", "1", "2345678", "9999999", "5"}) {
        TgbTitulo t;
        Preencher(t, "453");
        t.NossoNumero = nn;
        const std::string s = "1234" "12" "3456789" "4" + Z(nn, 7);
        const std::string pesos = "019731973197319731973";
        int soma = 0;
        for (std::size_t i = 0; i < s.size(); ++i) soma += (s[i] - '0') * (pesos[i] - '0');
        EXPECT_EQ(t.DigitoNossoNumero(), D(soma % 10 == 0 ? 0 : 10 - soma % 10)) << nn;
    }
}

// A letter in the nosso número surfaces as EConvertError, both from the digit and from the box
// formatting. The boxes keep their old texts.
TEST(Digito, CaractereNaoNumericoChegaAoChamador) {
    TgbTitulo t;
    Preencher(t, "341");
    t.Cedente().CodigoCedente = "54321";
    t.NossoNumero = "12A45678";
    EXPECT_THROW(t.DigitoNossoNumero(), rtl::EConvertError);
    std::string ag = "a", nn = "n", cart = "c", esp = "e", uso = "u";
    EXPECT_THROW(boleto::DespacharFormatarBoleto(t, ag, nn, cart, esp, uso), rtl::EConvertError);
    EXPECT_EQ(ag + nn + cart + esp + uso, "anceu");  // nothing half-replaced
}

}  // namespace
