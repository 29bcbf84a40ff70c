// Bar code and digitable line of every bank: for each case the free field is built here from the
// bank's field layout with the helpers of apoio.h, then the whole code and line are compared.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "apoio.h"
#include "boleto/codbar.h"
#include "boleto/gbcobranca.h"
#include "platform/rtl/exception.h"

using namespace teste;
using boleto::TgbTitulo;

namespace {

::testing::Environment* const kAmbiente = ::testing::AddGlobalTestEnvironment(new Ambiente);

// One parametrized case per bank or bank variant. nome becomes the gtest instance name through the
// generator at 271, so it must be unique and use only letters, digits and underscores. banco goes
// to Preencher and Barra. ajuste may be null, which the test checks at 258. livre must return
// exactly 25 characters, which the test asserts at 260.
struct Caso {
    std::string nome;
    std::string banco;
    std::function<void(TgbTitulo&)> ajuste;            // changes to the common slip
    std::function<std::string(const TgbTitulo&)> livre;  // the free field, by hand
};

// Field values of a slip as the layouts name them.
struct V {
    // Each field is copied as a string when the V is built, so a later change to the slip is not
    // seen through an existing V.
    std::string NN, Cart, Ag, DAg, Posto, Ct, DCt, TpCt, Ced, DCed, Conv, Emp, TpContr, NContr, DContr, Parcela, DJul;
    explicit V(const TgbTitulo& t) {
        const auto& ced = t.Cedente();
        const auto& c = ced.ContaBancaria();
        NN = t.NossoNumero; Cart = t.Carteira; Ag = c.CodigoAgencia; DAg = c.DigitoAgencia; Posto = c.PostoAgencia;
        Ct = c.NumeroConta; DCt = c.DigitoConta; TpCt = c.TipoConta; Ced = ced.CodigoCedente;
        DCed = ced.DigitoCodigoCedente; Conv = ced.CodigoConvenio; Emp = ced.CodigoEmpresaBanco;
        TpContr = c.TipoContrato; NContr = c.NumeroContrato; DContr = c.DigitoContrato; Parcela = t.Parcela;
        DJul = t.DataJuliana;
    }
};

// Shared by banks 212, 224, 246, 604, 643 and 707. The widths are 4 + 3 + 7 + 10 = 24 plus one
// check digit, making 25. The check digit covers agency, carteira and nosso número but leaves the
// convênio out.
std::string Grupo707(const TgbTitulo& t) {
    V v(t);
    return Z(v.Ag, 4) + Z(v.Cart, 3) + Z(v.Conv, 7) + Z(v.NN, 10) + D(M10(Z(v.Ag, 4) + Z(v.Cart, 3) + Z(v.NN, 10)));
}

// The nosso número is padded to 17 and its digits are reordered. For n = 01234567890123456 the
// pieces are 234, 0, 567, 1, 890123456, so all 17 digits appear once. Both payee forms are 7 wide,
// so s has 24 digits and the final check digit makes 25.
std::string Livre104(const TgbTitulo& t, bool sete) {
    V v(t);
    const std::string n = Z(v.NN, 17);
    const std::string s = (sete ? Z(v.Ced, 7) : Z(v.Ced, 6) + Z(v.DCed, 1)) + n.substr(2, 3) + n.substr(0, 1) +
                          n.substr(5, 3) + n.substr(1, 1) + n.substr(8, 9);
    return s + D(M11(s, 9));
}

// Modulo11Alternativo: remainder 0 gives 1, 1 gives 0.
int M11Alt(const std::string& s) {
    // For example, a remainder of 3 gives 8.
    const int r = M11Resto(s, 9);
    return r == 0 ? 1 : r == 1 ? 0 : 11 - r;
}

// Appends two check digits to k. The first starts at M10(k). Whenever k plus that digit leaves
// remainder 1, the digit is raised by one, with 9 wrapping to 0, and tried again. The second digit
// is 0 for remainder 0 and otherwise 11 minus the remainder. Bank 021 passes 23 digits, so the
// result has 25.
std::string Asbace(const std::string& k) {
    int d1 = M10(k);
    for (;;) {
        const int r = M11Resto(k + D(d1), 7);
        if (r == 1) {
            d1 = (d1 + 1) % 10;
            continue;
        }
        return k + D(d1) + D(r == 0 ? 0 : 11 - r);
    }
}

// The common slip's numbers within the 7-digit nosso número and 6-digit payee code of bank 756.
void Cabe756(TgbTitulo& t) {
    // These values replace the common slip's, so every case built with Livre756 runs Cabe756 first
    // in its ajuste.
    t.NossoNumero = "2345678";
    t.Cedente().CodigoCedente = "654321";
}

std::string Livre756(const TgbTitulo& t) {
    V v(t);
    // The 21 digits of s feed only the check digit. Weights 3, 1, 9, 7 repeat by i % 4. A
    // remainder below 2 gives 0, and a remainder of 4 gives 7.
    const std::string s = Z(v.Ag, 4) + Z(v.Ced, 9) + Z(v.DCed, 1) + Z(v.NN, 7);
    const int pesos[4] = {3, 1, 9, 7};
    int soma = 0;
    for (std::size_t i = 0; i < s.size(); ++i) soma += (s[i] - '0') * pesos[i % 4];
    const int r = soma % 11;
    const std::string dv = D(r < 2 ? 0 : 11 - r);
    // The instalment is left-aligned and zero-filled on the right: "1" gives "100".
    const std::string parcela = (v.Parcela + "000").substr(0, 3);
    // The widths are 1 + 4 + 2 + 6 + 1 + 7 + 1 + 3 = 25. The carteira appears twice, at widths 1
    // and 2. An empty instalment gives 000 and 12 gives 120.
    return Z(v.Cart, 1) + Z(v.Ag, 4) + Z(v.Cart, 2) + Z(v.Ced, 6) + Z(v.DCed, 1) + Z(v.NN, 7) + dv + parcela;
}

// Built once on first call and shared by all three tests. The banco values must cover exactly 28
// distinct banks, which is checked at 299 and 331.
const std::vector<Caso>& Casos() {
    static const std::vector<Caso> casos = {
        {"001", "001", nullptr, [](const TgbTitulo& t) { V v(t); return Z(v.NN, 11) + Z(v.Ag, 4) + Z(v.Ced, 8) + Z(v.Cart, 2); }},
        {"001_convenio7", "001", [](TgbTitulo& t) { t.Cedente().CodigoConvenio = "1234567"; },
         [](const TgbTitulo& t) { V v(t); return "000000" + Z(v.NN, 17) + Z(v.Cart, 2); }},
        {"001_convenio8", "001", [](TgbTitulo& t) { t.Cedente().CodigoConvenio = "12345678"; },
         [](const TgbTitulo& t) { V v(t); return Z(v.NN, 11) + Z(v.Ag, 4) + Z(v.Ced, 8) + Z(v.Cart, 2); }},
        {"004", "004", [](TgbTitulo& t) { t.NossoNumero = "2345678"; }, [](const TgbTitulo& t) {
             V v(t);
             // The widths are 4 + 7 + 1 + 7 + 1 + 2 + 3 = 25, and the check digit covers the nosso
             // número alone.
             return Z(v.Ag, 4) + Z(v.Ct, 7) + Z(v.DCt, 1) + Z(v.NN, 7) + D(M11(Z(v.NN, 7), 9)) + Z(v.Cart, 2) + "000";
         }},
        {"021", "021", nullptr, [](const TgbTitulo& t) {
             V v(t);
             // Account and its digit are joined before padding to 11. Then 8 + 11 + 1 + 3 = 23
             // digits, and Asbace adds two.
             return Asbace(Z(v.NN, 8) + Z(v.Ct + v.DCt, 11) + "4" + "021");
         }},
        {"033_nn8", "033", nullptr, [](const TgbTitulo& t) {
             V v(t);
             // The widths are 1 + 7 + 12 + 1 + 1 + 3 = 25.
             return "9" + Z(v.Ced, 7) + Z(v.NN, 12) + D(M11(Z(v.NN, 12), 9)) + "0" + Z(v.Cart, 3);
         }},
        {"033_nn7", "033", [](TgbTitulo& t) { t.NossoNumero = "1234567"; }, [](const TgbTitulo& t) {
             V v(t);
             // Five literal zeros pad the 7-digit nosso número to the 12 positions of the case
             // above. The check digit still covers only the 7 digits.
             return "9" + Z(v.Ced, 7) + "00000" + Z(v.NN, 7) + D(M11(Z(v.NN, 7), 9)) + "0" + Z(v.Cart, 3);
         }},
        {"094", "094", nullptr, [](const TgbTitulo& t) { V v(t); return Z(v.Ced, 12) + Z(v.NN, 10) + Z(v.Cart, 2) + "3"; }},
        {"104", "104", [](TgbTitulo& t) { t.Cedente().CodigoCedente = "654321"; },
         [](const TgbTitulo& t) { return Livre104(t, false); }},
        {"104_cedente7", "104", [](TgbTitulo& t) { t.Cedente().Cedente7posicoes = true; },
         [](const TgbTitulo& t) { return Livre104(t, true); }},
        {"212", "212", nullptr, Grupo707},
        {"224", "224", nullptr, Grupo707},
        {"237", "237", nullptr, [](const TgbTitulo& t) {
             V v(t);
             // The widths are 4 + 2 + 11 + 7 + 1 = 25. The same layout is repeated for banks 329
             // and 457.
             return Z(v.Ag, 4) + Z(v.Cart, 2) + Z(v.NN, 11) + Z(v.Ct, 7) + "0";
         }},
        {"237_corr707", "237", [](TgbTitulo& t) { t.Cedente().ContaBancaria().BancoCorrespondente = "707"; },
         [](const TgbTitulo& t) { V v(t); return Z(v.Ag, 4) + Z(v.Cart, 2) + Z(v.NN, 11) + Z(v.Ced, 7) + "0"; }},
        {"237_corr422", "237", [](TgbTitulo& t) { t.Cedente().ContaBancaria().BancoCorrespondente = "422"; },
         [](const TgbTitulo& t) {
             V v(t);
             // The last two digits of the current year, so 2026 gives 26. The test sets the local
             // clock at 255 before any free field is built.
             const std::string ano = Z(std::to_string(rtl::DecodeDate(rtl::Now()).year % 100), 2);
             return Z(v.Ag, 4) + Z(v.Cart, 2) + ano + Z(v.NN, 8) + D(M11Alt(Z(v.NN, 8))) + Z(v.Ct, 7) + "0";
         }},
        {"246", "246", nullptr, Grupo707},
        {"275", "275", nullptr, [](const TgbTitulo& t) { V v(t); return Z(v.Ag, 4) + Z(v.Ct, 7) + Z(v.DCt, 1) + Z(v.NN, 13); }},
        {"329", "329", nullptr, [](const TgbTitulo& t) {
             V v(t);
             return Z(v.Ag, 4) + Z(v.Cart, 2) + Z(v.NN, 11) + Z(v.Ct, 7) + "0";
         }},
        {"341", "341", nullptr, [](const TgbTitulo& t) {
             V v(t);
             const std::string dv = D(M10(Z(v.Ag, 4) + Z(v.Ct, 5) + Z(v.Cart, 3) + Z(v.NN, 8)));
             // The widths are 3 + 8 + 1 + 4 + 5 + 1 + 3 = 25. The first check digit covers agency,
             // account, carteira and nosso número; the second covers agency and account only.
             return Z(v.Cart, 3) + Z(v.NN, 8) + dv + Z(v.Ag, 4) + Z(v.Ct, 5) + D(M10(Z(v.Ag, 4) + Z(v.Ct, 5))) + "000";
         }},
        {"347", "347", nullptr, [](const TgbTitulo& t) {
             V v(t);
             // The check digit covers nosso número, agency and payee code but sits before the
             // nosso número: 4 + 7 + 1 + 13 = 25.
             return Z(v.Ag, 4) + Z(v.Ced, 7) + D(M10(Z(v.NN, 13) + Z(v.Ag, 4) + Z(v.Ced, 7))) + Z(v.NN, 13);
         }},
        {"356", "356", nullptr, [](const TgbTitulo& t) {
             V v(t);
             return Z(v.Ag, 4) + Z(v.Ct, 7) + D(M10(Z(v.NN, 13) + Z(v.Ag, 4) + Z(v.Ct, 7))) + Z(v.NN, 13);
         }},
        {"399", "399", nullptr, [](const TgbTitulo& t) {
             V v(t);
             return Z(v.NN, 10) + D(M11(Z(v.NN, 10), 7)) + Z(v.Ag, 4) + Z(v.Ct, 5) + Z(v.DCt, 2) + "001";
         }},
        {"399_registrada2", "399", [](TgbTitulo& t) { t.CobrancaRegistrada = 2; }, [](const TgbTitulo& t) {
             V v(t);
             // The expected field is the same as case 399, so CobrancaRegistrada = 2 must leave
             // the free field unchanged.
             return Z(v.NN, 10) + D(M11(Z(v.NN, 10), 7)) + Z(v.Ag, 4) + Z(v.Ct, 5) + Z(v.DCt, 2) + "001";
         }},
        {"399_corr637_digito1", "399", [](TgbTitulo& t) {
             t.Cedente().ContaBancaria().BancoCorrespondente = "637";
             t.Cedente().ContaBancaria().DigitoConta = "5";
         },
         [](const TgbTitulo& t) {
             V v(t);
             // With correspondent 637 and a one-digit account digit, the account takes 6
             // positions. Account and digit together still fill 7.
             return Z(v.NN, 10) + D(M11(Z(v.NN, 10), 7)) + Z(v.Ag, 4) + Z(v.Ct, 6) + "5" + "001";
         }},
        {"399_corr637_digito2", "399", [](TgbTitulo& t) {
             t.Cedente().ContaBancaria().BancoCorrespondente = "637";
             t.Cedente().ContaBancaria().DigitoConta = "15";
         },
         [](const TgbTitulo& t) {
             V v(t);
             // A two-digit account digit shrinks the account back to 5 positions.
             return Z(v.NN, 10) + D(M11(Z(v.NN, 10), 7)) + Z(v.Ag, 4) + Z(v.Ct, 5) + "15" + "001";
         }},
        {"399_sem_registro", "399", [](TgbTitulo& t) {
             t.CobrancaRegistrada = 0;
             t.NossoNumero = "1234567890123";
         },
         [](const TgbTitulo& t) { V v(t); return Z(v.Ced, 7) + "000" + v.NN.substr(0, 10) + Z(v.DJul, 4) + "2"; }},
        {"409", "409", nullptr, [](const TgbTitulo& t) {
             V v(t);
             const std::string dv = D(M11(Z(v.NN, 10), 9));
             // The widths are 2 + 6 + 4 + 1 + 10 + 1 + 1 = 25. The second check digit covers 1,
             // the nosso número and the first check digit.
             return "04" + std::string("240510") + Z(v.Ag, 4) + Z(v.DAg, 1) + Z(v.NN, 10) + dv +
                    D(M11("1" + Z(v.NN, 10) + dv, 9));
         }},
        {"422", "422", nullptr, [](const TgbTitulo& t) {
             V v(t);
             // The widths are 1 + 5 + 8 + 1 + 8 + 1 + 1 = 25.
             return "7" + Z(v.Ag, 5) + Z(v.Ct, 8) + Z(v.DCed, 1) + Z(v.NN, 8) + D(M11Alt(Z(v.NN, 8))) + "2";
         }},
        // Bank 453's free field holds a 3-digit agency and a 7-digit nosso número.
        {"453", "453",
         [](TgbTitulo& t) {
             t.Cedente().ContaBancaria().CodigoAgencia = "0234";
             t.NossoNumero = "2345678";
         },
         [](const TgbTitulo& t) {
             V v(t);
             // The 21 digits of s pair position by position with the 21 weights in pesos. The
             // first weight is 0, so the agency's first digit never counts. The ajuste sets an
             // agency beginning with 0.
             const std::string s = Z(v.Ag, 4) + Z(v.TpContr, 2) + Z(v.NContr, 7) + Z(v.DContr, 1) + Z(v.NN, 7);
             const std::string pesos = "019731973197319731973";
             int soma = 0;
             for (std::size_t i = 0; i < s.size(); ++i) soma += (s[i] - '0') * (pesos[i] - '0');
             // Example: a sum of 47 leaves 7, so the digit is 3, while a sum of 40 gives 0. The
             // field is then 1 + 3 + 2 + 7 + 1 + 7 + 1 + 3 = 25.
             const int d = soma % 10;
             return "0" + Z(v.Ag, 3) + Z(v.TpContr, 2) + Z(v.NContr, 7) + Z(v.DContr, 1) + Z(v.NN, 7) +
                    D(d == 0 ? 0 : 10 - d) + "000";
         }},
        {"457", "457", nullptr, [](const TgbTitulo& t) {
             V v(t);
             return Z(v.Ag, 4) + Z(v.Cart, 2) + Z(v.NN, 11) + Z(v.Ct, 7) + "0";
         }},
        {"479", "479", nullptr, [](const TgbTitulo& t) {
             V v(t);
             // The check digit covers only the 8-wide padding of the nosso número, while the field
             // carries it at 14. The widths are 9 + 14 + 1 + 1 = 25.
             return Z(v.Ced, 9) + Z(v.NN, 14) + D(M11(Z(v.NN, 8), 9)) + "8";
         }},
        {"604", "604", nullptr, Grupo707},
        {"643", "643", nullptr, Grupo707},
        {"653", "653", nullptr, [](const TgbTitulo& t) { V v(t); return "30000" + Z(v.NN, 8) + Z(v.Emp, 8) + "0000"; }},
        {"707", "707", nullptr, Grupo707},
        {"745", "745", nullptr, [](const TgbTitulo& t) {
             V v(t);
             // The widths are 1 + 3 + 9 + 11 + 1 = 25.
             return "3" + Z(v.Cart, 3) + Z(v.Conv, 9) + Z(v.NN, 11) + D(M11(Z(v.NN, 11), 9));
         }},
        {"748", "748", [](TgbTitulo& t) { t.Cedente().CodigoCedente = "54321"; }, [](const TgbTitulo& t) {
             V v(t);
             const std::string p = Z(v.Ced, 5);
             const std::string dv = D(M11(Z(v.Ag, 4) + Z(v.Posto, 2) + p + Z(v.NN, 8), 9));
             // The nosso número and its check digit are joined and padded to 9. s has 1 + 1 + 9 +
             // 4 + 2 + 5 + 2 = 24 digits, and a final check digit makes 25.
             const std::string s = "1" + Z(v.Cart, 1) + Z(v.NN + dv, 9) + Z(v.Ag, 4) + Z(v.Posto, 2) + p + "10";
             return s + D(M11(s, 9));
         }},
        {"748_sem_cedente", "748", [](TgbTitulo& t) {
             t.Cedente().CodigoCedente = "";
             t.CobrancaRegistrada = 0;
         },
         [](const TgbTitulo& t) {
             V v(t);
             // With no payee code, the 5-digit account takes its place. This case also sets
             // CobrancaRegistrada to 0, and its field starts with 3 instead of 1.
             const std::string p = Z(v.Ct, 5);
             const std::string dv = D(M11(Z(v.Ag, 4) + Z(v.Posto, 2) + p + Z(v.NN, 8), 9));
             const std::string s = "3" + Z(v.Cart, 1) + Z(v.NN + dv, 9) + Z(v.Ag, 4) + Z(v.Posto, 2) + p + "10";
             return s + D(M11(s, 9));
         }},
        {"756", "756", Cabe756, Livre756},
        {"756_sem_parcela", "756", [](TgbTitulo& t) { Cabe756(t); t.Parcela = ""; }, Livre756},
        {"756_parcela12", "756", [](TgbTitulo& t) { Cabe756(t); t.Parcela = "12"; }, Livre756},
    };
    return casos;
}

// Lets gtest print a failing parameter by its name. It is found by argument-dependent lookup
// because it shares Caso's namespace.
void PrintTo(const Caso& c, std::ostream* os) { *os << c.nome; }

class BancoCaso : public ::testing::TestWithParam<Caso> {};

TEST_P(BancoCaso, CodigoDeBarrasELinhaDigitavel) {
    const Caso& c = GetParam();
    // Fixed so date-dependent values, such as the year in 237_corr422, give the same expectation
    // on any day.
    rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 4); });
    TgbTitulo t;
    Preencher(t, c.banco);
    if (c.ajuste) c.ajuste(t);
    const std::string livre = c.livre(t);
    // ASSERT ends the case, so a malformed hand-built field is never compared with the library's
    // code.
    ASSERT_EQ(livre.size(), 25u) << "the hand-built free field itself";
    // Days from 1997-10-07 to the due date, padded to 4 digits. A due date 1000 days later gives
    // 1000. The value field is expected as 123456 padded to 10.
    const auto fator = static_cast<long>(t.DataVencimento - rtl::EncodeDate(1997, 10, 7));
    const std::string esperado = Barra(c.banco, Z(std::to_string(fator), 4), Z("123456", 10), livre);

    const auto cb = t.CodigoBarra();
    EXPECT_EQ(cb->Codigo, esperado);
    EXPECT_EQ(cb->LinhaDigitavel(), Linha(esperado));
    // A digitable line of 54 characters.
    EXPECT_EQ(cb->LinhaDigitavel().size(), 54u);
    rtl::SetLocalClock(nullptr);
}

