// The trip-monitoring module: look-ups of its shared XML names, its three port types, the namespace
// setting, data-set results (schema kept through the hardened parser, rows skipped), required
// members without flags, and round trips of the twin data-set classes and of a trip.
#include <gtest/gtest.h>

#include <string>

#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "services/WSIntegracaoRavex/WSIntegracaoRavex_types.h"
#include "tests/contracts/sanitizer.h"

namespace {

using namespace contracts::WSIntegracaoRavex;

class TripMonitoring : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
    const std::string ns = soap::DataContractNamespace("@trip_monitoring");

    // A result message of the service; `dataset` goes inside ReturnDataset.
    std::string Result(const char* root, const std::string& dataset) const {
        return std::string("<r:") + root + " xmlns:r=\"" + ns + "\" xmlns:tns=\"urn:linhas\" xmlns:d=\"urn:d&amp;e\">" +
               "<r:ReturnID>7</r:ReturnID><r:ReturnDescription>ok</r:ReturnDescription>" +
               "<r:ReturnDataset>" + dataset + "</r:ReturnDataset></r:" + root + ">";
    }
};

// Paddings tried: every one, or under the address sanitizer (some 40 times slower) every 13th.
#ifdef RELP_ASAN
constexpr size_t kPadStep = 13;
#else
constexpr size_t kPadStep = 1;
#endif

// `doc` as it is (`pad` 0), or with comments first in its root: a run of short ones, so that what
// follows comes after the first pieces of the parse, and one of `pad` - 1 bytes. As it is when the
// root is empty.
std::string Padded(const std::string& doc, size_t pad) {
    const size_t open = doc.find('>');
    if (pad == 0 || doc[open - 1] == '/') return doc;
    std::string comments;
    for (int i = 0; i < 64; ++i) comments.append("<!--").append(60, '.').append("-->");
    return doc.substr(0, open + 1) + comments + "<!--" + std::string(pad - 1, '.') + "-->" + doc.substr(open + 1);
}

const char* const kSchema =
    "<xs:schema id=\"NewDataSet\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\"><xs:element name=\"NewDataSet\" msdata:IsDataSet=\"true\">"
    "<xs:complexType><xs:choice><xs:element name=\"Table\" type=\"tns:Linha\"/></xs:choice></xs:complexType>"
    "</xs:element></xs:schema>";
const char* const kRows =
    "<diffgr:diffgram xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\"><NewDataSet>"
    "<Table><CDMONIT>1</CDMONIT></Table><Table><CDMONIT>2</CDMONIT></Table></NewDataSet></diffgr:diffgram>";

TEST_F(TripMonitoring, SharedXmlNamesYieldTheFirstRegisteredType) {
    const soap::TRemotableTypeRegistry& rem = soap::RemTypeRegistry();
    struct Case {
        const char* xml;
        const soap::TypeInfo* want;
    };
    const Case cases[] = {
        {"Retorno", &Retorno2::StaticType()},  // members class before its element class
        {"StatusVeiculo", &StatusVeiculo2::StaticType()},
        {"ReturnDataset", &ReturnDataset::StaticType()},  // the first of the twin classes
        {"ArrayOfAnomalia", FindType("ArrayOfAnomalia2")},  // the SOAP binding's array before the HTTP one
        {"ArrayOfRetornoDevolucao", FindType("ArrayOfRetornoDevolucao2")},
        {"Table1", &Table1::StaticType()},  // a name ending in digits is the XML name itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ASSERT_NE(c.want, nullptr);
        EXPECT_EQ(rem.Find(ns, c.xml), c.want);
    }
    EXPECT_EQ(rem.Entry(ReturnDataset2::StaticType())->XmlName(), "ReturnDataset");
    EXPECT_EQ(rem.Entry(Retorno::StaticType())->ext_name, "");
    EXPECT_EQ(rem.ArrayItemName(sgrRetornaReservasCliente::StaticType(), "Table"), "Table1");
    EXPECT_EQ(rem.ArrayItemName(Viagem::StaticType(), "Entregas"), "") << "no item name registered";
}

