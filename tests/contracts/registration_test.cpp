// The cargo module's registrations as the registries report them: names, namespaces and item
// names of a sample of each kind of type, the first-registered look-up, and the port type.
#include <gtest/gtest.h>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/registry.h"
#include "platform/soap/settings.h"

namespace {

using namespace contracts::cargo;

// Turns a short dotted contract path into the full data-contract namespace string, so rows can
// list short paths yet compare against entry uri values and Find keys.
std::string Dc(const char* path) { return soap::DataContractNamespace(path); }

// Registers every module once for the whole suite, before any test runs. Each test then reads the
// process-wide registries through these two const references.
class CargoRegistration : public ::testing::Test {
protected:
    // Runs once per suite, not per test, so ModuleRegistersItsFullSequenceOnce takes its counters
    // after a complete first registration.
    static void SetUpTestSuite() { contracts::RegisterAll(); }
    const soap::TRemotableTypeRegistry& rem = soap::RemTypeRegistry();
    const soap::TInvokableClassRegistry& inv = soap::InvRegistry();
};

// Checks one sample of each kind of registered type: classes, generic wrappers, arrays and
// enumerations. Where the C++ name differs from the XML name (Proprietario2, RetornoOfint2,
// Pedido4), the row expects ext_name to hold the XML name. Where the two names match, ext_name
// must be empty, as for Proprietario or ArrayOfCargaIntegracao.
TEST_F(CargoRegistration, TypesOfEveryKindCarryTheirXmlNameAndNamespace) {
    struct Row {
        const char* type;
        const char* xml;
        const char* ns;
        const char* ext;
    };
    const Row rows[] = {
        {"Proprietario2", "Proprietario", "Dominio.ObjetosDeValor.Embarcador.Frota", "Proprietario"},
        {"Proprietario", "Proprietario", "Dominio.ObjetosDeValor.Embarcador.Frota", ""},
        {"Veiculo2", "Veiculo", "Dominio.ObjetosDeValor.Embarcador.Frota", "Veiculo"},
        {"Pedido4", "Pedido", "Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira", "Pedido"},
        {"RetornoOfArrayOfRateioFreteProdutoknUzgH842", "RetornoOfArrayOfRateioFreteProdutoknUzgH84", "VOZ.WebService",
         "RetornoOfArrayOfRateioFreteProdutoknUzgH84"},
        {"RetornoOfint2", "RetornoOfint", "VOZ.WebService", "RetornoOfint"},
        {"PaginacaoOfProtocolosoGuvdyq52", "PaginacaoOfProtocolosoGuvdyq5", "VOZ.WebService", "PaginacaoOfProtocolosoGuvdyq5"},
        {"ArrayOfPedido2", "ArrayOfPedido", "Dominio.ObjetosDeValor.WebService.Rest.Unilever", "ArrayOfPedido"},
        {"ArrayOfCargaIntegracao", "ArrayOfCargaIntegracao", "Dominio.ObjetosDeValor.WebService.Carga", ""},
        {"ArrayOfint", "ArrayOfint", "@arrays", ""},
        {"ArrayOfDiaSemana", "ArrayOfDiaSemana", "Dominio.ObjetosDeValor.Embarcador.Enumeradores", ""},
        {"UnidadeMedida2", "UnidadeMedida", "Dominio.Enumeradores", "UnidadeMedida"},
        {"TipoIntegracao", "TipoIntegracao", "Dominio.ObjetosDeValor.Embarcador.Enumeradores", ""},
        {"OrgaoEmissorRG", "OrgaoEmissorRG", "Dominio.ObjetosDeValor.Enumerador", ""},
    };
    for (const Row& r : rows) {
        // Tags any failure below with the C++ type name; otherwise all fourteen rows would report
        // the same source line.
        SCOPED_TRACE(r.type);
        const soap::TypeInfo* t = FindType(r.type);
        // ASSERT inside the loop returns from the whole test function, so a missing type ends the
        // test instead of skipping to the next row.
        ASSERT_NE(t, nullptr);
        auto e = rem.Entry(*t);
        ASSERT_TRUE(e.has_value());
        // XmlName is checked apart from name: RetornoOfint2 must still read RetornoOfint on the
        // wire, without the suffix.
        EXPECT_EQ(e->XmlName(), r.xml);
        EXPECT_EQ(e->name, r.type);
        EXPECT_EQ(e->ext_name, r.ext);
        EXPECT_EQ(e->uri, Dc(r.ns));
        // No sampled kind is scalar, enumerations included, and each keeps the default
        // multi-reference option.
        EXPECT_FALSE(e->is_scalar);
        EXPECT_EQ(e->multi_ref, soap::ocDefault);
    }
}

// Item names are looked up through the class that declares the array member, by member name, not
// through the array type itself.
TEST_F(CargoRegistration, ItemNamesAreFoundThroughTheMembersClass) {
    struct Row {
        const soap::TypeInfo& cls;
        const char* member;
        const char* item;
    };
    const Row rows[] = {
        {CargaIntegracao2::StaticType(), "BlocosCarregamento", "BlocoCarregamento"},
        {CargaIntegracao2::StaticType(), "DiasRestricaoEntrega", "DiaSemana"},
        {CargaIntegracao::StaticType(), "Motoristas", "Motorista"},
        {Veiculo2::StaticType(), "Reboques", "Veiculo"},
        {Cliente2::StaticType(), "Cidades", "anyType"},
        {PaginacaoOfint2::StaticType(), "Itens", "int"},
        {DocumentoTransporte2::StaticType(), "Lacres", "string"},
        {RetornoOfArrayOfEDINotfisYCIsJlsP2::StaticType(), "Objeto", "EDINotfis"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.cls.name) + "." + r.member);
        // Item names may be plain XSD names such as int, string or anyType as well as contract
        // class names; Cidades in Cliente2 expects anyType.
        EXPECT_EQ(rem.ArrayItemName(r.cls, r.member), r.item);
    }
    // A member without an item name keeps its own name as external name.
    EXPECT_EQ(rem.ExternalPropName(CargaIntegracao2::StaticType(), "Adicional1"), "Adicional1");
    // CargaIntegracao registers no external property names while CargaIntegracao2 registers
    // eleven, so these two checks tell the classes apart.
    EXPECT_TRUE(rem.Entry(CargaIntegracao::StaticType())->ext_props.empty());
    EXPECT_EQ(rem.Entry(CargaIntegracao2::StaticType())->ext_props.size(), 11u);
}

