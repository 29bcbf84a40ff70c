// Messages of 1, 8 and 60 MB, valid and hostile, their bulk in a list or in a document part: each
// is read or refused, and the read's peak memory stays within four times the message. Each case runs in a child process so its peak is
// its own. Under the address sanitizer (its shadow memory inflates every figure) the memory bound
// and the 60 MB size are left to the normal build.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "services/WSIntegracaoRavex/WSIntegracaoRavex_types.h"
#include "services/WS_PamCard/WS_PamCard_types.h"
#include "tests/contracts/sized_messages.h"
#include "tests/contracts/sanitizer.h"

namespace {

using namespace contracts::cargo;
using relp_test::SizedCargo;

#ifdef RELP_ASAN
const size_t kSizes[] = {1u << 20, 8u << 20};
#else
const size_t kSizes[] = {1u << 20, 8u << 20, 60u << 20};
#endif

// The message itself is already resident: the read may add three times its size, plus the few MB
// any first read in a fresh process touches (code, libxml2's tables, copied pages).
void ExpectWithinBound(const relp_test::ChildRead& out, size_t size) {
#ifndef RELP_ASAN
    EXPECT_LE(out.extra_kb * 1024, static_cast<long>(3 * size + (4u << 20))) << out.extra_kb << " KB";
#else
    (void)out, (void)size;
#endif
}

// Runs `run` in a child process (see relp_test::ReadInChild), which must end normally.
relp_test::ChildRead ReadInChild(const std::function<std::string()>& run) {
    relp_test::ChildRead out = relp_test::ReadInChild(run);
    EXPECT_TRUE(out.exited) << out.text;
    return out;
}

TEST(ContractMessageSize, LargeMessagesAreReadOrRefusedWithinFourTimesTheirSize) {
    contracts::RegisterAll();
    const char* expected[] = {"read ", "Elemento inesperado no elemento <Desconhecido> na linha 2",
                              "Quantidade máxima de atributos excedida no elemento <CargaIntegracao> na linha 2",
                              "Quantidade máxima de declarações de namespace excedida no elemento <CargaIntegracao>"};
    for (size_t size : kSizes) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(std::to_string(size >> 20) + " MB, kind " + std::to_string(kind));
            size_t items = 0;
            const std::string xml = SizedCargo(size, kind, items);
            relp_test::ChildRead out = ReadInChild([&] { return "read " + std::to_string(soap::ReadXmlAs<CargaIntegracao2>(xml)->Lacres().size()); });
            EXPECT_EQ(out.text.find(expected[kind]), 0u) << out.text;
            if (kind == 0) {
                EXPECT_EQ(out.text, "read " + std::to_string(items));  // every seal arrived
            }
            ExpectWithinBound(out, xml.size());
            std::printf("%zu MB kind %d: peak +%ld KB\n", size >> 20, kind, out.extra_kb);
        }
    }
}

// The same sizes with the bulk inside a data set's schema part, which the reader keeps as a
// document of its own: it is written out as it is read, counted into the limits as it goes.
TEST(ContractMessageSize, SchemaPartsAreReadOrRefusedWithinFourTimesTheirSize) {
    contracts::RegisterAll();
    namespace ravex = contracts::WSIntegracaoRavex;
    for (size_t size : kSizes) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(std::to_string(size >> 20) + " MB, schema kind " + std::to_string(kind));
            const std::string xml = relp_test::SizedSchemaResult(size, kind);
            relp_test::ChildRead out = ReadInChild([&] {
                auto r = soap::ReadXmlAs<ravex::sgrAdicionarProgramacaoResult>(xml);
                const soap::IXMLDocument& schema = r->ReturnDataset()->schema();
                const std::string& text = schema->XML();
                // The last of the bulk and the end of the schema arrived, and the prefix its values
                // name came along from the message around it.
                const bool whole = text.ends_with("</xs:sequence></xs:complexType></xs:element></xs:schema>") &&
                                   (kind != relp_test::kSchemaValid || text.find("xmlns:tns=\"urn:linhas\"") < 200);
                return "schema " + std::to_string(text.size()) + (whole ? " whole" : " cut");
            });
            // 5-byte unknown elements pass the element limit somewhere past 20 MB: refused there.
            if (kind == relp_test::kSchemaUnknown && size > (20u << 20)) {
                EXPECT_EQ(out.text.find("Quantidade máxima de elementos excedida no elemento <d>"), 0u) << out.text;
            } else if (kind == relp_test::kSchemaNamespaces) {
                // Each element declares a namespace of its own: refused past the distinct URIs' limit.
                EXPECT_EQ(out.text.find("Quantidade máxima de namespaces distintos excedida no elemento <annotation>"), 0u) << out.text;
            } else {
                ASSERT_EQ(out.text.find("schema "), 0u) << out.text;
                EXPECT_TRUE(out.text.ends_with(" whole")) << out.text;
                // The document is the schema's text as it came, give or take the declarations moved.
                const size_t kept = std::stoul(out.text.substr(7));
                EXPECT_GT(kept, xml.size() - 400);
                EXPECT_LT(kept, xml.size());
            }
            ExpectWithinBound(out, xml.size());
            std::printf("%zu MB schema kind %d: peak +%ld KB\n", size >> 20, kind, out.extra_kb);
        }
    }
}

