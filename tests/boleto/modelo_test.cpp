// The object model (copies, ownership, fixed-capacity texts, bank-code normalisation) and the
// dispatch to bank classes by name: registration, names, missing classes and operations, instances.
#include <gtest/gtest.h>

#include "apoio.h"
#include "boleto/banks/gbcob.h"
#include "boleto/banks/regras.h"
#include "boleto/classe_banco.h"
#include "boleto/despacho.h"
#include "boleto/files/arquivo_texto.h"
#include "boleto/gbcobranca.h"
#include "platform/rtl/classes.h"
#include "platform/rtl/exception.h"

using namespace teste;
using namespace boleto;

namespace {

// Runs `f` and returns the message of the `rtl::Exception` it raises, or "(sem erro)" when it
// raises none. Other exception types pass through and fail the test.
std::string Erro(const std::function<void()>& f) {
    try {
        f();
    } catch (const rtl::Exception& e) {
        return e.what();
    }
    return "(sem erro)";
}

// Each case traces the normalisation. Spaces are trimmed ("341"), short codes are zero-padded to
// three digits ("41" → "041"), longer ones keep their last three ("1234" → "234"), and all-zero or
// empty input becomes empty. The check digit is expected to be empty exactly when the code is.
TEST(TgbBanco, CodigoNormalizadoEDigito) {
    const std::pair<std::string, std::string> casos[] = {
        {"41", "041"}, {"1", "001"}, {"1234", "234"}, {"", ""}, {"0", ""}, {"000", ""}, {" 341 ", "341"}};
    for (const auto& [entrada, esperado] : casos) {
        TgbBanco b;
        b.SetCodigo(entrada);
        EXPECT_EQ(b.Codigo(), esperado) << entrada;
        EXPECT_EQ(b.Digito(), esperado.empty() ? "" : D(M11(esperado, 9))) << entrada;
    }
    TgbBanco a, b;
    a.SetCodigo("237");
    // `Assign` carries the normalised code over.
    b.Assign(a);
    EXPECT_EQ(b.Codigo(), "237");
}

// The state is cut to 2 and the CEP to 8, counting characters, so a multibyte letter is never
// split.
TEST(TgbEndereco, EstadoECEPCortados) {
    TgbEndereco e;
    e.SetEstado("ESP");
    e.SetCEP("291000001234");
    EXPECT_EQ(e.Estado(), "ES");
    EXPECT_EQ(e.CEP(), "29100000");
    e.SetEstado("ÇÃO");  // characters, not bytes
    EXPECT_EQ(e.Estado(), "ÇÃ");
}

TEST(TgbTitulo, ValoresIniciais) {
    TgbTitulo t;
    EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.EspecieDocumento, edRecibo);
    EXPECT_EQ(t.AceiteDocumento, adNao);
    EXPECT_EQ(t.EmissaoBoleto, ebClienteEmite);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.CobrancaRegistrada, 1);
    // The value is compared through its scaled integer, so 0 means exactly zero with no rounding.
    EXPECT_EQ(t.ValorDocumento.scaled, 0);
    EXPECT_EQ(t.DataVencimento, 0);
    TgbCobranca c;
    EXPECT_EQ(c.LayoutArquivo, laCNAB400);
    EXPECT_EQ(c.TipoMovimento, tmRetorno);
    EXPECT_EQ(c.Titulos().Count(), 0u);
}

