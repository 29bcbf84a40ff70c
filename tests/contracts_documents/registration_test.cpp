// The invoice, transport-document and manifest modules as the registries hold them: one row of
// figures per module, the parameter rules, item names and the keys shared inside a module.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/registry.h"
#include "platform/soap/settings.h"
#include "services/WSCTe/WSCTe_types.h"
#include "services/WSNFe/WSNFe_types.h"
#include "services/WSMDFe/WSMDFe_types.h"

namespace {

// Wraps a dotted path in the data-contract namespace, so expected values can be compared with the
// `uri` and `ns` strings the registries hold.
std::string Dc(const char* path) { return soap::DataContractNamespace(path); }

// Calls that one module's `Register` made: one count for the remotable type registry and one for
// the invokable class registry.
struct Counted {
    size_t rem_calls = 0, inv_calls = 0;
};
// These are globals because `SetUpTestSuite` is static. They are filled once there and read by
// `OneRowOfFiguresPerModule`.
Counted g_nfe, g_cte, g_mdfe;

class DocumentRegistration : public ::testing::Test {
protected:
    // Each module registered on its own first, so its share of the registry calls can be read.
    static void SetUpTestSuite() {
        // Each count is taken as the rise in a registry's `CallCount` across one `Register` call.
        // The figures only hold if none of these modules has registered before this suite runs,
        // because a repeat registration adds no calls (see
        // `SecondInitializationRegistersNothing`).
        auto& rem = soap::RemTypeRegistry();
        auto& inv = soap::InvRegistry();
        size_t r0 = rem.CallCount(), i0 = inv.CallCount();
        contracts::WSNFe::Register();
        g_nfe = {rem.CallCount() - r0, inv.CallCount() - i0};
        // The comma expression resets both baselines before the next module, so each module is
        // measured on its own.
        r0 = rem.CallCount(), i0 = inv.CallCount();
        contracts::WSCTe::Register();
        g_cte = {rem.CallCount() - r0, inv.CallCount() - i0};
        r0 = rem.CallCount(), i0 = inv.CallCount();
        contracts::WSMDFe::Register();
        g_mdfe = {rem.CallCount() - r0, inv.CallCount() - i0};
        // Registers the other modules after the three measured ones. The three already-registered
        // modules add nothing here.
        contracts::RegisterAll();
    }
    // Looked up for each test; both registries are shared by every test in the program.
    const soap::TRemotableTypeRegistry& rem = soap::RemTypeRegistry();
    const soap::TInvokableClassRegistry& inv = soap::InvRegistry();
};

// Counts parameter entries over all methods of a port type, so each method's return entry is
// included when the registry holds one. For `WSNFe` this comes to 82 over 34 operations.
size_t ParamInfos(const soap::InterfaceEntry& e) {
    size_t n = 0;
    for (const auto& m : e.methods) n += m.params.size();
    return n;
}

// The expected port calls are written as 3 plus one per operation plus one per parameter entry.
// For `WSNFe` that is 3 + 34 + 82 = 119; with 254 + 32 = 286 type calls the module totals 405, the
// sum checked after the loop.
TEST_F(DocumentRegistration, OneRowOfFiguresPerModule) {
    struct Row {
        const char* module;
        const soap::InterfaceInfo* intf;
        const char* guid;
        const char* first_op;
        const char* last_op;
        size_t ops, param_infos, type_calls, port_calls;
    };
    const Row rows[] = {
        {"WSNFe", &contracts::WSNFe::INFeInterface(), "{962A44B6-80C1-3A54-84D7-09A893F36BCC}",
         "BuscarNotasFiscaisVinculadas", "VincularNotaFiscal", 34, 82, 254 + 32, 3 + 34 + 82},
        {"WSCTe", &contracts::WSCTe::ICTeInterface(), "{34419398-8DEB-8BCA-3692-08ABF2F5E622}", "BuscarAverbacaoCTes",
         "EnviarCTe", 42, 110, 349 + 53, 3 + 42 + 110},
        {"WSMDFe", &contracts::WSMDFe::IMDFeInterface(), "{5C66A51F-2581-396D-29FE-2EF0CA825275}", "BuscarMDFes",
         "AtualizarSituacaoMDFeAquaviario", 11, 28, 143 + 21, 3 + 11 + 28},
    };
    // `SOAPAction` is expected to be the service namespace, then the interface name, a slash and
    // the operation. For example, `INFe/BuscarCanhoto` follows the service namespace.
    const std::string service = soap::Namespaces().service;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.module);
        auto e = inv.Interface(*r.intf);
        ASSERT_TRUE(e.has_value());
        EXPECT_STREQ(r.intf->guid, r.guid);
        EXPECT_EQ(e->ns, service);
        EXPECT_EQ(e->wsdl_encoding, "utf-8");
        // Both options must be set together; an entry holding only one of them fails.
        EXPECT_EQ(e->invoke_options, soap::ioDocument | soap::ioHasDefaultSOAPAction);
        // `ASSERT` rather than `EXPECT`, because `front` and `back` are only meaningful once the
        // method count is known to match.
        ASSERT_EQ(e->methods.size(), r.ops);
        EXPECT_EQ(e->methods.front().name, r.first_op);
        EXPECT_EQ(e->methods.back().name, r.last_op);
        const std::string port = std::string(r.intf->name) + "/";
        EXPECT_EQ(inv.SOAPAction(*r.intf, r.first_op), service + port + r.first_op);
        EXPECT_EQ(inv.SOAPAction(*r.intf, r.last_op), service + port + r.last_op);
        // The return element of the last operation is its name followed by "Result".
        EXPECT_EQ(inv.ReturnName(*r.intf, r.last_op), std::string(r.last_op) + "Result");
        EXPECT_EQ(ParamInfos(*e), r.param_infos);
        const std::string module = r.module;
        // Any module name other than `WSNFe` or `WSCTe` picks `g_mdfe`. The three rows name
        // exactly these three modules.
        const Counted& c = module == "WSNFe" ? g_nfe : module == "WSCTe" ? g_cte : g_mdfe;
        EXPECT_EQ(c.rem_calls, r.type_calls);
        EXPECT_EQ(c.inv_calls, r.port_calls);
    }
    // These totals repeat the row figures as sums: 286 + 119, 402 + 155 and 164 + 42.
    EXPECT_EQ(g_nfe.rem_calls + g_nfe.inv_calls, 405u);
    EXPECT_EQ(g_cte.rem_calls + g_cte.inv_calls, 557u);
    EXPECT_EQ(g_mdfe.rem_calls + g_mdfe.inv_calls, 206u);
}

