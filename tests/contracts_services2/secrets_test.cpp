// Passwords and tokens of the service contracts: members marked secret read "***" in a description
// of their object, nested or not, and the port types' secret parameters carry the flag, module by
// module; the reader's error texts never quote a message's bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "services/WSIntegracaoRavex/WSIntegracaoRavex_types.h"
#include "services/WS_PamCard/WS_PamCard_types.h"

namespace {

// Fixture that registers all modules once before the suite.
class Secrets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
};

// Returns the first member of the type's class with this name, or null if there is none.
const soap::MemberInfo* MemberOf(const soap::TypeInfo& t, std::string_view name) {
    for (const soap::MemberInfo& m : t.MembersClass().members)
        if (m.name == name) return &m;
    return nullptr;
}

// For each case, both flags are checked through the type record; then an object is created from
// it, both members are set through their setters, and the description is inspected.
TEST_F(Secrets, SecretMembersAreRedactedInEachModulesDescription) {
    struct Case {
        const soap::TypeInfo* type;
        const char* member;
        const char* visible;  // a member beside it that is shown
    };
    const Case cases[] = {
        {&contracts::WSIntegracaoRavex::Anomalia::StaticType(), "SenhaControle", "Motivo"},
        {&contracts::WSIntegracaoRavex::RetornoDevolucao::StaticType(), "SenhaControle", "Motivo"},
        {&contracts::WS_PamCard::fieldTO::StaticType(), "value", "key"},
        {&contracts::cargo::Empresa4::StaticType(), "SenhaCertificado", "RazaoSocial"},
        {&contracts::cargo::CargaIntegracao2::StaticType(), "SenhaAgendamentoEntrega", "Adicional1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type->module) + "." + c.type->name + "." + c.member);
        const soap::MemberInfo* secret = MemberOf(*c.type, c.member);
        const soap::MemberInfo* shown = MemberOf(*c.type, c.visible);
        ASSERT_TRUE(secret && shown);
        EXPECT_TRUE(secret->secret);
        EXPECT_FALSE(shown->secret);
        auto obj = c.type->create();
        // The secret contains '<' and '>', so the written message must hold it escaped, which the
        // last check searches for.
        std::string pw = "pw-9f3!<x>", text = "visivel";
        secret->set_value(*obj, &pw);
        shown->set_value(*obj, &text);
        const std::string d = soap::Describe(*obj);
        // Searching only the prefix "pw-9f3" also catches a value shown in part.
        EXPECT_EQ(d.find("pw-9f3"), std::string::npos) << d;
        EXPECT_NE(d.find(std::string(c.member) + "=***"), std::string::npos) << d;
        EXPECT_NE(d.find("\"visivel\""), std::string::npos) << d;
        // The message itself carries the value: redaction is for descriptions only.
        EXPECT_NE(soap::WriteXml(*obj).find("pw-9f3!&lt;x&gt;"), std::string::npos);
    }
}

// A secret in an array item of the holder must stay hidden in the holder's description, while the
// key beside it is shown.
TEST_F(Secrets, NestedSecretsStayHiddenInTheHoldersDescription) {
    using namespace contracts::WSIntegracaoRavex;
    auto r = std::make_unique<contracts::WS_PamCard::requestTO>();
    std::vector<std::unique_ptr<contracts::WS_PamCard::fieldTO>> fields;
    fields.push_back(std::make_unique<contracts::WS_PamCard::fieldTO>());
    fields.back()->Setkey("senha.portador");
    fields.back()->Setvalue("0rb1t@l");
    (void)r->Setfields(std::move(fields));
    const std::string d = soap::Describe(*r);
    EXPECT_EQ(d.find("0rb1t@l"), std::string::npos) << d;
    EXPECT_NE(d.find("senha.portador"), std::string::npos) << d;

    auto a = std::make_unique<Anomalia>();
    a->SetSenhaControle("ctl-77");
    std::vector<std::unique_ptr<Anomalia>> list;
    list.push_back(std::move(a));
    // An object described on its own, after being moved into a list, still hides its secret.
    EXPECT_EQ(soap::Describe(*list.front()).find("ctl-77"), std::string::npos);
}

// For each listed module, every parameter of every operation is checked against the module's set;
// the later entries are included only when their module is generated.
TEST_F(Secrets, SecretParametersCarryTheFlagInEveryModuleThatHasThem) {
    // Per module: the parameters that hold a password or an access key; every other parameter is not secret.
    const std::vector<std::pair<const char*, std::set<std::string>>> modules = {
        {"WSIntegracaoRavex", {"Login", "Senha"}},
        {"WSIntegracaoSafeTrace", {"senha"}},
        {"WS_CEP", {"pHashAut"}},
        {"InvoiceCareServices1", {"Password"}},
        {"U_RoterizacaoVisilogWS", {"SeacAut"}},
        {"U_AverbacaoSeguroATM", {"senha"}},
        {"WS_MDE", {}},
        {"WS_PamCard", {}},
        {"WSCargas", {}},
#if RELP_HAVE_WSNFe
        {"WSNFe", {"tokenImagem", "TokensXMLNotasFiscais", "tokenXML", "TokenXMLNotaFiscal"}},
#endif
#if RELP_HAVE_WSCTe
        {"WSCTe", {"token", "TokensXMLCtes"}},
#endif
#if RELP_HAVE_WSMDFe
        {"WSMDFe", {}},
#endif
    };
    const auto interfaces = soap::InvRegistry().Interfaces();
    for (const auto& [module, secrets] : modules) {
        SCOPED_TRACE(module);
        size_t marked = 0, ports = 0;
        for (const soap::InterfaceEntry& e : interfaces) {
            if (e.info->module != std::string_view(module)) continue;
            ++ports;
            for (const soap::OperationDesc& op : e.info->operations)
                for (const soap::ParamDesc& p : op.params) {
                    // The flag must equal membership in the set, so a missing flag and a stray
                    // flag both fail.
                    EXPECT_EQ(p.secret, secrets.count(p.name) == 1) << op.name << "." << p.name;
                    marked += p.secret;
                }
        }
        // Each listed module must have at least one port type, and some parameter must be marked
        // exactly when its set is not empty.
        EXPECT_GT(ports, 0u);
        EXPECT_EQ(marked > 0, !secrets.empty());
    }
}

// Two malformed messages must fail to read, and each error text must not quote the value that
// caused it.
TEST_F(Secrets, ReadErrorsDoNotQuoteTheMessage) {
    const std::string ns = soap::DataContractNamespace("@trip_monitoring");
    // Bytes that are not UTF-8 inside a password: the parser's complaint names no byte of it.
    const std::string bad = "<r:Anomalia xmlns:r=\"" + ns + "\"><r:SenhaControle>ab\xE9\xE8\xFF\xFEzz</r:SenhaControle></r:Anomalia>";
    try {
        (void)soap::ReadXmlAs<contracts::WSIntegracaoRavex::Anomalia>(bad);
        // Reaching this line means the read did not throw, which fails the test.
        FAIL() << "bytes that are not UTF-8 were read";
    } catch (const soap::ESOAPReadError& e) {
        const std::string what = e.what();
        // Neither a hex form of any of the bytes nor the trailing "zz" may appear in the text.
        for (const char* quoted : {"0xE9", "0xE8", "0xFF", "0xFE", "zz"}) EXPECT_EQ(what.find(quoted), std::string::npos) << what;
    }
    // A value where the number goes: the text names the element and line, not the value.
    const std::string num = "<r:Anomalia xmlns:r=\"" + ns + "\"><r:TipoRetorno>s3cr3t</r:TipoRetorno></r:Anomalia>";
    try {
        (void)soap::ReadXmlAs<contracts::WSIntegracaoRavex::Anomalia>(num);
        FAIL();
    } catch (const soap::ESOAPReadError& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
        // The error names the element, so the message still points to where the fault is.
        EXPECT_NE(std::string(e.what()).find("TipoRetorno"), std::string::npos) << e.what();
    }
}

}  // namespace