TEST_F(TripMonitoring, SoapPortTypeIsDocumentStyleAndTheHttpOnesAreNot) {
    const soap::TInvokableClassRegistry& inv = soap::InvRegistry();
    const auto& soap_pt = SiviraFullWebServiceSoapInterface();
    auto e = inv.Interface(soap_pt);
    ASSERT_TRUE(e);
    EXPECT_EQ(soap_pt.operations.size(), 27u);
    EXPECT_TRUE(e->invoke_options & soap::ioDocument);
    EXPECT_EQ(inv.SOAPAction(soap_pt, "Autenticar"), ns + "/Autenticar");
    EXPECT_TRUE(e->methods.empty());
    for (const soap::InterfaceInfo* http : {&SiviraFullWebServiceHttpGetInterface(), &SiviraFullWebServiceHttpPostInterface()}) {
        SCOPED_TRACE(http->name);
        auto h = inv.Interface(*http);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->ns, ns);
        EXPECT_EQ(h->wsdl_encoding, "utf-8");
        EXPECT_FALSE(h->invoke_options & soap::ioDocument);
        EXPECT_TRUE(h->has_default_action);
        EXPECT_TRUE(h->methods.empty());
        EXPECT_EQ(http->style, soap::PortStyle::Http);
        ASSERT_EQ(http->operations.size(), 11u);
        for (const soap::OperationDesc& op : http->operations) {
            EXPECT_EQ(inv.SOAPAction(*http, op.name), "") << op.name;
            for (const soap::ParamDesc& p : op.params) EXPECT_STREQ(p.type, "string") << op.name << "." << p.name;
        }
        EXPECT_STREQ(http->operations[2].result, "Retorno") << "the HTTP bindings return the element class";
    }
    EXPECT_STREQ(soap_pt.operations[5].result, "Retorno2");
}

TEST_F(TripMonitoring, NamespaceSettingReplacesTheHostAndKeepsTheServicePath) {
    EXPECT_NE(ns.find("/sivirafull/Service.asmx"), std::string::npos);
    const soap::NamespaceSettings saved = soap::Namespaces();
    soap::NamespaceSettings s = saved;
    s.trip_monitoring_host = "https://monitor.example.com/";
    soap::SetNamespaces(s);
    EXPECT_EQ(soap::DataContractNamespace("@trip_monitoring"), "https://monitor.example.com/sivirafull/Service.asmx");
    soap::SetNamespaces(saved);
}

TEST_F(TripMonitoring, DataSetResultKeepsItsSchemaAndSkipsTheRows) {
    auto r = soap::ReadXmlAs<sgrAdicionarProgramacaoResult>(Result("sgrAdicionarProgramacaoResult", std::string(kSchema) + kRows));
    EXPECT_EQ(r->ReturnID(), 7);
    EXPECT_EQ(r->ReturnDescription(), "ok");
    ASSERT_NE(r->ReturnDataset(), nullptr);
    const soap::IXMLDocument& schema = r->ReturnDataset()->schema();
    ASSERT_NE(schema, nullptr);
    EXPECT_EQ(schema->RootName(), "schema");
    EXPECT_EQ(schema->RootNamespace(), soap::kXsdNamespace);
    EXPECT_NE(schema->XML().find("name=\"NewDataSet\""), std::string::npos);
    // A prefix declared outside the schema but named in one of its attribute values comes along;
    // the message's other prefixes do not.
    EXPECT_NE(schema->XML().find("xmlns:tns=\"urn:linhas\""), std::string::npos);
    EXPECT_EQ(schema->XML().find("xmlns:r="), std::string::npos);
    EXPECT_EQ(schema->XML().find("diffgram"), std::string::npos);
    EXPECT_EQ(schema->XML().find("CDMONIT"), std::string::npos);

    // Written back, the result carries the schema and no rows; read again it is the same result.
    const std::string xml = soap::WriteXml(*r);
    EXPECT_NE(xml.find("<xs:schema"), std::string::npos);
    EXPECT_EQ(xml.find("diffgram"), std::string::npos);
    auto again = soap::ReadXmlAs<sgrAdicionarProgramacaoResult>(xml);
    EXPECT_TRUE(soap::Equal(*r, *again)) << xml;
    EXPECT_EQ(soap::WriteXml(*again), xml);
}

TEST_F(TripMonitoring, DataSetRuleSkipsOnlyWhatFollowsTheSchema) {
    struct Case {
        const char* name;
        std::string dataset;
        bool ok;
    };
    const Case cases[] = {
        {"schema alone", kSchema, true},
        {"several parts after the schema", std::string(kSchema) + kRows + "<x:extra xmlns:x=\"urn:x\"><y/></x:extra>", true},
        {"rows before the schema", std::string(kRows) + kSchema, false},
        {"no schema at all: the rows are not members", kRows, false},
        {"empty data set", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string msg = Result("sgrEditarProgramacaoResult", c.dataset);
        if (c.ok) EXPECT_NO_THROW((void)soap::ReadXmlAs<sgrEditarProgramacaoResult>(msg));
        else EXPECT_THROW((void)soap::ReadXmlAs<sgrEditarProgramacaoResult>(msg), soap::ESOAPReadError);
    }
    // A missing schema keeps its empty value; writing that result back is refused: the schema is required.
    auto empty = soap::ReadXmlAs<sgrEditarProgramacaoResult>(Result("sgrEditarProgramacaoResult", ""));
    ASSERT_NE(empty->ReturnDataset(), nullptr);
    EXPECT_EQ(empty->ReturnDataset()->schema(), nullptr);
    try {
        (void)soap::WriteXml(*empty);
        FAIL() << "a data set without its schema was written";
    } catch (const soap::ESOAPWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("ReturnDataset2.schema"), std::string::npos) << e.what();
    }
}

