// The transport-document and manifest modules as the registries hold them: one row of figures per
// module, the parameter rules, the shared-name look-ups and the fixed parts of the manifest sequence.
#include <gtest/gtest.h>

#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/registry.h"
#include "platform/soap/settings.h"
#include "services/WSCTe/WSCTe_types.h"
#include "services/WSMDFe/WSMDFe_types.h"

namespace {

// Wraps soap::DataContractNamespace so the expectation table below can give each namespace as a
// short dotted path.
std::string Dc(const char* path) { return soap::DataContractNamespace(path); }

// Holds one module's share of the registry calls: the growth of the remotable-type registry's and
// the invokable registry's CallCount across that module's own Register call.
struct Counted {
    size_t rem_calls = 0, inv_calls = 0;
};
// Filled once by SetUpTestSuite and read by every test in the suite, so these figures do not
// depend on which test runs first.
Counted g_cte, g_mdfe;

class CteMdfeRegistration : public ::testing::Test {
protected:
    // Each module registered on its own first, so its share of the registry calls can be read.
    static void SetUpTestSuite() {
        auto& rem = soap::RemTypeRegistry();
        auto& inv = soap::InvRegistry();
        // The order matters: each module must register before RegisterAll runs. A repeat
        // registration adds no calls, as the second test checks, so registering WSCTe after
        // RegisterAll would leave both of its deltas at zero.
        size_t r0 = rem.CallCount(), i0 = inv.CallCount();
        contracts::WSCTe::Register();
        g_cte = {rem.CallCount() - r0, inv.CallCount() - i0};
        r0 = rem.CallCount(), i0 = inv.CallCount();
        contracts::WSMDFe::Register();
        g_mdfe = {rem.CallCount() - r0, inv.CallCount() - i0};
        contracts::RegisterAll();
    }
    // Read-only references to the registries that tests query. SetUpTestSuite has already filled
    // them before any fixture is built.
    const soap::TRemotableTypeRegistry& rem = soap::RemTypeRegistry();
    const soap::TInvokableClassRegistry& inv = soap::InvRegistry();
};

// Sums the parameter entries over all methods of one interface entry, giving 0 for an interface
// with no methods.
size_t ParamInfos(const soap::InterfaceEntry& e) {
    size_t n = 0;
    for (const auto& m : e.methods) n += m.params.size();
    return n;
}

TEST_F(CteMdfeRegistration, OneRowOfFiguresPerModule) {
    struct Row {
        const char* module;
        const soap::InterfaceInfo* intf;
        const char* guid;
        const char* first_op;
        const char* last_op;
        size_t ops, param_infos, type_calls, port_calls;
    };
    // In both rows, port_calls equals 3 plus the operation count plus the parameter-info count.
    // For WSCTe that is 3 + 42 + 110 = 155, and for WSMDFe it is 3 + 11 + 28 = 42.
    const Row rows[] = {
        {"WSCTe", &contracts::WSCTe::ICTeInterface(), "{34419398-8DEB-8BCA-3692-08ABF2F5E622}", "BuscarAverbacaoCTes",
         "EnviarCTe", 42, 110, 349 + 53, 3 + 42 + 110},
        {"WSMDFe", &contracts::WSMDFe::IMDFeInterface(), "{5C66A51F-2581-396D-29FE-2EF0CA825275}", "BuscarMDFes",
         "AtualizarSituacaoMDFeAquaviario", 11, 28, 143 + 21, 3 + 11 + 28},
    };
    const std::string service = soap::Namespaces().service;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.module);
        // ASSERT_TRUE on the lookup result ends the whole test if the interface is missing, rather
        // than dereferencing an empty result on the later lines.
        auto e = inv.Interface(*r.intf);
        ASSERT_TRUE(e.has_value());
        EXPECT_STREQ(r.intf->guid, r.guid);
        EXPECT_EQ(e->ns, service);
        EXPECT_EQ(e->wsdl_encoding, "utf-8");
        EXPECT_EQ(e->invoke_options, soap::ioDocument | soap::ioHasDefaultSOAPAction);
        // This is an ASSERT because front() and back() below would be invalid on an empty method
        // list.
        ASSERT_EQ(e->methods.size(), r.ops);
        EXPECT_EQ(e->methods.front().name, r.first_op);
        EXPECT_EQ(e->methods.back().name, r.last_op);
        const std::string port = std::string(r.intf->name) + "/";
        // The expected SOAP action is the service namespace, then the interface name with a
        // trailing slash, then the operation name.
        EXPECT_EQ(inv.SOAPAction(*r.intf, r.first_op), service + port + r.first_op);
        EXPECT_EQ(inv.SOAPAction(*r.intf, r.last_op), service + port + r.last_op);
        EXPECT_EQ(inv.ReturnName(*r.intf, r.last_op), std::string(r.last_op) + "Result");
        EXPECT_EQ(ParamInfos(*e), r.param_infos);
        // Selects the counters by module name. Any module name other than WSCTe falls through to
        // the WSMDFe counters.
        const Counted& c = std::string(r.module) == "WSCTe" ? g_cte : g_mdfe;
        EXPECT_EQ(c.rem_calls, r.type_calls);
        EXPECT_EQ(c.inv_calls, r.port_calls);
    }
    // The totals check the figures in the rows: for WSCTe, 402 type calls plus 155 port calls give
    // 557. For WSMDFe, 164 plus 42 give 206.
    EXPECT_EQ(g_cte.rem_calls + g_cte.inv_calls, 557u);
    EXPECT_EQ(g_mdfe.rem_calls + g_mdfe.inv_calls, 206u);
}

