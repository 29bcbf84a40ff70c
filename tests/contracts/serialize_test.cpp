// Writing cargo messages to XML and reading them back: round trips of a full integration record,
// presence and nil rules, required members, secrets, and malformed or hostile input.
#include <gtest/gtest.h>

#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"

namespace {

using namespace contracts::cargo;

// The serializer's output is expected to follow the registrations, so all modules are registered
// once before any test in this suite writes or reads.
class CargoXml : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
};

// Parses the XSD decimal text form. The round trip of -12345678901234567890.000123 shows that
// digits beyond double precision survive.
std::unique_ptr<soap::TXSDecimal> Dec(const char* s) { return soap::TXSDecimal::FromXSText(s); }

// Builds a driver that owns a bank-account object, giving the record owned members two levels
// deep; the CPF is the only value that varies per driver.
std::unique_ptr<Motorista6> Driver(const char* cpf) {
    auto m = std::make_unique<Motorista6>();
    m->SetCPF(cpf);
    m->SetAtivo(true);
    m->SetEscolaridade(Escolaridade::EnsinoMedio);
    auto conta = std::make_unique<DadosBancarios2>();
    conta->SetTipoContaBanco(TipoContaBanco::Poupanca);
    conta->SetAgencia("0001");
    (void)m->SetDadosBancarios(std::move(conta));
    return m;
}

// A record with owned members two levels deep, arrays of objects and of values, an empty
// array slot, an enumeration array, 64-bit and decimal values and a nil member.
std::unique_ptr<CargaIntegracao2> FullRecord() {
    auto c = std::make_unique<CargaIntegracao2>();
    // Holds non-ASCII letters and the XML specials &, < and >, which the writer must escape and
    // the reader must restore.
    c->SetAdicional1("Açúcar & <cia>");
    // An empty string that was set still counts as specified, unlike a member that was never set.
    c->SetAdicional2("");
    // The smallest 32-bit int, written as -2147483647 - 1 because 2147483648 does not fit in int
    // before negation.
    c->SetCFOP(-2147483647 - 1);
    c->SetProtocoloCotacao(9223372036854775807LL);
    c->SetAntecipacaoICMS(false);
    c->SetExecaoCab(true);
    c->SetTipoPagamento(TipoPagamento::A_Pagar);
    c->SetAcondicionamentoCarga(AcondicionamentoCarga::Granel);
    (void)c->SetPesoBruto(Dec("-12345678901234567890.000123"));
    auto av = std::make_unique<Averbacao2>();
    av->SetNumeroApolice("AP-1");
    (void)c->SetAverbacao(std::move(av));
    (void)c->SetCanalEntrega(nullptr);  // present and nil
    std::vector<std::unique_ptr<Motorista6>> drivers;
    drivers.push_back(Driver("111"));
    // A null slot between two drivers must come back as a null slot at index 1.
    drivers.push_back(nullptr);
    drivers.push_back(Driver("222"));
    (void)c->SetMotoristas(std::move(drivers));
    // The empty middle entry checks that empty array items are kept, not dropped.
    c->SetCNPJsDestinatariosNaoAutorizados({"1", "", "3"});
    c->SetDiasRestricaoEntrega({DiaSemana::Domingo, DiaSemana::Sabado});
    std::vector<std::unique_ptr<BlocoCarregamento4>> blocos;
    auto b = std::make_unique<BlocoCarregamento4>();
    b->SetCodigoIntegracao("B1");
    blocos.push_back(std::move(b));
    (void)c->SetBlocosCarregamento(std::move(blocos));
    auto veiculo = std::make_unique<Veiculo4>();
    std::vector<std::unique_ptr<Veiculo4>> reboques;
    // Storing a unique_ptr<Veiculo2> in a Veiculo4 slot compiles only because Veiculo2 derives
    // from Veiculo4.
    reboques.push_back(std::make_unique<Veiculo2>());  // an element-class object in a slot
    (void)veiculo->SetReboques(std::move(reboques));
    (void)c->SetVeiculo(std::move(veiculo));
    // A secret member, used below to show that it is written to XML but hidden from Describe.
    c->SetSenhaAgendamentoEntrega("s3nh@-secreta");
    return c;
}