TEST_F(TripMonitoring, SchemaGoesThroughTheHardenedReader) {
    // Deeper than the limit inside the schema: refused although the message around it is shallow.
    std::string deep = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    for (int i = 0; i < 12; ++i) deep += "<xs:sequence>";
    for (int i = 0; i < 12; ++i) deep += "</xs:sequence>";
    deep += "</xs:schema>";
    soap::ReadLimits limits;
    limits.max_depth = 8;
    EXPECT_THROW((void)soap::ReadXmlAs<sgrAdicionarProgramacaoResult>(Result("sgrAdicionarProgramacaoResult", deep), limits),
                 soap::ESOAPReadError);
    EXPECT_NO_THROW((void)soap::ReadXmlAs<sgrAdicionarProgramacaoResult>(Result("sgrAdicionarProgramacaoResult", kSchema), limits));

    // A document on its own: entities and DTDs stop it, the text is kept without the declaration.
    EXPECT_THROW((void)soap::XMLDocument::LoadXML("<!DOCTYPE s [<!ENTITY e \"x\">]><s>&e;</s>"), soap::ESOAPReadError);
    EXPECT_THROW((void)soap::XMLDocument::LoadXML("<s>&ext;</s>"), soap::ESOAPReadError);
    EXPECT_THROW((void)soap::XMLDocument::LoadXML("<s><t></s>"), soap::ESOAPReadError);
    auto doc = soap::XMLDocument::LoadXML("<?xml version=\"1.0\"?><a:s xmlns:a=\"urn:a\"><a:t>1</a:t></a:s>");
    EXPECT_EQ(doc->XML(), "<a:s xmlns:a=\"urn:a\"><a:t>1</a:t></a:s>");
    EXPECT_EQ(doc->RootNamespace(), "urn:a");
}

