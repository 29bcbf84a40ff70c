// Invoice records through the serializer after the library's ordered registration: a page of
// invoices and an order with lists, optional members and nils round-tripped, the invoice module's
// own classes built on read although earlier modules own the shared keys, and secrets in dumps.
#include <gtest/gtest.h>

#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "services/WSNFe/WSNFe_types.h"
#include "segredos.h"

namespace {

namespace WSNFe = contracts::WSNFe;

class InvoiceXml : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
};

std::unique_ptr<soap::TXSDecimal> Dec(const char* s) { return soap::TXSDecimal::FromXSText(s); }

std::unique_ptr<WSNFe::Pessoa2> Party(const char* doc, const char* city) {
    auto p = std::make_unique<WSNFe::Pessoa2>();
    p->SetCPFCNPJ(doc);
    p->SetTipoPessoa(WSNFe::TipoPessoa::Juridica);
    p->SetExigeAgendamento(false);  // a false that is set is still written
    auto end = std::make_unique<WSNFe::Endereco2>();
    auto cidade = std::make_unique<WSNFe::Localidade2>();
    cidade->SetDescricao(city);
    cidade->SetIBGE(3550308);
    (void)end->SetCidade(std::move(cidade));
    (void)p->SetEndereco(std::move(end));
    return p;
}

// A returned page of invoices: the invoice record with its products (each with lots holding
// dates), volumes, enumerations, decimals, a nil object member and an empty array slot.
std::unique_ptr<WSNFe::PaginacaoOfNotaFiscal6G1AQy_Sx2> InvoicePage() {
    auto nf = std::make_unique<WSNFe::NotaFiscal4>();
    nf->SetChave("35240112345678000199550010000012341000012345");
    nf->SetNumero(0);  // zero, but specified
    nf->SetSerie("1");
    nf->SetClassificacaoNFe(WSNFe::ClassificacaoNFe::Revenda);
    nf->SetSituacaoNFeSefaz(WSNFe::SituacaoNFeSefaz::Cancelada);
    (void)nf->SetValor(Dec("1234.56"));
    (void)nf->SetPesoBruto(Dec("-0.001"));
    nf->SetTipoOperacao("venda");  // a text here, a class in the order record
    nf->SetUltimos7DigitosNumeroPedido("1234567");
    (void)nf->SetEmitente(Party("12345678000199", "São Paulo"));
    (void)nf->SetDestinatario(Party("98765432000188", "Campinas & Região <SP>"));
    (void)nf->SetTomador(nullptr);  // specified as nil
    std::vector<std::unique_ptr<WSNFe::Produto2>> produtos;
    produtos.push_back(std::make_unique<WSNFe::Produto2>());
    produtos[0]->SetCodigoProduto("P-1");
    produtos[0]->SetCodigocEAN("7891234567895");
    (void)produtos[0]->SetQuantidade(Dec("3"));
    std::vector<std::unique_ptr<WSNFe::Lote2>> lotes;
    lotes.push_back(std::make_unique<WSNFe::Lote2>());
    lotes[0]->SetNumeroLote("L-7");
    (void)lotes[0]->SetDataValidade(soap::TXSDateTime::FromXSText("2026-03-31T00:00:00"));
    (void)produtos[0]->SetProdutoLotes(std::move(lotes));
    produtos.push_back(nullptr);  // an empty slot travels as nil
    (void)nf->SetProdutos(std::move(produtos));
    std::vector<std::unique_ptr<WSNFe::Volume2>> volumes;
    for (int i = 1; i <= 3; ++i) {
        volumes.push_back(std::make_unique<WSNFe::Volume2>());
        volumes.back()->SetQuantidade(i);
    }
    (void)nf->SetVolumes(std::move(volumes));
    auto page = std::make_unique<WSNFe::PaginacaoOfNotaFiscal6G1AQy_Sx2>();
    std::vector<std::unique_ptr<WSNFe::NotaFiscal4>> itens;
    itens.push_back(std::move(nf));
    itens.push_back(std::make_unique<WSNFe::NotaFiscal4>());  // a record with nothing set
    (void)page->SetItens(std::move(itens));
    page->SetNumeroTotalDeRegistro(2);
    return page;
}

