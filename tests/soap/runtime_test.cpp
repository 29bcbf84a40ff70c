// The SOAP runtime on its own: registry semantics with small descriptors, option strings, the
// date-time and decimal text forms, and namespace composition.
#include <gtest/gtest.h>

#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/remotable.h"
#include "platform/soap/settings.h"

namespace {

using soap::TypeInfo;
using soap::TypeKind;

// Same-named classes of two modules, and an element class of the first.
const TypeInfo kPessoaA{TypeKind::Class, "Pessoa2", "ModA"};
// The fourth field points at kPessoaA as this type's parent, and member lookups follow it:
// kPessoaElemA registers no pair of its own yet answers "Item" below.
const TypeInfo kPessoaElemA{TypeKind::Class, "Pessoa", "ModA", &kPessoaA};
// Same class name as kPessoaA but another module, so the registry keeps it as a separate entry
// with no link to kPessoaA's pairs.
const TypeInfo kPessoaB{TypeKind::Class, "Pessoa2", "ModB"};
// Registered below with an empty name, so Find answers it under the type's own name.
const TypeInfo kArray{TypeKind::Array, "ArrayOfPessoa", "ModA"};

// The four entries are kPessoaA, kPessoaElemA, kPessoaB and kArray; neither the early
// external-name call nor the second kPessoaA registration adds one.
TEST(RemotableTypeRegistry, EntriesAreKeyedByClassAndFirstRegisteredWinsTheLookUp) {
    soap::TRemotableTypeRegistry r;
    r.RegisterExternalPropName(kPessoaA, "Itens", "[ArrayItemName=\"X\"]");  // not yet registered: nothing
    EXPECT_EQ(r.CallCount(), 0u);
    // Both this entry and kPessoaElemA's below can answer "urn:p"/"Pessoa"; Find returns kPessoaA
    // because it was registered first.
    r.RegisterXSClass(kPessoaA, "urn:p", "Pessoa2", "Pessoa");
    r.RegisterExternalPropName(kPessoaA, "Itens", "[ArrayItemName=\"Item\"]");
    // A second pair for the same member is dropped, so ArrayItemName stays "Item".
    r.RegisterExternalPropName(kPessoaA, "Itens", "[ArrayItemName=\"Later\"]");
    r.RegisterXSClass(kPessoaElemA, "urn:p", "Pessoa", "");
    r.RegisterXSClass(kPessoaB, "urn:p", "Pessoa2", "Pessoa");  // same names, its own entry
    // Ignored: Find("urn:other", "Outro") gives null and kPessoaA's uri stays "urn:p".
    r.RegisterXSClass(kPessoaA, "urn:other", "Outro", "Outro");  // a second registration: ignored
    r.RegisterXSInfo(kArray, "urn:p", "", "");
    EXPECT_EQ(r.EntryCount(), 4u);
    EXPECT_EQ(r.Find("urn:p", "Pessoa"), &kPessoaA);
    EXPECT_EQ(r.Find("urn:other", "Outro"), nullptr);
    EXPECT_EQ(r.Find("urn:p", "ArrayOfPessoa"), &kArray);  // empty Name: the type's own name
    EXPECT_EQ(r.Entry(kPessoaB)->uri, "urn:p");
    EXPECT_EQ(r.Entry(kPessoaA)->uri, "urn:p");
    // Member external names: first pair, then along the parents, else the member itself.
    EXPECT_EQ(r.ArrayItemName(kPessoaA, "Itens"), "Item");
    EXPECT_EQ(r.ArrayItemName(kPessoaElemA, "Itens"), "Item");
    // kPessoaB has no pair and no parent, so the item name is empty and the external name falls
    // back to the member itself.
    EXPECT_EQ(r.ArrayItemName(kPessoaB, "Itens"), "");
    EXPECT_EQ(r.ExternalPropName(kPessoaB, "Itens"), "Itens");
    // find equals rfind only when "Later" occurs at most once in the dump.
    EXPECT_EQ(r.Dump().find("Later"), r.Dump().rfind("Later"));
}

// One operation shared by both interfaces below, which differ in name and GUID.
const soap::OperationDesc kOps[] = {{"Op", {}, "R"}};
const soap::InterfaceInfo kIntf{"IServico", "{00000000-0000-0000-0000-000000000001}", "ModA", kOps};
const soap::InterfaceInfo kOther{"IOutro", "{00000000-0000-0000-0000-000000000002}", "ModA", kOps};

// Interface registration keeps the first call, method info takes the last call's values, and
// parameter flags combine across calls.
TEST(InvokableRegistry, MethodInfoReplacesParamFlagsAccumulateUnknownRecordsNothing) {
    soap::TInvokableClassRegistry r;
    r.RegisterMethodInfo(kIntf, "Op", "", "[ReturnName=\"X\"]", 5);  // before the interface: nothing
    EXPECT_FALSE(r.Interface(kIntf).has_value());
    r.RegisterInterface(kIntf, "urn:s/", "utf-8");
    // Ignored: ns stays "urn:s/" and encoding "utf-8".
    r.RegisterInterface(kIntf, "urn:changed/", "latin1");  // ignored
    r.RegisterDefaultSOAPAction(kIntf, "urn:s/IServico/%operationName%");
    r.RegisterInvokeOptions(kIntf, soap::ioDocument);
    r.RegisterMethodInfo(kIntf, "Op", "", "[ReturnName=\"First\"]", 9);
    // Replaces the earlier call: return_name becomes "OpResult" and flags 5, not 9 or a mix.
    r.RegisterMethodInfo(kIntf, "Op", "", "[ReturnName=\"OpResult\"]", 5);
    r.RegisterParamInfo(kIntf, "Op", "p", "", "[Namespace=\"urn:n\", ArrayItemName=\"int\"]", 4);
    // Flags combine with the earlier 4 to give 12, and the namespace stays "urn:n".
    r.RegisterParamInfo(kIntf, "Op", "p", "", "[Namespace=\"urn:n\"]", 8);
    auto e = r.Interface(kIntf);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->ns, "urn:s/");
    EXPECT_EQ(e->wsdl_encoding, "utf-8");
    EXPECT_TRUE(e->invoke_options & soap::ioDocument);
    ASSERT_EQ(e->methods.size(), 1u);
    EXPECT_EQ(e->methods[0].return_name, "OpResult");
    EXPECT_EQ(e->methods[0].flags, 5);
    EXPECT_EQ(e->methods[0].params[0].flags, 12);
    EXPECT_EQ(e->methods[0].params[0].ns, "urn:n");
    // "%operationName%" in the template is replaced by the operation's name.
    EXPECT_EQ(r.SOAPAction(kIntf, "Op"), "urn:s/IServico/Op");
    // An empty template gives empty actions; no template at all gives none either.
    r.RegisterInterface(kOther, "urn:o/", "utf-8");
    // kOther has no default template yet, so no action is produced.
    EXPECT_EQ(r.SOAPAction(kOther, "Op"), "");
    // An empty template still marks the interface as having a default action, but it yields an
    // empty action.
    r.RegisterDefaultSOAPAction(kOther, "");
    EXPECT_TRUE(r.Interface(kOther)->has_default_action);
    EXPECT_EQ(r.SOAPAction(kOther, "Op"), "");
}