TEST_F(TripMonitoring, SchemaTextIsWrittenOutAsItIsRead) {
    const std::string xs = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";
    struct Case {
        const char* name;
        std::string in, out;
    };
    const Case cases[] = {
        {"an element closed by an end tag without content is written empty",
         "<xs:schema " + xs + "><xs:element name=\"a\"></xs:element></xs:schema>",
         "<xs:schema " + xs + "><xs:element name=\"a\"/></xs:schema>"},
        {"the schema's own prefix declared outside comes along", "<tns:schema/>", "<tns:schema xmlns:tns=\"urn:linhas\"/>"},
        {"a prefix declared inside is not taken from outside",
         "<xs:schema " + xs + "><tns:a xmlns:tns=\"urn:outro\" tipo=\"tns:b\"/></xs:schema>",
         "<xs:schema " + xs + "><tns:a xmlns:tns=\"urn:outro\" tipo=\"tns:b\"/></xs:schema>"},
        {"text escapes what it must, and '>' only after ']]'",
         "<schema>a&lt;b&amp;c>d]]&gt;e&#13;f&#xE7;&#227;o</schema>", "<schema>a&lt;b&amp;c>d]]&gt;e&#13;f\xC3\xA7\xC3\xA3o</schema>"},
        {"attribute values keep their characters; a value of double quotes goes in single ones",
         "<schema a='diz \"oi\"' b=\"x&#9;y&#10;&lt;&amp;\" c=\"'&quot;\"/>",
         "<schema a='diz \"oi\"' b=\"x&#9;y&#10;&lt;&amp;\" c=\"'&quot;\"/>"},
        {"comments and processing instructions stay", "<schema><!-- nota --><?pi dados?><?vazio?></schema>",
         "<schema><!-- nota --><?pi dados?><?vazio?></schema>"},
        {"layout between elements stays", "<schema>\n  <t/>\n</schema>", "<schema>\n  <t/>\n</schema>"},
        {"nested elements close where they were opened, an element of the root's name included",
         "<schema><a><schema><b/></schema><c>x</c></a><a></a><d>y<e/>z</d></schema>",
         "<schema><a><schema><b/></schema><c>x</c></a><a/><d>y<e/>z</d></schema>"},
        {"an outside namespace name with '&' reads back as itself",
         "<schema><n:t xmlns:n=\"urn:a&#38;b\"/><d:t/></schema>",
         "<schema xmlns:d=\"urn:d&amp;e\"><n:t xmlns:n=\"urn:a&amp;b\"/><d:t/></schema>"},
    };
    // The parser takes the message a piece at a time: each case is also read behind comments that
    // grow byte by byte, so that a piece ends at every place of the case in turn.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t pad = 0; pad < 4100; pad += kPadStep) {
            auto r = soap::ReadXmlAs<sgrAdicionarProgramacaoResult>(Result("sgrAdicionarProgramacaoResult", Padded(c.in, pad)));
            const soap::IXMLDocument& schema = r->ReturnDataset()->schema();
            ASSERT_NE(schema, nullptr) << "padding " << pad;
            const std::string out = Padded(c.out, pad);
            ASSERT_EQ(schema->XML(), out) << "padding " << pad;
            // The text is a document of its own that reads back as itself.
            if (pad == 0) {
                EXPECT_EQ(soap::XMLDocument::LoadXML(schema->XML())->XML(), out);
            }
        }
    }

    // The limits hold inside the schema as it is read.
    soap::ReadLimits limits;
    limits.max_text = 8;
    limits.max_elements = 6;
    // The depth counts on inside the schema: result 1, data set 2, schema 3.
    soap::ReadLimits shallow;
    shallow.max_depth = 5;
    EXPECT_NE(soap::ReadXmlAs<sgrAdicionarProgramacaoResult>(Result("sgrAdicionarProgramacaoResult", "<schema><a><b/></a><a><b/></a></schema>"), shallow), nullptr);
    struct Refusal {
        std::string in;
        const soap::ReadLimits& limits;
        const char* error;
    };
    const Refusal refusals[] = {
        {"<schema><t>123456789</t></schema>", limits, "Texto excede o tamanho máximo no elemento <t>"},
        {"<schema><t/><t/><t/></schema>", limits, "Quantidade máxima de elementos excedida no elemento <t>"},
        {"<schema></t>", limits, "XML malformado"},
        {"<schema><a><b/></a><a><b><c/></b></a></schema>", shallow, "Profundidade máxima excedida no elemento <c>"},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.in);
        for (size_t pad = 0; pad < 4100; pad += kPadStep) {
            try {
                (void)soap::ReadXmlAs<sgrAdicionarProgramacaoResult>(Result("sgrAdicionarProgramacaoResult", Padded(c.in, pad)), c.limits);
                ADD_FAILURE() << "read with padding " << pad;
                break;
            } catch (const soap::ESOAPReadError& e) {
                if (std::string(e.what()).find(c.error) != 0) {
                    ADD_FAILURE() << e.what() << " with padding " << pad;
                    break;
                }
            }
        }
    }
}

TEST_F(TripMonitoring, SchemaReferenceOutlivesTheDataSetWhileHeldElsewhere) {
    auto doc = soap::XMLDocument::LoadXML(kSchema);
    soap::IXMLDocument other = doc;
    {
        auto ds = std::make_unique<ReturnDataset>();
        ds->Setschema(std::move(doc));
        EXPECT_EQ(other.use_count(), 2);
    }
    EXPECT_EQ(other.use_count(), 1);
    EXPECT_EQ(other->RootName(), "schema");
}

TEST_F(TripMonitoring, TwinDataSetClassesEachRoundTripAsThemselves) {
    const std::string schema_in = Result("sgrEditarProgramacaoResult", kSchema);
    auto edit = soap::ReadXmlAs<sgrEditarProgramacaoResult>(schema_in);
    ASSERT_NE(edit->ReturnDataset(), nullptr);
    EXPECT_EQ(&edit->ReturnDataset()->Type(), &ReturnDataset2::StaticType());
    auto add = soap::ReadXmlAs<sgrAdicionarProgramacaoResult>(Result("sgrAdicionarProgramacaoResult", kSchema));
    EXPECT_EQ(&add->ReturnDataset()->Type(), &ReturnDataset::StaticType());
    // Both are written under the one XML name "ReturnDataset".
    const std::string xml = soap::WriteXml(*edit);
    EXPECT_NE(xml.find(":ReturnDataset>"), std::string::npos);
    EXPECT_TRUE(soap::Equal(*edit, *soap::ReadXmlAs<sgrEditarProgramacaoResult>(xml)));

    // An xsi:type naming the shared XML name is the declared twin's own; another class's is refused.
    auto typed = [&](const char* type) {
        return "<r:sgrEditarProgramacaoResult xmlns:r=\"" + ns + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">" +
               "<r:ReturnID>1</r:ReturnID><r:ReturnDataset xsi:type=\"r:" + type + "\">" + kSchema +
               "</r:ReturnDataset></r:sgrEditarProgramacaoResult>";
    };
    auto ok = soap::ReadXmlAs<sgrEditarProgramacaoResult>(typed("ReturnDataset"));
    EXPECT_EQ(&ok->ReturnDataset()->Type(), &ReturnDataset2::StaticType());
    EXPECT_THROW((void)soap::ReadXmlAs<sgrEditarProgramacaoResult>(typed("Retorno")), soap::ESOAPReadError);
}

