// Check digits, the due-date factor, the fixed-width formatter and leading-zero removal.
#include <gtest/gtest.h>

#include <string>

#include "apoio.h"
#include "boleto/rotinas.h"
#include "platform/rtl/exception.h"

using namespace boleto;

namespace {

TEST(Modulo10, DigitosDosProdutosSomados) {
    EXPECT_EQ(Modulo10("5"), "9");  // 5 x 2 = 10 adds 1 + 0
    EXPECT_EQ(Modulo10(""), "0");   // 10 - 0 becomes 0
    EXPECT_EQ(Modulo10("0019373700"), "4");  // 0+0+5+3+5+3+9+1 = 26
    // Against the independent routine over many inputs, including every final-digit case.
    for (int n = 0; n < 3000; n += 7) {
        const std::string s = teste::Z(std::to_string(n * 7919), 9);
        EXPECT_EQ(Modulo10(s), teste::D(teste::M10(s))) << s;
    }
}

TEST(Modulo11, RestosZeroUmEDez) {
    EXPECT_EQ(Modulo11("0", 9, false), "0");
    EXPECT_EQ(Modulo11("0", 9, true), "0");
    // "5" with weight 2 gives 10: remainder 10 with the flag, 11 - 10 = 1 without.
    EXPECT_EQ(Modulo11("5", 9, true), "10");
    EXPECT_EQ(Modulo11("5", 9, false), "1");
    // "6" gives 12, remainder 1: 11 - 1 = 10 exceeds 9, so 0.
    EXPECT_EQ(Modulo11("6", 9, false), "0");
    EXPECT_EQ(Modulo11("6", 9, true), "1");
    EXPECT_EQ(Modulo11Base9("6"), "0");
}

TEST(Modulo11, CicloDePesosPelaBase) {
    // Nine ones: base 9 weights 2..9 then 2 sum to 46 (r 2); base 7 weights 2..7,2,3,4 sum to 36 (r 3).
    EXPECT_EQ(Modulo11("111111111", 9, true), "2");
    EXPECT_EQ(Modulo11("111111111", 7, true), "3");
    EXPECT_EQ(Modulo11("111111111", 10, true), teste::D(teste::M11Resto("111111111", 10)));
    for (int n = 1; n < 4000; n += 13) {
        const std::string s = std::to_string(n * 104729);
        for (int base : {7, 9})
            EXPECT_EQ(Modulo11(s, base, false), teste::D(teste::M11(s, base))) << s << " base " << base;
    }
}

// Digits are summed eight at a time: every length around the word size and past the point where
// the word sums are emptied (28 words) agrees with the independent routine, and a non-digit
// anywhere, in a whole word or in the first digits, is still refused.
TEST(Modulo11, TextosLongosEPalavrasDeOito) {
    std::string s;
    for (int n = 0; n <= 260; ++n) {
        for (int base : {7, 9})
            ASSERT_EQ(Modulo11(s, base, true), teste::D(teste::M11Resto(s, base))) << n << " dígitos, base " << base;
        s.insert(s.begin(), static_cast<char>('0' + (n * 7 + 3) % 10));
    }
    const std::string noves(230, '9');
    EXPECT_EQ(Modulo11(noves, 9, true), teste::D(teste::M11Resto(noves, 9)));
    for (std::size_t i = 0; i < 43; ++i)
        for (char ruim : {'/', ':', ' ', '\x80'}) {
            std::string t(43, '5');
            t[i] = ruim;
            EXPECT_THROW(Modulo11(t, 9, false), rtl::EConvertError) << i;
        }
}

TEST(Digitos, TextosDeDigitosEValores) {
    for (std::size_t i = 0; i < 20; ++i)
        for (int b = 0; b < 256; ++b) {
            std::string t(20, '7');
            t[i] = static_cast<char>(b);
            ASSERT_EQ(SoDigitos(t.data(), t.size()), b >= '0' && b <= '9') << i << " " << b;
        }
    std::string n;
    for (int k = 1; k <= 18; ++k) {
        n += static_cast<char>('0' + (k * 3) % 10);
        EXPECT_EQ(ValorDigitos(n.data(), n.size()), std::stoull(n)) << n;
    }
    EXPECT_EQ(ValorDigitos("000000000000012345", 18), 12345u);
}

TEST(Modulo11Alternativo, RestoZeroDaUmRestoUmDaZero) {
    EXPECT_EQ(Modulo11Alternativo("0", 9, false), "1");
    EXPECT_EQ(Modulo11("0", 9, false), "0");
    EXPECT_EQ(Modulo11Alternativo("6", 9, false), "0");
    EXPECT_EQ(Modulo11Alternativo("5", 9, false), "1");
    EXPECT_EQ(Modulo11Alternativo("5", 9, true), "10");
    EXPECT_EQ(Modulo11Alternativo("2", 9, false), "7");  // 4 → 11 - 4
}

TEST(Modulo10Ponderado, PesosDaEsquerdaESemComplemento) {
    // Weights 0 1 9 7 3 ...: "11111" sums 0+1+9+7+3 = 20 → 0; "01" gives 1.
    EXPECT_EQ(Modulo10Ponderado("11111"), "0");
    EXPECT_EQ(Modulo10Ponderado("01"), "1");
    EXPECT_EQ(Modulo10Ponderado("2"), "0");
    EXPECT_EQ(Modulo10Ponderado("0012"), "3");  // 9 + 14 = 23
    EXPECT_THROW(Modulo10Ponderado(std::string(22, '1')), rtl::Exception);
}

TEST(Digitos, CaractereNaoNumericoEhErroDeConversao) {
    EXPECT_THROW(Modulo10("12A"), rtl::EConvertError);
    EXPECT_THROW(Modulo11("1 2", 9, false), rtl::EConvertError);
    EXPECT_THROW(Modulo11Alternativo("-1", 9, false), rtl::EConvertError);
    EXPECT_THROW(Modulo10Ponderado("x"), rtl::EConvertError);
}

TEST(FatorVencimento, DiasDesdeABase) {
    EXPECT_EQ(FatorVencimento(rtl::EncodeDate(1997, 10, 8)), "1");
    EXPECT_EQ(FatorVencimento(rtl::EncodeDate(2000, 7, 3)), "1000");
    EXPECT_EQ(FatorVencimento(rtl::EncodeDate(2000, 7, 3) + 0.75), "1000");  // the time of day is dropped
    EXPECT_EQ(FatorVencimento(rtl::EncodeDate(2025, 2, 21)), "9999");
    EXPECT_EQ(FatorVencimento(rtl::EncodeDate(2025, 2, 22)), "10000");  // no wrap here
    EXPECT_EQ(FatorVencimento(rtl::EncodeDate(1997, 10, 1)), "-6");
    EXPECT_EQ(FatorVencimento(0), "-35710");
}

struct CasoFormatar {
    std::string texto;
    int tamanho;
    bool esquerda;
    char fill;
    std::string esperado;
};

TEST(Formatar, Tabela) {
    const CasoFormatar casos[] = {
        {"Ação", 6, true, ' ', "ACAO  "},          // characters, not bytes
        {"12345", 3, false, '0', "345"},           // right-aligned cuts on the left
        {"12345", 3, true, '0', "123"},            // left-aligned cuts on the right
        {"", 8, false, '0', "00000000"},
        {"41", 5, true, '-', "41   "},             // "-" is no fill: blanks
        {"7", 3, false, 'x', "XX7"},               // a letter fill is upper-cased at the end
        {"  ab  ", 4, false, '0', "00AB"},         // trimmed before counting
        {"ÇÉÍÕÜñ", 6, true, ' ', "CEIOUN"},
        {"àáâãä", 5, true, ' ', "AAAAA"},
        {"Åæø°ºª", 6, true, '0', "      "},       // outside the table: spaces (not fill)
        {"a\tb?c", 5, true, ' ', "A B C"},         // a tab and "?" are not allowed
        {"R$ 1,00 (x)", 11, true, ' ', "R$ 1,00 (X)"},
        {"São Paulo", 3, false, ' ', "ULO"},
        {"abc", 0, true, ' ', ""},
        {"\xC3", 2, true, ' ', "  "},              // a broken UTF-8 byte is one character
    };
    for (const auto& c : casos)
        EXPECT_EQ(Formatar(c.texto, c.tamanho, c.esquerda, c.fill), c.esperado) << "[" << c.texto << "]";
}

TEST(RemoverZerosEsquerda, Casos) {
    EXPECT_EQ(RemoverZerosEsquerda("000"), "");
    EXPECT_EQ(RemoverZerosEsquerda("0A12"), "12");
    EXPECT_EQ(RemoverZerosEsquerda("00-0012"), "-0012");
    EXPECT_EQ(RemoverZerosEsquerda("000120"), "120");
    EXPECT_EQ(RemoverZerosEsquerda(""), "");
}

TEST(FormatarMascara, MascarasDoRelatorio) {
    EXPECT_EQ(FormatarMascara("!000\\.000\\.000\\-00;0; ", "12345678901"), "123.456.789-01");
    EXPECT_EQ(FormatarMascara("!##\\.###\\.###\\/####\\-##;0; ", "12345678000199"), "12.345.678/0001-99");
    EXPECT_EQ(FormatarMascara("#####\\-##;0; ", "29100000"), "29100-000");
}

}  // namespace