// `Assign` copies the payment data, the payer, the instructions and the bank codes. It keeps the
// target's Julian date, ASBACE key, company identification and digit-printing flag. The
// correspondent bank is not copied either: the target's empty value stays.
TEST(TgbTitulo, AssignCopiaOQueDeveEGuardaOResto) {
    TgbTitulo a;
    Preencher(a, "341");
    a.Instrucoes().Add("linha 1");
    a.Instrucoes().Add("linha 2");
    a.Sacado().Endereco().SetEstado("SP");
    a.Sacado().ContaBancaria().Banco().SetCodigo("1");
    a.DataJuliana = "0011";
    a.ChaveASBACE = "A";
    a.Cedente().IdentificacaoEmpresa = "ID-A";
    a.Cedente().ContaBancaria().ImprimirDigitoBoleto = 1;
    a.Cedente().ContaBancaria().BancoCorrespondente = "422";

    // The target is given its own values first, so the checks below can tell what `Assign` kept
    // from what it overwrote.
    TgbTitulo b;
    b.DataJuliana = "9999";
    b.ChaveASBACE = "B";
    b.Cedente().IdentificacaoEmpresa = "ID-B";
    b.Cedente().ContaBancaria().ImprimirDigitoBoleto = 2;
    b.Assign(a);

    EXPECT_EQ(b.NossoNumero, a.NossoNumero);
    EXPECT_EQ(b.DataVencimento, a.DataVencimento);
    EXPECT_EQ(b.ValorDocumento.scaled, a.ValorDocumento.scaled);
    // This is the cedente code that `Preencher` gave `a`, reaching `b` only through the copy.
    EXPECT_EQ(b.Cedente().CodigoCedente, "7654321");
    EXPECT_EQ(b.Cedente().ContaBancaria().Banco().Codigo(), "341");
    EXPECT_EQ(b.Sacado().Endereco().Estado(), "SP");
    // The payer's bank was set as "1" and arrives normalised to "001".
    EXPECT_EQ(b.Sacado().ContaBancaria().Banco().Codigo(), "001");
    ASSERT_EQ(b.Instrucoes().Count(), 2);
    EXPECT_EQ(b.Instrucoes()[1], "linha 2");
    // Kept from the target.
    EXPECT_EQ(b.DataJuliana, "9999");
    EXPECT_EQ(b.ChaveASBACE, "B");
    EXPECT_EQ(b.Cedente().IdentificacaoEmpresa, "ID-B");
    EXPECT_EQ(b.Cedente().ContaBancaria().ImprimirDigitoBoleto, 2);
    // `a` set "422" and `b` had nothing; the empty result shows this field is not copied.
    EXPECT_EQ(b.Cedente().ContaBancaria().BancoCorrespondente, "");
    // Deep copies: the owned objects are not shared.
    a.Cedente().CodigoCedente = "1";
    a.Instrucoes().Clear();
    EXPECT_EQ(b.Cedente().CodigoCedente, "7654321");
    EXPECT_EQ(b.Instrucoes().Count(), 2);
}

// A slip type that counts its destructions, to see what the list frees.
int gDestruidos = 0;
// A slip type whose destructor counts into `gDestruidos`, so each test can see exactly which slips
// the list destroyed.
class TituloContado : public TgbTitulo {
public:
    ~TituloContado() override { ++gDestruidos; }
};

