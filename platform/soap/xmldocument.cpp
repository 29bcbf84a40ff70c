// The hardened XML parse shared by the message reader and XMLDocument, and the counted document.
#include "platform/soap/xmldocument.h"

#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <cctype>
#include <limits>
#include <set>
#include <string>

#include "platform/soap/errors.h"
#include "platform/soap/xmlparse.h"

namespace soap {

namespace detail {

namespace {

struct CtxtFree {
    void operator()(xmlParserCtxt* c) const { xmlFreeParserCtxt(c); }
};

struct DtdFlag {
    bool seen = false;
};

void RejectSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* c = static_cast<xmlParserCtxt*>(ctx);
    static_cast<DtdFlag*>(c->_private)->seen = true;
    xmlStopParser(c);
}
xmlEntityPtr RejectEntity(void* ctx, const xmlChar*) {
    auto* c = static_cast<xmlParserCtxt*>(ctx);
    static_cast<DtdFlag*>(c->_private)->seen = true;
    xmlStopParser(c);
    return nullptr;
}

// libxml2 quotes the offending bytes of an encoding error ("Bytes: 0xE9 0x20 ..."); those bytes
// may belong to a password, so the quote is cut off.
std::string ParserMessage(const xmlError* e) {
    std::string msg = e && e->message ? e->message : "erro desconhecido";
    if (auto cut = msg.find("Bytes:"); cut != std::string::npos) msg.erase(cut);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ' || msg.back() == ',')) msg.pop_back();
    return msg;
}

void CheckShape(xmlNode* n, int depth, size_t& elements, const ReadLimits& limits) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (++elements > limits.max_elements || depth > limits.max_depth) {
            int line = static_cast<int>(xmlGetLineNo(n));
            std::string name(reinterpret_cast<const char*>(n->name));
            throw ESOAPReadError(std::string(elements > limits.max_elements ? "Quantidade máxima de elementos excedida"
                                                                             : "Profundidade máxima excedida") +
                                     " no elemento <" + name + "> na linha " + std::to_string(line),
                                 name, line);
        }
        CheckShape(n->children, depth + 1, elements, limits);
    }
}

// Prefixes that attribute values of the subtree use as qualified names ("tns:Linha"); the copy of
// a subtree must declare them although no element or attribute name carries them.
void ValuePrefixes(xmlNode* n, std::set<std::string>& out) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        for (xmlAttr* a = n->properties; a; a = a->next) {
            if (!a->children || !a->children->content) continue;
            std::string_view v(reinterpret_cast<const char*>(a->children->content));
            size_t i = 0;
            while (i < v.size()) {
                while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i]))) ++i;
                size_t j = i;
                while (j < v.size() && !std::isspace(static_cast<unsigned char>(v[j]))) ++j;
                std::string_view token = v.substr(i, j - i);
                if (size_t colon = token.find(':'); colon != std::string_view::npos && colon > 0 &&
                    token.find('/') == std::string_view::npos)
                    out.emplace(token.substr(0, colon));
                i = j;
            }
        }
        ValuePrefixes(n->children, out);
    }
}

}  // namespace

DocPtr ParseHardened(std::string_view xml, const ReadLimits& limits) {
    if (xml.size() > limits.max_bytes || xml.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw ESOAPReadError("XML excede o tamanho máximo", "", 0);
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw ESOAPReadError("Sem memória para ler o XML", "", 0);
    DtdFlag dtd;
    ctxt->_private = &dtd;
    // A document type declaration stops the parse before any entity is declared or expanded.
    ctxt->sax->internalSubset = &RejectSubset;
    ctxt->sax->externalSubset = &RejectSubset;
    ctxt->sax->getEntity = &RejectEntity;
    DocPtr doc(xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA));
    if (dtd.seen) throw ESOAPReadError("DTD e entidades não são permitidos no XML", "", ctxt->input ? ctxt->input->line : 0);
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        int line = e ? e->line : 0;
        std::string element = ctxt->name ? std::string(reinterpret_cast<const char*>(ctxt->name)) : std::string();
        throw ESOAPReadError("XML malformado na linha " + std::to_string(line) +
                                 (element.empty() ? "" : " (elemento <" + element + ">)") + ": " + ParserMessage(e),
                             element, line);
    }
    if (!xmlDocGetRootElement(doc.get())) throw ESOAPReadError("XML sem elemento raiz", "", 0);
    return doc;
}

std::shared_ptr<XMLDocument> DocumentFromNode(xmlNode* node, const ReadLimits& limits) {
    DocPtr copy(xmlNewDoc(BAD_CAST "1.0"));
    if (!copy) throw ESOAPReadError("Sem memória para ler o XML", "", 0);
    xmlNode* root = xmlDocCopyNode(node, copy.get(), 1);
    if (!root) throw ESOAPReadError("Sem memória para ler o XML", "", 0);
    xmlDocSetRootElement(copy.get(), root);
    std::set<std::string> prefixes;
    ValuePrefixes(node, prefixes);
    for (const std::string& prefix : prefixes) {
        const xmlChar* p = BAD_CAST prefix.c_str();
        if (xmlSearchNs(copy.get(), root, p)) continue;
        if (xmlNs* ns = xmlSearchNs(node->doc, node, p)) xmlNewNs(root, ns->href, ns->prefix);
    }
    xmlBuffer* buf = xmlBufferCreate();
    if (!buf) throw ESOAPReadError("Sem memória para ler o XML", "", 0);
    xmlNodeDump(buf, copy.get(), root, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return XMLDocument::LoadXML(text, limits);
}

}  // namespace detail

std::shared_ptr<XMLDocument> XMLDocument::LoadXML(std::string_view text, const ReadLimits& limits) {
    detail::DocPtr doc = detail::ParseHardened(text, limits);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    size_t elements = 0;
    detail::CheckShape(root, 1, elements, limits);
    xmlBuffer* buf = xmlBufferCreate();
    if (!buf) throw ESOAPReadError("Sem memória para ler o XML", "", 0);
    xmlNodeDump(buf, doc.get(), root, 0, 0);
    std::shared_ptr<XMLDocument> d(new XMLDocument());
    d->xml_.assign(reinterpret_cast<const char*>(xmlBufferContent(buf)), static_cast<size_t>(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    d->root_name_ = reinterpret_cast<const char*>(root->name);
    if (root->ns && root->ns->href) d->root_ns_ = reinterpret_cast<const char*>(root->ns->href);
    return d;
}

}  // namespace soap
