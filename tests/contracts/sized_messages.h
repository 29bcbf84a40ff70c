// Generated cargo messages and data-set results of a given size, valid and hostile, and the peak
// memory of a read in a child process, shared by the size test and the SOAP bench.
#pragma once

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "cargo/WSCargas_types.h"
#include "platform/soap/errors.h"
#include "platform/soap/serializer.h"
#include "platform/soap/settings.h"
#include "tests/support/child_signals.h"

namespace relp_test {

// Kinds of generated message: a valid list of seals, unknown elements, attributes on the root,
// namespace declarations on the root. `items`: the seals of a valid one.
enum SizedKind { kValidSeals, kUnknownElements, kRootAttributes, kRootNamespaces };

// `prefix` and the number: appended, as GCC's -O3 misreads a prefix inserted before a number's text.
inline std::string Numbered(const char* prefix, size_t i) {
    std::string s = prefix;
    s += std::to_string(i);
    return s;
}

// A cargo record of `n` products of four members, `n` drivers of two and `n` seals: the bench's
// record, and the bulk of a sparse reply.
inline std::unique_ptr<contracts::cargo::CargaIntegracao2> SparseRecord(size_t n) {
    using namespace contracts::cargo;
    auto c = std::make_unique<CargaIntegracao2>();
    c->SetAdicional1("Carga de teste");
    c->SetCFOP(5102);
    std::vector<std::unique_ptr<Produto3>> produtos;
    std::vector<std::unique_ptr<Motorista6>> motoristas;
    std::vector<std::string> lacres;
    for (size_t i = 0; i < n; ++i) {
        auto p = std::make_unique<Produto3>();
        p->SetCodigoProduto(Numbered("P", i));
        p->SetCodigoNCM("12345678");
        p->SetCodigo(static_cast<int32_t>(i));
        (void)p->SetQuantidade(soap::TXSDecimal::FromXSText("10.125"));
        produtos.push_back(std::move(p));
        auto m = std::make_unique<Motorista6>();
        m->SetCPF(Numbered("000.000.000-", i % 100));
        m->SetCodigo(static_cast<int32_t>(i));
        motoristas.push_back(std::move(m));
        lacres.push_back(Numbered("L", i));
    }
    (void)c->SetProdutos(std::move(produtos));
    (void)c->SetMotoristas(std::move(motoristas));
    c->SetLacres(std::move(lacres));
    return c;
}

// A message of about `size` bytes of that kind.
inline std::string SizedCargo(size_t size, int kind, size_t& items) {
    const std::string head = "<?xml version=\"1.0\"?>\n<c:CargaIntegracao xmlns:c=\"" +
                             soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") + "\"";
    std::string xml;
    xml.reserve(size + 256);
    xml += head;
    char buf[64];
    int i = 0;
    switch (kind) {
        case kValidSeals:
            xml += "><c:Lacres xmlns:a=\"" + soap::Namespaces().arrays + "\">";
            while (xml.size() < size) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "<a:string>LACRE-%012d</a:string>\n", i++)));
            xml += "</c:Lacres></c:CargaIntegracao>";
            items = static_cast<size_t>(i);
            break;
        case kUnknownElements:
            xml += ">";
            while (xml.size() < size) xml += "<c:Desconhecido/>\n";
            xml += "</c:CargaIntegracao>";
            break;
        case kRootAttributes:
            while (xml.size() < size) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, " a%d=\"v\"", i++)));
            xml += "/>";
            break;
        default:  // kRootNamespaces
            while (xml.size() < size) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, " xmlns:n%d=\"urn:n%d\"", i, i))), ++i;
            xml += "/>";
    }
    return xml;
}

// Kinds of generated data-set result whose bulk is its schema part: a valid schema of many
// element declarations, unknown elements, elements each with as many attributes as a start tag
// may carry, elements each with as many namespace declarations as a start tag may carry.
enum SchemaKind { kSchemaValid, kSchemaUnknown, kSchemaAttributes, kSchemaNamespaces };