// `Add` stores a copy and returns its index (0, then 1). Later edits to `t` don't reach the
// copies, and `t` itself is never in the list, so `IndexOf(&t)` is -1. `Insert` and `SetItem` take
// over the object they are given.
TEST(TgbTituloList, AddCopiaInsertESetItemTomamPosse) {
    TgbTituloList lista;
    TgbTitulo t;
    t.NossoNumero = "1";
    EXPECT_EQ(lista.Add(t), 0);
    EXPECT_EQ(lista.Add(t), 1);
    t.NossoNumero = "2";
    EXPECT_EQ(lista.Items(0).NossoNumero, "1");
    EXPECT_EQ(lista.Items(1).NossoNumero, "1");
    EXPECT_NE(&lista.Items(0), &lista.Items(1));
    EXPECT_EQ(lista.IndexOf(&t), -1);

    gDestruidos = 0;
    auto proprio = std::make_unique<TituloContado>();
    TgbTitulo* p = proprio.get();
    lista.Insert(1, std::move(proprio));
    EXPECT_EQ(lista.IndexOf(p), 1);
    EXPECT_EQ(lista.Count(), 3u);

    // Index 1 held the counted slip inserted above. Replacing it destroys that slip: count 1.
    lista.SetItem(1, std::make_unique<TgbTitulo>());  // the replaced item is destroyed
    EXPECT_EQ(gDestruidos, 1);

    auto outro = std::make_unique<TituloContado>();
    TgbTitulo* q = outro.get();
    lista.SetItem(0, std::move(outro));
    // The list already owns `q`. Handing the same pointer back must keep it alive, so the count
    // stays 1.
    lista.SetItem(0, std::unique_ptr<TgbTitulo>(q));  // itself again: kept
    EXPECT_EQ(gDestruidos, 1);
    // `Remove` returns the index the slip had and destroys it: count 2. A second `Remove` finds
    // nothing and returns -1.
    EXPECT_EQ(lista.Remove(q), 0);
    EXPECT_EQ(gDestruidos, 2);
    EXPECT_EQ(lista.Remove(q), -1);
    // The list now holds 2 slips, so index 5 and an insert at 9 are both out of range and raise.
    EXPECT_THROW(lista.Items(5), rtl::Exception);
    EXPECT_THROW(lista.Insert(9, std::make_unique<TgbTitulo>()), rtl::Exception);

    // A null slip never gets in, so every later read finds a slip.
    const std::size_t antes = lista.Count();
    // Both nulls are refused before anything changes, so the count stays the same and every index
    // still yields a slip.
    EXPECT_THROW(lista.Insert(0, nullptr), rtl::Exception);
    EXPECT_THROW(lista.SetItem(0, nullptr), rtl::Exception);
    EXPECT_EQ(lista.Count(), antes);
    for (std::size_t i = 0; i < lista.Count(); ++i) EXPECT_NO_THROW((void)lista.Items(static_cast<int>(i)).NossoNumero);
    EXPECT_EQ(lista.IndexOf(nullptr), -1);
    EXPECT_EQ(lista.Remove(nullptr), -1);
    EXPECT_EQ(lista.Count(), antes);
}

// The list is [plain slip, counted slip]. With `true`, only slips whose own type is the given type
// match. With `false`, derived types match too. The second argument is the index to start from.
TEST(TgbTituloList, FindInstanceOf) {
    TgbTituloList lista;
    lista.Add(TgbTitulo());
    lista.Insert(1, std::make_unique<TituloContado>());
    EXPECT_EQ(lista.FindInstanceOf<TituloContado>(true), 1);
    EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(true), 0);
    // From index 1 the counted slip matches as a `TgbTitulo` because it derives from it. With
    // `true` it is rejected, and nothing follows it, so the result is -1.
    EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(false, 1), 1);  // derives from TgbTitulo
    EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(true, 1), -1);
    // A start equal to `Count` gives -1 instead of raising.
    EXPECT_EQ(lista.FindInstanceOf<TgbTitulo>(false, 2), -1);  // AStartAt == Count
    gDestruidos = 0;
    {
        TgbCobranca c;
        c.Titulos().Insert(0, std::make_unique<TituloContado>());
    }
    EXPECT_EQ(gDestruidos, 1);  // the file object frees its slips
}

