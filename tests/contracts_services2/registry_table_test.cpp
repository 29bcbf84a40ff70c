// The twelve contract modules as the registries hold them after load, one row per module in the
// load order: its port types, the first port type's identifier, style, encoding and the actions of
// its first and last operations, and the figures of its registrations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contracts/register_all.h"
#include "platform/soap/registry.h"
#include "platform/soap/settings.h"

namespace {

// The counts for one module, all starting at zero; Count adds to them, and a Row holds the
// expected values.
struct Figures {
    int types = 0, classes = 0, elements = 0, enums = 0, arrays = 0, texts = 0, items = 0, param_infos = 0, calls = 0;
};

// What the registries recorded for one module, counted from their entries.
Figures Count(std::string_view module) {
    Figures f;
    for (const soap::InterfaceEntry& e : soap::InvRegistry().Interfaces()) {
        if (e.info->module != module) continue;
        // Each port type counts one call for itself, plus one for a default action and one for
        // document style; WS_PamCard's single port type has both and adds 3.
        f.calls += 1 + (e.has_default_action ? 1 : 0) + ((e.invoke_options & soap::ioDocument) ? 1 : 0);
        for (const soap::MethodEntry& m : e.methods) {
            // A method adds one call for itself and one per parameter, and its parameters also
            // count as param infos; WS_PamCard's execute with two parameters adds 3 calls, and its
            // three types and one external property bring the total to the row's 10.
            f.calls += 1 + static_cast<int>(m.params.size());
            f.param_infos += static_cast<int>(m.params.size());
        }
    }
    for (const soap::RemTypeEntry& e : soap::RemTypeRegistry().Entries()) {
        if (e.info->module != module) continue;
        ++f.types;
        ++f.calls;
        switch (e.info->kind) {
            // A class with a parent counts as an element, and one without a parent as a class.
            case soap::TypeKind::Class: ++(e.info->parent ? f.elements : f.classes); break;
            case soap::TypeKind::Enum: ++f.enums; break;
            case soap::TypeKind::Array: ++f.arrays; break;
            case soap::TypeKind::Text: ++f.texts; break;
        }
        // Each external property is one call, and it counts as an item when its option names an
        // ArrayItemName.
        for (const auto& [member, ext] : e.ext_props) {
            ++f.calls;
            if (!soap::OptionValue(ext, "ArrayItemName").empty()) ++f.items;
        }
    }
    return f;
}

struct Row {
    const char* module;
    std::vector<std::string> ports;
    const char* guid;  // of the first port type
    bool document;
    std::string encoding, first_action, last_action;
    Figures want;  // -1: a figure the contract does not state
};

class RegistryTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
};

