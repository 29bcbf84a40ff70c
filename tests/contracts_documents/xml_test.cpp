// Transport-document and manifest records through the serializer: a large returned transport
// document with lists and nested owners, a waterway manifest, and secrets kept out of dumps.
#include <gtest/gtest.h>

#include <string>

#include "contracts/register_all.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "services/WSCTe/WSCTe_types.h"
#include "services/WSMDFe/WSMDFe_types.h"
#include "segredos.h"

namespace {

// Fixture that only registers every contract module once before the suite's first test, so reading
// a message back can find each class by its namespace and element name.
class CteMdfeXml : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
};

// Builds a decimal from its XML Schema text so the exact digits travel; e.g. "12345.678" is read
// back and DecimalString gives "12345.678" again, as the round-trip test checks.
std::unique_ptr<soap::TXSDecimal> Dec(const char* s) { return soap::TXSDecimal::FromXSText(s); }

namespace WSCTe = contracts::WSCTe;
namespace WSMDFe = contracts::WSMDFe;

// A party with its document, name and client flag set; it is used for both sender and receiver, so
// two owned objects of the same class sit side by side under the root.
std::unique_ptr<WSCTe::Pessoa2> Party(const char* doc, const char* name) {
    auto p = std::make_unique<WSCTe::Pessoa2>();
    p->SetCPFCNPJ(doc);
    p->SetRazaoSocial(name);
    p->SetCliente(true);
    return p;
}

// A driver whose bank-account list holds one account then a null slot, and whose carrier's name
// needs escaping; the round-trip test reads back slot 1 as null and the name unchanged.
std::unique_ptr<WSCTe::Motorista4> Driver(const char* cpf) {
    auto m = std::make_unique<WSCTe::Motorista4>();
    m->SetCPF(cpf);
    m->SetAtivo(false);  // a false that is set is still written
    m->SetEscolaridade(WSCTe::Escolaridade::EnsinoMedio);
    m->SettipoMotorista(WSCTe::TipoMotorista::Terceiro);
    std::vector<std::unique_ptr<WSCTe::DadosBancarios2>> contas;
    contas.push_back(std::make_unique<WSCTe::DadosBancarios2>());
    contas.back()->SetTipoContaBanco(WSCTe::TipoContaBanco::Poupanca);
    contas.push_back(nullptr);  // an empty slot travels as nil
    (void)m->SetListaDadosBancarios(std::move(contas));
    auto empresa = std::make_unique<WSCTe::Empresa2>();
    empresa->SetRazaoSocial("Transportes São João & Cia <Ltda>");
    empresa->SetAtivo(true);
    (void)m->SetTransportador(std::move(empresa));
    return m;
}