// Registering every module again, singly and through `RegisterAll`, must leave both call counts
// where they were. The module list keeps 12 entries, with these three at positions 4 to 6.
TEST_F(DocumentRegistration, SecondInitializationRegistersNothing) {
    size_t rc = rem.CallCount(), ic = inv.CallCount();
    contracts::WSNFe::Register();
    contracts::WSCTe::Register();
    contracts::WSMDFe::Register();
    contracts::RegisterAll();
    EXPECT_EQ(rem.CallCount(), rc);
    EXPECT_EQ(inv.CallCount(), ic);
    auto mods = contracts::Modules();
    ASSERT_EQ(mods.size(), 12u);
    EXPECT_EQ(mods[4].name, "WSNFe");
    EXPECT_NE(mods[4].register_fn, nullptr);
    EXPECT_EQ(mods[5].name, "WSCTe");
    EXPECT_EQ(mods[6].name, "WSMDFe");
    EXPECT_NE(mods[5].register_fn, nullptr);
    EXPECT_NE(mods[6].register_fn, nullptr);
}

// A row with `registered` false expects no parameter entry at all, as for the decimals and
// integers here. A registered row fixes its namespace and flags, and the empty namespace appears
// only on simple-typed parameters.
TEST_F(DocumentRegistration, ParametersFollowTheirKind) {
    const soap::InterfaceInfo& cte = contracts::WSCTe::ICTeInterface();
    const soap::InterfaceInfo& mdfe = contracts::WSMDFe::IMDFeInterface();
    auto ne = inv.Interface(contracts::WSNFe::INFeInterface());
    auto ce = inv.Interface(cte);
    auto me = inv.Interface(mdfe);
    ASSERT_TRUE(ne && ce && me);
    struct Row {
        const soap::InterfaceEntry* e;
        const char* op;
        const char* param;
        bool registered;
        std::string ns;
        uint16_t flags;
    };
    const std::string message = soap::Namespaces().message;
    const Row rows[] = {
        // Invoice port type: streams not nillable, the one date nillable without a namespace,
        // decimals and integers unregistered, classes and arrays in their types' namespaces.
        {&*ne, "EnviarStreamImagemCanhoto", "imagem", true, message, 0},
        {&*ne, "EnviarXMLNotaFiscal", "arquivo", true, message, 0},
        {&*ne, "EnviarImagemCanhoto", "dataEntregaNotaCliente", true, "", 4},
        {&*ne, "EnviarImagemCanhoto", "tokenImagem", true, "", 4},
        {&*ne, "EnviarImagemCanhoto", "usuario", false, "", 0},
        {&*ne, "EnvioNFeColeta", "taraContainer", false, "", 0},
        {&*ne, "EnvioNFeColeta", "listaLacres", true, soap::Namespaces().arrays, 4},
        {&*ne, "IntegrarNotasFiscais", "TokensXMLNotasFiscais", true, Dc("Dominio.ObjetosDeValor.Embarcador.NFe"), 4},
        {&*ne, "IntegrarNotasFiscaisComAverbacaoeValePedagio", "ValePedagio", true, Dc("Dominio.ObjetosDeValor.MDFe"), 4},
        {&*ne, "RemoverNotaFiscal", "notaFiscal", true, Dc("Dominio.ObjetosDeValor.WebService.Carga"), 4},
        {&*ne, "BuscarCanhoto", "protocolo", false, "", 0},
        {&*ne, "BuscarCanhoto", "BuscarCanhotoResult", true, Dc("VOZ.WebService"), 4},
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
    // The operation must always exist. Whether the parameter exists must match the row, and rows
    // without an entry skip the remaining checks.
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.op) + "." + r.param);
        const soap::MethodEntry* m = r.e->Method(r.op);
        ASSERT_NE(m, nullptr);
        const soap::ParamEntry* p = m->Param(r.param);
        ASSERT_EQ(p != nullptr, r.registered);
        if (!p) continue;
        EXPECT_EQ(p->ns, r.ns);
        EXPECT_EQ(p->flags, r.flags);
        // No registered parameter in the table renames itself; each is known by its own name.
        EXPECT_TRUE(p->ext_name.empty());
    }
    // Array parameters name their item element; the tokens of the two Tk searches sit where the table puts them.
    EXPECT_EQ(soap::OptionValue(ne->Method("IntegrarNotasFiscais")->Param("TokensXMLNotasFiscais")->option, "ArrayItemName"),
              "TokenNF");
    // The item element of an array parameter is read from the `ArrayItemName` part of the
    // parameter's option string.
    EXPECT_EQ(soap::OptionValue(ne->Method("VincularNotaFiscal")->Param("listaNotasFiscaisChaves")->option, "ArrayItemName"),
              "NotaFiscalChave");
    // The return of `BuscarCanhoto` carries its name in the method option, and its flags are
    // exactly `xoOpt` together with `xoNil`.
    EXPECT_EQ(ne->Method("BuscarCanhoto")->option, "[ReturnName=\"BuscarCanhotoResult\"]");
    EXPECT_EQ(ne->Method("BuscarCanhoto")->flags, soap::xoOpt | soap::xoNil);
    EXPECT_EQ(inv.SOAPAction(contracts::WSNFe::INFeInterface(), "BuscarCanhoto"), soap::Namespaces().service + "INFe/BuscarCanhoto");
    const soap::ParamEntry* ctes = ce->Method("IntegrarDadosCTesAnteriores")->Param("Ctes");
    const soap::ParamEntry* chaves = ce->Method("VerificarSituacaoCTe")->Param("chavesCTe");
    ASSERT_TRUE(ctes && chaves);
    EXPECT_EQ(soap::OptionValue(ctes->option, "ArrayItemName"), "CTe");
    EXPECT_EQ(soap::OptionValue(chaves->option, "ArrayItemName"), "string");
    // Parameter entries keep declaration order, so an index names a position in the operation.
    const auto& tk = ce->Method("BuscarCTesTk")->params;
    ASSERT_EQ(tk.size(), 4u);  // protocolo, tipoDocumentoRetorno, token, result
    EXPECT_EQ(tk[2].name, "token");
    // Only 7 entries exist because the integer parameters are not registered. As a result,
    // `situacao` and `token` sit at positions 4 and 5.
    const auto& ptk = ce->Method("BuscarCTesPorPeriodoTk")->params;  // the integers have no entry
    ASSERT_EQ(ptk.size(), 7u);
    EXPECT_EQ(ptk[4].name, "situacao");
    EXPECT_EQ(ptk[5].name, "token");
}