// `CodigosBancos` must list the 28 codes in exactly this order, each with its bank name. Each code
// must have a class named "TgbBanco" plus the code, publishing all four operations. Names are
// compared exactly, including the leading space of bank 212.
TEST(Registro, OsVinteEOitoBancosNaOrdemComSeusNomes) {
    const std::pair<const char*, const char*> bancos[] = {
        {"707", "DAYCOVAL"}, {"237", "BRADESCO S.A."}, {"001", "Banco do Brasil SA"}, {"004", "BANCO DO NORDESTE"},
        {"275", "Banco Real S.A."}, {"356", "Banco Real ABN AMRO"}, {"033", "Santander"}, {"341", "Banco Itaú S.A."},
        {"453", "BANCO RURAL"}, {"422", "Banco Safra"}, {"399", "HSBC"}, {"479", "Bank Boston"}, {"409", "UNIBANCO"},
        {"347", "SUDAMERIS"}, {"653", "Banco Indusval S. A. - Voiter"}, {"745", "CITIBANK"}, {"748", "SICREDI"},
        {"756", "SICOOB"}, {"104", "Caixa Econ. Federal"}, {"246", "ABC do Brasil"}, {"212", " Banco Original S/A"},
        {"643", "Banco Pine S/A"}, {"224", "BANCO FIBRA"}, {"021", "BANESTES"}, {"604", "BANCO INDUSTRIAL DO BRASIL"},
        {"329", "QI SCD"}, {"457", "UY3"}, {"094", "Banco FINAXIS"}};
    const std::vector<std::string> ordem = CodigosBancos();
    ASSERT_EQ(ordem.size(), std::size(bancos));
    for (std::size_t i = 0; i < ordem.size(); ++i) {
        EXPECT_EQ(ordem[i], bancos[i].first);
        TgbBanco b;
        b.SetCodigo(bancos[i].first);
        EXPECT_EQ(b.Nome(), bancos[i].second);
        const rtl::TClass* classe = rtl::FindClass(std::string("TgbBanco") + bancos[i].first);
        ASSERT_NE(classe, nullptr);
        for (const char* op : {"GetNomeBanco", "GetCampoLivreCodigoBarra", "CalcularDigitoNossoNumero", "FormatarBoleto"})
            EXPECT_TRUE(classe->HasMethod(op)) << bancos[i].first << " " << op;
    }
    TgbBanco b;
    b.SetCodigo("999");
    // Unknown code: asking for the name raises, naming the code.
    EXPECT_EQ(Erro([&] { (void)b.Nome(); }), "O banco 999 não está disponível");
    b.SetCodigo("");
    // The empty code is stored empty but reported as "000" in the message.
    EXPECT_EQ(Erro([&] { (void)b.Nome(); }), "O banco 000 não está disponível");
}

// `UnregisterAll` removes the classes and empties the code list. `RegisterAll` restores both, and
// a slip for bank 341 again yields a 44-character bar code.
TEST(Registro, DescarregarERegistrarDeNovo) {
    UnregisterAll();
    EXPECT_EQ(rtl::FindClass("TgbBanco341"), nullptr);
    EXPECT_TRUE(CodigosBancos().empty());
    RegisterAll();
    ASSERT_NE(rtl::FindClass("TgbBanco341"), nullptr);
    TgbTitulo t;
    Preencher(t, "341");
    EXPECT_EQ(t.CodigoBarra()->Codigo.size(), 44u);
}

// A bar code remembers the bank class it found; a class removed or entered since is seen at once,
// never the removed one.
TEST(Registro, CodigoBarraVeAMudancaDoRegistro) {
    // The bar code is built once, then the registry is emptied. Both operations now raise instead
    // of using the removed class. After re-registering, the same code comes back.
    TgbTitulo t;
    Preencher(t, "341");
    const std::string antes = t.CodigoBarra()->Codigo;
    UnregisterAll();
    EXPECT_EQ(Erro([&] { t.CodigoBarra(); }), "Os boletos para o banco 341 não estão disponíveis");
    EXPECT_EQ(Erro([&] { t.CalcularDigitoNossoNumero(); }), "Os boletos para o banco 341 não estão disponíveis");
    RegisterAll();
    EXPECT_EQ(t.CodigoBarra()->Codigo, antes);
}

// A bank class of the test's own with counted instances and only some operations.
int gVivos = 0, gCriados = 0;
// Counts live and created instances, so the dispatch tests can see that each call makes exactly
// one instance and frees it.
class BancoDeTeste : public rtl::TObject {
public:
    BancoDeTeste() { ++gVivos, ++gCriados; }
    ~BancoDeTeste() override { --gVivos; }
};

