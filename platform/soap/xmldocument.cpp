// The hardened XML parse shared by the message reader and XMLDocument, and the counted document.
#include "platform/soap/xmldocument.h"

#include <libxml/SAX2.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cctype>
#include <cstring>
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

struct ParseState {
    const ReadLimits* limits = nullptr;
    startElementNsSAX2Func build = nullptr;  // libxml2's own tree builder
    bool dtd = false;
    size_t elements = 0;
    std::string limit_error, element;
    int line = 0;
};

ParseState& State(void* ctx) { return *static_cast<ParseState*>(static_cast<xmlParserCtxt*>(ctx)->_private); }

void RejectSubset(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    State(ctx).dtd = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
}
xmlEntityPtr RejectEntity(void* ctx, const xmlChar*) {
    State(ctx).dtd = true;
    xmlStopParser(static_cast<xmlParserCtxt*>(ctx));
    return nullptr;
}

// Counts each element as libxml2 meets it, so a document past a limit is never built whole.
void CountingStart(void* ctx, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nb_ns,
                   const xmlChar** ns, int nb_attrs, int nb_defaulted, const xmlChar** attrs) {
    auto* c = static_cast<xmlParserCtxt*>(ctx);
    ParseState& st = State(ctx);
    const int depth = c->nameNr + 1;
    if (++st.elements > st.limits->max_elements || depth > st.limits->max_depth) {
        st.limit_error = st.elements > st.limits->max_elements ? "Quantidade máxima de elementos excedida"
                                                               : "Profundidade máxima excedida";
        st.element = reinterpret_cast<const char*>(local);
        st.line = c->input ? c->input->line : 0;
        xmlStopParser(c);
        return;
    }
    st.build(ctx, local, prefix, uri, nb_ns, ns, nb_attrs, nb_defaulted, attrs);
}

