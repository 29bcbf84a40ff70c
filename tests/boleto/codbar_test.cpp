// The 44-digit code around the free field: factor, value, general check digit, the ASBACE key,
// the limits that cannot be coded, and the digitable line and bar image derived from a code.
#include <gtest/gtest.h>

#include "apoio.h"
#include "boleto/codbar.h"
#include "boleto/gbcobranca.h"
#include "platform/rtl/exception.h"

using namespace teste;
using boleto::TgbTitulo;

namespace {

// Runs f and returns the message of the rtl::Exception it throws, or "(sem erro)" when it returns
// normally. Exceptions of any other type are not caught here, so they escape to the test.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "(sem erro)";
}

// ValorDocumento is kept in ten-thousandths of a real, so 10000 is one real and shows as 100 cents
// in positions 9 to 18. The factor for this date occupies positions 5 to 8. Only the free field,
// from position 19, is taken from the code under test; the rest must match what Barra assembles
// from the given parts.
TEST(CodigoBarra, Banco001Em3DeJulhoDe2000ComUmReal) {
    TgbTitulo t;
    Preencher(t, "1");
    t.DataVencimento = rtl::EncodeDate(2000, 7, 3);
    t.ValorDocumento.scaled = 10000;
    const std::string c = t.CodigoBarra()->Codigo;
    ASSERT_EQ(c.size(), 44u);
    EXPECT_EQ(c.substr(0, 4), "0019");
    EXPECT_EQ(c.substr(5, 14), "1000" "0000000100");
    EXPECT_EQ(c, Barra("001", "1000", "0000000100", c.substr(19)));
}

// One due date and the four digits its factor must show.
struct CasoFator {
    rtl::TDateTime data;
    std::string fator;
};

// Day 07/10/1997 is factor 0 and each day adds one, so 03/07/2000 gives 1000. After 9999 on
// 21/02/2025 the count returns to 1000, which makes a cycle of 9000 days. A zero date also gives
// "0000", and a fraction of a day changes nothing.
TEST(CodigoBarra, FatorComReinicioEmMil) {
    const CasoFator casos[] = {
        {0, "0000"},                                   // no due date
        {rtl::EncodeDate(1997, 10, 7), "0000"},
        {rtl::EncodeDate(1997, 10, 8), "0001"},
        {rtl::EncodeDate(2000, 7, 2), "0999"},
        {rtl::EncodeDate(2000, 7, 3), "1000"},
        {rtl::EncodeDate(2000, 7, 4), "1001"},
        {rtl::EncodeDate(2025, 2, 21), "9999"},
        {rtl::EncodeDate(2025, 2, 22), "1000"},        // the cycle restarts
        {rtl::EncodeDate(2025, 2, 23), "1001"},
        {rtl::EncodeDate(2025, 2, 22) + 9000, "1000"},  // and again 9000 days later
        {rtl::EncodeDate(2025, 2, 21) + 0.9, "9999"},  // time of day ignored
    };
    // Only the factor comes from the case. Value and free field are copied from the produced code,
    // so Barra checks the factor together with the general digit.
    for (const auto& c : casos) {
        TgbTitulo t;
        Preencher(t, "341");
        t.DataVencimento = c.data;
        const std::string codigo = t.CodigoBarra()->Codigo;
        // On failure the date is printed, so the failing case can be identified.
        EXPECT_EQ(codigo.substr(5, 4), c.fator) << c.data;
        EXPECT_EQ(codigo, Barra("341", c.fator, codigo.substr(9, 10), codigo.substr(19)));
    }
}

// One day before the base is refused rather than coded as a negative factor. The message names the
// title by the nosso número set just above.
TEST(CodigoBarra, VencimentoAntesDaBaseNaoPodeSerCodificado) {
    TgbTitulo t;
    Preencher(t, "341");
    t.NossoNumero = "555";
    t.DataVencimento = rtl::EncodeDate(1997, 10, 6);
    EXPECT_EQ(Erro([&] { t.CodigoBarra(); }),
              "A data de vencimento do título 555 é anterior a 07/10/1997 e não pode ser representada no código de barras");
}

// A value in ten-thousandths of a real and the ten cents digits it must code to.
struct CasoValor {
    int64_t dezMilesimos;
    std::string campo;  // empty: out of the limits
};

// The cents are scaled/100, rounded half away from zero, so 10050 gives 100.5, which rounds to
// 101. Ten digits hold at most 9999999999 cents. 999999999950 rounds to 10000000000, which needs
// eleven digits and is refused, and so is any negative value.
TEST(CodigoBarra, ValorEmCentavosEDentroDosLimites) {
    const CasoValor casos[] = {
        {0, "0000000000"},
        {10050, "0000000101"},              // 1,005 rounds half away from zero
        {10049, "0000000100"},
        {999999999900LL, "9999999999"},    // 99.999.999,99
        {999999999949LL, "9999999999"},
        {999999999950LL, ""},              // 99.999.999,995 rounds to 100 million
        {1000000000000LL, ""},
        {-1, ""},
        {-10000, ""},
    };
    for (const auto& c : casos) {
        TgbTitulo t;
        Preencher(t, "237");
        t.ValorDocumento.scaled = c.dezMilesimos;
        // An empty expected field means a refusal. 12345678 is the nosso número the slip keeps
        // from Preencher, named the same way 555 was above.
        if (c.campo.empty()) {
            EXPECT_EQ(Erro([&] { t.CodigoBarra(); }), "Valor do título 12345678 fora dos limites do código de barras")
                << c.dezMilesimos;
        } else {
            EXPECT_EQ(t.CodigoBarra()->Codigo.substr(9, 10), c.campo) << c.dezMilesimos;
        }
    }
}