// A returned transport document with owned members three levels deep, arrays of objects and of
// integers, enumerations, decimals, an explicit nil and text that needs escaping.
std::unique_ptr<WSCTe::CTe4> LargeCTe() {
    auto c = std::make_unique<WSCTe::CTe4>();
    c->SetChave("35240112345678000199570010000012341000012345");
    c->SetCFOP(6353);
    c->SetNumero(0);  // zero, but specified
    c->SetSerie(1);
    c->SetAfretamento(false);
    c->SetFlagIsendoContribuicoes(true);
    c->SetInticativoRetencaoIss(true);
    c->SetSituacaoCTeSefaz(WSCTe::SituacaoCTeSefaz::Cancelada);
    c->SetTipoModal(WSCTe::TipoModal::Multimodal);
    c->SetTipoCTE(WSCTe::TipoCTE::Substituto);
    // Set explicitly with the enumeration's value-initialized value, so the member counts as
    // specified even though no named value is chosen.
    c->SetStatusMDFeVinculado(WSCTe::StatusMDFe{});
    // Accented letters, a dash outside ASCII and double quotes check that such text survives
    // writing and reading.
    c->SetNaturezaOperacao("Prestação de serviço — frete \"FOB\"");
    // An XML fragment kept as a string member: it has to be escaped on write and come back as the
    // same text, not as child elements.
    c->SetXML("<cteProc versao=\"4.00\"><CTe/></cteProc>");
    // The four values include both int32 limits, 2147483647 and -2147483648 written as -2147483647
    // - 1, so the integer array is checked at each end of its range.
    c->SetProtocolosDePedidos({1, -2, 2147483647, -2147483647 - 1});
    (void)c->SetPeso(Dec("12345.678"));
    (void)c->SetAliquotaISS(Dec("-0.5"));
    (void)c->SetValorTotalMercadoria(Dec("99999999999999.99"));
    (void)c->SetRemetente(Party("12345678000199", "Remetente"));
    (void)c->SetDestinatario(Party("98765432100", "Destinatário"));
    (void)c->SetTomador(nullptr);  // specified with no object: written as nil
    // Two drivers built by Driver, each owning a list and a company, give the three levels of
    // owned members.
    std::vector<std::unique_ptr<WSCTe::Motorista4>> drivers;
    drivers.push_back(Driver("11122233344"));
    drivers.push_back(Driver("55566677788"));
    (void)c->SetMotoristas(std::move(drivers));
    std::vector<std::unique_ptr<WSCTe::DocumentosCTe2>> docs;
    // Three document items numbered "1000" to "1002", with keys "NFe0" to "NFe2".
    for (int i = 0; i < 3; ++i) {
        docs.push_back(std::make_unique<WSCTe::DocumentosCTe2>());
        docs.back()->SetNumero(std::to_string(1000 + i));
        docs.back()->SetChaveNFe("NFe" + std::to_string(i));
    }
    (void)c->SetDocumentos(std::move(docs));
    // A previous-document entry that owns its own list of notes and a decimal, another array
    // nested under an array.
    std::vector<std::unique_ptr<WSCTe::CTeAnterior2>> anteriores;
    anteriores.push_back(std::make_unique<WSCTe::CTeAnterior2>());
    std::vector<std::unique_ptr<WSCTe::CTeAnteriorNota2>> notas;
    notas.push_back(std::make_unique<WSCTe::CTeAnteriorNota2>());
    (void)anteriores.back()->SetNotas(std::move(notas));
    (void)anteriores.back()->SetValorTotal(Dec("10.01"));
    (void)c->SetDocumentosAnterior(std::move(anteriores));
    std::vector<std::unique_ptr<WSCTe::Observacao4>> obs;
    obs.push_back(std::make_unique<WSCTe::Observacao4>());
    obs.back()->SetIdentificador("obs1");
    // A newline inside text checks that line breaks come back unchanged.
    obs.back()->SetDescricao("linha 1\nlinha 2");
    (void)c->SetObservacoesContribuinte(std::move(obs));
    auto centro = std::make_unique<WSCTe::CentroResultado3>();
    centro->SetCodigoIntegracao("CR-01");
    (void)c->SetCentroResultado(std::move(centro));
    // A vehicle owning an array of its own class; the round-trip test checks the trailer comes
    // back as a Veiculo2.
    auto veiculo = std::make_unique<WSCTe::Veiculo2>();
    veiculo->SetPlaca("ABC1D23");
    std::vector<std::unique_ptr<WSCTe::Veiculo2>> reboques;
    reboques.push_back(std::make_unique<WSCTe::Veiculo2>());
    reboques.back()->SetPlaca("XYZ9K87");
    (void)veiculo->SetReboques(std::move(reboques));
    (void)c->SetVeiculo(std::move(veiculo));
    return c;
}

// After the deep comparison, the reread record is written again and must give the same bytes, so
// order, nils and escaping are all stable over a second pass.
TEST_F(CteMdfeXml, LargeTransportDocumentRoundTrips) {
    auto c = LargeCTe();
    std::string xml = soap::WriteXml(*c);
    auto back = soap::ReadXmlAs<WSCTe::CTe4>(xml);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(soap::Equal(*c, *back)) << xml;
    EXPECT_EQ(soap::WriteXml(*back), xml);  // the reread record writes the same message
    // Spot checks of what came back, beyond the deep comparison.
    ASSERT_EQ(back->Motoristas().size(), 2u);
    EXPECT_EQ(back->Motoristas()[1]->CPF(), "55566677788");
    ASSERT_EQ(back->Motoristas()[0]->ListaDadosBancarios().size(), 2u);
    // The nil slot comes back as a null pointer, so the list keeps its length of 2 instead of
    // dropping the slot.
    EXPECT_EQ(back->Motoristas()[0]->ListaDadosBancarios()[1], nullptr);
    EXPECT_EQ(back->Motoristas()[0]->Transportador()->RazaoSocial(), "Transportes São João & Cia <Ltda>");
    EXPECT_EQ(back->ProtocolosDePedidos(), (std::vector<int32_t>{1, -2, 2147483647, -2147483647 - 1}));
    EXPECT_EQ(back->Peso()->DecimalString(), "12345.678");
    // A specified member with no object and a member never set stay apart after reading: Tomador
    // is specified and null, while Expedidor is not specified at all.
    EXPECT_TRUE(back->Tomador_Specified());
    EXPECT_EQ(back->Tomador(), nullptr);
    EXPECT_FALSE(back->Expedidor_Specified());
    EXPECT_TRUE(back->Numero_Specified());
    EXPECT_EQ(back->SituacaoCTeSefaz(), WSCTe::SituacaoCTeSefaz::Cancelada);
    EXPECT_EQ(back->Veiculo()->Reboques()[0]->Placa(), "XYZ9K87");
    // Type identity is compared by the address of the static type record, so the object read must
    // be exactly a Veiculo2.
    EXPECT_EQ(&back->Veiculo()->Reboques()[0]->Type(), &WSCTe::Veiculo2::StaticType());
}

