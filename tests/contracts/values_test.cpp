// Values at the edges of what a message carries: lexical forms, nil and xsi:type of plain values,
// dates and zones, Empty and NaN variants, schema parts written back, the limits of distinct names
// and of what a read may build, and the lines that errors name.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/rtl/variant.h"
#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "services/WSIntegracaoRavex/WSIntegracaoRavex_types.h"
#include "tests/contracts/message_doc.h"

namespace values_test {

using namespace contracts::cargo;
namespace ravex = contracts::WSIntegracaoRavex;

// Shared fixture for the edge-value tests: SetUpTestSuite registers every contract type once,
// before the suite's first test, so each read and write below can resolve the types its messages
// name.
class EdgeValues : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
};

// Also declares xs, which the bodies' xsi:type values name.
std::string Doc(const soap::TypeInfo& type, const std::string& body, const std::string& root_attrs = "") {
    // Extra root attributes go after the xs declaration, so a caller can add more namespace
    // declarations or attributes to the same start tag.
    return relp_test::Doc(type, body, " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"" + root_attrs);
}
// Wraps `body` in a CargaIntegracao2 root, the default type that ReadError reads as.
std::string Carga(const std::string& body) { return Doc(CargaIntegracao2::StaticType(), body); }
// Puts `items` inside the Lacres list member, with prefix a bound to the arrays namespace, so
// items can be written as <a:string>.
std::string Lacres(const std::string& items) {
    return Carga("<c:Lacres xmlns:a=\"" + soap::Namespaces().arrays + "\">" + items + "</c:Lacres>");
}

// Returns the read error's text, or "(no error)" when the message reads; only ESOAPReadError is
// caught, so any other exception fails the test rather than passing as a refusal.
std::string ReadError(const std::string& xml, const soap::TypeInfo& type = CargaIntegracao2::StaticType()) {
    try {
        soap::ReadXml(xml, type);
    } catch (const soap::ESOAPReadError& e) {
        return e.what();
    }
    return "(no error)";
}
// The write-side twin of ReadError: the ESOAPWriteError text, or "(no error)" when the object
// serializes.
std::string WriteError(const soap::TRemotable& obj) {
    try {
        soap::WriteXml(obj);
    } catch (const soap::ESOAPWriteError& e) {
        return e.what();
    }
    return "(no error)";
}

// Each case reads one message and either finds its expected text inside the error, so cases can
// give only a prefix of the message, or requires a clean read.
TEST_F(EdgeValues, LexicalFormsNilAndXsiTypeOfPlainValuesAreRefusedWithTheirPlace) {
    const soap::TypeInfo& booking = BookingContainerDetails2::StaticType();
    struct Case {
        const char* label;
        std::string xml;
        const soap::TypeInfo* type;
        const char* message;  // "" when the message reads
    };
    const Case cases[] = {
        {"sign after sign", Carga("<c:CFOP>+-5</c:CFOP>"), nullptr, "Número inválido no elemento <CFOP> na linha 2"},
        {"sign after sign, zero", Carga("<c:CFOP>+-0</c:CFOP>"), nullptr, "Número inválido no elemento <CFOP>"},
        {"one plus sign", Carga("<c:CFOP>+5</c:CFOP>"), nullptr, ""},
        {"zone past +14:00", Doc(booking, "<c:EmptyGate>2024-01-01T00:00:00+14:01</c:EmptyGate>"), &booking,
         "Data/hora inválida no elemento <EmptyGate>"},
        {"zone past -14:00", Doc(booking, "<c:EmptyGate>2024-01-01T00:00:00-14:30</c:EmptyGate>"), &booking, "Data/hora inválida"},
        {"zone of +14:00", Doc(booking, "<c:EmptyGate>2024-01-01T00:00:00+14:00</c:EmptyGate><c:ContainerAtCY>2024-01-01T00:00:00Z</c:ContainerAtCY>"
                                        "<c:EmptyGateInDestination>2024-01-01T00:00:00-14:00</c:EmptyGateInDestination>"), &booking, ""},
        {"nil string item with text", Lacres("<a:string>x</a:string><a:string xsi:nil=\"true\">abc</a:string>"), nullptr,
         "Item de lista não pode ser nulo no elemento <string> na linha 2 (lista CargaIntegracao2.Lacres, item 2)"},
        {"nil string item", Lacres("<a:string xsi:nil=\"true\"/>"), nullptr, "Item de lista não pode ser nulo"},
        {"undeclared prefix on a string member", Carga("<c:Adicional1 xsi:type=\"zz:string\">a</c:Adicional1>"), nullptr,
         "Prefixo não declarado no xsi:type no elemento <Adicional1>"},
        {"undeclared prefix on a list item", Lacres("<a:string xsi:type=\"zz:string\">a</a:string>"), nullptr,
         "Prefixo não declarado no xsi:type no elemento <string> na linha 2 (lista CargaIntegracao2.Lacres, item 1)"},
        {"another type on a number", Carga("<c:CFOP xsi:type=\"xs:string\">5</c:CFOP>"), nullptr, "Tipo xsi:type não aceito no elemento <CFOP>"},
        {"a foreign namespace's string", Carga("<c:Adicional1 xsi:type=\"c:string\">a</c:Adicional1>"), nullptr, "Tipo xsi:type não aceito"},
        {"the member's own type", Carga("<c:Adicional1 xsi:type=\"xs:string\">a</c:Adicional1><c:CFOP xsi:type=\"xs:int\">5</c:CFOP>"), nullptr, ""},
        {"the item's own type", Lacres("<a:string xsi:type=\"xs:string\">a</a:string>"), nullptr, ""},
        {"another type on a list item", Lacres("<a:string>a</a:string><a:string xsi:type=\"xs:int\">1</a:string>"), nullptr,
         "Tipo xsi:type não aceito no elemento <string> na linha 2 (lista CargaIntegracao2.Lacres, item 2)"},
        {"nil anyType with a child", Doc(FreteRota2::StaticType(), "<c:rotaSemFrete xsi:nil=\"true\"><c:x/></c:rotaSemFrete>"),
         &FreteRota2::StaticType(), "Elemento nulo com conteúdo no elemento <rotaSemFrete>"},
        // The list member itself: its xsi:type names the list's own type in the list's namespace.
        {"undeclared prefix on a list member", Carga("<c:Lacres xsi:type=\"zz:ArrayOfstring\"/>"), nullptr,
         "Prefixo não declarado no xsi:type no elemento <Lacres> na linha 2"},
        {"a foreign prefix on a list member", Carga("<c:Lacres xsi:type=\"xs:ArrayOfstring\"/>"), nullptr,
         "Tipo xsi:type não aceito no elemento <Lacres> na linha 2"},
        {"the item's type on a list member", Carga("<c:Lacres xsi:type=\"xs:string\"/>"), nullptr, "Tipo xsi:type não aceito no elemento <Lacres>"},
        {"another list's type", Carga("<c:Lacres xmlns:a=\"" + soap::Namespaces().arrays + "\" xsi:type=\"a:ArrayOfint\"><a:string>x</a:string></c:Lacres>"),
         nullptr, "Tipo xsi:type não aceito no elemento <Lacres>"},
        {"the list's own type", Carga("<c:Lacres xmlns:a=\"" + soap::Namespaces().arrays + "\" xsi:type=\"a:ArrayOfstring\"><a:string>x</a:string></c:Lacres>"),
         nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null type stands for the cargo record, which most cases are built around.
        const std::string error = ReadError(c.xml, c.type ? *c.type : CargaIntegracao2::StaticType());
        // An empty expected message means the read must succeed. Otherwise the expected text need
        // only appear somewhere in the error, so the line and list context may follow it.
        if (*c.message) EXPECT_NE(error.find(c.message), std::string::npos) << error;
        else EXPECT_EQ(error, "(no error)");
    }
}

TEST_F(EdgeValues, WriterRefusesZonesAndDatesXmlSchemaCannotHoldNamingTheMember) {
    BookingContainerDetails2 booking;
    (void)booking.SetEmptyGate(soap::TXSDateTime::FromXSText("2024-01-01T00:00:00"));
    (void)booking.SetContainerAtCY(soap::TXSDateTime::FromXSText("2024-01-01T00:00:00"));
    // The zone is set on the value directly, past the parser, because FromXSText would refuse a
    // zone of +14:30 when reading.
    auto zoned = soap::TXSDateTime::FromXSText("2024-01-01T00:00:00");
    // 14 × 60 + 30 = 870 minutes, thirty past the 840 that ±14:00 allows, so the writer must
    // refuse the value and name the member that holds it.
    zoned->OffsetMinutes = 14 * 60 + 30;
    (void)booking.SetEmptyGateInDestination(std::move(zoned));
    EXPECT_NE(WriteError(booking).find("Fuso horário além de ±14:00 no membro BookingContainerDetails2.EmptyGateInDestination"),
              std::string::npos)
        << WriteError(booking);

    // Years 1 to 9999 only, and a number: the day numbers around them and the non-numbers.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // Day numbers around both ends of the writable range, plus NaN and both infinities. Each must
    // be refused as a plain anyType member and as a list item.
    for (double day : {-700000.0, -693594.0, -693593.999999999, 2958466.0, 1e7, 1e300, nan, inf, -inf}) {
        SCOPED_TRACE(day);
        FreteRota2 frete;
        frete.SetrotaSemFrete(rtl::Variant::FromDate(day));
        EXPECT_NE(WriteError(frete).find("Data/hora fora do intervalo do xs:dateTime (anos 1 a 9999) no membro FreteRota2.rotaSemFrete"),
                  std::string::npos)
            << WriteError(frete);
        Cliente2 cliente;
        // The bad date is the second item after a valid integer, so the error must point to the
        // list member Cidades, not to the first item.
        cliente.SetCidades({rtl::Variant(1), rtl::Variant::FromDate(day)});
        EXPECT_NE(WriteError(cliente).find("no membro Cliente2.Cidades"), std::string::npos) << WriteError(cliente);
    }
    // The first and the last millisecond of the range go out and come back.
    const double first = rtl::EncodeDate(1, 1, 1), last = rtl::ComposeDateTime(rtl::EncodeDate(9999, 12, 31), rtl::EncodeTime(23, 59, 59, 999));
    for (double day : {first, rtl::ComposeDateTime(first, 0.5), last}) {
        SCOPED_TRACE(day);
        FreteRota2 frete;
        frete.SetrotaSemFrete(rtl::Variant::FromDate(day));
        auto back = soap::ReadXmlAs<FreteRota2>(soap::WriteXml(frete));
        EXPECT_TRUE(soap::Equal(frete, *back)) << soap::WriteXml(frete);
    }
}

// Plain numbers and flags are held only once set: a value set over another takes its place, a
// zero set over another stays zero, a negative zero keeps its sign, and each travels and reads back
// with its presence.
TEST_F(EdgeValues, PlainValuesHeldOnlyOnceSetKeepWhatWasSet) {
    // A new object reports zero for Latitude and also reports it as unset. Only a Set call makes
    // the member present.
    Cliente2 c;
    EXPECT_EQ(c.Latitude(), 0.0);
    EXPECT_FALSE(c.Latitude_Specified());
    c.SetLatitude(-23.5505);
    c.SetCodigo(7.0);
    EXPECT_EQ(c.Latitude(), -23.5505);
    // Setting zero over -23.5505 replaces the value, but the member stays specified; zero does not
    // count as "unset".
    c.SetLatitude(0.0);
    EXPECT_EQ(c.Latitude(), 0.0);
    EXPECT_TRUE(c.Latitude_Specified());
    // A negative zero set over 7.0 keeps its sign bit, which == against 0.0 could not show, so
    // signbit is checked.
    c.SetCodigo(-0.0);
    EXPECT_TRUE(std::signbit(c.Codigo()));
    Cliente2 fresh;
    // On a fresh object, -0.0 is stored with its sign, not treated as the default zero and
    // dropped.
    fresh.SetCodigo(-0.0);  // a negative zero is no empty value
    EXPECT_TRUE(std::signbit(fresh.Codigo()));
    const std::string xml = soap::WriteXml(c);
    auto back = soap::ReadXmlAs<Cliente2>(xml);
    // After the round trip, Equal must hold, the negative zero must keep its sign, and the zero
    // Latitude must still be present.
    EXPECT_TRUE(soap::Equal(*back, c)) << xml;
    EXPECT_TRUE(std::signbit(back->Codigo())) << xml;
    EXPECT_TRUE(back->Latitude_Specified());
    EXPECT_EQ(back->Latitude(), 0.0);
}

// Empty travels as an anyType element without content, Null as nil, NaN as xs:double's "NaN":
// each comes back as it was, alone and as a list item.
TEST_F(EdgeValues, EmptyNullAndNaNVariantsComeBackAsTheyWere) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Five variants: Empty, Null, NaN, an empty string and integer zero. Several of these could be
    // confused with one another or with absence, so each must come back with its own type.
    for (const rtl::Variant& v : {rtl::Variant(), rtl::Variant::Null(), rtl::Variant(nan), rtl::Variant(""), rtl::Variant(0)}) {
        SCOPED_TRACE(v.Type());
        FreteRota2 frete;
        frete.SetrotaSemFrete(v);
        frete.Settabelas(v);
        const std::string xml = soap::WriteXml(frete);
        auto back = soap::ReadXmlAs<FreteRota2>(xml);
        // The type is compared on its own because Equal alone might not separate variants of
        // different types. Then Equal checks the value, and writing again must give byte-identical
        // text.
        EXPECT_EQ(back->rotaSemFrete().Type(), v.Type()) << xml;
        EXPECT_TRUE(soap::Equal(frete, *back)) << xml;
        EXPECT_EQ(soap::WriteXml(*back), xml);
        Cliente2 cliente;
        // The variant sits at both ends of the list around an integer, so item 2 checks that the
        // last item keeps its type after a plain value.
        cliente.SetCidades({v, rtl::Variant(1), v});
        auto items = soap::ReadXmlAs<Cliente2>(soap::WriteXml(cliente));
        ASSERT_EQ(items->Cidades().size(), 3u);
        EXPECT_EQ(items->Cidades()[2].Type(), v.Type());
        EXPECT_TRUE(soap::Equal(cliente, *items)) << soap::WriteXml(cliente);
    }
    // A new object's Variant members are Empty, and stay so through a message.
    FreteRota2 fresh;
    fresh.SetrotaSemFrete(rtl::Variant());
    // An Empty variant goes out as an anyType element with an explicit xsi:type and no content.
    // The search includes the closing tag's start, so an empty element written in self-closing
    // form would fail.
    EXPECT_NE(soap::WriteXml(fresh).find("rotaSemFrete xsi:type=\"xs:anyType\"></"), std::string::npos) << soap::WriteXml(fresh);
}

// anyType values of the XML Schema types a service may send: each integer type within its own
// range, xs:decimal exact (a Currency when it has four decimals or fewer), xs:integer,
// xs:unsignedInt and xs:date read; a Currency goes out as xs:decimal and keeps its four decimals
// at any magnitude.
TEST_F(EdgeValues, AnyTypeNumbersAndDaysOfEveryXmlSchemaType) {
    const soap::TypeInfo& type = FreteRota2::StaticType();
    // Reads a single anyType member carrying the given xsi:type and lexical text, and returns the
    // resulting variant.
    auto value = [&](const std::string& xs, const std::string& text) {
        return soap::ReadXmlAs<FreteRota2>(Doc(type, "<c:rotaSemFrete xsi:type=\"xs:" + xs + "\">" + text + "</c:rotaSemFrete>"))
            ->rotaSemFrete();
    };
    struct Refused {
        const char* xs;
        const char* text;
    };
    // Each text is one step past its type's range: short is -32768..32767, byte -128..127,
    // unsignedByte 0..255, and unsignedInt 0..4294967295.
    for (const Refused& r : {Refused{"short", "32768"}, Refused{"short", "-32769"}, Refused{"byte", "128"},
                             Refused{"byte", "-129"}, Refused{"unsignedByte", "256"}, Refused{"unsignedByte", "-1"},
                             Refused{"unsignedInt", "4294967296"}, Refused{"unsignedInt", "-1"}}) {
        SCOPED_TRACE(std::string(r.xs) + " " + r.text);
        EXPECT_NE(ReadError(Doc(type, std::string("<c:rotaSemFrete xsi:type=\"xs:") + r.xs + "\">" + r.text + "</c:rotaSemFrete>"), type)
                      .find("Valor fora do intervalo no elemento <rotaSemFrete>"),
                  std::string::npos);
    }
    // Past the range of what the value is read into, every numeric type says so; nothing reads as 0
    // or as a number cut to fit.
    struct Past {
        const char* xs;
        std::string text;
    };
    // `big` is 309 nines, about 1e309, above the largest double (about 1.8e308). `tiny` is 1e-401,
    // below the smallest subnormal double (about 4.9e-324), so it would otherwise underflow to 0.
    const std::string big(309, '9'), tiny = "0." + std::string(400, '0') + "1";
    // Also covered: a decimal with a fractional part past double range, float just past its
    // maximum of about 3.4e38, and int and long one past their maxima. xs:integer one below
    // int64's minimum must be refused, not wrapped.
    for (const Past& p : {Past{"decimal", "1" + std::string(309, '0')}, Past{"decimal", "-" + big}, Past{"decimal", big + ".5"},
                          Past{"decimal", tiny}, Past{"double", "1e309"}, Past{"double", "-1e309"}, Past{"float", "3.5e38"},
                          Past{"float", "-1e39"}, Past{"int", "2147483648"}, Past{"long", "9223372036854775808"},
                          Past{"integer", "-9223372036854775809"}}) {
        SCOPED_TRACE(std::string(p.xs) + " " + p.text.substr(0, 20));
        EXPECT_NE(ReadError(Doc(type, std::string("<c:rotaSemFrete xsi:type=\"xs:") + p.xs + "\">" + p.text + "</c:rotaSemFrete>"), type)
                      .find("Valor fora do intervalo no elemento <rotaSemFrete>"),
                  std::string::npos);
    }
    // The edges themselves read.
    EXPECT_DOUBLE_EQ(value("decimal", std::string(308, '9')).ToDouble(), 1e308);
    EXPECT_DOUBLE_EQ(value("decimal", "-" + std::string(308, '9')).ToDouble(), -1e308);
    EXPECT_FLOAT_EQ(static_cast<float>(value("float", "3.4e38").ToDouble()), 3.4e38f);
    // The float type accepts the lexical INF as infinity, even though numeric text beyond the
    // range is refused.
    EXPECT_TRUE(std::isinf(value("float", "INF").ToDouble()));
    EXPECT_EQ(value("long", "9223372036854775807").ToInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(value("short", "-32768").ToInt64(), -32768);
    EXPECT_EQ(value("byte", "-128").ToInt64(), -128);
    EXPECT_EQ(value("unsignedByte", "255").ToInt64(), 255);
    // 4294967295 does not fit a 32-bit int, so the variant must hold it as a 64-bit integer.
    EXPECT_EQ(value("unsignedInt", "4294967295").ToInt64(), 4294967295LL);
    EXPECT_EQ(value("integer", "-9000000000").ToInt64(), -9000000000LL);
    // Leading and trailing spaces are trimmed. At four decimals or fewer the decimal becomes a
    // Currency scaled by 10,000: 12345678901234.5670 × 10^4 = 123456789012345670, negated.
    const rtl::Variant d = value("decimal", " -12345678901234.5670 ");
    ASSERT_EQ(d.Type(), rtl::varCurrency);
    EXPECT_EQ(d.ToCurrency().scaled, -123456789012345670LL);
    // Six decimals do not fit a Currency, so this value reads as a double.
    EXPECT_DOUBLE_EQ(value("decimal", "0.123456").ToDouble(), 0.123456);
    // xs:decimal has no exponent form, so 1e5 is refused as an invalid decimal, not read as
    // 100000.
    EXPECT_NE(ReadError(Doc(type, "<c:rotaSemFrete xsi:type=\"xs:decimal\">1e5</c:rotaSemFrete>"), type).find("Número decimal inválido"),
              std::string::npos);
    const rtl::Variant day = value("date", "2024-02-29");
    ASSERT_EQ(day.Type(), rtl::varDate);
    EXPECT_EQ(day.RawDouble(), rtl::EncodeDate(2024, 2, 29));
    // A day with a Z zone still reads to the same day number as the unzoned day.
    EXPECT_EQ(value("date", "2024-02-29Z").RawDouble(), rtl::EncodeDate(2024, 2, 29));
    // 2023 is not a leap year, so February 29 is refused.
    EXPECT_NE(ReadError(Doc(type, "<c:rotaSemFrete xsi:type=\"xs:date\">2023-02-29</c:rotaSemFrete>"), type).find("Data inválida"),
              std::string::npos);

    // Each read value goes out in a type that reads back as the same value.
    struct RoundTrip {
        const char* xs;
        const char* text;
        const char* written;
    };
    // Narrower or unusual types are written in a wider type that reads back to the same value:
    // integer and unsignedInt as xs:long, short and unsignedByte as xs:int, and a day as
    // xs:dateTime at midnight. A Currency decimal is padded to four decimals, here adding a
    // trailing 0.
    for (const RoundTrip& r : {RoundTrip{"integer", "-9000000000", "xs:long\">-9000000000<"},
                               RoundTrip{"unsignedInt", "4294967295", "xs:long\">4294967295<"},
                               RoundTrip{"short", "-32768", "xs:int\">-32768<"},
                               RoundTrip{"unsignedByte", "255", "xs:int\">255<"},
                               RoundTrip{"decimal", "-12345678901234.567", "xs:decimal\">-12345678901234.5670<"},
                               RoundTrip{"date", "2024-02-29", "xs:dateTime\">2024-02-29T00:00:00<"}}) {
        SCOPED_TRACE(std::string(r.xs) + " " + r.text);
        FreteRota2 frete;
        frete.SetrotaSemFrete(value(r.xs, r.text));
        const std::string xml = soap::WriteXml(frete);
        EXPECT_NE(xml.find(r.written), std::string::npos) << xml;
        EXPECT_TRUE(soap::Equal(*soap::ReadXmlAs<FreteRota2>(xml), frete)) << xml;
    }

    // Currency's whole range, its fifteen integer digits included, comes back to the last of its
    // four decimals; one ten-thousandth past it is no Currency.
    EXPECT_EQ(value("decimal", "922337203685477.5807").ToCurrency().scaled, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(value("decimal", "-922337203685477.5808").Type(), rtl::varCurrency);
    EXPECT_EQ(value("decimal", "-922337203685477.5808").ToCurrency().scaled, std::numeric_limits<int64_t>::min());
    // One ten-thousandth past either end no longer fits the scaled int64, so the value falls back
    // to a double.
    EXPECT_EQ(value("decimal", "922337203685477.5808").Type(), rtl::varDouble);
    EXPECT_EQ(value("decimal", "-922337203685477.5809").Type(), rtl::varDouble);
    // Scaled values from both int64 extremes down to ±1 and 0 must all go out as xs:decimal and
    // come back as a Currency with the same scaled integer.
    for (int64_t scaled : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t{999999999999999999},
                           int64_t{922337203685477580}, int64_t{-922337203685477580}, int64_t{1}, int64_t{-5}, int64_t{0}}) {
        SCOPED_TRACE(scaled);
        rtl::Currency c;
        c.scaled = scaled;
        FreteRota2 frete;
        frete.SetrotaSemFrete(rtl::Variant(c));
        const std::string xml = soap::WriteXml(frete);
        EXPECT_NE(xml.find("xsi:type=\"xs:decimal\""), std::string::npos) << xml;
        auto back = soap::ReadXmlAs<FreteRota2>(xml);
        ASSERT_EQ(back->rotaSemFrete().Type(), rtl::varCurrency) << xml;
        EXPECT_EQ(back->rotaSemFrete().ToCurrency().scaled, scaled) << xml;
    }
}

// An anyType date-time keeps the zone it came with: written back in it, it names the same instant;
// a day's zone is kept too, and a value without one goes out without one.
TEST_F(EdgeValues, AnyTypeDateTimesKeepTheirZone) {
    const soap::TypeInfo& type = FreteRota2::StaticType();
    struct Case {
        const char* xs;
        const char* text;
        bool zoned;
        int offset;
        const char* written;
    };
    // Offsets are in minutes: +05:00 is 300, -03:30 is -210, and -14:00 is -840. The Z case also
    // checks that surrounding spaces are trimmed. The unzoned case expects '<' right after the
    // seconds, so no zone suffix may be written.
    for (const Case& c : {Case{"dateTime", "2026-03-01T10:00:00+05:00", true, 300, "2026-03-01T10:00:00+05:00"},
                          Case{"dateTime", "2026-03-01T10:00:00.250-03:30", true, -210, "2026-03-01T10:00:00.250-03:30"},
                          Case{"dateTime", " 2026-03-01T23:59:59Z ", true, 0, "2026-03-01T23:59:59Z"},
                          Case{"dateTime", "2026-03-01T10:00:00-14:00", true, -840, "2026-03-01T10:00:00-14:00"},
                          Case{"dateTime", "2026-03-01T10:00:00", false, 0, "2026-03-01T10:00:00<"},
                          Case{"date", "2024-02-29+05:00", true, 300, "2024-02-29T00:00:00+05:00"}}) {
        SCOPED_TRACE(c.text);
        auto read = soap::ReadXmlAs<FreteRota2>(
            Doc(type, std::string("<c:rotaSemFrete xsi:type=\"xs:") + c.xs + "\">" + c.text + "</c:rotaSemFrete>"));
        const rtl::Variant& v = read->rotaSemFrete();
        ASSERT_EQ(v.Type(), rtl::varDate);
        EXPECT_EQ(v.HasDateOffset(), c.zoned);
        EXPECT_EQ(v.DateOffsetMinutes(), c.offset);
        const std::string xml = soap::WriteXml(*read);
        EXPECT_NE(xml.find(std::string("xsi:type=\"xs:dateTime\">") + c.written), std::string::npos) << xml;
        // Reading the written text again must give a value equal to the first read, zone included.
        EXPECT_TRUE(soap::Equal(*soap::ReadXmlAs<FreteRota2>(xml), *read)) << xml;
    }
    // The same wall time in two zones is two values.
    FreteRota2 a, b;
    a.SetrotaSemFrete(rtl::Variant::FromDate(rtl::EncodeDate(2026, 3, 1), 300));
    b.SetrotaSemFrete(rtl::Variant::FromDate(rtl::EncodeDate(2026, 3, 1)));
    // Equality takes the zone into account: the same wall time with and without a +300 offset
    // compares unequal.
    EXPECT_FALSE(soap::Equal(a, b));
}

// A data-set result with its schema part, whose attribute values name prefixes.
// `rows`: the data set's rows after the schema, which the reader passes over unread.
std::string SchemaResult(const std::string& around, const std::string& values, const std::string& rows = "") {
    // `values` is placed inside an xs:element start tag that is closed by the trailing "/>". A
    // caller can therefore close that tag early with '>', add content, and end with
    // "</xs:element><xs:element", so the final "/>" closes a second, empty element.
    return "<r:sgrAdicionarProgramacaoResult xmlns:r=\"" + soap::DataContractNamespace("@trip_monitoring") + "\"" + around +
           "><r:ReturnID>7</r:ReturnID><r:ReturnDataset><xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
           "<xs:element name=\"Linha\" " + values + "/></xs:schema>" + rows + "</r:ReturnDataset></r:sgrAdicionarProgramacaoResult>";
}

TEST_F(EdgeValues, SchemaPartsReadBackAsTheSameDocument) {
    const struct {
        const char* label;
        std::string xml;
    } cases[] = {
        {"the writer's instance prefix, undeclared", SchemaResult("", "type=\"xsi:Linha\"")},
        {"the writer's schema and first prefixes, undeclared", SchemaResult("", "type=\"q0:Linha\" ref=\"xs1:x q1:y xsi1:z\"")},
        {"a prefix declared around the part", SchemaResult(" xmlns:tns=\"urn:linhas\"", "type=\"tns:Linha\" ref=\"xsi:x\"")},
        {"the part's own prefix", SchemaResult("", "type=\"xs:string\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto first = soap::ReadXmlAs<ravex::sgrAdicionarProgramacaoResult>(c.xml);
        const std::string written = soap::WriteXml(*first);
        auto second = soap::ReadXmlAs<ravex::sgrAdicionarProgramacaoResult>(written);
        // The schema document's text must survive a write and a read unchanged. Writing the second
        // result must also reproduce the first written text exactly.
        EXPECT_EQ(second->ReturnDataset()->schema()->XML(), first->ReturnDataset()->schema()->XML()) << written;
        EXPECT_TRUE(soap::Equal(*first, *second));
        EXPECT_EQ(soap::WriteXml(*second), written);
    }
    // The undeclared prefix stays so: the part is written where nothing declares it.
    auto read = soap::ReadXmlAs<ravex::sgrAdicionarProgramacaoResult>(SchemaResult("", "type=\"xsi:Linha\""));
    // Nothing in the message binds xsi, so the schema part records xsi as a prefix it uses without
    // a declaration.
    EXPECT_EQ(read->ReturnDataset()->schema()->UnboundPrefixes(), std::vector<std::string>{"xsi"});
    const std::string written = soap::WriteXml(*read);
    // The writer must not bind xsi around the part, since that would give the undeclared prefix a
    // meaning. It declares the instance namespace as xsi1 instead.
    EXPECT_EQ(written.find("xmlns:xsi="), std::string::npos) << written;
    EXPECT_NE(written.find("xmlns:xsi1=\"http://www.w3.org/2001/XMLSchema-instance\""), std::string::npos) << written;

    // A part whose root is not the schema element cannot be read back as one: refused on write.
    ravex::sgrAdicionarProgramacaoResult other;
    auto dataset = std::make_unique<ravex::ReturnDataset>();
    // A document whose root is <foo> cannot be read back as a schema part, so the writer refuses
    // it, naming the root found and the member that holds it.
    dataset->Setschema(soap::XMLDocument::LoadXML("<foo xmlns='urn:x'/>"));
    (void)other.SetReturnDataset(std::move(dataset));
    EXPECT_NE(WriteError(other).find("Documento com elemento raiz <foo> no membro ReturnDataset.schema: a raiz deve ser <schema>"),
              std::string::npos)
        << WriteError(other);
}

TEST_F(EdgeValues, DistinctNamesAndNamespacesAreLimitedSchemaPartsIncluded) {
    // The default limits; the cases are sized from them, so they follow any change to max_names or
    // max_namespace_uris.
    const soap::ReadLimits limits;
    // Start tags of 60 attributes each, every name new; the same with namespace URIs.
    auto attributes = [](int names, const char* tag) {
        std::string body;
        for (int i = 0; i < names; i += 60) {
            body += std::string("<") + tag;
            for (int a = i; a < i + 60 && a < names; ++a) body += " n" + std::to_string(a) + "=\"v\"";
            body += "/>";
        }
        return body;
    };
    // Each tag declares up to 30 namespaces. Prefixes p0 to p29 repeat from tag to tag, but every
    // URI is new, so only the count of distinct URIs grows.
    auto namespaces = [](int uris, const char* tag) {
        std::string body;
        for (int i = 0; i < uris; i += 30) {
            body += std::string("<") + tag;
            for (int a = i; a < i + 30 && a < uris; ++a) body += " xmlns:p" + std::to_string(a % 30) + "=\"urn:u" + std::to_string(a) + "\"";
            body += "/>";
        }
        return body;
    };
    // One empty element for each new name, e0, e1 and so on.
    auto elements = [](int names) {
        std::string body;
        for (int i = 0; i < names; ++i) body += "<e" + std::to_string(i) + "/>";
        return body;
    };
    // One past each limit, so every case goes exactly one distinct name or URI over.
    const int over = static_cast<int>(limits.max_names) + 1, uris = static_cast<int>(limits.max_namespace_uris) + 1;
    const struct {
        const char* label;
        std::string xml;
        const char* message;
    } cases[] = {
        {"attribute names on rows", SchemaResult("", "type=\"a\"", attributes(over, "X")), "Quantidade máxima de nomes distintos excedida no elemento <X>"},
        {"attribute names in a schema part", SchemaResult("", "type=\"a\"><xs:annotation>" + attributes(over, "xs:documentation") + "</xs:annotation></xs:element><xs:element"),
         "Quantidade máxima de nomes distintos excedida no elemento <documentation>"},
        {"element names in a schema part", SchemaResult("", "type=\"a\">" + elements(over) + "</xs:element><xs:element"),
         "Quantidade máxima de nomes distintos excedida no elemento <e"},
        {"namespace URIs on rows", SchemaResult("", "type=\"a\"", namespaces(uris, "X")), "Quantidade máxima de namespaces distintos excedida no elemento <X>"},
        {"element names on rows", SchemaResult("", "type=\"a\"", elements(over)), "Quantidade máxima de nomes distintos excedida no elemento <e"},
        {"namespace URIs in a schema part", SchemaResult("", "type=\"a\">" + namespaces(uris, "xs:annotation") + "</xs:element><xs:element"),
         "Quantidade máxima de namespaces distintos excedida no elemento <annotation>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The type is chosen from the root element's name in the text. Each case here is built by
        // SchemaResult, so its root names sgrAdicionar.
        const bool schema = c.xml.find("sgrAdicionar") != std::string::npos;
        const std::string error = ReadError(c.xml, schema ? ravex::sgrAdicionarProgramacaoResult::StaticType() : CargaIntegracao2::StaticType());
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // Just under the limits, a schema part of many names reads.
    auto ok = soap::ReadXmlAs<ravex::sgrAdicionarProgramacaoResult>(
        SchemaResult("", "type=\"a\">" + elements(static_cast<int>(limits.max_names) - 100) + namespaces(uris - 10, "xs:annotation") +
                         "</xs:element><xs:element"));
    EXPECT_GT(ok->ReturnDataset()->schema()->XML().size(), 50000u);
}

TEST_F(EdgeValues, ReadRefusesToBuildMoreThanFourTimesTheMessageNamingTheListAndItem) {
    // An empty cargo record is two hundred bytes for twenty of message.
    std::string items;
    // 20,000 tags of 20 bytes make 400,000 bytes of list. At about 200 bytes built each, that is
    // roughly 4 MB, past four times the message and past the 1 MB floor.
    for (int i = 0; i < 20000; ++i) items += "<e:CargaIntegracao/>";
    const std::string xml = Doc(RetornoOfArrayOfCargaIntegracaoVQbIXuKl2::StaticType(),
                                "<c:Objeto xmlns:e=\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") + "\">" +
                                    items + "</c:Objeto>");
    const std::string error = ReadError(xml, RetornoOfArrayOfCargaIntegracaoVQbIXuKl2::StaticType());
    EXPECT_NE(error.find("Memória da leitura excede o limite de quatro vezes o tamanho da mensagem (mínimo de 1024 KB) no elemento <CargaIntegracao> na linha 2 "
                         "(lista RetornoOfArrayOfCargaIntegracaoVQbIXuKl2.Objeto, item "),
              std::string::npos)
        << error;
    // The same list a hundredth as long is read (a message may build 1 MB at least): new objects, every member empty.
    items.resize(items.size() / 100);
    auto read = soap::ReadXmlAs<RetornoOfArrayOfCargaIntegracaoVQbIXuKl2>(
        Doc(RetornoOfArrayOfCargaIntegracaoVQbIXuKl2::StaticType(),
            "<c:Objeto xmlns:e=\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") + "\">" + items + "</c:Objeto>"));
    ASSERT_EQ(read->Objeto().size(), 200u);
    // The last item must equal a default-constructed record, so no member becomes present just by
    // reading an empty element.
    EXPECT_TRUE(soap::Equal(*read->Objeto()[199], CargaIntegracao2()));
}

// Replies a service sends: records of one member each, 60 of them (5 KB) and 1,000 (75 KB), read
// whole; what they build is far below a read's fixed cost, while the long lists of empty records
// above are still refused.
TEST_F(EdgeValues, SparseRepliesOfOneMemberARecordRead) {
    const std::string ns = soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga");
    // One text, one number or one flag a record; up to 200,000 records (14 MB), far past the floor.
    for (int n : {60, 1000, 200000}) {
        SCOPED_TRACE(n);
        std::string items;
        for (int i = 0; i < n; ++i) {
            // Records rotate between one text, one number and one flag. Items 0, 1 and 2 therefore
            // each check a different kind of member.
            switch (i % 3) {
                case 0: items += "<e:CargaIntegracao><e:Adicional1>v" + std::to_string(i) + "</e:Adicional1></e:CargaIntegracao>"; break;
                case 1: items += "<e:CargaIntegracao><e:CFOP>" + std::to_string(i) + "</e:CFOP></e:CargaIntegracao>"; break;
                default: items += "<e:CargaIntegracao><e:CargaPaletizada>true</e:CargaPaletizada></e:CargaIntegracao>";
            }
        }
        auto read = soap::ReadXmlAs<RetornoOfArrayOfCargaIntegracaoVQbIXuKl2>(
            Doc(RetornoOfArrayOfCargaIntegracaoVQbIXuKl2::StaticType(), "<c:Objeto xmlns:e=\"" + ns + "\">" + items + "</c:Objeto>"));
        ASSERT_EQ(read->Objeto().size(), static_cast<size_t>(n));
        EXPECT_EQ(read->Objeto()[0]->Adicional1(), "v0");
        EXPECT_EQ(read->Objeto()[1]->CFOP(), 1);
        EXPECT_TRUE(read->Objeto()[2]->CargaPaletizada());
        EXPECT_TRUE(read->Objeto()[2]->CargaPaletizada_Specified());
        // Only the flag was sent in item 2, so its CFOP must be absent and read as zero.
        EXPECT_FALSE(read->Objeto()[2]->CFOP_Specified());
        EXPECT_EQ(read->Objeto()[2]->CFOP(), 0);
    }
}

TEST_F(EdgeValues, ErrorsNameTheLineTheParserReachedAndTheFirstCause) {
    struct Case {
        const char* label;
        std::string xml;
        const char* message;
    };
    // Each case fails before a root element is complete. The error must name the line the parser
    // had reached, counted from 1.
    const Case cases[] = {
        {"empty message", "", "XML vazio: a mensagem não tem elemento raiz na linha 1"},
        {"blank message", "\n\n  ", "XML vazio"},
        {"declaration only", "<?xml version=\"1.0\"?>\n", "XML sem elemento raiz na linha 2"},
        {"byte that is no UTF-8 on line 3", "<?xml version=\"1.0\"?>\n<c:CargaIntegracao xmlns:c=\"" +
                                                soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") +
                                                "\">\n<c:Adicional1>\xE9t\xE9</c:Adicional1></c:CargaIntegracao>",
         "XML malformado na linha 3"},
        {"encoding that cannot carry a byte, on line 2", "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\n<c:CargaIntegracao xmlns:c=\"" +
                                                             soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") +
                                                             "\"><c:Adicional1>s\xE9</c:Adicional1></c:CargaIntegracao>",
         "XML malformado na linha 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string error = ReadError(c.xml);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Line numbers start at 1, including for an empty message, so "na linha 0" must never
        // appear.
        EXPECT_EQ(error.find("na linha 0"), std::string::npos) << error;
        // Only the first cause is reported; the text of a later parser complaint about the same
        // input must not be appended.
        EXPECT_EQ(error.find("Extra content"), std::string::npos) << error;
    }
}

}  // namespace values_test
