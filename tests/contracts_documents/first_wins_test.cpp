// Look-ups of shared (namespace, XML name) keys after the library's own ordered registration:
// the first module to register a key owns it, and each module keeps its own entries beside it.
// A program of its own, so no other registration order runs before it.
#include <gtest/gtest.h>

#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/registry.h"
#include "platform/soap/settings.h"
#include "services/WSCTe/WSCTe_types.h"
#include "services/WSNFe/WSNFe_types.h"
#include "services/WSMDFe/WSMDFe_types.h"

namespace {

std::string Dc(const char* path) { return soap::DataContractNamespace(path); }

class LoadOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
    const soap::TRemotableTypeRegistry& rem = soap::RemTypeRegistry();
};

TEST_F(LoadOrder, SharedXmlNamesResolveToTheFirstRegisteredClass) {
    using namespace contracts;
    struct Row {
        const char* ns;
        const char* xml;
        const soap::TypeInfo* expected;
    };
    const Row rows[] = {
        // Keys of these modules alone: the class with members wins over its element class.
        {"Dominio.ObjetosDeValor.WebService.CTe", "CamposCCe", &WSCTe::CamposCCe2::StaticType()},
        {"Dominio.ObjetosDeValor.WebService.MDFe", "MDFeManual", &WSMDFe::MDFeManual2::StaticType()},
        // Keys the cargo module lacks: the invoice module registers them before the later two.
        {"@message", "StreamBody", WSNFe::FindType("StreamBody")},
        {"Dominio.Enumeradores", "TipoCompraValePedagio", WSNFe::FindType("TipoCompraValePedagio")},
        {"Dominio.ObjetosDeValor.MDFe", "ValePedagio", &WSNFe::ValePedagio2::StaticType()},
        // Keys the cargo module holds under other class names: its class wins over the invoice one.
        {"Dominio.ObjetosDeValor.WebService.Carga", "NotaFiscal", cargo::FindType("NotaFiscal4")},
        {"Dominio.ObjetosDeValor.Embarcador.NFe", "ArrayOfNotaFiscal", cargo::FindType("ArrayOfNotaFiscal2")},
        {"Dominio.ObjetosDeValor.Embarcador.Financeiro", "CentroResultado", cargo::FindType("CentroResultado3")},
        {"Dominio.ObjetosDeValor.Embarcador.Pessoas", "Pessoa", cargo::FindType("Pessoa2")},
        // A key of both later modules only: the transport-document module registered it first.
        {"Dominio.ObjetosDeValor.Embarcador.Enumeradores", "TipoDocumentoRetorno", WSCTe::FindType("TipoDocumentoRetorno")},
        // Keys the cargo module registered earlier stay its types, whatever the later modules hold.
        {"Dominio.ObjetosDeValor.WebService.CTe", "CTe", cargo::FindType("CTe4")},
        {"Dominio.ObjetosDeValor.Embarcador.CTe", "ArrayOfCTe", cargo::FindType("ArrayOfCTe")},
        {"Dominio.ObjetosDeValor", "ArrayOfMotorista", cargo::FindType("ArrayOfMotorista3")},
        {"Dominio.ObjetosDeValor.Embarcador.Frota", "Veiculo", cargo::FindType("Veiculo4")},
        {"Dominio.ObjetosDeValor.Embarcador.Carga", "Schedule", cargo::FindType("Schedule2")},
        {"Dominio.ObjetosDeValor.Embarcador.Pessoas", "Empresa", cargo::FindType("Empresa3")},
        {"Dominio.ObjetosDeValor", "Empresa", cargo::FindType("Empresa4")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.ns) + " " + r.xml);
        ASSERT_NE(r.expected, nullptr);
        const soap::TypeInfo* found = rem.Find(Dc(r.ns), r.xml);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found, r.expected) << found->module << "." << found->name;
    }
    // The manifest module's company records keep their own entries under the shared keys.
    auto e3 = rem.Entry(WSMDFe::Empresa3::StaticType());
    auto e4 = rem.Entry(WSMDFe::Empresa4::StaticType());
    auto el2 = rem.Entry(WSMDFe::Empresa2::StaticType());
    ASSERT_TRUE(e3 && e4 && el2);
    EXPECT_EQ(e3->uri, Dc("Dominio.ObjetosDeValor"));
    EXPECT_EQ(e4->uri, Dc("Dominio.ObjetosDeValor.Embarcador.Pessoas"));
    EXPECT_EQ(el2->uri, e4->uri);
    EXPECT_EQ(e3->XmlName(), "Empresa");
    EXPECT_EQ(e4->XmlName(), "Empresa");
    EXPECT_EQ(el2->ext_name, "Empresa");
    const soap::TypeInfo* pessoas = rem.Find(Dc("Dominio.ObjetosDeValor.Embarcador.Pessoas"), "Empresa");
    EXPECT_NE(pessoas, &WSMDFe::Empresa2::StaticType());
    EXPECT_STREQ(pessoas->module, "WSCargas");
    // The later modules' own entries for a key the cargo module owns are kept, under the same key.
    auto cte4 = rem.Entry(WSCTe::CTe4::StaticType());
    ASSERT_TRUE(cte4);
    EXPECT_EQ(cte4->uri, Dc("Dominio.ObjetosDeValor.WebService.CTe"));
    EXPECT_EQ(cte4->XmlName(), "CTe");
    EXPECT_EQ(rem.Entry(*WSMDFe::FindType("TipoDocumentoRetorno"))->XmlName(), "TipoDocumentoRetorno");
    // Element classes with a digit carry the XML name as external name.
    auto cte2 = rem.Entry(WSCTe::CTe2::StaticType());
    ASSERT_TRUE(cte2);
    EXPECT_EQ(cte2->name, "CTe2");
    EXPECT_EQ(cte2->ext_name, "CTe");
    EXPECT_EQ(cte2->uri, Dc("Dominio.ObjetosDeValor.WebService.CTe"));
    auto um = rem.Entry(*WSCTe::FindType("UnidadeMedida2"));
    ASSERT_TRUE(um);
    EXPECT_EQ(um->XmlName(), "UnidadeMedida");
    auto sb = rem.Entry(*WSMDFe::FindType("StreamBody"));
    ASSERT_TRUE(sb);
    EXPECT_EQ(sb->uri, soap::Namespaces().message);
}

}  // namespace