// `ArrayItemName` is looked up by class and member. Rows marked "carried" or "through its members
// class" name a class that gets its item name from another class.
TEST_F(DocumentRegistration, ItemNamesSitOnTheirMembersClass) {
    using namespace contracts;
    struct Row {
        const soap::TypeInfo* cls;
        const char* member;
        const char* item;
    };
    const Row rows[] = {
        {&WSNFe::Produto2::StaticType(), "ProdutoLotes", "Lote"},
        {&WSNFe::Pedido2::StaticType(), "NotasFiscais", "NotaFiscal"},
        {&WSNFe::Pedido2::StaticType(), "Produtos", "CargaPedidoProduto"},
        {&WSNFe::NotaFiscal4::StaticType(), "Produtos", "Produto"},
        {&WSNFe::NotaFiscal2::StaticType(), "Volumes", "Volume"},  // through its members class
        {&WSNFe::TipoOperacao2::StaticType(), "CNPJsDestinatariosNaoAutorizados", "string"},  // carried
        {&WSNFe::Viagem2::StaticType(), "Schedules", "Schedule"},  // carried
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
        EXPECT_EQ(rem.ArrayItemName(*r.cls, r.member), r.item);
    }
}

}  // namespace

namespace {

// Inside the invoice module three XML names are each registered in two namespaces, for different
// classes; the element classes with a digit carry the XML name as their external name.
TEST_F(DocumentRegistration, InvoiceModuleKeepsItsTwinXmlNamesApartByNamespace) {
    using namespace contracts;
    // `ext` is empty where the class name is already the XML name. A class whose name ends in a
    // digit carries the XML name as its external name instead.
    struct Row {
        const soap::TypeInfo* type;
        const char* ns;
        const char* xml;
        const char* ext;
    };
    const Row rows[] = {
        {&WSNFe::Empresa3::StaticType(), "Dominio.ObjetosDeValor.Embarcador.Pessoas", "Empresa", "Empresa"},
        {&WSNFe::Empresa::StaticType(), "Dominio.ObjetosDeValor.Embarcador.Pessoas", "Empresa", ""},
        {&WSNFe::Empresa4::StaticType(), "Dominio.ObjetosDeValor", "Empresa", "Empresa"},
        {&WSNFe::Empresa2::StaticType(), "Dominio.ObjetosDeValor", "Empresa", "Empresa"},
        {&WSNFe::NotaFiscal3::StaticType(), "Dominio.ObjetosDeValor.WebService.Carga", "NotaFiscal", "NotaFiscal"},
        {&WSNFe::NotaFiscal4::StaticType(), "Dominio.ObjetosDeValor.Embarcador.NFe", "NotaFiscal", "NotaFiscal"},
        {&WSNFe::NotaFiscal2::StaticType(), "Dominio.ObjetosDeValor.Embarcador.NFe", "NotaFiscal", "NotaFiscal"},
        {WSNFe::FindType("ArrayOfNotaFiscal2"), "Dominio.ObjetosDeValor.WebService.Carga", "ArrayOfNotaFiscal", "ArrayOfNotaFiscal"},
        {WSNFe::FindType("ArrayOfNotaFiscal"), "Dominio.ObjetosDeValor.Embarcador.NFe", "ArrayOfNotaFiscal", ""},
    };
    // Each class must have its own entry under its own name, even where another class of the
    // module shares the same XML name in the same namespace.
    for (const Row& r : rows) {
        ASSERT_NE(r.type, nullptr);
        SCOPED_TRACE(r.type->name);
        auto e = rem.Entry(*r.type);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->name, r.type->name);
        EXPECT_EQ(e->uri, Dc(r.ns));
        EXPECT_EQ(e->XmlName(), r.xml);
        EXPECT_EQ(e->ext_name, r.ext);
    }
    // The array of the carrier's invoice holds NotaFiscal3, not the element class NotaFiscal2.
    EXPECT_EQ(WSNFe::FindType("ArrayOfNotaFiscal2")->element, &WSNFe::NotaFiscal3::StaticType());
    EXPECT_EQ(WSNFe::FindType("ArrayOfNotaFiscal")->element, &WSNFe::NotaFiscal4::StaticType());
    // `StreamBody` is registered in the message namespace, not in a data-contract namespace.
    EXPECT_EQ(rem.Entry(*WSNFe::FindType("StreamBody"))->uri, soap::Namespaces().message);
}

}  // namespace