TEST_F(CargoXml, FullRecordRoundTripsEqual) {
    auto c = FullRecord();
    // Round trip checked twice: Equal compares the objects, and rewriting must reproduce the exact
    // same text, so output order and formatting are stable.
    std::string xml = soap::WriteXml(*c);
    auto back = soap::ReadXmlAs<CargaIntegracao2>(xml);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(soap::Equal(*c, *back)) << xml;
    EXPECT_EQ(soap::WriteXml(*back), xml);
    // Values that a careless conversion loses.
    EXPECT_EQ(back->Adicional1(), "Açúcar & <cia>");
    EXPECT_TRUE(back->Adicional2_Specified());
    EXPECT_EQ(back->CFOP(), -2147483647 - 1);
    EXPECT_EQ(back->ProtocoloCotacao(), 9223372036854775807LL);
    // Compared as text, so a loss of digits through floating point would show.
    EXPECT_EQ(back->PesoBruto()->DecimalString(), "-12345678901234567890.000123");
    ASSERT_EQ(back->Motoristas().size(), 3u);
    EXPECT_EQ(back->Motoristas()[1], nullptr);
    EXPECT_EQ(back->Motoristas()[2]->DadosBancarios()->TipoContaBanco(), TipoContaBanco::Poupanca);
    EXPECT_TRUE(back->CanalEntrega_Specified());
    EXPECT_EQ(back->CanalEntrega(), nullptr);
    // CanalVenda was never set and stays unspecified, while CanalEntrega was set to null and reads
    // back as specified with a null value.
    EXPECT_FALSE(back->CanalVenda_Specified());
    EXPECT_EQ(back->Veiculo()->Reboques().size(), 1u);
}

TEST_F(CargoXml, WireFormFollowsTheRegistrations) {
    auto c = FullRecord();
    std::string xml = soap::WriteXml(*c);
    const std::string carga = soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga");
    // The root element carries a prefix and declares the xsi namespace on itself.
    EXPECT_NE(xml.find(":CargaIntegracao xmlns:xsi="), std::string::npos) << xml;
    EXPECT_NE(xml.find("=\"" + carga + "\""), std::string::npos);
    EXPECT_NE(xml.find("=\"" + soap::Namespaces().arrays + "\""), std::string::npos);
    // Nil is written as a self-closing element with xsi:nil="true", both for a member set to null
    // and for the null array slot.
    EXPECT_NE(xml.find(":CanalEntrega xsi:nil=\"true\"/>"), std::string::npos);
    EXPECT_NE(xml.find(":Motorista xsi:nil=\"true\"/>"), std::string::npos);  // the empty slot
    // Enumerations are written by their XML text, which can differ from the C++ name:
    // TipoContaBanco::Poupanca appears as Poupança.
    EXPECT_NE(xml.find(">Poupança<"), std::string::npos);
    EXPECT_NE(xml.find(">A_Pagar<"), std::string::npos);
    EXPECT_NE(xml.find(">Sabado</"), std::string::npos);
    EXPECT_NE(xml.find("Açúcar &amp; &lt;cia&gt;"), std::string::npos);
    EXPECT_NE(xml.find(":BlocoCarregamento>"), std::string::npos);
    EXPECT_NE(xml.find(">s3nh@-secreta<"), std::string::npos);  // the secret travels in the message
    // Members never set are absent.
    EXPECT_EQ(xml.find("CanalVenda"), std::string::npos);
    EXPECT_EQ(xml.find("Adicional3"), std::string::npos);
    // Member order is declaration order.
    EXPECT_LT(xml.find("Adicional1"), xml.find("Averbacao"));
    EXPECT_LT(xml.find("CFOP"), xml.find("CNPJsDestinatariosNaoAutorizados"));
}