TEST_F(CteMdfeRegistration, SecondInitializationRegistersNothing) {
    // At this point the counts already include the SetUpTestSuite registrations, so any growth
    // would come only from the repeated calls below.
    size_t rc = rem.CallCount(), ic = inv.CallCount();
    contracts::WSCTe::Register();
    contracts::WSMDFe::Register();
    contracts::RegisterAll();
    EXPECT_EQ(rem.CallCount(), rc);
    EXPECT_EQ(inv.CallCount(), ic);
    auto mods = contracts::Modules();
    // The fixed module list has 12 entries, and the two modules under test sit at indexes 5 and 6.
    ASSERT_EQ(mods.size(), 12u);
    EXPECT_EQ(mods[5].name, "WSCTe");
    EXPECT_EQ(mods[6].name, "WSMDFe");
    EXPECT_NE(mods[5].register_fn, nullptr);
    EXPECT_NE(mods[6].register_fn, nullptr);
}

TEST_F(CteMdfeRegistration, ParametersFollowTheirKind) {
    const soap::InterfaceInfo& cte = contracts::WSCTe::ICTeInterface();
    const soap::InterfaceInfo& mdfe = contracts::WSMDFe::IMDFeInterface();
    auto ce = inv.Interface(cte);
    auto me = inv.Interface(mdfe);
    ASSERT_TRUE(ce && me);
    struct Row {
        const soap::InterfaceEntry* e;
        const char* op;
        const char* param;
        bool registered;
        std::string ns;
        uint16_t flags;
    };
    const std::string message = soap::Namespaces().message;
    // In rows whose registered field is false, Param must return null, and the namespace and flag
    // values in those rows are not checked.
    const Row rows[] = {
        {&*me, "BuscarMDFes", "tipoDocumentoRetorno", true, Dc("Dominio.ObjetosDeValor.Embarcador.Enumeradores"), 0},
        {&*me, "BuscarMDFes", "protocoloIntegracaoCarga", false, "", 0},
        {&*me, "BuscarMDFesPorPeriodo", "dataInicial", true, "", 4},
        {&*me, "EnviarArquivoXMLMDFe", "arquivo", true, message, 0},
        {&*me, "SolicitarEmissaoMDFe", "mdfeManual", true, Dc("Dominio.ObjetosDeValor.WebService.MDFe"), 4},
        {&*me, "AtualizarSituacaoMDFeAquaviario", "statusMDFe", true, Dc("Dominio.Enumeradores"), 0},
        {&*me, "AtualizarSituacaoMDFeAquaviario", "dataEvento", false, "", 0},
        {&*me, "AtualizarSituacaoMDFeAquaviario", "AtualizarSituacaoMDFeAquaviarioResult", true, Dc("VOZ.WebService"), 4},
        {&*ce, "QuitarTituloCTe", "codigoTitulo", false, "", 0},
        {&*ce, "QuitarTituloCTe", "valorAcrescimo", false, "", 0},
        {&*ce, "QuitarTituloCTe", "dataPagamento", true, "", 4},
        {&*ce, "AnularCTe", "valorCTeSustituicao", false, "", 0},
        {&*ce, "AnularCTe", "observacaoCTeSustituicao", true, "", 4},
        {&*ce, "EnviarArquivoXMLCTe", "arquivo", true, message, 0},
        {&*ce, "IntegrarDadosCTesAnteriores", "Ctes", true, Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), 4},
        {&*ce, "IntegrarCTesAnteriores", "TokensXMLCtes", true, Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), 4},
        {&*ce, "VerificarSituacaoCTe", "chavesCTe", true, soap::Namespaces().arrays, 4},
        {&*ce, "BuscarCTes", "protocolo", true, Dc("Dominio.ObjetosDeValor.WebService.Carga"), 4},
        {&*ce, "BuscarCTes", "tipoDocumentoRetorno", true, Dc("Dominio.ObjetosDeValor.Embarcador.Enumeradores"), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.op) + "." + r.param);
        const soap::MethodEntry* m = r.e->Method(r.op);
        ASSERT_NE(m, nullptr);
        const soap::ParamEntry* p = m->Param(r.param);
        // Checks presence against the row. A row that is correctly absent skips the namespace,
        // flag and external-name checks.
        ASSERT_EQ(p != nullptr, r.registered);
        if (!p) continue;
        EXPECT_EQ(p->ns, r.ns);
        EXPECT_EQ(p->flags, r.flags);
        // Every registered parameter in the table is expected to keep an empty external name.
        EXPECT_TRUE(p->ext_name.empty());
    }
    // Array parameters name their item element; the tokens of the two Tk searches sit where the table puts them.
    const soap::ParamEntry* ctes = ce->Method("IntegrarDadosCTesAnteriores")->Param("Ctes");
    const soap::ParamEntry* chaves = ce->Method("VerificarSituacaoCTe")->Param("chavesCTe");
    ASSERT_TRUE(ctes && chaves);
    // The array item name comes from the parameter's option string, read through OptionValue.
    EXPECT_EQ(soap::OptionValue(ctes->option, "ArrayItemName"), "CTe");
    EXPECT_EQ(soap::OptionValue(chaves->option, "ArrayItemName"), "string");
    const auto& tk = ce->Method("BuscarCTesTk")->params;
    // Indexes here follow the order in which the params list stores its entries, so token must be
    // the third entry.
    ASSERT_EQ(tk.size(), 4u);  // protocolo, tipoDocumentoRetorno, token, result
    EXPECT_EQ(tk[2].name, "token");
    const auto& ptk = ce->Method("BuscarCTesPorPeriodoTk")->params;  // the integers have no entry
    // With seven entries, situacao is expected at index 4 and token directly after it at index 5.
    ASSERT_EQ(ptk.size(), 7u);
    EXPECT_EQ(ptk[4].name, "situacao");
    EXPECT_EQ(ptk[5].name, "token");
}

