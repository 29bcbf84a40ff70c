// The five slip boxes each bank formats, and the nosso-numero digits whose rules have edge cases
// (Rule P's "P", bank 021's double digit with its increment, bank 453's complement).
#include <gtest/gtest.h>

#include <functional>

#include "apoio.h"
#include "boleto/banks/rotinas_bancos.h"
#include "boleto/despacho.h"
#include "boleto/gbcobranca.h"

using namespace teste;
using boleto::TgbTitulo;

namespace {

struct CasoCaixas {
    std::string nome, banco;
    std::function<void(TgbTitulo&)> ajuste;
    // Expected agency/code, nosso numero, carteira, kind, bank use; "{DV}" is the slip's digit,
    // "{Y2}" the clock's two-digit year.
    std::string ag, nn, cart, esp, uso;
};

std::string Expandir(std::string s, const TgbTitulo& t) {
    for (auto [marca, valor] : {std::pair<std::string, std::string>{"{DV}", t.DigitoNossoNumero()}, {"{Y2}", "26"}}) {
        for (auto p = s.find(marca); p != std::string::npos; p = s.find(marca)) s.replace(p, marca.size(), valor);
    }
    return s;
}

// Defaults passed in: every "unchanged" cell shows as one of these.
const std::string kAg = "AGDEF", kNN = "NNDEF", kCart = "CDEF", kEsp = "EDEF", kUso = "UDEF";

const std::vector<CasoCaixas>& Casos() {
    static const std::vector<CasoCaixas> c = {
        {"001", "001", nullptr, "1234-5/07654321-3", "00012345678", "09", "DM", "U1"},
        {"001_digito", "001", [](TgbTitulo& t) { t.Cedente().ContaBancaria().ImprimirDigitoBoleto = 1; },
         "1234-5/07654321-3", "00012345678-{DV}", "09", "DM", "U1"},
        {"001_convenio7", "001", [](TgbTitulo& t) { t.Cedente().CodigoConvenio = "1234567"; },
         "1234-5/07654321-3", "00000000012345678", "09", "DM", "U1"},
        {"004", "004", nullptr, "1234-5/7654321-3", "2345678-{DV}", "09", "DM", "U1"},
        {"021", "021", nullptr, "1234/00007654321-3", "12345678-{DV}", "09", "DM", "U1"},
        {"033", "033", nullptr, "1234/7654321", "000012345678-{DV}", "009", "DM", "U1"},
        {"033_cedente9", "033", [](TgbTitulo& t) { t.Cedente().CodigoCedente = "87654321"; },
         "1234/087654321", "000012345678-{DV}", "009", "DM", "U1"},
        {"094", "094", nullptr, "1234-5/7654321-3", "0012345678-{DV}", "09", "DM", "00000U1"},
        {"104", "104", nullptr, "1234/654321-3", "00000000012345678-{DV}", "09", "RC", "U1"},
        {"104_outros", "104", [](TgbTitulo& t) { t.EspecieDocumento = boleto::edOutros; },
         "1234/654321-3", "00000000012345678-{DV}", "09", "", "U1"},
        {"104_cedente7", "104", [](TgbTitulo& t) {
             t.Cedente().Cedente7posicoes = true;
             t.EspecieDocumento = boleto::edDuplicataMercantialIndicacao;
         },
         "1234/7654321-3", "00000000012345678-{DV}", "09", "DMI", "U1"},
        {"212", "212", nullptr, "01234/076543213", "12345/009/0012345678-{DV}", "009", "DM", "U1"},
        {"224", "224", nullptr, "1234/0076543213", "1234/009/0012345678-{DV}", "009", "DM", " U1 "},
        {"237", "237", nullptr, "1234-5/7654321-3", "09/00012345678-{DV}", "09", "DM", " U1 "},
        {"237_regra_padrao", "237", [](TgbTitulo& t) { t.Cedente().ContaBancaria().NossoNumeroRegraPadrao = 1; },
         "1234-5/7654321-3", "009/1234/2345678-{DV}", "009", "DM", "00000U1"},
        {"237_regra_padrao_sem_uso", "237", [](TgbTitulo& t) {
             t.Cedente().ContaBancaria().NossoNumeroRegraPadrao = 1;
             t.Cedente().ContaBancaria().UsoBanco = "";
         },
         "1234-5/7654321-3", "009/1234/2345678-{DV}", "009", "DM", kUso},
        {"237_corr422_sem_uso", "237", [](TgbTitulo& t) {
             t.Cedente().ContaBancaria().BancoCorrespondente = "422";
             t.Cedente().ContaBancaria().UsoBanco = "  ";
         },
         // A = Modulo11Alternativo("12345678"): sum 2*8+3*7+...+9*1 = 156, r 2, digit 9.
         "1234-5/7654321-3", "09/{Y2}123456789-{DV}", "09", "DM", "CIP130"},
        {"237_cedente_longo", "237", [](TgbTitulo& t) { t.Cedente().CodigoCedente = "123456789"; },
         "1234-5/123456789-3", "09/00012345678-{DV}", "09", "DM", " U1 "},
        {"246", "246", nullptr, "01234/076543213", "12345/009/0012345678-{DV}", "009", "DM", "U1"},
        {"275", "275", nullptr, "1234/0067890-1", "000000012345678-{DV}", "9", "", "U1"},
        {"329", "329", nullptr, "1234/7654321-3", "00012345678-{DV}", "009", "DM", "00000U1"},
        {"329_sem_uso", "329", [](TgbTitulo& t) { t.Cedente().ContaBancaria().UsoBanco = ""; },
         "1234/7654321-3", "00012345678-{DV}", "009", "DM", kUso},
        {"341", "341", nullptr, "1234/54321-3", "009/12345678-{DV}", "009", "DM", "U1"},
        // M = Modulo10("0000012345678" "1234" "7654321").
        {"347", "347", nullptr, "1234.7654321." + D(M10("000001234567812347654321")), "0000012345678", "09", "05", "U1"},
        {"347_servico", "347", [](TgbTitulo& t) { t.EspecieDocumento = boleto::edDuplicataServicoIndicacao; },
         "1234.7654321." + D(M10("000001234567812347654321")), "0000012345678", "09", "08", "U1"},
        {"356", "356", nullptr, "1234/0067890-" + D(M10("234567812340067890")), "2345678", "09", "DM", "U1"},
        {"399", "399", nullptr, "1234/67890-01", "0012345678-{DV}", kCart, "", "U1"},
        {"399_sem_registro", "399", [](TgbTitulo& t) { t.CobrancaRegistrada = 0; }, kAg, kNN, kCart, "", kUso},
        {"399_registrada2", "399", [](TgbTitulo& t) { t.CobrancaRegistrada = 2; }, kAg, kNN, kCart, "", kUso},
        {"399_corr637", "399", [](TgbTitulo& t) {
             t.Cedente().ContaBancaria().BancoCorrespondente = "637";
             t.Cedente().ContaBancaria().DigitoConta = "5";
         },
         "1234/067890-5", "0012345678-{DV}", kCart, "", "U1"},
        {"409", "409", nullptr, "1234-5/654321-3",
         "1/0012345678{DV}/" + D(M11("10012345678" + D(M11("0012345678", 9)), 9)), "09 ", "DM", "U1"},
        {"409_agencia3", "409", [](TgbTitulo& t) { t.Cedente().ContaBancaria().CodigoAgencia = "123"; },
         " 123-5/654321-3", "1/0012345678{DV}/" + D(M11("10012345678" + D(M11("0012345678", 9)), 9)), "09 ", "DM",
         "U1"},
        {"422", "422", nullptr, "01234/07654321-3", "12345678-{DV}", "09", "DM", "U1"},
        {"453", "453", nullptr, "1234 02.0067890-1", "2345678-{DV}", "CV", "DM", "00000000U1"},
        {"457", "457", nullptr, "1234-5/7654321-3", "09/00012345678-{DV}", "09", "DM", " U1 "},
        {"479", "479", [](TgbTitulo& t) { t.Cedente().ContaBancaria().CodigoAgencia = "12"; },
         "12/7654321", "      12345678-{DV}", "09 ", "DM", "U1"},
        {"604", "604", nullptr, "12345/076543213", "12345/009/0012345678-{DV}", "009", "DM", "U1"},
        {"643", "643", nullptr, "1234/7654321", "1234/009/0012345678{DV}", "009", "DM", " U1 "},
        {"653", "653", nullptr, "1234/007654321-3", "12345678", "009", "DM", "U1"},
        {"707", "707", nullptr, "1234-5/7654321-3", "12345/009/0012345678-{DV}", "009", "DM", " U1 "},
        {"745_recibo", "745", nullptr, "1234/000123456", "0012345678-{DV}", kCart, kEsp, "U1"},
        {"745_duplicata", "745", [](TgbTitulo& t) { t.EspecieDocumento = boleto::edDuplicataMercantil; },
         "1234/000123456", "0012345678-{DV}", kCart, "DM", "U1"},
        {"748", "748", nullptr, "1234.07.54321", "12/345678-{DV}", "009", "DM", "00000U1"},
        {"756", "756", nullptr, "1234/6543213", "2345678", "9", "DM", "U1"},
        {"756_digito", "756", [](TgbTitulo& t) {
             t.Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;
             t.Cedente().CodigoCedente = "0001234";
         },
         "1234/0012343", "2345678-{DV}", "9", "DM", "U1"},
    };
    return c;
}

class Caixas : public ::testing::TestWithParam<CasoCaixas> {};

TEST_P(Caixas, FormatarBoleto) {
    const CasoCaixas& c = GetParam();
    rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 4); });
    TgbTitulo t;
    Preencher(t, c.banco);
    t.Cedente().ContaBancaria().UsoBanco = " U1 ";
    if (c.ajuste) c.ajuste(t);
    std::string ag = kAg, nn = kNN, cart = kCart, esp = kEsp, uso = kUso;
    EXPECT_TRUE(boleto::DespacharFormatarBoleto(t, ag, nn, cart, esp, uso));
    EXPECT_EQ(ag, Expandir(c.ag, t));
    EXPECT_EQ(nn, Expandir(c.nn, t));
    EXPECT_EQ(cart, c.cart);
    EXPECT_EQ(esp, c.esp);
    EXPECT_EQ(uso, c.uso);
    rtl::SetLocalClock(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bancos, Caixas, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<CasoCaixas>& i) { return i.param.nome; });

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
        viuOutro = viuOutro || r == 10;
        for (const char* b : {"329", "457"}) {
            t.Cedente().ContaBancaria().Banco().SetCodigo(b);
            EXPECT_EQ(t.DigitoNossoNumero(), esperado) << b << " " << n;
        }
        t.Cedente().ContaBancaria().Banco().SetCodigo("094");
        const int r94 = M11Resto(Z(t.Carteira, 2) + Z(t.NossoNumero, 10), 7);
        EXPECT_EQ(t.DigitoNossoNumero(), r94 == 1 ? "P" : r94 == 0 ? "0" : D(11 - r94));
    }
    EXPECT_TRUE(viuP && viu0 && viuOutro);
}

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
            ASSERT_NE(r, 1);
        }
        const std::string esperado = D(esperadoD1) + D(r == 0 ? 0 : 11 - r);
        EXPECT_EQ(boleto::DuploDigitoASBACE(k), esperado) << k;
        int d = d1;
        boleto::Modulo11ASBACE(k, d);
        EXPECT_EQ(d, esperadoD1);  // the caller's digit keeps the increment
    }
    EXPECT_GT(incrementos, 0);

    TgbTitulo t;
    Preencher(t, "021");
    const std::string nn = Z(t.NossoNumero, 8);
    const int d1 = M11(nn, 9);
    EXPECT_EQ(t.DigitoNossoNumero(), D(d1) + D(M11(nn + D(d1), 10)));
}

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

TEST(Digito, CaractereNaoNumericoChegaAoChamador) {
    TgbTitulo t;
    Preencher(t, "341");
    t.NossoNumero = "12A45678";
    EXPECT_THROW(t.DigitoNossoNumero(), rtl::EConvertError);
    std::string ag = "a", nn = "n", cart = "c", esp = "e", uso = "u";
    EXPECT_THROW(boleto::DespacharFormatarBoleto(t, ag, nn, cart, esp, uso), rtl::EConvertError);
    EXPECT_EQ(ag + nn + cart + esp + uso, "anceu");  // nothing half-replaced
}

}  // namespace