TEST(OptionStrings, ParseKeysAndRejectMalformedText) {
    // The comma inside the quoted value does not split the pair.
    auto kv = soap::ParseOptionString("[Namespace=\"urn:a, b\", ArrayItemName=\"int\"]");
    ASSERT_EQ(kv.size(), 2u);
    EXPECT_EQ(kv[0].second, "urn:a, b");
    EXPECT_EQ(soap::OptionValue("[ArrayItemName=\"int\"]", "ArrayItemName"), "int");
    // Rejected as a whole: an empty string, no brackets, an unquoted value, and an unclosed quote
    // each give an empty result.
    for (const char* bad : {"", "ArrayItemName=\"int\"", "[ArrayItemName=int]", "[ArrayItemName=\"int]"})
        EXPECT_TRUE(soap::ParseOptionString(bad).empty()) << bad;
}

TEST(XSDateTime, TextFormsRoundTripAndBadTextIsRejected) {
    struct Row {
        const char* in;
        const char* out;
    };
    // The fraction is written with three digits (.5 becomes .500), and the offset is kept as
    // given.
    const Row ok[] = {
        {"2024-02-29T23:59:59", "2024-02-29T23:59:59"},
        {"2024-02-29T23:59:59.5Z", "2024-02-29T23:59:59.500Z"},
        {"0001-01-01T00:00:00-03:30", "0001-01-01T00:00:00-03:30"},
        {"2024-12-31T12:00:00.123456+14:00", "2024-12-31T12:00:00.123+14:00"},
    };
    for (const Row& r : ok) EXPECT_EQ(soap::TXSDateTime::FromXSText(r.in)->NativeToXS(), r.out) << r.in;
    // Rejected: Feb 29 in a non-leap year, month 13, a space instead of T, hour 24, an offset past
    // +14:00, a dot with no digits, and a date alone.
    for (const char* bad : {"", "2023-02-29T00:00:00", "2024-13-01T00:00:00", "2024-01-01 00:00:00",
                            "2024-01-01T24:00:00", "2024-01-01T00:00:00+15:00", "2024-01-01T00:00:00.Z", "2024-01-01"})
        EXPECT_THROW(soap::TXSDateTime::FromXSText(bad), soap::ESOAPConvertError) << bad;
    auto d = soap::TXSDateTime::FromDateTime(rtl::EncodeDate(2026, 12, 15) + rtl::EncodeTime(19, 45, 0, 0));
    EXPECT_EQ(d->NativeToXS(), "2026-12-15T19:45:00");
    EXPECT_DOUBLE_EQ(d->AsDateTime(), rtl::EncodeDate(2026, 12, 15) + rtl::EncodeTime(19, 45, 0, 0));
}