// A trip-monitoring data-set result of about `size` bytes, nearly all of it inside its schema.
inline std::string SizedSchemaResult(size_t size, int kind) {
    std::string xml;
    xml.reserve(size + 512);
    xml += "<?xml version=\"1.0\"?>\n<r:sgrAdicionarProgramacaoResult xmlns:r=\"" +
           soap::DataContractNamespace("@trip_monitoring") +
           "\" xmlns:tns=\"urn:linhas\"><r:ReturnID>7</r:ReturnID><r:ReturnDataset><xs:schema id=\"NewDataSet\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"NewDataSet\"><xs:complexType><xs:sequence>\n";
    const std::string tail = "</xs:sequence></xs:complexType></xs:element></xs:schema></r:ReturnDataset></r:sgrAdicionarProgramacaoResult>";
    char buf[64];
    for (int i = 0; xml.size() + tail.size() < size; ++i) {
        switch (kind) {
            case kSchemaValid:
                xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "<xs:element name=\"C%08d\" type=\"tns:Linha\"/>\n", i)));
                break;
            case kSchemaUnknown: xml += "<d/>\n"; break;
            case kSchemaAttributes:
                xml += "<xs:annotation";
                for (int a = 0; a < 64; ++a) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, " a%d=\"%d\"", a, i)));
                xml += "/>\n";
                break;
            default:  // kSchemaNamespaces
                xml += "<xs:annotation";
                for (int n = 0; n < 32; ++n) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, " xmlns:n%d=\"urn:n%d\"", n, i)));
                xml += "/>\n";
        }
    }
    return xml + tail;
}

// Shapes whose cost lies in what the reader would build or in the names the parser must keep:
// lists of empty objects (an empty cargo record in a reply's Objeto, empty freight-payment fields,
// empty transport documents), rows of a data set whose every attribute name is new, a schema part
// whose every element name is new, and rows whose every namespace URI is new.
enum ShapeKind { kEmptyCargaList, kEmptyFields, kEmptyCTeList, kDistinctAttributes, kSchemaDistinctElements, kDistinctNamespaces };
inline constexpr int kShapeKinds = 6;
inline const char* const kShapeNames[] = {"empty CargaIntegracao", "empty requestTO fields", "empty CTe",
                                          "distinct attributes", "schema distinct elements", "distinct namespaces"};

// A message of about `size` bytes of that shape; its root is an element of the class the shape's
// name says (RetornoOfArrayOfCargaIntegracao, requestTO, CargaDocumentos, and the trip-monitoring
// data-set result for the last three).
inline std::string SizedShape(size_t size, int kind) {
    std::string xml, tail;
    xml.reserve(size + 512);
    xml += "<?xml version=\"1.0\"?>\n";
    switch (kind) {
        case kEmptyCargaList:
            xml += "<r:RetornoOfArrayOfCargaIntegracaoVQbIXuKl xmlns:r=\"" + soap::DataContractNamespace("VOZ.WebService") +
                   "\"><r:Objeto xmlns:c=\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") + "\">\n";
            tail = "</r:Objeto></r:RetornoOfArrayOfCargaIntegracaoVQbIXuKl>";
            break;
        case kEmptyFields:
            xml += "<p:requestTO xmlns:p=\"" + soap::Namespaces().freight_payment + "\"><context>c</context>\n";
            tail = "</p:requestTO>";
            break;
        case kEmptyCTeList:
            xml += "<c:CargaDocumentos xmlns:c=\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") +
                   "\"><c:Conhecimentos xmlns:e=\"" + soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.CTe") + "\">\n";
            tail = "</c:Conhecimentos></c:CargaDocumentos>";
            break;
        default:
            xml += "<r:sgrAdicionarProgramacaoResult xmlns:r=\"" + soap::DataContractNamespace("@trip_monitoring") +
                   "\"><r:ReturnID>7</r:ReturnID><r:ReturnDataset><xs:schema id=\"NewDataSet\" "
                   "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"NewDataSet\"><xs:complexType><xs:sequence>\n";
            tail = kind == kSchemaDistinctElements
                       ? "</xs:sequence></xs:complexType></xs:element></xs:schema></r:ReturnDataset></r:sgrAdicionarProgramacaoResult>"
                       : "</r:ReturnDataset></r:sgrAdicionarProgramacaoResult>";
            if (kind != kSchemaDistinctElements) xml += "</xs:sequence></xs:complexType></xs:element></xs:schema>\n";
    }
    char buf[64];
    for (int i = 0; xml.size() + tail.size() < size; ++i) {
        switch (kind) {
            case kEmptyCargaList: xml += "<c:CargaIntegracao/>\n"; break;
            case kEmptyFields: xml += "<fields/>\n"; break;
            case kEmptyCTeList: xml += "<e:CTe/>\n"; break;
            case kDistinctAttributes:
                xml += "<Table";
                for (int a = 0; a < 64; ++a) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, " a%d_%d=\"\"", i, a)));
                xml += "/>\n";
                break;
            case kSchemaDistinctElements:
                xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "<xs:e%d/>\n", i)));
                break;
            default:  // kDistinctNamespaces
                xml += "<Table";
                for (int n = 0; n < 32; ++n) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, " xmlns:n%d=\"urn:%d:%d\"", n, i, n)));
                xml += "/>\n";
        }
    }
    return xml + tail;
}