// One row per module, in load order, with the expected port types, identifier, style, encoding,
// first and last actions, and figures.
TEST_F(RegistryTable, EveryModuleInLoadOrderWithItsPortTypesAndFigures) {
    const std::string svc = soap::Namespaces().service;
    const std::string trip = soap::DataContractNamespace("@trip_monitoring");
    const std::vector<Row> rows = {
        {"WSIntegracaoRavex", {"SiviraFullWebServiceSoap", "SiviraFullWebServiceHttpGet", "SiviraFullWebServiceHttpPost"},
         "{E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99}", true, "utf-8", trip + "/sgrImportarProgramacao",
         trip + "/CancelarViagemPlanejada", {51, 31, 4, 0, 16, 0, 6, 0, 64}},
        {"WSIntegracaoSafeTrace", {"LeitorCarnesWS"}, "{A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD}", true, "UTF-8", "", "",
         {0, 0, 0, 0, 0, 0, 0, 0, 3}},
        {"WS_CEP", {"ISDMCep"}, "{FBC15975-7967-BAC4-3087-4AD43087F34B}", false, "utf-8",
         "urn:U_SDM-ISDMCep#AS_ApplyUpdates", "urn:U_SDM-ISDMCep#ConsultaEndereco", {2, 1, 0, 0, 1, 0, 0, 0, 4}},
        {"WSCargas", {"ICargas"}, "{84AE44A1-D31A-3469-0250-07F89224BC94}", true, "utf-8", svc + "ICargas/GerarEncaixeRetira",
         svc + "ICargas/AtualizarPrevisaoEntrega", {648, 234, 234, 91, 89, 0, 117, -1, -1}},
        {"WSNFe", {"INFe"}, "{962A44B6-80C1-3A54-84D7-09A893F36BCC}", true, "utf-8", svc + "INFe/BuscarNotasFiscaisVinculadas",
         svc + "INFe/VincularNotaFiscal", {-1, 87, 87, 50, 30, 0, 32, 82, 405}},
        {"WSCTe", {"ICTe"}, "{34419398-8DEB-8BCA-3692-08ABF2F5E622}", true, "utf-8", svc + "ICTe/BuscarAverbacaoCTes",
         svc + "ICTe/EnviarCTe", {349, 119, 119, 62, 49, 0, 53, 110, 557}},
        {"WSMDFe", {"IMDFe"}, "{5C66A51F-2581-396D-29FE-2EF0CA825275}", true, "utf-8", svc + "IMDFe/BuscarMDFes",
         svc + "IMDFe/AtualizarSituacaoMDFeAquaviario", {143, 47, 47, 32, 17, 0, 21, 28, 206}},
        {"InvoiceCareServices1", {"InvoiceCareServicesSoap"}, "{FD8528D2-28B5-6B58-DB7B-2B480F856475}", true, "utf-8",
         svc + "ObterDadosNFe", svc + "ObterListagemNFe", {2, 0, 0, 0, 0, 2, 0, 0, 5}},
        {"WS_MDE", {"ISDM"}, "{6607CE3B-B9F4-6F4A-23F9-A2B5F01AC181}", false, "utf-8", "urn:U_SDM-ISDM#AS_ApplyUpdates",
         "urn:U_SDM-ISDM#ConsultaNotasDestinadas", {2, 1, 0, 0, 1, 0, 0, 0, 4}},
        {"U_RoterizacaoVisilogWS", {"VisiLog_Rotas_PRO_WSSoap"}, "{9077118E-58D1-808B-0617-66BCB229FBDB}", true, "utf-8",
         svc + "getRotas", svc + "getRotasPer", {0, 0, 0, 0, 0, 0, 0, 0, 3}},
        {"WS_PamCard", {"WSTransacional"}, "{A6A849BF-5D18-B19D-674A-39B261FB9539}", true, "", "", "",
         {3, 2, 0, 0, 1, 0, 1, 2, 10}},
        {"U_AverbacaoSeguroATM", {"ATMWebSvrPortType"}, "{7B838219-78E4-EEC2-9CDB-E58C0CBE8435}", false, "ISO-8859-1",
         "urn:ATMWebSvr#averbaCTe", "urn:ATMWebSvr#AddBackMail", {0, 0, 0, 0, 0, 0, 0, 0, 2}},
    };
    // The loaded module list must match the rows one for one, so a missing, extra or moved module
    // fails here or at the name check.
    const auto modules = contracts::Modules();
    ASSERT_EQ(modules.size(), rows.size());
    const auto interfaces = soap::InvRegistry().Interfaces();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.module);
        EXPECT_EQ(modules[i].name, r.module) << "load order";
        if (!modules[i].register_fn) continue;  // a module this build does not generate yet
        // Interface entries are kept in registry order, filtered to this module, then compared by
        // count and by name with the row's port types.
        std::vector<const soap::InterfaceEntry*> mine;
        for (const auto& e : interfaces)
            if (e.info->module == std::string_view(r.module)) mine.push_back(&e);
        ASSERT_EQ(mine.size(), r.ports.size());
        for (size_t p = 0; p < mine.size(); ++p) EXPECT_EQ(mine[p]->info->name, r.ports[p]);
        const soap::InterfaceEntry& first = *mine.front();
        EXPECT_STREQ(first.info->guid, r.guid);
        EXPECT_EQ((first.invoke_options & soap::ioDocument) != 0, r.document);
        EXPECT_EQ(first.wsdl_encoding, r.encoding);
        ASSERT_FALSE(first.info->operations.empty());
        // The actions of the first and last operations; for modules whose row gives "", such as
        // WS_PamCard, the registry must return an empty action.
        EXPECT_EQ(soap::InvRegistry().SOAPAction(*first.info, first.info->operations.front().name), r.first_action);
        EXPECT_EQ(soap::InvRegistry().SOAPAction(*first.info, first.info->operations.back().name), r.last_action);
        const Figures got = Count(r.module);
        const std::pair<const char*, std::pair<int, int>> figures[] = {
            {"types", {got.types, r.want.types}},       {"classes", {got.classes, r.want.classes}},
            {"elements", {got.elements, r.want.elements}}, {"enums", {got.enums, r.want.enums}},
            {"arrays", {got.arrays, r.want.arrays}},    {"texts", {got.texts, r.want.texts}},
            {"items", {got.items, r.want.items}},       {"param-infos", {got.param_infos, r.want.param_infos}},
            {"calls", {got.calls, r.want.calls}},
        };
        // Only figures at 0 or above are compared; the -1 entries, such as WSCargas's param infos
        // and calls and WSNFe's types, are skipped.
        for (const auto& [name, v] : figures)
            if (v.second >= 0) {
                EXPECT_EQ(v.first, v.second) << name;
            }
    }
}

// Running registration again must change neither registry's call counter, so loading twice adds no
// duplicate entries.
TEST_F(RegistryTable, SecondRegistrationAddsNothing) {
    const size_t types = soap::RemTypeRegistry().CallCount(), ports = soap::InvRegistry().CallCount();
    contracts::RegisterAll();
    EXPECT_EQ(soap::RemTypeRegistry().CallCount(), types);
    EXPECT_EQ(soap::InvRegistry().CallCount(), ports);
}

}  // namespace