TEST_F(CteMdfeXml, TransportDocumentWireFormUsesItsOwnNamespacesAndNames) {
    auto c = LargeCTe();
    std::string xml = soap::WriteXml(*c);
    // The namespaces are built by the same helper the contracts use, so their text is not written
    // out in the test.
    const std::string ws = soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.CTe");
    const std::string carga = soap::DataContractNamespace("Dominio.ObjetosDeValor.Embarcador.Carga");
    EXPECT_NE(xml.find(":CTe xmlns"), std::string::npos) << xml;
    EXPECT_NE(xml.find("\"" + ws + "\""), std::string::npos);
    EXPECT_NE(xml.find("\"" + carga + "\""), std::string::npos);  // drivers live in the cargo namespace
    // The list element opens straight onto its first item.
    EXPECT_NE(xml.find(":Motoristas><"), std::string::npos);
    EXPECT_NE(xml.find(":Motorista>"), std::string::npos);  // item element named after the element type
    EXPECT_NE(xml.find(":Tomador xsi:nil=\"true\"/>"), std::string::npos);
    EXPECT_NE(xml.find(">Cancelada<"), std::string::npos);
    EXPECT_NE(xml.find("&lt;Ltda&gt;"), std::string::npos);
    EXPECT_EQ(xml.find("Expedidor"), std::string::npos);  // never set
    // Declaration order is ordinal: upper-case names before lower-case ones, FlagIsendo before FlagIsento.
    EXPECT_LT(xml.find("FlagIsendoContribuicoes"), xml.find("InticativoRetencaoIss"));
    // Ordinal order puts "CFOP" before "Chave" because 'F' sorts before 'h'.
    EXPECT_LT(xml.find(":CFOP>"), xml.find(":Chave>"));
    // 'T' sorts before 't', so Transportador comes before tipoMotorista.
    EXPECT_LT(xml.find(":Transportador>"), xml.find(":tipoMotorista>"));
}

// The manifest and the waterway record each own a company of a different class, Empresa4 and
// Empresa3; after the round trip each must come back as its own class.
TEST_F(CteMdfeXml, WaterwayManifestRoundTripsWithBothCompanyRecords) {
    WSMDFe::MDFeAquaviario2 a;
    auto m = std::make_unique<WSMDFe::MDFe2>();
    m->SetChave("MDFe-1");
    // The empty middle key checks that an empty string stays an item of the string array, so three
    // keys are read back.
    m->SetChavesDeCTe({"a", "", "c"});
    m->SetStatusMDFe(WSMDFe::StatusMDFe{});
    auto emit4 = std::make_unique<WSMDFe::Empresa4>();
    emit4->SetCNPJ("1");
    (void)m->SetTransportadoraEmitente(std::move(emit4));
    (void)a.SetMDFe(std::move(m));
    auto emit3 = std::make_unique<WSMDFe::Empresa3>();
    emit3->SetRazaoSocial("Navegação");
    emit3->SetStatusEmail(true);
    (void)a.SetTransportadoraEmitente(std::move(emit3));
    a.SetTipoModalMDFe(WSMDFe::TipoModalMDFe::Aquaviario);
    a.SetUsarDadosCTe(false);
    // A two-slot list whose second slot stays null, so this array also carries a nil item.
    std::vector<std::unique_ptr<WSMDFe::TerminalPorto2>> terminais(2);
    terminais[0] = std::make_unique<WSMDFe::TerminalPorto2>();
    (void)a.SetTerminaisOrigem(std::move(terminais));
    std::string xml = soap::WriteXml(a);
    auto back = soap::ReadXmlAs<WSMDFe::MDFeAquaviario2>(xml);
    EXPECT_TRUE(soap::Equal(a, *back)) << xml;
    // Each company record is read as its own class, by its namespace.
    ASSERT_NE(back->TransportadoraEmitente(), nullptr);
    EXPECT_EQ(&back->TransportadoraEmitente()->Type(), &WSMDFe::Empresa3::StaticType());
    EXPECT_EQ(&back->MDFe()->TransportadoraEmitente()->Type(), &WSMDFe::Empresa4::StaticType());
    std::string quoted = "\"";
    quoted += soap::DataContractNamespace("Dominio.ObjetosDeValor");
    quoted += '"';
    EXPECT_NE(xml.find(quoted), std::string::npos);
    EXPECT_EQ(back->MDFe()->ChavesDeCTe(), (std::vector<std::string>{"a", "", "c"}));
}

// The shared check asserts, for each case, that the secret is absent from the dump, that its mask
// is present, and that the value is still in the written message.
TEST_F(CteMdfeXml, DumpsHideTheModulesSecrets) {
    WSCTe::TokenCte2 token;
    token.SetToken("tk-3f9a0c");
    WSMDFe::Empresa3 empresa;
    empresa.SetSenhaCertificado("senha-do-certificado");
    empresa.SetRazaoSocial("Transportes Ltda");
    teste::EsperaSegredosOcultos({
        {&token, "tk-3f9a0c", "Token=***"},
        {&empresa, "senha-do-certificado", "SenhaCertificado=***"}
    });
    // A member that is not secret is shown with its full value in quotes.
    EXPECT_NE(soap::Describe(empresa).find("RazaoSocial=\"Transportes Ltda\""), std::string::npos);
}

}  // namespace