// Shapes that cost the parser or the reader more than their bytes: lists of empty objects are
// refused once what they build passes three times the message (four with the message), naming the
// list and the item; every name or namespace new is refused once the distinct ones pass their limit.
TEST(ContractMessageSize, CostlyShapesAreRefusedEarlyWithinFourTimesTheirSize) {
    contracts::RegisterAll();
    const struct {
        const char* expected;
        std::function<std::string(const std::string&)> read;
    } shapes[] = {
        {"Memória da leitura excede o limite de quatro vezes o tamanho da mensagem (mínimo de 1024 KB) no elemento <CargaIntegracao> na linha ",
         [](const std::string& xml) { return std::to_string(soap::ReadXmlAs<RetornoOfArrayOfCargaIntegracaoVQbIXuKl2>(xml)->Objeto().size()); }},
        {"Memória da leitura excede o limite de quatro vezes o tamanho da mensagem (mínimo de 1024 KB) no elemento <fields> na linha ",
         [](const std::string& xml) { return std::to_string(soap::ReadXmlAs<contracts::WS_PamCard::requestTO>(xml)->fields().size()); }},
        {"Memória da leitura excede o limite de quatro vezes o tamanho da mensagem (mínimo de 1024 KB) no elemento <CTe> na linha ",
         [](const std::string& xml) { return std::to_string(soap::ReadXmlAs<CargaDocumentos2>(xml)->Conhecimentos().size()); }},
        {"Quantidade máxima de nomes distintos excedida no elemento <Table> na linha ", nullptr},
        {"Quantidade máxima de nomes distintos excedida no elemento <e", nullptr},
        {"Quantidade máxima de namespaces distintos excedida no elemento <Table> na linha ", nullptr},
    };
    const char* lists[] = {"(lista RetornoOfArrayOfCargaIntegracaoVQbIXuKl2.Objeto, item ", "(lista requestTO.fields, item ",
                           "(lista CargaDocumentos2.Conhecimentos, item "};
    namespace ravex = contracts::WSIntegracaoRavex;
    for (size_t size : kSizes) {
        for (int kind = 0; kind < relp_test::kShapeKinds; ++kind) {
            SCOPED_TRACE(std::to_string(size >> 20) + " MB, " + relp_test::kShapeNames[kind]);
            const std::string xml = relp_test::SizedShape(size, kind);
            relp_test::ChildRead out = ReadInChild([&] {
                if (shapes[kind].read) return "read " + shapes[kind].read(xml);
                return "read " + std::to_string(soap::ReadXmlAs<ravex::sgrAdicionarProgramacaoResult>(xml)->ReturnID());
            });
            EXPECT_EQ(out.text.find(shapes[kind].expected), 0u) << out.text;
            if (kind < 3) {
                EXPECT_NE(out.text.find(lists[kind]), std::string::npos) << out.text;
            }
            ExpectWithinBound(out, xml.size());
            std::printf("%zu MB %s: peak +%ld KB: %s\n", size >> 20, relp_test::kShapeNames[kind], out.extra_kb, out.text.c_str());
        }
    }
}

// Ordinary replies of sparse records (a few members set of tens or hundreds, or a single one) read
// whole at every size within the same bound: an object holds only the members it sets.
TEST(ContractMessageSize, SparseRepliesAreReadWholeWithinFourTimesTheirSize) {
    contracts::RegisterAll();
    for (size_t size : kSizes) {
        for (int kind = 0; kind < relp_test::kSparseKinds; ++kind) {
            SCOPED_TRACE(std::to_string(size >> 20) + " MB, " + relp_test::kSparseNames[kind]);
            size_t items = 0;
            const std::string xml = relp_test::SparseReply(size, kind, items);
            EXPECT_GT(xml.size(), size * 9 / 10);
            relp_test::ChildRead out = ReadInChild([&] {
                if (kind == relp_test::kSparseRecord) {
                    auto c = soap::ReadXmlAs<CargaIntegracao2>(xml);
                    const bool last = c->Produtos().back()->CodigoProduto() == "P" + std::to_string(items - 1) &&
                                      c->Motoristas().size() == items && c->Lacres().size() == items;
                    return "read " + std::to_string(c->Produtos().size()) + (last ? " whole" : " cut");
                }
                auto r = soap::ReadXmlAs<RetornoOfArrayOfCargaIntegracaoVQbIXuKl2>(xml);
                const CargaIntegracao2& last = *r->Objeto().back();
                const bool whole = kind == relp_test::kOneMemberCargas
                                       ? (items % 2 == 0 ? last.CFOP() == static_cast<int32_t>(5000 + (items - 1) % 1000)
                                                         : last.NumeroCarga() == "CARGA-" + std::to_string(500000 + items - 1)) &&
                                             !last.PesoBruto()
                                       : last.NumeroCarga() == "CARGA-" + std::to_string(500000 + items - 1) &&
                                             last.PesoBruto()->DecimalString() == "1250.75" && !last.Adicional1_Specified();
                return "read " + std::to_string(r->Objeto().size()) + (whole ? " whole" : " cut");
            });
            EXPECT_EQ(out.text, "read " + std::to_string(items) + " whole");
            ExpectWithinBound(out, xml.size());
            std::printf("%zu MB %s: peak +%ld KB\n", size >> 20, relp_test::kSparseNames[kind], out.extra_kb);
        }
    }
}

}  // namespace
