// Ownership of contract objects: setters hand back what they displace, arrays are moved in, and
// destruction frees arrays (slot by slot, first to last) before object members, each once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cargo/WSCargas_types.h"
#include "platform/soap/remotable.h"

namespace {

using namespace contracts::cargo;

std::vector<std::string>* g_log = nullptr;

// Element-class objects that note their destruction; they stand wherever the member class does.
template <class Base>
class Probe : public Base {
public:
    explicit Probe(std::string tag) : tag_(std::move(tag)) {}
    ~Probe() override {
        if (g_log) g_log->push_back(tag_);
    }

private:
    std::string tag_;
};

class Ownership : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    void TearDown() override { g_log = nullptr; }
    std::vector<std::string> log;
};

TEST_F(Ownership, NewObjectIsEmptyAndSettingMarksOnlyThatMember) {
    CargaIntegracao2 c;
    EXPECT_FALSE(c.Adicional1_Specified());
    EXPECT_FALSE(c.ExecaoCab_Specified());
    EXPECT_EQ(c.CFOP(), 0);
    EXPECT_EQ(c.Averbacao(), nullptr);
    EXPECT_EQ(c.TipoPagamento(), TipoPagamento::Pago);
    EXPECT_STREQ(FindType("TipoIntegracao")->values[0], "NaoInformada");
    c.SetCFOP(0);
    EXPECT_TRUE(c.CFOP_Specified());
    EXPECT_FALSE(c.CodigoBooking_Specified());
    Navio2 n;
    EXPECT_EQ(n.TipoEmbarcacao(), TipoEmbarcacao::Nenhum);
    n.SetTipoEmbarcacao(TipoEmbarcacao::LancamentoDeLinhas);
    EXPECT_STREQ(FindType("TipoEmbarcacao")->values[static_cast<int>(n.TipoEmbarcacao())], "LançamentoDeLinhas");
}

TEST_F(Ownership, SetterReturnsTheObjectItDisplaces) {
    auto holder = std::make_unique<Carregamento4>();
    auto first = std::make_unique<Probe<Motorista3>>("first");
    Motorista6* raw_first = first.get();
    EXPECT_EQ(holder->SetMotorista(std::move(first)), nullptr);
    auto displaced = holder->SetMotorista(std::make_unique<Probe<Motorista3>>("second"));
    EXPECT_EQ(displaced.get(), raw_first);  // back in the caller's hands, still alive
    EXPECT_TRUE(log.empty());
    holder.reset();
    EXPECT_EQ(log, std::vector<std::string>{"second"});
    displaced.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"second", "first"}));
}

TEST_F(Ownership, ReplacedArrayComesBackWhole) {
    RetornoOfArrayOfEDINotfisYCIsJlsP2 r;
    std::vector<std::unique_ptr<EDINotfis2>> a;
    a.push_back(std::make_unique<Probe<EDINotfis>>("a0"));
    a.push_back(std::make_unique<Probe<EDINotfis>>("a1"));
    (void)r.SetObjeto(std::move(a));
    std::vector<std::unique_ptr<EDINotfis2>> b;
    b.push_back(std::make_unique<Probe<EDINotfis>>("b0"));
    auto old = r.SetObjeto(std::move(b));
    ASSERT_EQ(old.size(), 2u);
    EXPECT_TRUE(log.empty());
    old.clear();
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "a1"}));
    EXPECT_EQ(r.Objeto().size(), 1u);
}

TEST_F(Ownership, DestructionFreesArraysSlotBySlotThenObjectMembers) {
    {
        // Filial is declared before Pedidos, but the array goes first.
        CargaIntegracaoCompleta2 c;
        (void)c.SetFilial(std::make_unique<Probe<Filial2>>("Filial"));
        std::vector<std::unique_ptr<Pedido7>> pedidos;
        pedidos.push_back(std::make_unique<Probe<Pedido3>>("p0"));
        pedidos.push_back(nullptr);  // an empty slot frees nothing
        pedidos.push_back(std::make_unique<Probe<Pedido3>>("p2"));
        (void)c.SetPedidos(std::move(pedidos));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"p0", "p2", "Filial"}));
    log.clear();
    {
        Endereco2 e;  // Cidade before DadosComplementares, in declaration order
        (void)e.SetDadosComplementares(std::make_unique<Probe<EnderecoDadosComplementares>>("Dados"));
        (void)e.SetCidade(std::make_unique<Probe<Localidade>>("Cidade"));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"Cidade", "Dados"}));
}