// The general digit at position 4 comes from a modulo-11 remainder over the other 43 digits.
// Remainders 0, 1 and 10 cannot give a single useful digit, and each of them must code as 1.
TEST(CodigoBarra, DigitoGeralNuncaEhZero) {
    // Walk values until the independent routine gives remainders 0, 1 and 10: all must code as "1".
    bool viu0 = false, viu1 = false, viu10 = false;
    // The search stops once all three remainders have been seen, and in any case by 399 cents.
    for (int64_t centavos = 1; centavos < 400 && !(viu0 && viu1 && viu10); ++centavos) {
        TgbTitulo t;
        Preencher(t, "001");
        // Converts whole cents into the ten-thousandth scale of ValorDocumento.
        t.ValorDocumento.scaled = centavos * 100;
        const std::string c = t.CodigoBarra()->Codigo;
        // Drops position 4 so the remainder is taken over the same 43 digits the digit covers.
        const int r = M11Resto(c.substr(0, 4) + c.substr(5), 9);
        if (r == 0 || r == 1 || r == 10) {
            EXPECT_EQ(c[4], '1') << "remainder " << r;
        }
        viu0 = viu0 || r == 0;
        viu1 = viu1 || r == 1;
        viu10 = viu10 || r == 10;
        EXPECT_EQ(c, Barra("001", c.substr(5, 4), c.substr(9, 10), c.substr(19)));
    }
    // Fails when the walk never met one of the remainders, so the check above cannot pass without
    // being exercised.
    EXPECT_TRUE(viu0 && viu1 && viu10);
}

// For bank 021 the 25-digit free field is also kept in ChaveASBACE. A refusal before the code is
// built leaves the previous key untouched, and building a code for another bank empties it.
TEST(CodigoBarra, ChaveASBACEDoBanco021ELimpaNosOutros) {
    TgbTitulo t;
    Preencher(t, "021");
    const std::string c = t.CodigoBarra()->Codigo;
    EXPECT_EQ(t.ChaveASBACE, c.substr(19));
    EXPECT_EQ(t.ChaveASBACE.size(), 25u);

    // An error before the code is built leaves the key alone.
    t.ValorDocumento.scaled = -1;
    // A negative value is refused before any code exists.
    EXPECT_THROW(t.CodigoBarra(), rtl::Exception);
    EXPECT_EQ(t.ChaveASBACE, c.substr(19));

    t.ValorDocumento.scaled = 100;
    t.Cedente().ContaBancaria().Banco().SetCodigo("1");
    t.CodigoBarra();
    EXPECT_EQ(t.ChaveASBACE, "");
}

// Each call returns its own object, so a caller that changes one result does not affect another.
TEST(CodigoBarra, CadaLeituraEhUmObjetoNovo) {
    TgbTitulo t;
    Preencher(t, "341");
    auto a = t.CodigoBarra();
    auto b = t.CodigoBarra();
    EXPECT_NE(a.get(), b.get());
    a->Codigo = "1";
    EXPECT_EQ(b->Codigo.size(), 44u);
}

// An unknown code and an empty code (shown padded as 000) are both refused by CodigoBarra and by
// the digit routines. Code 229 is looked up as 237 for slips and fails there, while Nome reports
// 229 itself.
TEST(CodigoBarra, BancosDesconhecidosEConta229) {
    TgbTitulo t;
    Preencher(t, "999");
    EXPECT_EQ(Erro([&] { t.CodigoBarra(); }), "Os boletos para o banco 999 não estão disponíveis");
    EXPECT_EQ(Erro([&] { t.DigitoNossoNumero(); }), "Os boletos para o banco 999 não estão disponíveis");
    t.Cedente().ContaBancaria().Banco().SetCodigo("");
    EXPECT_EQ(Erro([&] { t.CodigoBarra(); }), "Os boletos para o banco 000 não estão disponíveis");
    // Accounts of bank 229 are shown as 237, but no class serves the key 229.
    t.Cedente().ContaBancaria().Banco().SetCodigo("229");
    EXPECT_EQ(Erro([&] { t.CodigoBarra(); }), "Os boletos para o banco 237 não estão disponíveis");
    EXPECT_EQ(Erro([&] { t.CalcularDigitoNossoNumero(); }), "Os boletos para o banco 237 não estão disponíveis");
    EXPECT_EQ(Erro([&] { (void)t.Cedente().ContaBancaria().Banco().Nome(); }), "O banco 229 não está disponível");
}

