// Odd and hostile cargo messages: what the reader refuses before libxml2 builds anything, the
// XML Schema text forms it accepts, what it reports as missing, and what the writer refuses to
// put in a message it could not read back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/registry.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "tests/contracts/message_doc.h"

namespace {

using namespace contracts::cargo;

// Registers every contract type once for the whole suite, before any test runs, so StaticType,
// Resolve and the reader find the classes.
class HostileXml : public ::testing::Test {
protected:
    static void SetUpTestSuite() { contracts::RegisterAll(); }
};

using relp_test::Doc;
std::string Carga(const std::string& body, const std::string& root_attrs = "") {
    return Doc(CargaIntegracao2::StaticType(), body, root_attrs);
}

// Returns the text of the ESOAPReadError that reading raises, or "(no error)" when the read
// succeeds. Any other exception type escapes and fails the test.
std::string ReadError(const std::string& xml, const soap::TypeInfo& type = CargaIntegracao2::StaticType()) {
    try {
        soap::ReadXml(xml, type);
    } catch (const soap::ESOAPReadError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(HostileXml, OverfullStartTagsAndDeclarationsAreRefusedBeforeParsing) {
    std::string attrs, decls, quoted;
    // Builds 200,000 distinct attributes, and the loop below 40,000 distinct namespace
    // declarations. The cases take the first 2,000 characters of the attribute string to make
    // smaller start tags.
    for (int i = 0; i < 200000; ++i) attrs += " a" + std::to_string(i) + "=\"v\"";
    for (int i = 0; i < 40000; ++i) decls += " xmlns:n" + std::to_string(i) + "=\"urn:n" + std::to_string(i) + "\"";
    // Quoted '>' and '=' belong to the value, and markup inside comments and CDATA is no tag.
    for (int i = 0; i < 60; ++i) quoted += " b" + std::to_string(i) + "=\"x>y=z\"";
    struct Case {
        const char* label;
        std::string xml;
        const char* message;  // "" when the message reads
    };
    // Expected messages are matched as substrings of the error. The last case puts a document type
    // declaration after a comment, so it must be found even when it is not at the start of the
    // message.
    const Case cases[] = {
        {"200,000 attributes on the root", Carga("", attrs), "Quantidade máxima de atributos excedida no elemento <CargaIntegracao> na linha 2"},
        {"40,000 namespace declarations", Carga("", decls), "Quantidade máxima de declarações de namespace excedida"},
        {"attributes on a member", Carga("<c:Adicional1" + attrs.substr(0, 2000) + ">a</c:Adicional1>"), "atributos excedida no elemento <Adicional1>"},
        {"values holding > and =", Carga("<c:Adicional1" + quoted + ">a</c:Adicional1>"), ""},
        {"markup in comments and CDATA", Carga("<!-- <x" + attrs.substr(0, 2000) + "> <!DOCTYPE --><c:Adicional1><![CDATA[<y" +
                                                   attrs.substr(0, 2000) + ">]]></c:Adicional1>"), ""},
        {"document type after a comment", "<!-- x -->\n<!DOCTYPE c [<!ENTITY e \"e\">]>" + Carga(""), "DTD e entidades não são permitidos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error = ReadError(c.xml);
        // An empty expected message means the document must read without any error.
        if (*c.message) EXPECT_NE(error.find(c.message), std::string::npos) << error;
        else EXPECT_EQ(error, "(no error)");
    }
}

TEST_F(HostileXml, XsiAttributesMustBeConsistent) {
    struct Case {
        const char* label;
        std::string xml;
        const char* message;
    };
    // Covers two rules: a prefix in xsi:type must be declared, and an element marked xsi:nil must
    // carry neither child elements nor text. Both are checked on members, on the root and on an
    // array slot.
    const Case cases[] = {
        {"undeclared prefix in xsi:type", Carga("<c:Averbacao xsi:type=\"zz:Averbacao\"/>"), "Prefixo não declarado no xsi:type no elemento <Averbacao>"},
        {"undeclared prefix on the root's xsi:type", Carga("", " xsi:type=\"zz:CargaIntegracao\""), "Prefixo não declarado"},
        {"nil with a child", Carga("<c:CanalEntrega xsi:nil=\"true\"><c:Codigo>1</c:Codigo></c:CanalEntrega>"), "Elemento nulo com conteúdo no elemento <CanalEntrega>"},
        {"nil with text", Carga("<c:Adicional1 xsi:nil=\"true\">abc</c:Adicional1>"), "Elemento nulo com conteúdo"},
        {"nil root with a child", Carga("<c:Averbacao/>", " xsi:nil=\"true\""), "Elemento nulo com conteúdo no elemento <CargaIntegracao>"},
        {"nil root with text", Carga("x", " xsi:nil=\"true\""), "Elemento nulo com conteúdo no elemento <CargaIntegracao>"},
        {"nil array slot with content", Carga("<c:Motoristas xmlns:e=\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.Embarcador.Carga") +
                                              "\"><e:Motorista xsi:nil=\"true\"><e:CPF>1</e:CPF></e:Motorista></c:Motoristas>"),
         "Elemento nulo com conteúdo no elemento <Motorista>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error = ReadError(c.xml);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The declared forms of the same attributes still read.
    auto ok = soap::ReadXmlAs<CargaIntegracao2>(Carga("<c:Averbacao/><c:CanalEntrega xsi:nil=\"true\">  </c:CanalEntrega>", " xsi:type=\"c:CargaIntegracao\""));
    EXPECT_TRUE(ok->CanalEntrega_Specified());
    EXPECT_EQ(ok->CanalEntrega(), nullptr);
    EXPECT_NE(ok->Averbacao(), nullptr);
    // A nil root without content is the empty object.
    auto nil = soap::ReadXmlAs<CargaIntegracao2>(Carga(" ", " xsi:nil=\"true\""));
    EXPECT_FALSE(nil->CanalEntrega_Specified());
    EXPECT_EQ(nil->Averbacao(), nullptr);
}

// UTF-16 messages are whole code units: one byte after the document is half a character, refused
// as malformed with the line it stands on, in either byte order, with or without a mark.
TEST_F(HostileXml, Utf16MessagesEndOnAWholeCharacter) {
    const std::string xml = Carga("<c:Adicional1>a\u00e7\u00e3o</c:Adicional1>\n");
    // Re-encodes the document as UTF-16, one code unit per character. It handles ASCII and
    // two-byte UTF-8 only. For example, ç (C3 A7) becomes ((0xC3 & 0x1F) << 6) | (0xA7 & 0x3F) =
    // 0xE7, which is written E7 00 in little endian.
    auto utf16 = [&](bool le, bool bom) {
        std::string out = bom ? (le ? "\xFF\xFE" : "\xFE\xFF") : "";
        for (size_t i = 0; i < xml.size(); ++i) {
            char32_t cp = static_cast<unsigned char>(xml[i]);
            if (cp >= 0xC0) cp = ((cp & 0x1F) << 6) | (static_cast<unsigned char>(xml[++i]) & 0x3F);  // two-byte UTF-8 only
            const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
            out += le ? std::string{lo, hi} : std::string{hi, lo};
        }
        return out;
    };
    for (const bool le : {true, false})
        for (const bool bom : {true, false}) {
            SCOPED_TRACE(std::string(le ? "LE" : "BE") + (bom ? " with mark" : " without mark"));
            const std::string whole = utf16(le, bom);
            // The whole document must read in both byte orders, with or without a byte order mark.
            auto read = soap::ReadXmlAs<CargaIntegracao2>(whole);
            EXPECT_EQ(read->Adicional1(), "ação");
            // Each stray byte leaves the message one byte past a whole code unit. The error must
            // begin with exactly this text, which is why rfind is taken at position 0.
            for (const char stray : {'\0', 'x', '\n', '\xFF'}) {
                const std::string error = ReadError(whole + stray);
                EXPECT_EQ(error.rfind("XML malformado na linha 3: a mensagem em UTF-16 tem um byte a mais depois do documento", 0), 0u)
                    << error;
            }
            // A whole character after the document is content after it, refused as before.
            EXPECT_NE(ReadError(whole + (le ? std::string("x\0", 2) : std::string("\0x", 2))).find("XML malformado"), std::string::npos);
        }
}

// The operations are document style: SOAP encoding's multi-references, the data contract's object
// references and partial or sparse arrays would read as empty objects, empty texts or shifted
// items, so a message using them is refused naming the attribute and the element. Attributes
// that change nothing of what is read (an object's own z:Id, an array's arrayType) still read.
TEST_F(HostileXml, EncodedReferencesAndSparseArraysAreRefused) {
    // Namespace declarations for the SOAP 1.1 encoding, the SOAP 1.2 encoding and the data
    // contract serialization, plus prefix e for the array's item elements.
    const std::string enc = " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"";
    const std::string enc12 = " xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\"";
    const std::string z = " xmlns:z=\"http://schemas.microsoft.com/2003/10/Serialization/\"";
    const std::string e = " xmlns:e=\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.Embarcador.Carga") + "\"";
    // Builds a Motoristas list with two items, each with a CPF. `list_attrs` goes on the list
    // element and `item_attrs` only on the first item, and the SOAP 1.1 encoding prefix is
    // declared on the list.
    auto motoristas = [&](const std::string& list_attrs, const std::string& item_attrs) {
        return Carga("<c:Motoristas" + e + enc + list_attrs + "><e:Motorista" + item_attrs +
                     "><e:CPF>1</e:CPF></e:Motorista><e:Motorista><e:CPF>2</e:CPF></e:Motorista></c:Motoristas>");
    };
    const std::string tail = " da codificação SOAP não aceito (as operações são em estilo documento) no elemento <";
    struct Case {
        const char* label;
        std::string xml;
        std::string message;  // "" when the message reads
    };
    // The expected messages name the attribute as written, prefix included, and the element it
    // stands on. For an array item they also name the list and the item's 1-based position.
    const Case cases[] = {
        {"href to a multi-reference object", Carga("<c:Averbacao href=\"#id1\"/>"), "Atributo href" + tail + "Averbacao> na linha 2"},
        {"href on a text member", Carga("<c:Adicional1 href=\"#s1\"/>"), "Atributo href" + tail + "Adicional1> na linha 2"},
        {"id of a multi-reference target", Carga("<c:Averbacao id=\"id1\"/>"), "Atributo id" + tail + "Averbacao>"},
        {"id on the root", Carga("", " id=\"id0\""), "Atributo id" + tail + "CargaIntegracao>"},
        {"z:Ref object reference", Carga("<c:Averbacao" + z + " z:Ref=\"i1\"/>"), "Atributo z:Ref" + tail + "Averbacao>"},
        {"z:Ref under another prefix", Carga("<c:Averbacao xmlns:ser=\"http://schemas.microsoft.com/2003/10/Serialization/\" ser:Ref=\"i1\"/>"),
         "Atributo ser:Ref" + tail + "Averbacao>"},
        {"SOAP 1.2 encoding ref", Carga("<c:Averbacao" + enc12 + " enc:ref=\"i1\"/>"), "Atributo enc:ref" + tail + "Averbacao>"},
        {"array offset", motoristas(" SOAP-ENC:offset=\"[2]\"", ""), "Atributo SOAP-ENC:offset" + tail + "Motoristas>"},
        {"item position", motoristas("", " SOAP-ENC:position=\"[5]\""),
         "Atributo SOAP-ENC:position" + tail + "Motorista> na linha 2 (lista CargaIntegracao2.Motoristas, item 1)"},
        {"z:Id of an object no one references", Carga("<c:Averbacao" + z + " z:Id=\"i1\"/>"), ""},
        {"arrayType of a whole array", motoristas(" SOAP-ENC:arrayType=\"e:Motorista[2]\"", ""), ""},
        {"href in another namespace", Carga("<c:Averbacao xmlns:x=\"urn:x\" x:href=\"#a\"/>"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string error = ReadError(c.xml);
        if (c.message.empty()) EXPECT_EQ(error, "(no error)");
        else EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // With arrayType present, both items must still be read in full.
    auto two = soap::ReadXmlAs<CargaIntegracao2>(motoristas(" SOAP-ENC:arrayType=\"e:Motorista[2]\"", ""));
    ASSERT_EQ(two->Motoristas().size(), 2u);
}

TEST_F(HostileXml, SchemaTextFormsOfNumbersAndBooleans) {
    const soap::TypeInfo& subarea = SubareaCliente2::StaticType();
    // Reads the text as CodigoCliente of a SubareaCliente2 and returns it as a double.
    auto number = [&](const std::string& text) {
        return soap::ReadXmlAs<SubareaCliente2>(Doc(subarea, "<c:CodigoCliente>" + text + "</c:CodigoCliente>"))->CodigoCliente();
    };
    // Accepted XML Schema double forms: a leading sign, surrounding whitespace, a missing integer
    // or fraction digit, an exponent, and the exact spellings INF, -INF and NaN.
    EXPECT_EQ(number("+1.5"), 1.5);
    EXPECT_EQ(number(" 1.5\n"), 1.5);
    EXPECT_EQ(number("-.5E+2"), -50.0);
    EXPECT_EQ(number("5."), 5.0);
    EXPECT_EQ(number("+INF"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(number(" -INF "), -std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(number("NaN")));
    // Refused forms: other spellings of infinity and NaN, hexadecimal, a second point, an exponent
    // without digits, a bare sign or point, empty text, an inner space and a decimal comma.
    for (const char* bad : {"inf", "nan", "Infinity", "0x10", "1.5.5", "1e", "+", ".", "", "1 5", "1,5"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(ReadError(Doc(subarea, std::string("<c:CodigoCliente>") + bad + "</c:CodigoCliente>"), subarea).find("Número inválido"),
                  std::string::npos);
    }
    // Booleans, integers and decimals also have surrounding whitespace trimmed. "0" reads as
    // false, and the decimal keeps its trailing zero as written ("1.50").
    auto c = soap::ReadXmlAs<CargaIntegracao2>(Carga("<c:AntecipacaoICMS> true </c:AntecipacaoICMS><c:CFOP> +12 </c:CFOP>"
                                                     "<c:ExecaoCab>\n0\n</c:ExecaoCab><c:PesoBruto> 1.50 </c:PesoBruto>"));
    EXPECT_TRUE(c->AntecipacaoICMS());
    EXPECT_EQ(c->CFOP(), 12);
    EXPECT_FALSE(c->ExecaoCab());
    EXPECT_EQ(c->PesoBruto()->DecimalString(), "1.50");
    // Booleans are case sensitive, so "TRUE" is refused.
    EXPECT_NE(ReadError(Carga("<c:AntecipacaoICMS>TRUE</c:AntecipacaoICMS>")).find("Valor lógico inválido"), std::string::npos);
    EXPECT_NE(ReadError(Carga("<c:PesoBruto>1 .5</c:PesoBruto>")).find("Número decimal inválido"), std::string::npos);
}

TEST_F(HostileXml, ErrorsPastLine65535KeepTheirLine) {
    std::string xml = Carga(std::string(70000, '\n') + "<c:NaoExiste/>");
    try {
        soap::ReadXml(xml, CargaIntegracao2::StaticType());
        // Reaching this line means the unknown element was accepted.
        ADD_FAILURE() << "no error";
    } catch (const soap::ESOAPReadError& e) {
        EXPECT_EQ(e.Line(), 70002) << e.what();
        EXPECT_NE(std::string(e.what()).find("na linha 70002"), std::string::npos) << e.what();
    }
}

// Runs `fn` with the process's stderr sent to a temporary file and returns what was written.
template <class Fn>
std::string CapturedStderr(Fn fn) {
    char path[] = "/tmp/relp_stderr_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // Flushes first so that text already buffered for stderr is not written into the capture file.
    std::fflush(stderr);
    int saved = dup(2);
    // File descriptor 2 now refers to the temporary file. The copy saved in `saved` restores it
    // afterwards.
    dup2(fd, 2);
    fn();
    // Flushes again so that everything `fn` wrote reaches the file before stderr is restored.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::string out;
    // The duplicated descriptors share one file offset, which now sits at the end of the file, so
    // it must be rewound before reading.
    lseek(fd, 0, SEEK_SET);
    char buf[512];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    close(fd);
    unlink(path);
    return out;
}

TEST_F(HostileXml, EncodingErrorsNeverPrintTheMessage) {
    // Latin-1 bytes of a password under a declared encoding that cannot carry them.
    std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-2022-JP\"?>\n<c:CargaIntegracao xmlns:c=\"" +
                      soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") +
                      "\"><c:SenhaAgendamentoEntrega>s\xE9Sen</c:SenhaAgendamentoEntrega></c:CargaIntegracao>";
    std::string error;
    // Three paths must stay silent on stderr: the reader, LoadXML called directly, and a
    // declaration naming an encoding that does not exist.
    std::string printed = CapturedStderr([&] {
        error = ReadError(xml);
        EXPECT_THROW(soap::XMLDocument::LoadXML(xml), soap::ESOAPReadError);
        (void)ReadError("<?xml version=\"1.0\" encoding=\"x-nao-existe\"?><a/>");
    });
    EXPECT_EQ(printed, "");
    EXPECT_NE(error.find("XML malformado"), std::string::npos) << error;
    // The error text must not carry the offending byte's value, so the password's bytes never
    // reach the message.
    EXPECT_EQ(error.find("0xE9"), std::string::npos) << error;
}

// The writer refuses an object nested past the reader's depth limit before it writes anything:
// the deepest chain of borders that writes reads back whole, one more level is refused naming the
// member, and a chain of 20,000 levels is refused the same way rather than exhausting the stack.
TEST_F(HostileXml, WriterRefusesNestingTheReaderWouldRefuse) {
    // Returns a root border with `levels` borders nested under it, one per level. Each setter
    // returns null here because nothing is displaced.
    auto chain = [](int levels) {
        auto root = std::make_unique<Fronteira2>();
        Fronteira2* at = root.get();
        for (int i = 0; i < levels; ++i) {
            auto next = std::make_unique<Fronteira2>();
            Fronteira2* n = next.get();
            (void)at->SetFronteiraOutroLado(std::move(next));
            at = n;
        }
        return root;
    };
    // Uses the reader's default depth limit, so the writer is checked against the same number.
    const int limit = soap::ReadLimits{}.max_depth;
    // The root element is one level; each border inside it one more.
    auto deepest = chain(limit - 1);
    const std::string xml = soap::WriteXml(*deepest);
    auto back = soap::ReadXmlAs<Fronteira2>(xml);
    int levels = 0;
    for (const Fronteira2* f = back.get(); f->FronteiraOutroLado(); f = f->FronteiraOutroLado()) ++levels;
    // Counts the links after reading back: limit - 1 borders nested under the root must all
    // survive the round trip.
    EXPECT_EQ(levels, limit - 1);
    // Tries one level past what reads back, and then 20,000 levels. Both must give the same
    // message naming the member.
    for (int n : {limit, 20000}) {
        SCOPED_TRACE(n);
        auto deeper = chain(n);
        try {
            soap::WriteXml(*deeper);
            ADD_FAILURE() << "a message the reader refuses was written";
        } catch (const soap::ESOAPWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "Profundidade máxima de " + std::to_string(limit) +
                                                 " elementos excedida no membro Fronteira2.FronteiraOutroLado: a mensagem "
                                                 "não poderia ser lida de volta");
        }
        // Freed link by link: a destructor recursing 20,000 levels is no test of the writer.
        for (auto rest = deeper->SetFronteiraOutroLado(nullptr); rest;) rest = rest->SetFronteiraOutroLado(nullptr);
    }
}

TEST_F(HostileXml, ReadKeepsRepliesAsTheyStandButReportsWhatAWriteWouldRefuse) {
    const soap::TypeInfo& type = BookingContainerDetails2::StaticType();
    soap::ReadReport report;
    // The reply is kept as it stands even though members are missing. The report lists the three
    // missing required members in this order, each as class.member.
    auto partial = soap::ReadXml(Doc(type, "<c:TerminalName>T1</c:TerminalName>"), type, {}, &report);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(report.missing_required,
              (std::vector<std::string>{"BookingContainerDetails2.EmptyGate", "BookingContainerDetails2.ContainerAtCY",
                                        "BookingContainerDetails2.EmptyGateInDestination"}));
    // Writing the same object is refused, because it lacks required members.
    EXPECT_THROW(soap::WriteXml(*partial), soap::ESOAPWriteError);

    // Sets all three required dates: a leap day, one with a Z zone and one without.
    BookingContainerDetails2 full;
    (void)full.SetEmptyGate(soap::TXSDateTime::FromXSText("2024-02-29T23:59:59"));
    (void)full.SetContainerAtCY(soap::TXSDateTime::FromXSText("2024-01-01T00:00:00Z"));
    (void)full.SetEmptyGateInDestination(soap::TXSDateTime::FromXSText("2024-01-02T10:00:00"));
    // Reuses the same report that held three names, so this read must clear the list itself for it
    // to come back empty.
    auto back = soap::ReadXml(soap::WriteXml(full), type, {}, &report);
    EXPECT_TRUE(report.missing_required.empty());
    EXPECT_TRUE(soap::Equal(full, *back));
}

TEST_F(HostileXml, WriterRefusesTextItCouldNotReadBack) {
    struct Case {
        const char* label;
        std::string text;
    };
    // Control characters, NUL, malformed or overlong UTF-8, the noncharacters U+FFFE and U+FFFF, a
    // surrogate, a code point above U+10FFFF and a truncated sequence.
    const Case bad[] = {
        {"control character", "a\x01z"},  {"NUL", std::string("a\0z", 3)},       {"escape", "\x1B[0m"},
        {"lone lead byte", "a\xC3"},       {"stray continuation", "\x80"},       {"overlong slash", "\xC0\xAF"},
        {"U+FFFE", "\xEF\xBF\xBE"},        {"U+FFFF", "\xEF\xBF\xBF"},           {"surrogate", "\xED\xA0\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80"}, {"truncated four bytes", "\xF0\x9F\x98"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.label);
        CargaIntegracao2 scalar;
        scalar.SetAdicional1(c.text);
        CargaIntegracao2 list;
        // The same bad text is also placed as the second item of a list. The error must name the
        // list member in that case.
        list.SetLacres({"ok", c.text});
        for (const CargaIntegracao2* obj : {&scalar, &list}) {
            try {
                soap::WriteXml(*obj);
                ADD_FAILURE() << "written";
            } catch (const soap::ESOAPWriteError& e) {
                std::string member = obj == &scalar ? "CargaIntegracao2.Adicional1" : "CargaIntegracao2.Lacres";
                EXPECT_NE(std::string(e.what()).find("no membro " + member), std::string::npos) << e.what();
            }
        }
    }
    // Everything XML 1.0 carries goes out and comes back byte for byte.
    CargaIntegracao2 good;
    // Tab, LF, CR, "]]>", quotes, markup characters, two- to four-byte UTF-8, U+FFFD and U+10FFFF
    // must all come back unchanged, CR included.
    const std::string text = "tab\tline\ncr\r end ]]> \" ' < & > \xC3\xA7 \xE2\x82\xAC \xEF\xBF\xBD \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF";
    good.SetAdicional1(text);
    // An empty list item must also survive the round trip.
    good.SetLacres({text, ""});
    auto back = soap::ReadXmlAs<CargaIntegracao2>(soap::WriteXml(good));
    EXPECT_EQ(back->Adicional1(), text);
    EXPECT_TRUE(soap::Equal(good, *back));
}

TEST_F(HostileXml, ResultsOutliveTheDataContextTheyWereMadeIn) {
    std::unique_ptr<CargaIntegracao2> read;
    std::unique_ptr<soap::TRemotable> created;
    std::unique_ptr<soap::TXSDecimal> decimal;
    {
        soap::DataContext ctx;
        read = soap::ReadXmlAs<CargaIntegracao2>(Carga("<c:Adicional1>a</c:Adicional1><c:Averbacao/>"));
        created = Motorista6::StaticType().create();
        decimal = soap::TXSDecimal::FromXSText("1.5");
        // None of the three results counts as a root of `ctx`, so closing the context does not
        // free any of them.
        EXPECT_EQ(ctx.RootCount(), 0u);
    }
    // Under the address sanitizer a freed result fails here.
    EXPECT_EQ(read->Adicional1(), "a");
    EXPECT_NE(read->Averbacao(), nullptr);
    EXPECT_EQ(&created->Type(), &Motorista6::StaticType());
    EXPECT_EQ(decimal->DecimalString(), "1.5");
}

}  // namespace