// Several classes share an XML name. Find, keyed by namespace and XML name, must return the class
// registered first under that pair. For example, under EncaixeRetira both Pedido4 and Pedido8 are
// registered as Pedido, and the look-up expects Pedido8.
TEST_F(CargoRegistration, LookUpByXmlNameYieldsTheFirstRegisteredClass) {
    struct Row {
        const char* ns;
        const char* xml;
        const soap::TypeInfo& want;
    };
    const Row rows[] = {
        {"Dominio.ObjetosDeValor.WebService.Rest.Unilever", "Pedido", Pedido5::StaticType()},
        {"Dominio.ObjetosDeValor.WebService.Carga.Resumo", "Pedido", Pedido6::StaticType()},
        {"Dominio.ObjetosDeValor.WebService.Carga", "Pedido", Pedido7::StaticType()},
        {"Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira", "Pedido", Pedido8::StaticType()},
        {"Dominio.ObjetosDeValor.Embarcador.Documentos", "Protocolos", Protocolos3::StaticType()},
        {"Dominio.ObjetosDeValor.WebService.Carga", "Protocolos", Protocolos4::StaticType()},
        {"Dominio.ObjetosDeValor.Embarcador.CTe", "UnidadeMedida", UnidadeMedida3::StaticType()},
        {"Dominio.Enumeradores", "UnidadeMedida", *FindType("UnidadeMedida2")},
        {"Dominio.ObjetosDeValor.Embarcador.Carga", "Carregamento", Carregamento3::StaticType()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.ns) + " " + r.xml);
        // Compared by address: Find must return the very TypeInfo object the class exposes, not an
        // equal copy.
        EXPECT_EQ(rem.Find(Dc(r.ns), r.xml), &r.want);
    }
    // An unknown XML name in a known namespace gives nullptr, not an exception.
    EXPECT_EQ(rem.Find(Dc("Dominio.ObjetosDeValor.WebService.Carga"), "NaoExiste"), nullptr);
}