// An object with nothing set writes an empty root and reads back equal, while a class with
// required members refuses to be written until they are set.
TEST_F(CargoXml, EmptyObjectWritesNoChildrenButRequiredMembersAlwaysAppear) {
    CargaIntegracao2 empty;
    std::string xml = soap::WriteXml(empty);
    // The q0 prefix the writer picks for the root namespace is part of the expected text.
    EXPECT_NE(xml.find("\"></q0:CargaIntegracao>"), std::string::npos) << xml;
    auto back = soap::ReadXmlAs<CargaIntegracao2>(xml);
    EXPECT_TRUE(soap::Equal(empty, *back));

    BookingContainerDetails2 details;
    // The inner catch checks the message, which names the class and member as Class.Member, then
    // rethrows so EXPECT_THROW still sees the exception type.
    EXPECT_THROW(
        {
            try {
                soap::WriteXml(details);
            } catch (const soap::ESOAPWriteError& e) {
                EXPECT_STREQ(e.what(), "Membro obrigatório sem valor: BookingContainerDetails2.EmptyGate");
                throw;
            }
        },
        soap::ESOAPWriteError);
    (void)details.SetEmptyGate(soap::TXSDateTime::FromXSText("2024-02-29T23:59:59.5-03:00"));
    (void)details.SetContainerAtCY(soap::TXSDateTime::FromXSText("2024-01-01T00:00:00Z"));
    (void)details.SetEmptyGateInDestination(soap::TXSDateTime::FromXSText("2024-01-02T10:00:00"));
    // Written once all three date-times are set; the fraction .5 comes out as .500 with its offset
    // kept.
    xml = soap::WriteXml(details);
    // Required nillable strings are written even when empty.
    EXPECT_NE(xml.find(":TerminalName></"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">2024-02-29T23:59:59.500-03:00<"), std::string::npos);
    auto back2 = soap::ReadXmlAs<BookingContainerDetails2>(xml);
    EXPECT_TRUE(soap::Equal(details, *back2));
}

// An element-class object written at top level uses its XML name Veiculo, and the array items
// inside take the member's registered item name.
TEST_F(CargoXml, ElementClassWritesUnderItsMembersClassNames) {
    Veiculo2 v;
    std::vector<std::unique_ptr<Veiculo4>> reboques;
    reboques.push_back(std::make_unique<Veiculo4>());
    (void)v.SetReboques(std::move(reboques));
    std::string xml = soap::WriteXml(v);
    EXPECT_NE(xml.find(":Veiculo xmlns"), std::string::npos) << xml;
    EXPECT_NE(xml.find(":Reboques><q0:Veiculo></q0:Veiculo></q0:Reboques>"), std::string::npos) << xml;
    // Reading with Veiculo2's type must give an object whose dynamic type is exactly Veiculo2,
    // compared by TypeInfo address.
    auto back = soap::ReadXml(xml, Veiculo2::StaticType());
    EXPECT_EQ(&back->Type(), &Veiculo2::StaticType());
}

// Describe masks secret members as *** and quotes ordinary strings, while WriteXml still writes
// the secret in full.
TEST_F(CargoXml, DescriptionsHideSecrets) {
    Empresa4 e;
    e.SetSenhaCertificado("minha-senha");
    e.SetRazaoSocial("Transportes Ltda");
    std::string d = soap::Describe(e);
    EXPECT_EQ(d.find("minha-senha"), std::string::npos) << d;
    EXPECT_NE(d.find("SenhaCertificado=***"), std::string::npos) << d;
    EXPECT_NE(d.find("RazaoSocial=\"Transportes Ltda\""), std::string::npos);
    auto c = FullRecord();
    EXPECT_EQ(soap::Describe(*c).find("s3nh@-secreta"), std::string::npos);
    EXPECT_NE(soap::WriteXml(e).find("minha-senha"), std::string::npos);
}