TEST_F(InvoiceXml, PageOfInvoicesRoundTripsWithListsAndOptionalMembers) {
    auto page = InvoicePage();
    std::string xml = soap::WriteXml(*page);
    auto back = soap::ReadXmlAs<WSNFe::PaginacaoOfNotaFiscal6G1AQy_Sx2>(xml);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(soap::Equal(*page, *back)) << xml;
    EXPECT_EQ(soap::WriteXml(*back), xml);
    ASSERT_EQ(back->Itens().size(), 2u);
    const WSNFe::NotaFiscal4& nf = *back->Itens()[0];
    EXPECT_TRUE(nf.Numero_Specified());
    EXPECT_EQ(nf.Numero(), 0);
    EXPECT_FALSE(nf.Expedidor_Specified());
    EXPECT_TRUE(nf.Tomador_Specified());
    EXPECT_EQ(nf.Tomador(), nullptr);
    EXPECT_FALSE(nf.Emitente()->ExigeAgendamento());
    EXPECT_TRUE(nf.Emitente()->ExigeAgendamento_Specified());
    EXPECT_EQ(nf.Destinatario()->Endereco()->Cidade()->Descricao(), "Campinas & Região <SP>");
    EXPECT_EQ(nf.PesoBruto()->DecimalString(), "-0.001");
    ASSERT_EQ(nf.Produtos().size(), 2u);
    EXPECT_EQ(nf.Produtos()[1], nullptr);
    EXPECT_EQ(nf.Produtos()[0]->ProdutoLotes()[0]->DataValidade()->NativeToXS(), "2026-03-31T00:00:00");
    EXPECT_EQ(nf.Volumes()[2]->Quantidade(), 3);
    EXPECT_EQ(nf.ClassificacaoNFe(), WSNFe::ClassificacaoNFe::Revenda);
    // The record with nothing set comes back with nothing specified and the first enumeration value.
    const WSNFe::NotaFiscal4& empty = *back->Itens()[1];
    EXPECT_FALSE(empty.Chave_Specified());
    EXPECT_FALSE(empty.Produtos_Specified());
    EXPECT_EQ(empty.ClassificacaoNFe(), WSNFe::ClassificacaoNFe::Todos);
    // The wire form: the page in the result namespace, its items under the element name of the
    // array's item type in the invoice namespace, member order ordinal (CodigoProduto < CodigocEAN).
    EXPECT_NE(xml.find("\"" + soap::DataContractNamespace("VOZ.WebService") + "\""), std::string::npos);
    EXPECT_NE(xml.find("\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.Embarcador.NFe") + "\""), std::string::npos);
    EXPECT_NE(xml.find(":Tomador xsi:nil=\"true\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">Revenda<"), std::string::npos);
    EXPECT_LT(xml.find(":CodigoProduto>"), xml.find(":CodigocEAN>"));
    EXPECT_EQ(xml.find("Expedidor"), std::string::npos);
}

TEST_F(InvoiceXml, OrderRecordKeepsItsCarriersInvoicesApartFromTheInvoiceRecord) {
    WSNFe::Pedido2 p;
    p.SetCNPJsDestinatariosNaoAutorizados({"11111111000111", ""});
    p.SetExecaoCap(true);
    p.SetTipoServicoCarga(WSNFe::TipoServicoCarga::Redespacho);
    p.SetTipoTomador(WSNFe::TipoTomador::Destinatario);
    std::vector<std::unique_ptr<WSNFe::NotaFiscal3>> notas;
    notas.push_back(std::make_unique<WSNFe::NotaFiscal3>());
    notas[0]->SetChave("NF-3");
    (void)notas[0]->SetDataEmissao(soap::TXSDateTime::FromXSText("2025-12-01T08:30:00-03:00"));
    (void)p.SetNotasFiscais(std::move(notas));
    auto frete = std::make_unique<WSNFe::FreteValor2>();  // carried in the shape of the cargo class
    std::vector<std::unique_ptr<WSNFe::ComponenteAdicional2>> comps;
    comps.push_back(std::make_unique<WSNFe::ComponenteAdicional2>());
    (void)comps[0]->SetValorComponente(Dec("10.5"));
    (void)frete->SetComponentesAdicionais(std::move(comps));
    (void)p.SetValorFrete(std::move(frete));
    auto container = std::make_unique<WSNFe::Container2>();
    (void)container->SetDencidadeProduto(Dec("0.75"));
    (void)p.SetContainer(std::move(container));
    auto tipo = std::make_unique<WSNFe::TipoOperacao2>();
    tipo->SetCNPJsDaOperacao({"22222222000122"});
    (void)p.SetTipoOperacao(std::move(tipo));
    std::string xml = soap::WriteXml(p);
    auto back = soap::ReadXmlAs<WSNFe::Pedido2>(xml);
    EXPECT_TRUE(soap::Equal(p, *back)) << xml;
    ASSERT_EQ(back->NotasFiscais().size(), 1u);
    EXPECT_EQ(&back->NotasFiscais()[0]->Type(), &WSNFe::NotaFiscal3::StaticType());
    EXPECT_EQ(back->NotasFiscais()[0]->DataEmissao()->NativeToXS(), "2025-12-01T08:30:00-03:00");
    EXPECT_EQ(back->ValorFrete()->ComponentesAdicionais()[0]->ValorComponente()->DecimalString(), "10.5");
    EXPECT_EQ(back->TipoOperacao()->CNPJsDaOperacao(), (std::vector<std::string>{"22222222000122"}));
    EXPECT_EQ(back->CNPJsDestinatariosNaoAutorizados(), (std::vector<std::string>{"11111111000111", ""}));
    // The carrier's invoices travel in the cargo namespace under the item name "NotaFiscal".
    const std::string carga = soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga");
    EXPECT_NE(xml.find("\"" + carga + "\""), std::string::npos);
    EXPECT_NE(xml.find(":NotasFiscais><"), std::string::npos) << xml;
    EXPECT_NE(xml.find(":NotaFiscal>"), std::string::npos);
}

// The keys (namespace, XML name) of the invoice module's party, address and vehicle records
// resolve to the cargo module's classes; a message read as an invoice record still builds the
// invoice module's own classes all the way down, also where a member names its type by xsi:type.
TEST_F(InvoiceXml, ReadingAnInvoiceMessageBuildsTheInvoiceModulesOwnClasses) {
    const soap::TRemotableTypeRegistry& rem = soap::RemTypeRegistry();
    const std::string pessoas = soap::DataContractNamespace("Dominio.ObjetosDeValor.Embarcador.Pessoas");
    const std::string carga = soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga");
    ASSERT_STREQ(rem.Find(pessoas, "Pessoa")->module, "WSCargas");
    ASSERT_STREQ(rem.Find(carga, "NotaFiscal")->module, "WSCargas");
    const std::string xml =
        "<n:NotaFiscal xmlns:n=\"" + carga + "\" xmlns:p=\"" + pessoas +
        "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<n:Chave>NF-1</n:Chave>"
        "<n:Destinatario xsi:type=\"p:Pessoa\"><p:CPFCNPJ>1</p:CPFCNPJ><p:GrupoPessoa><p:Descricao>G</p:Descricao>"
        "</p:GrupoPessoa></n:Destinatario>"
        "<n:Emitente><p:DadosBancarios><p:Banco><p:NomeBanco>B</p:NomeBanco></p:Banco></p:DadosBancarios></n:Emitente>"
        "</n:NotaFiscal>";
    auto nf = soap::ReadXmlAs<WSNFe::NotaFiscal3>(xml);
    ASSERT_NE(nf, nullptr);
    EXPECT_EQ(nf->Chave(), "NF-1");
    const soap::TRemotable* built[] = {nf->Destinatario(), nf->Destinatario()->GrupoPessoa(), nf->Emitente(),
                                       nf->Emitente()->DadosBancarios(), nf->Emitente()->DadosBancarios()->Banco()};
    for (const soap::TRemotable* o : built) {
        ASSERT_NE(o, nullptr);
        EXPECT_STREQ(o->Type().module, "WSNFe") << o->Type().name;
    }
    EXPECT_EQ(&nf->Destinatario()->Type(), &WSNFe::Pessoa2::StaticType());
    // An xsi:type naming another class of the key's namespace is refused, not followed.
    std::string foreign = xml;
    foreign.replace(foreign.find("p:Pessoa\""), 9, "p:Banco\"");
    EXPECT_THROW(soap::ReadXmlAs<WSNFe::NotaFiscal3>(foreign), soap::ESOAPReadError);
    // Read as the cargo module's record under the same key, the same text builds cargo classes.
    auto cargo_nf = soap::ReadXml(xml, *contracts::cargo::FindType("NotaFiscal4"));
    EXPECT_STREQ(cargo_nf->Type().module, "WSCargas");
}

TEST_F(InvoiceXml, DumpsHideTheInvoiceModulesSecrets) {
    WSNFe::TokenNF2 token;
    token.SetToken("tk-nf-77a1");
    token.SetTipoNotaFiscalIntegrada(WSNFe::TipoNotaFiscalIntegrada::RemessaPallet);
    WSNFe::Empresa4 empresa;
    empresa.SetSenhaCertificado("senha-do-certificado");
    empresa.SetRazaoSocial("Indústria Ltda");
    teste::EsperaSegredosOcultos({
        {&token, "tk-nf-77a1", "Token=***"},
        {&empresa, "senha-do-certificado", "SenhaCertificado=***"}
    });
    EXPECT_NE(soap::Describe(token).find("RemessaPallet"), std::string::npos);
}

}  // namespace