class Despacho : public ::testing::Test {
protected:
    // Bank 998 gets a name operation and a check-digit operation. Bank 997 gets a class with no
    // operations. Both are removed in `TearDown`, so no later test sees them.
    void SetUp() override {
        gVivos = gCriados = 0;
        rtl::TClass& c = rtl::RegisterClass("TgbBanco998", [] { return std::make_unique<BancoDeTeste>(); });
        c.PublishFn<SigGetNomeBanco>("GetNomeBanco", [](rtl::TObject&) { return std::string("TESTE"); });
        c.PublishFn<SigTitulo>("CalcularDigitoNossoNumero", [](rtl::TObject&, const TgbTitulo& t) -> TextoBanco {
            if (t.NossoNumero == "falha") throw rtl::Exception("falha do banco");
            // Checked inside the operation: the instance created for this call is the only one
            // alive.
            EXPECT_EQ(gVivos, 1);  // the instance lives during the call
            return TextoBanco("7");
        });
        rtl::RegisterClass("TgbBanco997", [] { return std::make_unique<BancoDeTeste>(); });
    }
    void TearDown() override {
        rtl::UnRegisterClass("TgbBanco998");
        rtl::UnRegisterClass("TgbBanco997");
    }
};

// Two calls create two instances and leave none alive. When the bank raises, its message reaches
// the caller as it was thrown, and the instance is still destroyed.
TEST_F(Despacho, UmaInstanciaPorChamadaDestruidaTambemNoErro) {
    TgbTitulo t;
    Preencher(t, "998");
    EXPECT_EQ(t.DigitoNossoNumero(), "7");
    EXPECT_EQ(t.DigitoNossoNumero(), "7");
    EXPECT_EQ(gCriados, 2);
    EXPECT_EQ(gVivos, 0);
    t.NossoNumero = "falha";
    EXPECT_EQ(Erro([&] { t.DigitoNossoNumero(); }), "falha do banco");  // unchanged
    EXPECT_EQ(gVivos, 0);
}

// Each missing operation raises its own message, naming the bank. Bank 998 lacks the bar code
// operation, and bank 997 lacks every operation, including the name.
TEST_F(Despacho, OperacaoAusente) {
    TgbTitulo t;
    Preencher(t, "998");
    EXPECT_EQ(Erro([&] { t.CodigoBarra(); }),
              "A geração de código de barras para títulos do banco 998 não está disponível");
    EXPECT_EQ(gVivos, 0);
    Preencher(t, "997");
    EXPECT_EQ(Erro([&] { t.DigitoNossoNumero(); }),
              "O cálculo do dígito do nosso número para o banco 997 não está disponível");
    TgbBanco b;
    b.SetCodigo("997");
    EXPECT_EQ(Erro([&] { (void)b.Nome(); }), "O nome do banco 997 não está disponível");
    b.SetCodigo("998");
    EXPECT_EQ(b.Nome(), "TESTE");

    // Slip filling without the operation keeps the caller's texts and raises nothing.
    std::string ag = "a", nn = "n", cart = "c", esp = "e", uso = "u";
    // Without the operation (bank 998), or with no class at all (code 555), filling returns false
    // and leaves the five texts as given: "a"+"n"+"c"+"e"+"u" = "anceu".
    EXPECT_FALSE(DespacharFormatarBoleto(t, ag, nn, cart, esp, uso));
    Preencher(t, "555");
    EXPECT_FALSE(DespacharFormatarBoleto(t, ag, nn, cart, esp, uso));
    EXPECT_EQ(ag + nn + cart + esp + uso, "anceu");

    TgbCobranca cob;
    cob.Titulos().Add(t);
    // `t` was last filled for bank 555. Only the list's copy is set to 998, and the message below
    // names 998, so the remittance dispatch takes the bank from the slip's cedente account.
    cob.Titulos().Items(0).Cedente().ContaBancaria().Banco().SetCodigo("998");
    rtl::TStringList linhas;
    EXPECT_EQ(Erro([&] { DespacharGerarRemessa(cob, linhas); }),
              "A geração de arquivo remessa para o banco 998 não está disponível");
    // The return-file dispatch takes the bank code as its own argument, not from the slips.
    EXPECT_EQ(Erro([&] { DespacharLerRetorno("998", cob, boleto::arquivos::LinhasArquivo::De(linhas)); }),
              "O processamento de arquivo retorno do banco 998 não está disponível");
}

