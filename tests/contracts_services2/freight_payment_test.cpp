// The freight-payment module: what its registration records, and the `execute` request written and
// read back, with its field list as repeated unqualified "fields" elements.
#include <gtest/gtest.h>

#include <string>

#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "services/WS_PamCard/WS_PamCard_types.h"

namespace {

using namespace contracts::WS_PamCard;

// Fixture that registers all modules once; ns is the freight-payment namespace, compared with the
// registry entries and used to build the raw messages in the refusal test.
class FreightPayment : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
    const std::string ns = soap::DataContractNamespace("@freight_payment");
};

// A field item with both key and value set.
std::unique_ptr<fieldTO> Field(const char* key, const char* value) {
    auto f = std::make_unique<fieldTO>();
    f->Setkey(key);
    f->Setvalue(value);
    return f;
}

// The search restarts one character after each hit, so overlapping matches count; e.g. "aaa" holds
// "aa" twice.
size_t Occurrences(const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

TEST_F(FreightPayment, RegistrationRecordsTheResultNameItemNameAndUnqualifiedFlags) {
    const auto& pt = WSTransacionalInterface();
    auto e = soap::InvRegistry().Interface(pt);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->ns, ns);
    EXPECT_EQ(e->wsdl_encoding, "");
    EXPECT_TRUE(e->has_default_action);
    EXPECT_EQ(soap::InvRegistry().SOAPAction(pt, "execute"), "");
    // The port type is registered as document style.
    EXPECT_TRUE(e->invoke_options & soap::ioDocument);
    ASSERT_EQ(e->methods.size(), 1u);
    const soap::MethodEntry& m = e->methods[0];
    EXPECT_EQ(m.name, "execute");
    EXPECT_EQ(m.return_name, "return");
    // The result is registered as optional and unqualified.
    EXPECT_EQ(m.flags, soap::xoOpt | soap::xoUnq);
    ASSERT_EQ(m.params.size(), 2u);
    EXPECT_EQ(m.params[0].name, "arg0");
    EXPECT_EQ(m.params[0].option, "");
    EXPECT_EQ(m.params[0].flags, soap::xoUnq);
    EXPECT_EQ(m.params[1].name, "return");
    // The result parameter's option names "fields" as the item name of its array.
    EXPECT_EQ(soap::OptionValue(m.params[1].option, "ArrayItemName"), "fields");
    EXPECT_EQ(m.params[1].flags, soap::xoUnq);

    const soap::TRemotableTypeRegistry& rem = soap::RemTypeRegistry();
    // responseTO is found by name; each of the three types must be registered under the module's
    // namespace with its own name and no external name.
    for (const soap::TypeInfo* t : {FindType("responseTO"), &requestTO::StaticType(), &fieldTO::StaticType()}) {
        ASSERT_NE(t, nullptr);
        auto entry = rem.Entry(*t);
        ASSERT_TRUE(entry) << t->name;
        EXPECT_EQ(entry->uri, ns);
        EXPECT_EQ(entry->name, t->name);
        EXPECT_EQ(entry->ext_name, "");
    }
    // The fields array of requestTO uses "fields" as its item name, matching the repeated elements
    // in the message.
    EXPECT_EQ(rem.ArrayItemName(requestTO::StaticType(), "fields"), "fields");
}

TEST_F(FreightPayment, ExecuteRequestRoundTrips) {
    requestTO req;
    EXPECT_FALSE(req.context_Specified());
    EXPECT_FALSE(req.fields_Specified());
    req.Setcontext("ViagemAdicionar");
    std::vector<std::unique_ptr<fieldTO>> fields;
    fields.push_back(Field("viagem.cartao.numero", "1234 5678"));
    fields.push_back(nullptr);  // an empty slot travels as a nil item
    fields.push_back(Field("viagem.obs", "<frágil> & \"urgente\""));
    // A field with only a key, so its value reads back as not specified.
    auto key_only = std::make_unique<fieldTO>();
    key_only->Setkey("viagem.documento.qtde");
    fields.push_back(std::move(key_only));
    (void)req.Setfields(std::move(fields));

    const std::string xml = soap::WriteXml(req);
    // The root in the service's namespace; members and items unqualified, the list unwrapped.
    EXPECT_NE(xml.find(":requestTO "), std::string::npos) << xml;
    EXPECT_NE(xml.find("<context>ViagemAdicionar</context>"), std::string::npos) << xml;
    // One "<fields" per slot, nil included: there is no wrapper element, and each item is a fields
    // element directly under the request.
    EXPECT_EQ(Occurrences(xml, "<fields"), 4u) << xml;
    EXPECT_NE(xml.find("<fields xsi:nil=\"true\"/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<fields><key>viagem.cartao.numero</key><value>1234 5678</value></fields>"), std::string::npos) << xml;

    auto back = soap::ReadXmlAs<requestTO>(xml);
    EXPECT_TRUE(soap::Equal(req, *back));
    ASSERT_EQ(back->fields().size(), 4u);
    EXPECT_EQ(back->fields()[1], nullptr);
    EXPECT_EQ(back->fields()[2]->value(), "<frágil> & \"urgente\"");
    EXPECT_FALSE(back->fields()[3]->value_Specified());
    EXPECT_EQ(soap::WriteXml(*back), xml);
}

// Only the case with context alone reads; fields before context, a namespace-qualified item, or
// fields on both sides of context must each throw ESOAPReadError.
TEST_F(FreightPayment, FieldsOutOfPlaceOrQualifiedAreRefused) {
    const std::string open = "<p:requestTO xmlns:p=\"" + ns + "\">";
    struct Case {
        const char* name;
        std::string body;
        bool ok;
    };
    const Case cases[] = {
        {"no fields", "<context>c</context>", true},
        {"fields then context: members keep their order", "<fields><key>k</key></fields><context>c</context>", false},
        {"a qualified item", "<p:fields><key>k</key></p:fields>", false},
        {"fields split by context", "<fields/><context>c</context><fields/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string msg = open + c.body + "</p:requestTO>";
        if (c.ok) EXPECT_NO_THROW((void)soap::ReadXmlAs<requestTO>(msg));
        else EXPECT_THROW((void)soap::ReadXmlAs<requestTO>(msg), soap::ESOAPReadError);
    }
    // Whitespace between two adjacent fields items does not split the list: both are read into it,
    // in order.
    auto two = soap::ReadXmlAs<requestTO>(open + "<fields><key>a</key></fields>\n <fields><key>b</key></fields></p:requestTO>");
    ASSERT_EQ(two->fields().size(), 2u);
    EXPECT_EQ(two->fields()[1]->key(), "b");
}

}  // namespace