TEST_F(Ownership, FullGraphIsFreedOnceDepthFirst) {
    auto pessoa = std::make_unique<Pessoa2>();
    auto conta = std::make_unique<DadosBancarios2>();
    (void)conta->SetPortadorConta(std::make_unique<Probe<Pessoa>>("portador"));
    (void)pessoa->SetDadosBancarios(std::move(conta));
    auto fronteira = std::make_unique<Fronteira2>();
    Fronteira2* link = fronteira.get();
    for (int i = 0; i < 5; ++i) {
        auto next = std::make_unique<Fronteira2>();
        Fronteira2* n = next.get();
        (void)link->SetFronteiraOutroLado(std::move(next));
        link = n;
    }
    (void)link->SetFronteiraOutroLado(std::make_unique<Probe<Fronteira>>("fim"));
    auto c = std::make_unique<CargaIntegracao2>();
    (void)c->SetDestinatario(std::move(pessoa));
    (void)c->SetFronteira(std::move(fronteira));
    std::vector<std::unique_ptr<Motorista6>> ms;
    ms.push_back(std::make_unique<Probe<Motorista3>>("m0"));
    (void)c->SetMotoristas(std::move(ms));
    c.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"m0", "portador", "fim"}));
}

// An object holds only the members set, in any order of setting: each reads back its own value,
// a text read stays valid while others are set, and an object member set to none is empty again.
TEST_F(Ownership, MembersSetInAnyOrderKeepTheirValues) {
    Produto3 p;
    const std::string& ncm = p.CodigoNCM();
    EXPECT_TRUE(ncm.empty());
    p.SetCodigoNCM("12345678");
    const std::string& held = p.CodigoNCM();
    p.SetSetor("S");  // after CodigoNCM in declaration order
    p.SetCSTICMS("060");  // before both
    p.SetCodigoEAN("");  // present, and empty
    (void)p.SetQuantidade(soap::TXSDecimal::FromXSText("2.5"));
    (void)p.SetAltura(std::make_unique<Probe<soap::TXSDecimal>>("altura"));
    p.SetCodigo(7);
    EXPECT_EQ(held, "12345678");
    EXPECT_EQ(&held, &p.CodigoNCM());
    EXPECT_EQ(p.Setor(), "S");
    EXPECT_EQ(p.CSTICMS(), "060");
    EXPECT_TRUE(p.CodigoEAN_Specified());
    EXPECT_EQ(p.CodigoEAN(), "");
    EXPECT_FALSE(p.CodigoProduto_Specified());
    EXPECT_EQ(p.CodigoProduto(), "");
    EXPECT_EQ(p.Quantidade()->DecimalString(), "2.5");
    p.SetCodigoNCM("87654321");  // replaced where it stands
    EXPECT_EQ(held, "87654321");
    auto altura = p.SetAltura(nullptr);
    EXPECT_EQ(p.Altura(), nullptr);
    EXPECT_TRUE(p.Altura_Specified());
    EXPECT_TRUE(log.empty());
    altura.reset();
    EXPECT_EQ(log, std::vector<std::string>{"altura"});
    EXPECT_EQ(p.Quantidade()->DecimalString(), "2.5");
    EXPECT_EQ(p.Setor(), "S");
    EXPECT_EQ(p.Codigo(), 7);
}

TEST_F(Ownership, DataContextFreesOnlyRoots) {
    auto outside = std::make_unique<Probe<EDINotfis>>("outside");
    {
        soap::DataContext ctx;
        auto* root = new Carregamento4();  // a root: the context frees it
        auto* child = new Probe<Motorista3>("child");
        EXPECT_EQ(ctx.RootCount(), 2u);
        (void)root->SetMotorista(std::unique_ptr<Motorista6>(child));  // adopted: no longer a root
        EXPECT_EQ(ctx.RootCount(), 1u);
        EXPECT_EQ(ctx.Release(outside.get()), nullptr);  // not an object of this context
        auto mine = ctx.Release(new Probe<EDINotfis>("released"));
        EXPECT_EQ(ctx.RootCount(), 1u);
        mine.reset();
        EXPECT_EQ(log, std::vector<std::string>{"released"});
    }
    EXPECT_EQ(log, (std::vector<std::string>{"released", "child"}));
}

}  // namespace