// Kinds of ordinary sparse reply: a cargo record of products (four members each), drivers (two)
// and seals, as the SOAP bench writes it; and a search reply of cargo records of four members each.
enum SparseKind { kSparseRecord, kSparseCargas, kOneMemberCargas };
inline constexpr int kSparseKinds = 3;
inline const char* const kSparseNames[] = {"sparse record", "sparse cargo reply", "one-member cargo reply"};

// A message of about `size` bytes of that kind, as the writer gives it; `items`: its products or
// cargo records. Its root is a CargaIntegracao or a RetornoOfArrayOfCargaIntegracao.
inline std::string SparseReply(size_t size, int kind, size_t& items) {
    using namespace contracts::cargo;
    // Items of either kind write to about this many bytes each.
    const size_t n = size / (kind == kSparseRecord ? 285 : kind == kSparseCargas ? 243 : 74);
    std::unique_ptr<soap::TRemotable> root;
    if (kind == kSparseRecord) {
        root = SparseRecord(n);
    } else {
        auto r = std::make_unique<RetornoOfArrayOfCargaIntegracaoVQbIXuKl2>();
        r->SetStatus(true);
        std::vector<std::unique_ptr<CargaIntegracao2>> cargas;
        for (size_t i = 0; i < n; ++i) {
            auto c = std::make_unique<CargaIntegracao2>();
            if (kind == kOneMemberCargas) {  // records of one member each: a text or a number
                if (i % 2) c->SetCFOP(static_cast<int32_t>(5000 + i % 1000));
                else c->SetNumeroCarga(Numbered("CARGA-", 500000 + i));
                cargas.push_back(std::move(c));
                continue;
            }
            c->SetCodigoPedidoCliente(Numbered("PED-", 100000 + i));
            c->SetDataCriacaoCarga("2024-03-01T08:30:00");
            c->SetNumeroCarga(Numbered("CARGA-", 500000 + i));
            (void)c->SetPesoBruto(soap::TXSDecimal::FromXSText("1250.75"));
            cargas.push_back(std::move(c));
        }
        (void)r->SetObjeto(std::move(cargas));
        root = std::move(r);
    }
    items = n;
    std::string xml = soap::WriteXml(*root);
    // The objects go, and so do the heap pages they took: a read in a child process would reuse
    // them unseen by its peak.
    root.reset();
    malloc_trim(0);
    return xml;
}

inline long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct ChildRead {
    std::string text;   // what the run returned, or its read error
    long extra_kb = 0;  // the child's peak above its resident size before the run
    bool exited = false;  // the child ended normally
};

// Runs `run` in a child process, so that the peak memory it reports is the run's own.
inline ChildRead ReadInChild(const std::function<std::string()>& run) {
    ChildRead out;
    int pipefd[2];
    if (pipe(pipefd) != 0) return out;
    const pid_t pid = fork();
    if (pid == 0) {
        childsig::ResetAfterFork();
        close(pipefd[0]);
        const long base = ResidentKb();
        std::string text;
        try {
            text = run();
        } catch (const soap::ESOAPReadError& e) {
            text = e.what();
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        text = std::to_string(usage.ru_maxrss - base) + " " + text;
        (void)!write(pipefd[1], text.data(), text.size());
        _exit(0);
    }
    close(pipefd[1]);
    char buf[512];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;) out.text.append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    out.exited = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const size_t space = out.text.find(' ');
    if (space == std::string::npos) return out;
    out.extra_kb = std::stol(out.text.substr(0, space));
    out.text.erase(0, space + 1);
    return out;
}

}  // namespace relp_test