// Some banks raise a message with the bank's code and name. Others return false and leave the
// lines and slips untouched. Bank 341 writes its own remittance.
TEST(Arquivos, RemessaERetornoDosBancosSemFormato) {
    rtl::TStringList linhas;
    auto cobrancaDe = [](const std::string& banco) {
        auto c = std::make_unique<TgbCobranca>();
        TgbTitulo t;
        Preencher(t, banco);
        c->Titulos().Add(t);
        return c;
    };
    auto c001 = cobrancaDe("001");
    EXPECT_EQ(Erro([&] { DespacharGerarRemessa(*c001, linhas); }),
              "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil SA");
    EXPECT_EQ(Erro([&] { DespacharLerRetorno("604", *c001, boleto::arquivos::LinhasArquivo::De(linhas)); }),
              "Processamento de arquivo retorno não está disponível para o banco 604 - BANCO INDUSTRIAL DO BRASIL");

    auto c237 = cobrancaDe("237");
    linhas.Add("x");
    // The list held one line, "x", and still does after both calls return false.
    EXPECT_FALSE(DespacharGerarRemessa(*c237, linhas));
    EXPECT_FALSE(DespacharLerRetorno("237", *c237, boleto::arquivos::LinhasArquivo::De(linhas)));
    EXPECT_EQ(linhas.Count(), 1);
    EXPECT_EQ(c237->Titulos().Count(), 1u);

    // Banks with formats of their own publish their writer: header, one detail, trailer.
    auto c341 = cobrancaDe("341");
    // The list held 1 line before and holds 3 after, not 4: the writer replaces the contents
    // rather than appending.
    EXPECT_TRUE(DespacharGerarRemessa(*c341, linhas));
    EXPECT_EQ(linhas.Count(), 3);
    EXPECT_EQ(Erro([&] { DespacharLerRetorno("999", *c341, boleto::arquivos::LinhasArquivo::De(linhas)); }),
              "Processamento de arquivos remessa / retorno para o banco 999 não está disponível");
    // The code read from a return file is used as it stands, not reformatted.
    EXPECT_EQ(Erro([&] { DespacharLerRetorno("41", *c341, boleto::arquivos::LinhasArquivo::De(linhas)); }),
              "Processamento de arquivos remessa / retorno para o banco 41 não está disponível");

    // Seventeen banks raise "not available". The eight below return false without raising.
    for (const char* b : {"001", "004", "021", "033", "212", "246", "275", "347", "356", "399", "409", "422", "453",
                          "479", "604", "643", "745"})
        EXPECT_NE(Erro([&] { DespacharGerarRemessa(*cobrancaDe(b), linhas); }).find("não está disponível para o banco " + std::string(b)), std::string::npos) << b;
    for (const char* b : {"094", "224", "237", "329", "457", "707", "748", "756"})
        EXPECT_FALSE(DespacharGerarRemessa(*cobrancaDe(b), linhas)) << b;
}

// The result is the day of the year in three digits followed by the year's last digit, as an
// integer. 14 Feb 2024 is day 045, giving "0454" = 454. 1 Jan 2020 gives "0010" = 10.
TEST(Banco399, DataJuliano) {
    const auto* op = rtl::MethodAddress<SigDataJuliano>("TgbBanco399", "DataJuliano");
    ASSERT_NE(op, nullptr);
    // The operation is called on an instance made by the registered class, as the dispatch does.
    const auto instancia = rtl::FindClass("TgbBanco399")->Create();
    EXPECT_EQ((*op)(*instancia, rtl::EncodeDate(2024, 2, 14)), 454);    // day 045, year ...4
    EXPECT_EQ((*op)(*instancia, rtl::EncodeDate(2023, 12, 31)), 3653);  // day 365, year ...3
    EXPECT_EQ((*op)(*instancia, rtl::EncodeDate(2020, 1, 1)), 10);
}

TEST(TgbTitulo, ModuloHsbcSomaNoFormatoLocal) {
    TgbTitulo t;
    // The inputs are read with a decimal comma and the sum is written the same way: 1.5 + 2 + 0.25
    // = "3,75". Text that is not a number raises `EConvertError`.
    EXPECT_EQ(t.ModuloHsbc("1,5", "2", "0,25"), "3,75");
    EXPECT_EQ(t.ModuloHsbc("10", "20", "30"), "60");
    EXPECT_THROW(t.ModuloHsbc("x", "1", "2"), rtl::EConvertError);
}

}  // namespace