size_t LineAt(std::string_view xml, size_t pos) {
    return 1 + static_cast<size_t>(std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string ErrorAt(const std::string& what, const std::string& element, int line) {
    return what + " no elemento <" + element + "> na linha " + std::to_string(line);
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

ErrorTrap::ErrorTrap()
    : previous_(xmlStructuredError),
      previous_context_(xmlStructuredErrorContext),
      previous_generic_(xmlGenericError),
      previous_generic_context_(xmlGenericErrorContext) {
    xmlSetStructuredErrorFunc(this, &ErrorTrap::Handler);
    xmlSetGenericErrorFunc(this, &ErrorTrap::Generic);
}

ErrorTrap::~ErrorTrap() {
    xmlSetStructuredErrorFunc(previous_context_, previous_);
    xmlSetGenericErrorFunc(previous_generic_context_, previous_generic_);
}

// Unstructured notes (the text reader's "encoder error") add nothing the structured error lacks.
void ErrorTrap::Generic(void*, const char*, ...) {}

void ErrorTrap::Handler(void* self, xmlError* e) {
    auto* trap = static_cast<ErrorTrap*>(self);
    if (!e || e->level < XML_ERR_ERROR) return;
    trap->has_error_ = true;
    trap->line_ = e->line;
    // libxml2 quotes the offending bytes of an encoding error ("Bytes: 0xE9 0x20 ...", "bytes 0xE9"); those bytes
    // may belong to a password, so the quote is cut off.
    std::string msg = e->message ? e->message : "erro desconhecido";
    for (const char* quote : {"Bytes:", "bytes 0x"})
        if (auto cut = msg.find(quote); cut != std::string::npos) msg.erase(cut);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ' || msg.back() == ',')) msg.pop_back();
    trap->message_ = std::move(msg);
}

void PreScan(std::string_view xml, const ReadLimits& limits) {
    const char* data = xml.data();
    const size_t n = xml.size();
    size_t i = 0;
    auto skip_to = [&](std::string_view end) {
        size_t at = xml.find(end, i);
        i = at == std::string_view::npos ? n : at + end.size();
    };
    while (i < n) {
        const void* lt = std::memchr(data + i, '<', n - i);
        if (!lt) return;
        const size_t tag = static_cast<size_t>(static_cast<const char*>(lt) - data);
        i = tag + 1;
        std::string_view after = xml.substr(i);
        if (after.starts_with("!--")) {
            i += 3, skip_to("-->");
        } else if (after.starts_with("![CDATA[")) {
            i += 8, skip_to("]]>");
        } else if (after.starts_with("?")) {
            skip_to("?>");
        } else if (after.starts_with("!")) {
            throw ESOAPReadError("DTD e entidades não são permitidos no XML", "", static_cast<int>(LineAt(xml, tag)));
        } else if (after.starts_with("/")) {
            skip_to(">");
        } else {
            size_t attrs = 0, decls = 0;
            char quote = 0;
            for (; i < n; ++i) {
                const char c = data[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                } else if (c == '=') {
                    ++attrs;
                } else if (IsSpace(data[i - 1]) && !IsSpace(c) && xml.substr(i, 5) == "xmlns" && i + 5 < n &&
                           (data[i + 5] == ':' || data[i + 5] == '=' || IsSpace(data[i + 5]))) {
                    ++decls;
                }
                if (attrs > limits.max_attributes || decls > limits.max_namespaces) {
                    size_t name_end = tag + 1;
                    while (name_end < n && name_end < tag + 200 && !IsSpace(data[name_end]) && data[name_end] != '>' &&
                           data[name_end] != '/')
                        ++name_end;
                    std::string name(xml.substr(tag + 1, name_end - tag - 1));
                    if (auto colon = name.find(':'); colon != std::string::npos) name.erase(0, colon + 1);
                    const int line = static_cast<int>(LineAt(xml, tag));
                    throw ESOAPReadError(ErrorAt(decls > limits.max_namespaces
                                                     ? "Quantidade máxima de declarações de namespace excedida"
                                                     : "Quantidade máxima de atributos excedida",
                                                 name, line),
                                         name, line);
                }
            }
            ++i;
        }
    }
}

void ThrowMalformed(const ErrorTrap& trap, const char* element) {
    std::string name = element ? element : "";
    throw ESOAPReadError("XML malformado na linha " + std::to_string(trap.Line()) +
                             (name.empty() ? "" : " (elemento <" + name + ">)") + ": " +
                             (trap.HasError() ? trap.Message() : std::string("erro desconhecido")),
                         name, trap.Line());
}

DocPtr ParseHardened(std::string_view xml, const ReadLimits& limits) {
    if (xml.size() > limits.max_bytes || xml.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw ESOAPReadError("XML excede o tamanho máximo", "", 0);
    PreScan(xml, limits);
    ErrorTrap trap;
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) throw ESOAPReadError("Sem memória para ler o XML", "", 0);
    ParseState st;
    st.limits = &limits;
    st.build = ctxt->sax->startElementNs;
    ctxt->_private = &st;
    // A document type declaration stops the parse before any entity is declared or expanded.
    ctxt->sax->internalSubset = &RejectSubset;
    ctxt->sax->externalSubset = &RejectSubset;
    ctxt->sax->getEntity = &RejectEntity;
    ctxt->sax->startElementNs = &CountingStart;
    DocPtr doc(xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, kParseOptions));
    if (st.dtd) throw ESOAPReadError("DTD e entidades não são permitidos no XML", "", ctxt->input ? ctxt->input->line : 0);
    if (!st.limit_error.empty()) throw ESOAPReadError(ErrorAt(st.limit_error, st.element, st.line), st.element, st.line);
    if (!doc || !ctxt->wellFormed)
        ThrowMalformed(trap, ctxt->name ? reinterpret_cast<const char*>(ctxt->name) : nullptr);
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
    ErrorTrap trap;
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
    detail::ErrorTrap trap;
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