// The free field must have exactly 25 digits. With correspondent 637, bank 399 puts account parts
// of six and of eight characters, and both lengths are refused. For bank 001, letters in the
// carteira reach the free field and are refused by the same check.
TEST(CodigoBarra, CampoLivreQueNaoTem25DigitosEhRecusado) {
    TgbTitulo t;
    Preencher(t, "399");
    t.Cedente().ContaBancaria().BancoCorrespondente = "637";
    t.Cedente().ContaBancaria().DigitoConta = "";  // the account part gets six characters
    EXPECT_EQ(Erro([&] { t.CodigoBarra(); }), "O campo livre do código de barras do banco 399 não tem 25 dígitos");
    t.Cedente().ContaBancaria().DigitoConta = "123";  // and now eight
    EXPECT_EQ(Erro([&] { t.CodigoBarra(); }), "O campo livre do código de barras do banco 399 não tem 25 dígitos");
    // Letters reach a free field that has no check digit over them.
    TgbTitulo u;
    Preencher(u, "001");
    u.Carteira = "AB";
    EXPECT_EQ(Erro([&] { u.CodigoBarra(); }), "O campo livre do código de barras do banco 001 não tem 25 dígitos");
}

// The 54-character line is laid out as three dotted fields ending at columns 11, 24 and 37, the
// general digit at column 38, and factor plus value from column 40.
TEST(LinhaDigitavel, CamposEDigitosVerificadosDeFora) {
    boleto::TgbCobCodBar cb;
    cb.Codigo = "34191790010104351004791020150008291070026000";
    const std::string l = cb.LinhaDigitavel();
    ASSERT_EQ(l.size(), 54u);
    EXPECT_EQ(l, Linha(cb.Codigo));
    // Each of the three fields ends in the modulo-10 digit of its other digits.
    for (auto [inicio, fim] : {std::pair{0, 11}, std::pair{12, 24}, std::pair{25, 37}}) {
        std::string campo;
        for (int i = inicio; i < fim; ++i)
            if (l[static_cast<std::size_t>(i)] != '.') campo += l[static_cast<std::size_t>(i)];
        EXPECT_EQ(campo.back() - '0', M10(campo.substr(0, campo.size() - 1))) << campo;
    }
    EXPECT_EQ(l.substr(38, 1), cb.Codigo.substr(4, 1));
    EXPECT_EQ(l.substr(40), cb.Codigo.substr(5, 14));
}

// A code of the wrong length raises rtl::Exception. A 44-character code with a letter raises
// EConvertError specifically, from its digit conversion.
TEST(LinhaDigitavel, CodigoDeOutroTamanhoOuComLetra) {
    boleto::TgbCobCodBar cb;
    cb.Codigo = "123";
    EXPECT_THROW(cb.LinhaDigitavel(), rtl::Exception);
    cb.Codigo = "";
    EXPECT_THROW(cb.LinhaDigitavel(), rtl::Exception);
    cb.Codigo = std::string(43, '1') + "X";
    EXPECT_THROW(cb.LinhaDigitavel(), rtl::EConvertError);
}

// Interleaved 2 of 5: the start guard "0000", ten elements per pair of digits, and the stop "100".
// 44 digits give 4 + 22 × 10 + 3 = 227 elements. Any non-digit gives the text "Erro".
TEST(Barras, PadraoIntercalado) {
    EXPECT_EQ(boleto::PadraoBarras("12"), "0000" "1001000011" "100");
    EXPECT_EQ(boleto::PadraoBarras("2"), boleto::PadraoBarras("02"));  // odd: a leading zero
    EXPECT_EQ(boleto::PadraoBarras(std::string(44, '7')).size(), 227u);
    EXPECT_EQ(boleto::PadraoBarras("12a4"), "Erro");
}

// Elements alternate bar and space, starting with a bar. A "1" is 3 pixels wide and a "0" is 1
// pixel wide, and every element is 50 pixels high. The first four narrow elements fill x 0 to 3,
// so the wide bar spans 4 to 6, and the space after it starts at 7.
TEST(Barras, ImagemComLargurasDoPadrao) {
    boleto::TgbCobCodBar cb;
    cb.Codigo = "12";
    auto img = cb.Imagem();
    // "0000" + "1001000011" + "100": five wide (3 px) and twelve narrow elements.
    EXPECT_EQ(img->Largura(), 5 * 3 + 12 * 1);
    EXPECT_EQ(img->Altura(), 50);
    EXPECT_EQ(img->Pixel(0, 0), 0);    // element 1: bar
    EXPECT_EQ(img->Pixel(1, 49), 255);  // element 2: space
    EXPECT_EQ(img->Pixel(4, 10), 0);    // element 5 ("1", wide bar) starts at x 4
    EXPECT_EQ(img->Pixel(6, 10), 0);
    EXPECT_EQ(img->Pixel(7, 10), 255);

    // A code that cannot be patterned still yields a non-empty image with black pixels.
    cb.Codigo = "ABC";
    auto erro = cb.Imagem();
    EXPECT_GT(erro->Largura(), 0);
    int pretos = 0;
    for (auto p : erro->Pixels()) pretos += p == 0;
    EXPECT_GT(pretos, 0);  // the word is drawn
}

}  // namespace