TEST(XSDecimal, KeepsExactTextAndValidates) {
    // More digits than a double holds, so the value must be kept as exact text.
    const char* huge = "-123456789012345678901234567890.000000000000000000001";
    EXPECT_EQ(soap::TXSDecimal::FromXSText(huge)->DecimalString(), huge);
    struct Row {
        const char* in;
        const char* canonical;
    };
    // Canonical form drops the plus sign, leading and trailing zeros and a bare trailing dot, adds
    // a zero before a leading dot, and makes -0.0 plain 0.
    for (Row r : {Row{"+007.500", "7.5"}, Row{"-0.0", "0"}, Row{".5", "0.5"}, Row{"10.", "10"}, Row{"0", "0"}})
        EXPECT_EQ(soap::TXSDecimal::FromXSText(r.in)->NativeToXS(), r.canonical) << r.in;
    for (const char* bad : {"", ".", "1e5", "1,5", " 1", "--1", "NaN", "0x10"})
        EXPECT_THROW(soap::TXSDecimal::FromXSText(bad), soap::ESOAPConvertError) << bad;
    // Equality compares values, not text, so trailing zeros do not matter.
    EXPECT_EQ(*soap::TXSDecimal::FromXSText("1.50"), *soap::TXSDecimal::FromXSText("1.5"));
}

TEST(Namespaces, DataContractPathIsJoinedInOnePlace) {
    // Namespace settings are process-wide, so they are saved here and restored at the end so later
    // tests see the defaults.
    soap::NamespaceSettings saved = soap::Namespaces();
    EXPECT_EQ(soap::DataContractNamespace("VOZ.WebService"), "http://schemas.datacontract.org/2004/07/VOZ.WebService");
    // "@arrays" is a fixed namespace of its own, not joined to the data-contract base.
    EXPECT_EQ(soap::DataContractNamespace("@arrays"), "http://schemas.microsoft.com/2003/10/Serialization/Arrays");
    soap::NamespaceSettings s = saved;
    // Only the base changes; "2004/07/" and the given path are still appended to it.
    s.data_contract_base = "https://contratos.example/";
    soap::SetNamespaces(s);
    EXPECT_EQ(soap::DataContractNamespace("Dominio.Enumeradores"), "https://contratos.example/2004/07/Dominio.Enumeradores");
    soap::SetNamespaces(saved);
}

}  // namespace