TEST_F(TripMonitoring, RequiredMembersMayBeMissingOnReadButNotNilOnWrite) {
    // Data-set rows and results often leave required members out: they keep their empty values.
    auto ret = soap::ReadXmlAs<Retorno2>("<r:Retorno xmlns:r=\"" + ns + "\"><r:Mensagem>m</r:Mensagem></r:Retorno>");
    EXPECT_EQ(ret->Id(), 0);
    EXPECT_EQ(ret->Mensagem(), "m");
    EXPECT_FALSE(ret->Identificador_Specified());
    auto row = soap::ReadXmlAs<Table1>("<r:Table1 xmlns:r=\"" + ns + "\"><r:CDMONIT>9</r:CDMONIT></r:Table1>");
    EXPECT_EQ(row->DTINCL(), nullptr);
    EXPECT_EQ(row->CDMONIT(), "9");

    CoordenadaRoteiro c;
    (void)c.SetLatitude(soap::TXSDecimal::FromXSText("-23.5505"));
    try {
        (void)soap::WriteXml(c);
        FAIL() << "a required decimal without value was written";
    } catch (const soap::ESOAPWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("CoordenadaRoteiro.Longitude"), std::string::npos) << e.what();
    }
    (void)c.SetLongitude(soap::TXSDecimal::FromXSText("-46.6333"));
    c.SetOrderm(3);
    auto back = soap::ReadXmlAs<CoordenadaRoteiro>(soap::WriteXml(c));
    EXPECT_TRUE(soap::Equal(c, *back));
    EXPECT_EQ(back->Orderm(), 3);
}

TEST_F(TripMonitoring, TripWithDeliveriesRoundTripsAndItsItemsTakeTheElementName) {
    auto v = std::make_unique<Viagem>();
    v->SetIdentificador("V-1");
    (void)v->SetEstimativaInicio(soap::TXSDateTime::FromXSText("2026-03-01T08:00:00-03:00"));
    (void)v->SetEstimativaFim(soap::TXSDateTime::FromXSText("2026-03-01T18:30:00-03:00"));
    (void)v->SetPeso(soap::TXSDecimal::FromXSText("1250.5"));
    (void)v->SetValor(nullptr);  // nil member: written as nil
    v->SetQtdCaixas(40);
    std::vector<std::unique_ptr<Entrega>> entregas;
    for (int i = 1; i <= 3; ++i) {
        auto e = std::make_unique<Entrega>();
        e->SetSequencia(static_cast<int16_t>(i));
        e->SetCodigo("C" + std::to_string(i));
        (void)e->SetEstimativaInicio(soap::TXSDateTime::FromXSText("2026-03-01T09:00:00"));
        (void)e->SetEstimativaFim(soap::TXSDateTime::FromXSText("2026-03-01T10:00:00"));
        entregas.push_back(std::move(e));
    }
    (void)v->SetEntregas(std::move(entregas));
    const std::string xml = soap::WriteXml(*v);
    EXPECT_NE(xml.find(":Entrega>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("Valor xsi:nil=\"true\""), std::string::npos) << xml;
    auto back = soap::ReadXmlAs<Viagem>(xml);
    ASSERT_EQ(back->Entregas().size(), 3u);
    EXPECT_EQ(back->Entregas()[2]->Codigo(), "C3");
    EXPECT_TRUE(soap::Equal(*v, *back));
    // A delivery's estimate is required: a trip whose delivery lacks it is not written.
    auto displaced = back->Entregas()[1]->SetEstimativaFim(nullptr);
    ASSERT_NE(displaced, nullptr);
    try {
        (void)soap::WriteXml(*back);
        FAIL() << "a delivery without its required estimate was written";
    } catch (const soap::ESOAPWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("Entrega.EstimativaFim"), std::string::npos) << e.what();
    }
}

}  // namespace