// Reads the three counters, then registers again through both RegisterAll and the module's own
// Register. Every counter must stay the same, so a repeated call is a no-op at each entry point.
TEST_F(CargoRegistration, ModuleRegistersItsFullSequenceOnce) {
    size_t entries = rem.EntryCount(), calls = rem.CallCount(), inv_calls = inv.CallCount();
    // Only a floor is checked here, not an exact count.
    EXPECT_GE(entries, 648u);
    contracts::RegisterAll();  // a second initialization registers nothing more
    contracts::cargo::Register();
    EXPECT_EQ(rem.EntryCount(), entries);
    EXPECT_EQ(rem.CallCount(), calls);
    EXPECT_EQ(inv.CallCount(), inv_calls);
    // The module order keeps the places of the modules still to come.
    auto mods = contracts::Modules();
    // Modules lists all twelve slots in load order, WSCargas at index 3, and the first and last
    // names pin both ends.
    ASSERT_EQ(mods.size(), 12u);
    EXPECT_EQ(mods[3].name, "WSCargas");
    EXPECT_NE(mods[3].register_fn, nullptr);
    EXPECT_EQ(mods[0].name, "WSIntegracaoRavex");
    EXPECT_EQ(mods[11].name, "U_AverbacaoSeguroATM");
}

// The cargo port type must use document style, utf-8 WSDL encoding and the service namespace. It
// must report 101 methods in both its registry entry and its static description.
TEST_F(CargoRegistration, PortTypeHasItsIdentifierActionsAndResultNames) {
    const soap::InterfaceInfo& intf = ICargasInterface();
    auto e = inv.Interface(intf);
    ASSERT_TRUE(e.has_value());
    EXPECT_STREQ(intf.guid, "{84AE44A1-D31A-3469-0250-07F89224BC94}");
    // The GUID is both a field of the static description and a registry key, and the same string
    // must work in both places.
    EXPECT_TRUE(inv.InterfaceByGuid("{84AE44A1-D31A-3469-0250-07F89224BC94}").has_value());
    EXPECT_EQ(e->ns, soap::Namespaces().service);
    EXPECT_EQ(e->wsdl_encoding, "utf-8");
    EXPECT_TRUE(e->invoke_options & soap::ioDocument);
    ASSERT_EQ(e->methods.size(), 101u);
    ASSERT_EQ(intf.operations.size(), 101u);
    struct Row {
        size_t slot;
        const char* name;
    };
    // Samples the first, middle and last slots to check that the registry's method order follows
    // the operation order at both ends and in the middle.
    for (Row r : {Row{0, "GerarEncaixeRetira"}, Row{50, "InformarSinitroAvariaCarga"}, Row{100, "AtualizarPrevisaoEntrega"}}) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(e->methods[r.slot].name, r.name);
        // The action is the service namespace followed by ICargas/ and the operation; for slot 0
        // that ends in ICargas/GerarEncaixeRetira.
        EXPECT_EQ(inv.SOAPAction(intf, r.name), soap::Namespaces().service + "ICargas/" + r.name);
        EXPECT_EQ(inv.ReturnName(intf, r.name), std::string(r.name) + "Result");
        EXPECT_EQ(e->methods[r.slot].flags, 5);
        const soap::ParamEntry* res = e->methods[r.slot].Param(std::string(r.name) + "Result");
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->ns, Dc("VOZ.WebService"));
        EXPECT_EQ(res->flags, 4);
        // Param returns a pointer into params, so equal addresses show that the result is the
        // final element itself, not just an equal one.
        EXPECT_EQ(&e->methods[r.slot].params.back(), res);  // the result part comes last
    }
}