const char* kHead = "<?xml version=\"1.0\"?>\n";
std::string CargaNs() { return soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga"); }
std::string Doc(const std::string& body) {
    return std::string(kHead) + "<c:CargaIntegracao xmlns:c=\"" + CargaNs() +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" + body + "</c:CargaIntegracao>";
}

TEST_F(CargoXml, BadMessagesGiveClearErrors) {
    // Borders chained 70 deep: well-formed, registered, but past the depth limit.
    std::string chain = "<c:Fronteira xmlns:f=\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.Embarcador.Logistica") + "\">";
    // Opening and closing tags are generated in separate loops, so the document stays well formed
    // and only its depth is at fault.
    for (int i = 0; i < 70; ++i) chain += "<f:FronteiraOutroLado>";
    for (int i = 0; i < 70; ++i) chain += "</f:FronteiraOutroLado>";
    std::string deep = Doc(chain + "</c:Fronteira>");
    // Each case must raise ESOAPReadError with text containing message; line is compared only when
    // it is nonzero.
    struct Case {
        const char* label;
        std::string xml;
        const char* message;  // a part of the error text
        int line;             // 0: not checked
    };
    const Case cases[] = {
        {"wrong root namespace", std::string(kHead) + "<CargaIntegracao xmlns=\"urn:x\"/>", "Namespace incorreto", 2},
        {"wrong member namespace", Doc("<Adicional1 xmlns=\"urn:x\">a</Adicional1>"), "Namespace incorreto", 2},
        {"unknown element", Doc("\n<c:NaoExiste/>"), "Elemento inesperado no elemento <NaoExiste> na linha 3", 3},
        {"members out of order", Doc("<c:Adicional2>b</c:Adicional2><c:Adicional1>a</c:Adicional1>"), "Elemento inesperado", 2},
        {"member repeated", Doc("<c:Adicional1>a</c:Adicional1><c:Adicional1>a</c:Adicional1>"), "Elemento inesperado", 2},
        {"integer out of range", Doc("<c:CFOP>2147483648</c:CFOP>"), "Valor fora do intervalo no elemento <CFOP>", 2},
        {"int64 out of range", Doc("<c:ProtocoloCotacao>9223372036854775808</c:ProtocoloCotacao>"), "Valor fora do intervalo", 2},
        {"not a number", Doc("<c:CFOP>12a</c:CFOP>"), "Número inválido", 2},
        {"bad decimal", Doc("<c:PesoBruto>1e5</c:PesoBruto>"), "Número decimal inválido", 2},
        {"unknown enumeration value", Doc("<c:TipoPagamento>Fiado</c:TipoPagamento>"), "Valor de enumeração desconhecido", 2},
        {"nil on a member that is not nillable", Doc("<c:CFOP xsi:nil=\"true\"/>"), "não pode ser nulo", 2},
        {"foreign xsi:type", Doc("<c:Averbacao xsi:type=\"c:CargaIntegracao\"/>"), "xsi:type não aceito", 2},
        {"wrong array item", Doc("<c:Motoristas><c:Driver/></c:Motoristas>"), "Elemento inesperado", 2},
        {"deep nesting", deep, "Profundidade máxima excedida", 0},
        {"truncated", Doc("<c:Adicional1>abc").substr(0, 120), "XML malformado", 0},
        {"not XML", "isto não é XML", "XML malformado", 0},
        {"billion laughs",
         std::string(kHead) + "<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
             "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
             "<c:CargaIntegracao xmlns:c=\"" + CargaNs() + "\"><c:Adicional1>&lol3;</c:Adicional1></c:CargaIntegracao>",
         "DTD e entidades não são permitidos", 0},
        {"external entity",
         std::string(kHead) + "<!DOCTYPE x SYSTEM \"file:///etc/passwd\"><c:CargaIntegracao xmlns:c=\"" + CargaNs() + "\"/>",
         "DTD e entidades não são permitidos", 0},
    };
    // A case that reads without error is reported by ADD_FAILURE and the loop goes on, so one
    // accepted bad message does not hide the rest.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            auto obj = soap::ReadXml(c.xml, CargaIntegracao2::StaticType());
            ADD_FAILURE() << "no error";
        } catch (const soap::ESOAPReadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            if (c.line) {
                EXPECT_EQ(e.Line(), c.line) << e.what();
            }
        }
    }
}

// Each limit is set alone; assigning {} restores the default ReadLimits between checks.
TEST_F(CargoXml, LimitsAreEnforced) {
    soap::ReadLimits tight;
    // A limit of 8 rejects the ten-character text 0123456789.
    tight.max_text = 8;
    EXPECT_THROW(soap::ReadXml(Doc("<c:Adicional1>0123456789</c:Adicional1>"), CargaIntegracao2::StaticType(), tight),
                 soap::ESOAPReadError);
    tight = {};
    // Three member elements go past a limit of two.
    tight.max_elements = 2;
    EXPECT_THROW(soap::ReadXml(Doc("<c:Adicional1/><c:Adicional2/><c:Adicional3/>"), CargaIntegracao2::StaticType(), tight),
                 soap::ESOAPReadError);
    tight = {};
    // Ten bytes is less than even the empty document Doc builds, so reading fails before any
    // member.
    tight.max_bytes = 10;
    EXPECT_THROW(soap::ReadXml(Doc(""), CargaIntegracao2::StaticType(), tight), soap::ESOAPReadError);
    // The accepted form of the same message still reads.
    auto ok = soap::ReadXmlAs<CargaIntegracao2>(Doc("<c:Adicional1>0123456789</c:Adicional1>"));
    EXPECT_EQ(ok->Adicional1(), "0123456789");
}

}  // namespace
