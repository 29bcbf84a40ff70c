// The single-interface service modules as the registries report them after load: one row per
// port type, the types registered outside their port types' namespaces, and the serializer's
// refusal of types that only RPC-style port types carry.
#include <gtest/gtest.h>

#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "services/InvoiceCareServices1/InvoiceCareServices1_types.h"
#include "services/U_AverbacaoSeguroATM/U_AverbacaoSeguroATM_types.h"
#include "services/U_RoterizacaoVisilogWS/U_RoterizacaoVisilogWS_types.h"
#include "services/WSIntegracaoSafeTrace/WSIntegracaoSafeTrace_types.h"
#include "services/WS_CEP/WS_CEP_types.h"
#include "services/WS_MDE/WS_MDE_types.h"

namespace {

// Registers all modules once per suite; tests only read the registries through these const
// references.
class ServiceRegistration : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
    const soap::TRemotableTypeRegistry& rem = soap::RemTypeRegistry();
    const soap::TInvokableClassRegistry& inv = soap::InvRegistry();
};

// One row per port type. RPC-style rows expect actions of the form namespace#operation,
// document-style rows expect the operation appended to the service namespace, and the SafeTrace
// row expects empty actions.
TEST_F(ServiceRegistration, PortTypesCarryTheirNamespaceEncodingStyleAndActions) {
    const std::string service = soap::Namespaces().service;
    const std::string trace = soap::Namespaces().traceability;
    struct Row {
        const soap::InterfaceInfo& intf;
        const char* guid;
        std::string ns, encoding;
        bool document;
        const char* first_op;
        std::string first_action;
        const char* last_op;
        std::string last_action;
    };
    // Encoding names are compared exactly, so ISO-8859-1, utf-8 and UTF-8 must match in case as
    // registered.
    const Row rows[] = {
        {contracts::WS_CEP::ISDMCepInterface(), "{FBC15975-7967-BAC4-3087-4AD43087F34B}", "urn:U_SDM-ISDMCep", "utf-8",
         false, "AS_ApplyUpdates", "urn:U_SDM-ISDMCep#AS_ApplyUpdates", "ConsultaEndereco",
         "urn:U_SDM-ISDMCep#ConsultaEndereco"},
        {contracts::WS_MDE::ISDMInterface(), "{6607CE3B-B9F4-6F4A-23F9-A2B5F01AC181}", "urn:U_SDM-ISDM", "utf-8", false,
         "AS_ApplyUpdates", "urn:U_SDM-ISDM#AS_ApplyUpdates", "ConsultaNotasDestinadas",
         "urn:U_SDM-ISDM#ConsultaNotasDestinadas"},
        {contracts::InvoiceCareServices1::InvoiceCareServicesSoapInterface(), "{FD8528D2-28B5-6B58-DB7B-2B480F856475}",
         service, "utf-8", true, "ObterDadosNFe", service + "ObterDadosNFe", "ObterListagemNFe",
         service + "ObterListagemNFe"},
        {contracts::U_RoterizacaoVisilogWS::VisiLog_Rotas_PRO_WSSoapInterface(), "{9077118E-58D1-808B-0617-66BCB229FBDB}",
         service, "utf-8", true, "getRotas", service + "getRotas", "getRotasPer", service + "getRotasPer"},
        {contracts::U_AverbacaoSeguroATM::ATMWebSvrPortTypeInterface(), "{7B838219-78E4-EEC2-9CDB-E58C0CBE8435}",
         "urn:ATMWebSvr", "ISO-8859-1", false, "averbaCTe", "urn:ATMWebSvr#averbaCTe", "AddBackMail",
         "urn:ATMWebSvr#AddBackMail"},
        {contracts::WSIntegracaoSafeTrace::LeitorCarnesWSInterface(), "{A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD}", trace,
         "UTF-8", true, "xml", "", "xml", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.intf.name);
        auto e = inv.Interface(r.intf);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->ns, r.ns);
        EXPECT_EQ(e->wsdl_encoding, r.encoding);
        EXPECT_EQ((e->invoke_options & soap::ioDocument) != 0, r.document);
        EXPECT_EQ(std::string(r.intf.guid), r.guid);
        // These registry entries hold no method list, so operation names and their order come only
        // from the static InterfaceInfo.
        EXPECT_TRUE(e->methods.empty()) << "these port types register no operation data";
        EXPECT_EQ(std::string(r.intf.operations.front().name), r.first_op);
        EXPECT_EQ(std::string(r.intf.operations.back().name), r.last_op);
        EXPECT_EQ(inv.SOAPAction(r.intf, r.first_op), r.first_action);
        EXPECT_EQ(inv.SOAPAction(r.intf, r.last_op), r.last_action);
        // The GUID look-up must return an entry whose info points to this very InterfaceInfo
        // object.
        EXPECT_EQ(inv.InterfaceByGuid(r.guid)->info, &r.intf);
    }
    // The static description keeps full parameter lists even without registry methods: operation
    // index 4 of the ATM port type has 49.
    EXPECT_EQ(contracts::U_AverbacaoSeguroATM::ATMWebSvrPortTypeInterface().operations[4].params.size(), 49u);
}