// Checks which parameters get their own registration entry, and with what namespace, option string
// and flags, depending on the parameter's type.
TEST_F(CargoRegistration, ParameterRegistrationsFollowTheirTypes) {
    auto e = inv.Interface(ICargasInterface());
    ASSERT_TRUE(e.has_value());
    // Only names registered on the interface may be passed, since Method's result is dereferenced
    // without a check.
    auto params = [&](const char* op) { return e->Method(op)->params; };
    // Only the result for Integer and unmarked Boolean parameters.
    EXPECT_EQ(params("InformarSeparacaoMercadoria").size(), 1u);
    EXPECT_EQ(params("BuscarCargasPorTransportador").size(), 1u);
    EXPECT_EQ(params("ConfirmarIntegracaoCargaTransportador").size(), 1u);
    // A class parameter names its type's namespace; protocolo is Protocolos4 here.
    auto p = e->Method("ConfirmarFrete")->Param("protocolo");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ns, Dc("Dominio.ObjetosDeValor.WebService.Carga"));
    EXPECT_EQ(p->flags, 4);
    // The same parameter name protocolo resolves to the Documentos namespace in
    // BuscarDocumentacao, as Protocolos3 does in the look-up test above; the namespace follows the
    // parameter's type, not its name.
    EXPECT_EQ(e->Method("BuscarDocumentacao")->Param("protocolo")->ns, Dc("Dominio.ObjetosDeValor.Embarcador.Documentos"));
    // Arrays add their item names.
    auto arr = e->Method("AgruparCargas")->Param("ProtocoloCargas");
    ASSERT_NE(arr, nullptr);
    // An int array parameter's option string names the arrays namespace and then the item name
    // int, in exactly this order and quoting.
    EXPECT_EQ(arr->option, "[Namespace=\"" + soap::Namespaces().arrays + "\", ArrayItemName=\"int\"]");
    // OptionValue pulls one key out of such a string; a class-array parameter uses the class name
    // Protocolos as its item.
    EXPECT_EQ(soap::OptionValue(e->Method("VincularCargas")->Param("protocolos")->option, "ArrayItemName"), "Protocolos");
    // Decimals only where marked, and then nillable; the enumeration without flags.
    EXPECT_EQ(params("CriarFaixaTemperatura").size(), 3u);  // two strings and the result
    EXPECT_EQ(e->Method("AtualizarFaixaTemperatura")->Param("faixaInicial")->flags, 4);
    // novoValorMercadoria is an unmarked decimal, so it has no entry and Param returns nullptr.
    EXPECT_EQ(e->Method("AverbarCarga")->Param("novoValorMercadoria"), nullptr);
    auto forma = e->Method("AverbarCarga")->Param("forma");
    ASSERT_NE(forma, nullptr);
    // The enumeration parameter has flags 0, unlike the string and class parameters at 4, and
    // names its enumeration's namespace.
    EXPECT_EQ(forma->flags, 0);
    EXPECT_EQ(forma->ns, Dc("Dominio.Enumeradores"));
    // A class parameter that is not an array carries no ArrayItemName in its option.
    EXPECT_EQ(e->Method("ConfirmarIntegracaoCarga")->Param("protocolo")->option.find("ArrayItemName"), std::string::npos);
    // Strings: no option, nillable.
    auto s = e->Method("EncerrarCarga")->Param("ObservacaoEncerramento");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->option, "");
    EXPECT_EQ(s->flags, 4);
    size_t registered = 0;
    // Subtracts one per method for the result part, so registered counts only the input parameters
    // that have their own entries.
    for (auto& m : e->methods) registered += m.params.size() - 1;
    EXPECT_EQ(registered, 33u + 49u + 1u + 3u);
}

}  // namespace