// Names each instance after the case, for example
// Bancos/BancoCaso.CodigoDeBarrasELinhaDigitavel/756_parcela12.
INSTANTIATE_TEST_SUITE_P(Bancos, BancoCaso, ::testing::ValuesIn(Casos()),
                         [](const ::testing::TestParamInfo<Caso>& i) { return i.param.nome; });

// A number wider than its field would be cut to its last digits: the bar code would carry another
// slip's number or another account. Every bank refuses it, naming the field, and leading zeros
// are no width: the same slip with them codes the same bar code.
TEST(Bancos, NumeroMaiorQueSeuCampoRecusaOBoleto) {
    rtl::SetLocalClock([] { return rtl::EncodeDate(2026, 3, 4); });
    // Every case runs the leading-zero check, but only the first case of each bank runs the
    // overflow check; insert returns false in second for a bank already seen.
    std::set<std::string> vistos;
    for (const Caso& c : Casos()) {
        SCOPED_TRACE(c.nome);
        TgbTitulo t;
        Preencher(t, c.banco);
        if (c.ajuste) c.ajuste(t);
        const std::string codigo = t.CodigoBarra()->Codigo;
        // Twelve leading zeros on the nosso número and nine on the account must leave the bar code
        // unchanged.
        t.NossoNumero = std::string(12, '0') + t.NossoNumero;
        t.Cedente().ContaBancaria().NumeroConta = "000000000" + t.Cedente().ContaBancaria().NumeroConta;
        EXPECT_EQ(t.CodigoBarra()->Codigo, codigo);
        if (!vistos.insert(c.banco).second) continue;
        // A 25-digit nosso número of 9 followed by 24 ones. The message echoes it and an empty Seu
        // número.
        t.NossoNumero = "9" + std::string(24, '1');
        try {
            t.CodigoBarra();
            ADD_FAILURE() << "a nosso número of 25 digits went into the bar code";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Valor grande demais em NossoNumero do título (Nosso número: " + t.NossoNumero +
                                                 " / Seu número: ): o boleto não foi gerado");
        }
    }
    // All 28 banks reached the overflow check.
    EXPECT_EQ(vistos.size(), 28u);
    // The slip's own example: bank 341 keeps 8 digits of the nosso número, 5 of the account and
    // 3 of the carteira.
    struct Largo {
        const char* campo;
        std::function<void(TgbTitulo&)> ajuste;
    };
    // Each entry exceeds bank 341's layout by one digit: a nosso número of 9 against 8, an account
    // of 6 against 5, a carteira of 4 against 3, and an agency of 5 against 4.
    const Largo largos[] = {
        {"NossoNumero", [](TgbTitulo& t) { t.NossoNumero = "123456789"; }},
        {"Cedente.ContaBancaria.NumeroConta", [](TgbTitulo& t) { t.Cedente().ContaBancaria().NumeroConta = "167890"; }},
        {"Carteira", [](TgbTitulo& t) { t.Carteira = "1009"; }},
        {"Cedente.ContaBancaria.CodigoAgencia", [](TgbTitulo& t) { t.Cedente().ContaBancaria().CodigoAgencia = "51234"; }},
    };
    for (const Largo& l : largos) {
        SCOPED_TRACE(l.campo);
        // A fresh slip per entry, so exactly one field is too wide and the message names only that
        // one.
        TgbTitulo t;
        Preencher(t, "341");
        l.ajuste(t);
        try {
            t.CodigoBarra();
            ADD_FAILURE() << "cut into the bar code";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Valor grande demais em ") + l.campo + " do título (Nosso número: " +
                                                 t.NossoNumero + " / Seu número: ): o boleto não foi gerado");
        }
    }
    rtl::SetLocalClock(nullptr);
}

TEST(Bancos, TodosOs28TemCaso) {
    std::set<std::string> bancos;
    for (const Caso& c : Casos()) bancos.insert(c.banco);
    // Checks coverage on its own, without building any bar code.
    EXPECT_EQ(bancos.size(), 28u);
}

}  // namespace