TEST_F(ServiceRegistration, DataProviderParametersKeepTheirDirections) {
    // The var (in-out) and out parameters of the remote data-provider set, which both postal-code
    // and received-invoice port types carry; every other parameter is an input.
    const std::vector<std::string> expected = {
        "AS_ApplyUpdates.OwnerData var", "AS_ApplyUpdates.ErrorCount out", "AS_GetRecords.Params var",
        "AS_GetRecords.OwnerData var",   "AS_GetRecords.RecsOut out",      "AS_GetParams.OwnerData var",
        "AS_RowRequest.OwnerData var",   "AS_Execute.Params var",          "AS_Execute.OwnerData var"};
    // Builds each port type's list of non-input parameters as "Operation.Param var" or
    // "Operation.Param out", in declaration order, and compares the whole list, so any added,
    // dropped or reordered direction fails.
    for (const soap::InterfaceInfo* intf : {&contracts::WS_CEP::ISDMCepInterface(), &contracts::WS_MDE::ISDMInterface(),
                                            &contracts::U_AverbacaoSeguroATM::ATMWebSvrPortTypeInterface()}) {
        SCOPED_TRACE(intf->name);
        std::vector<std::string> marked;
        for (const soap::OperationDesc& op : intf->operations)
            for (const soap::ParamDesc& p : op.params)
                if (p.direction != soap::ParamDirection::In)
                    marked.push_back(std::string(op.name) + "." + p.name +
                                     (p.direction == soap::ParamDirection::InOut ? " var" : " out"));
        // The ATM port type must have no var or out parameter at all, so it is compared against an
        // empty list.
        EXPECT_EQ(marked, intf == &contracts::U_AverbacaoSeguroATM::ATMWebSvrPortTypeInterface() ? std::vector<std::string>{}
                                                                                               : expected);
    }
}

// Record types sit in their own namespaces; a null ns in a row means the service namespace is
// expected. Each entry must be found again by its uri and XML name, giving back the same TypeInfo.
TEST_F(ServiceRegistration, RecordTypesLieInTheirOwnNamespacesNotTheirPortTypes) {
    struct Row {
        const soap::TypeInfo* type;
        const char* ns;
        const char* xml;
    };
    const Row rows[] = {
        {&contracts::WS_CEP::CepStruct::StaticType(), "urn:ActionWebService", "CepStruct"},
        {contracts::WS_CEP::FindType("CepStructArray"), "urn:ActionWebService", "CepStructArray"},
        {&contracts::WS_MDE::NFeStruct::StaticType(), "urn:U_SDM", "NFeStruct"},
        {contracts::WS_MDE::FindType("NFeStructArray"), "urn:U_SDM", "NFeStructArray"},
        {contracts::InvoiceCareServices1::FindType("ObterDadosNFeResult"), nullptr, "ObterDadosNFeResult"},
        {contracts::InvoiceCareServices1::FindType("ObterListagemNFeResult"), nullptr, "ObterListagemNFeResult"},
    };
    for (const Row& r : rows) {
        // The ASSERT comes before SCOPED_TRACE because the trace dereferences r.type.
        ASSERT_NE(r.type, nullptr);
        SCOPED_TRACE(r.type->name);
        auto e = rem.Entry(*r.type);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->uri, r.ns ? std::string(r.ns) : soap::Namespaces().service);
        EXPECT_EQ(e->XmlName(), r.xml);
        EXPECT_TRUE(e->ext_name.empty());
        EXPECT_EQ(rem.Find(e->uri, r.xml), r.type);
    }
    // The InvoiceCare result types are registered as text kind, not as records.
    EXPECT_EQ(contracts::InvoiceCareServices1::FindType("ObterDadosNFeResult")->kind, soap::TypeKind::Text);
    EXPECT_EQ(contracts::WS_CEP::CepStruct::StaticType().parent, nullptr) << "no element class";
}

// Default-constructed records start with an empty string and zero numbers. CepStruct belongs to an
// RPC-style port type, so the document writer must throw ESOAPWriteError naming RPC and the type,
// and the document reader must refuse it as well.
TEST_F(ServiceRegistration, NewRecordsAreEmptyAndRpcTypesAreRefusedByTheDocumentSerializer) {
    contracts::WS_MDE::NFeStruct n;
    EXPECT_EQ(n.chave(), "");
    EXPECT_EQ(n.nnf(), 0);
    EXPECT_EQ(n.eventos(), 0);
    contracts::WS_CEP::CepStruct c;
    c.Setcep("01310-100");
    try {
        (void)soap::WriteXml(c);
        FAIL() << "an RPC-only type was written as a document";
    } catch (const soap::ESOAPWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("RPC"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("CepStruct"), std::string::npos) << e.what();
    }
    EXPECT_THROW(soap::ReadXml("<CepStruct xmlns=\"urn:ActionWebService\"/>", contracts::WS_CEP::CepStruct::StaticType()),
                 soap::ESOAPReadError);
}

TEST_F(ServiceRegistration, ModulesRegisterInTheLoadOrder) {
    const char* const order[] = {"WSIntegracaoRavex", "WSIntegracaoSafeTrace", "WS_CEP", "WSCargas",
                                 "WSNFe", "WSCTe", "WSMDFe", "InvoiceCareServices1",
                                 "WS_MDE", "U_RoterizacaoVisilogWS", "WS_PamCard", "U_AverbacaoSeguroATM"};
    auto mods = contracts::Modules();
    ASSERT_EQ(mods.size(), std::size(order));
    // Names must appear in exactly this order; the second loop relies on this check, since it
    // dereferences find_if's result without testing for end.
    for (size_t i = 0; i < mods.size(); ++i) EXPECT_EQ(mods[i].name, order[i]);
    // Requires a register function for each of the ten listed modules; WSIntegracaoRavex and
    // WS_PamCard are not checked.
    for (const char* built : {"WSIntegracaoSafeTrace", "WS_CEP", "WSCargas", "WSNFe", "WSCTe", "WSMDFe",
                              "InvoiceCareServices1", "WS_MDE", "U_RoterizacaoVisilogWS", "U_AverbacaoSeguroATM"}) {
        auto it = std::find_if(mods.begin(), mods.end(), [&](const auto& m) { return m.name == built; });
        EXPECT_NE(it->register_fn, nullptr) << built;
    }
}

}  // namespace