namespace {

// `RegisterAll` is all-or-nothing. With "TgbBanco341" already taken by another class, it raises,
// takes back the banks it had already registered and leaves the code list empty. The other class
// stays. Once that name is freed, all 28 codes register.
TEST(Registro, NomeJaOcupadoNaoDeixaMetadeDosBancos) {
    UnregisterAll();
    rtl::RegisterClass("TgbBanco341", [] { return std::make_unique<BancoDeTeste>(); });
    EXPECT_THROW(RegisterAll(), rtl::Exception);
    EXPECT_EQ(rtl::FindClass("TgbBanco707"), nullptr);  // registered before 341, taken back
    EXPECT_NE(rtl::FindClass("TgbBanco341"), nullptr);  // the other owner's class stays
    EXPECT_TRUE(CodigosBancos().empty());
    rtl::UnRegisterClass("TgbBanco341");
    RegisterAll();
    EXPECT_EQ(CodigosBancos().size(), 28u);
}

// Each table error names its 1-based line, counting from the "bank" line. Only the message
// fragment is compared, so the wording around it may change.
TEST(TabelaDeBancos, ErrosNomeiamALinha) {
    const std::pair<const char*, const char*> casos[] = {
        {"bank 001 \"X\" files=fail\n  livre = Foo:4\n", "linha 2: campo desconhecido: Foo"},
        {"bank 001 \"X\" files=fail\n  livre = mod12(NN)\n", "linha 2: função desconhecida: mod12"},
        {"bank 001 \"X\" files=fail\n  livre = mod11(NN)\n", "linha 2: número de argumentos de mod11"},
        {"bank 001 \"X\" like 999 files=fail\n", "linha 1: banco base desconhecido: 999"},
        {"  dv = NN\n", "linha 1: regra fora de um banco"},
        {"bank 001 \"X\" files=fail\n  cor = NN\n", "linha 2: chave desconhecida: cor"},
        {"bank 001 \"X\" files=fail\n  livre = \"abc\n", "linha 2: texto sem aspas de fechamento"},
        {"bank 001 \"X\" files=fail\nbank 001 \"Y\" files=fail\n", "linha 2: banco repetido: 001"},
    };
    for (auto [texto, msg] : casos) {
        try {
            // Reaching the next line means the table was accepted, which is itself a failure.
            regras::LerTabela(texto);
            ADD_FAILURE() << "sem erro: " << texto;
        } catch (const rtl::Exception& e) {
            EXPECT_NE(std::string(e.what()).find(msg), std::string::npos) << e.what();
        }
    }
}

TEST(TgbTitulo, TextosLongosNaoSaoCortados) {
    TgbTitulo t;
    // Bank 224's filling returns the bank-use text as stored, so the output can be compared with
    // the input.
    Preencher(t, "224");  // shows the bank-use text as stored
    const std::string longo(300, 'x');
    t.Cedente().ContaBancaria().UsoBanco = longo;
    std::string ag, nn, cart, esp, uso;
    ASSERT_TRUE(DespacharFormatarBoleto(t, ag, nn, cart, esp, uso));
    // A 300-character bank-use text comes back whole.
    EXPECT_EQ(uso, longo);
    // A long nosso número is no text to cut: another number would print. Leading zeros go.
    t.NossoNumero = std::string(150, '0') + "2345678901";
    ASSERT_TRUE(DespacharFormatarBoleto(t, ag, nn, cart, esp, uso));
    // Of the 160 characters, the 150 leading zeros are dropped and the remaining digits fit.
    EXPECT_EQ(nn.substr(0, 19), "1234/009/2345678901");
    t.NossoNumero = std::string(150, '1') + "2345678901";
    // 150 ones can't be dropped, so the number doesn't fit and filling raises rather than cutting
    // it.
    EXPECT_THROW(DespacharFormatarBoleto(t, ag, nn, cart, esp, uso), rtl::Exception);
}

}  // namespace