namespace {

// Access tokens travel as parameters too: exactly these carry the secret mark, in each module.
TEST_F(DocumentRegistration, TokenParametersCarryTheSecretMark) {
    // `secrets` lists parameter names, while `marked` counts parameter descriptions. The count is
    // larger where a name recurs across operations: 4 names give 7 marks for `WSNFe`, and 2 names
    // give 3 for `WSCTe`.
    struct Row {
        const soap::InterfaceInfo& intf;
        std::set<std::string> secrets;
        size_t marked;
    };
    const Row rows[] = {
        {contracts::WSNFe::INFeInterface(), {"tokenImagem", "TokensXMLNotasFiscais", "tokenXML", "TokenXMLNotaFiscal"}, 7},
        {contracts::WSCTe::ICTeInterface(), {"token", "TokensXMLCtes"}, 3},
        {contracts::WSMDFe::IMDFeInterface(), {}, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.intf.name);
        size_t marked = 0;
        for (const soap::OperationDesc& op : r.intf.operations)
            for (const soap::ParamDesc& p : op.params) {
                // Every parameter of every operation is checked both ways: each listed name must
                // be marked, and no other name may be.
                EXPECT_EQ(p.secret, r.secrets.count(p.name) == 1) << op.name << "." << p.name;
                // The bool adds as 0 or 1, so the sum is the number of marked parameters.
                marked += p.secret;
            }
        EXPECT_EQ(marked, r.marked);
    }
}

}  // namespace