TEST_F(CteMdfeRegistration, ItemNamesSitOnTheirMembersClass) {
    using namespace contracts;
    struct Row {
        const soap::TypeInfo* cls;
        const char* member;
        const char* item;
    };
    const Row rows[] = {
        {&WSCTe::CamposCCe2::StaticType(), "CampoCCe", "CampoCCe"},
        {&WSCTe::CTe3::StaticType(), "ObservacoesFisco", "Observacao"},
        {&WSCTe::CTe4::StaticType(), "ProtocolosDePedidos", "int"},
        {&WSCTe::Veiculo2::StaticType(), "Reboques", "Veiculo"},
        {&WSMDFe::MDFe2::StaticType(), "ChavesDeCTe", "string"},
        {&WSMDFe::GrupoPessoa2::StaticType(), "TiposOperacaoes", "TipoOperacao"},
        // Element classes reach the item name through their members class.
        {&WSMDFe::GrupoPessoa::StaticType(), "ModelosVeiculares", "ModeloVeicular"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.cls->name) + "." + r.member);
        // The item name is looked up by class and member in the remotable-type registry. The
        // GrupoPessoa row shows that the lookup also resolves when the element class is passed.
        EXPECT_EQ(rem.ArrayItemName(*r.cls, r.member), r.item);
    }
}

}  // namespace
