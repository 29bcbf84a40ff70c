// The hardened pull parse shared by the message reader and XMLDocument, and the counted document.
#include "platform/soap/xmldocument.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/soap/errors.h"
#include "platform/soap/xmlparse.h"

namespace soap {

namespace detail {

namespace {

size_t LineAt(std::string_view xml, size_t pos) {
    return 1 + static_cast<size_t>(std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(pos), '\n'));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string ErrorAt(const std::string& what, const std::string& element, int line) {
    return what + " no elemento <" + element + "> na linha " + std::to_string(line);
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

Pull::Pull(std::string_view xml, const ReadLimits& limits) : limits_(limits), size_(xml.size()) {
    if (xml.size() > limits.max_bytes || xml.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw ESOAPReadError("XML excede o tamanho máximo", "", 0);
    PreScan(xml, limits);
    r_.reset(xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, kParseOptions));
    if (!r_) throw ESOAPReadError("Sem memória para ler o XML", "", 0);
}

bool Pull::Step() {
    const int ret = xmlTextReaderRead(r_.get());
    if (ret < 0) Malformed();
    if (ret == 0) {
        if (trap_.HasError()) Malformed();
        type_ = 0;
        return false;
    }
    return true;
}

bool Pull::Advance() {
    if (!Step()) return false;
    type_ = xmlTextReaderNodeType(r_.get());
    switch (type_) {
        case XML_READER_TYPE_DOCUMENT_TYPE: case XML_READER_TYPE_ENTITY_REFERENCE: case XML_READER_TYPE_ENTITY:
            throw ESOAPReadError("DTD e entidades não são permitidos no XML", "", Line(Node()));
        default: return true;
    }
}

xmlNode* Pull::Root() {
    do {
        if (!Advance()) throw ESOAPReadError("XML sem elemento raiz", "", 0);
    } while (Type() != XML_READER_TYPE_ELEMENT);
    xmlNode* root = Node();
    Count(root, 1);
    return root;
}

void Pull::Malformed() {
    xmlNode* n = Node();
    while (n && n->type != XML_ELEMENT_NODE) n = n->parent;
    ThrowMalformed(trap_, n ? reinterpret_cast<const char*>(n->name) : nullptr);
}

// Element lines are kept in 16 bits; past that the parser's own line is the closest figure.
int Pull::Line(xmlNode* node) {
    if (node && node->line < 65535) return node->line;
    return xmlTextReaderGetParserLineNumber(r_.get());
}

void Pull::Fail(const std::string& what, xmlNode* node) {
    std::string name = node ? std::string(Str(node->name)) : std::string();
    const int line = Line(node);
    throw ESOAPReadError(ErrorAt(what, name, line), name, line);
}

void Pull::Count(xmlNode* node, int depth) {
    if (++elements_ > limits_.max_elements) Fail("Quantidade máxima de elementos excedida", node);
    if (depth > limits_.max_depth) Fail("Profundidade máxima excedida", node);
}

namespace {

// Writes a document's nodes as text while the reader passes them, keeping track of the namespace
// declarations made inside it so that only the ones taken from outside go onto its root.
class DocumentText {
public:
    explicit DocumentText(std::string& out) : out_(out) {}

    void Start(xmlNode* n, bool root) {
        CloseTag();
        marks_.push_back(inner_.size());
        for (xmlNs* ns = n->nsDef; ns; ns = ns->next) inner_.push_back(ns->prefix);
        out_ += '<';
        QName(n->ns, n->name);
        for (xmlNs* ns = n->nsDef; ns; ns = ns->next) Declaration(out_, ns->prefix, ns->href);
        if (root) root_decls_ = out_.size();
        for (xmlAttr* a = n->properties; a; a = a->next) {
            out_ += ' ';
            QName(a->ns, a->name);
            out_ += '=';
            value_.clear();
            for (xmlNode* t = a->children; t; t = t->next)
                if (t->content) value_ += Str(t->content);
            ValuePrefixes(n);
            Quoted(out_, value_);
        }
        open_ = true;
    }
    void End(xmlNode* n) {
        if (open_) {
            out_ += "/>";
            open_ = false;
        } else {
            out_ += "</";
            if (n->ns && n->ns->prefix) out_ += reinterpret_cast<const char*>(n->ns->prefix), out_ += ':';
            out_ += reinterpret_cast<const char*>(n->name);
            out_ += '>';
        }
        inner_.resize(marks_.back());
        marks_.pop_back();
    }
    void Text(std::string_view t) {
        CloseTag();
        Escaped(out_, t, 0);
    }
    // A comment or processing instruction, as it stands.
    void Other(const char* open, std::string_view a, std::string_view b, const char* close) {
        CloseTag();
        out_ += open, out_ += a;
        if (!b.empty()) out_ += ' ', out_ += b;
        out_ += close;
    }
    // The declarations of the namespaces taken from outside, placed on the root at the end.
    void Finish() {
        std::string decls;
        for (auto& [prefix, href] : outer_)
            Declaration(decls, prefix.empty() ? nullptr : BAD_CAST prefix.c_str(), BAD_CAST href.c_str());
        out_.insert(root_decls_, decls);
    }

private:
    std::string& out_;
    std::vector<const xmlChar*> inner_;  // prefixes declared inside the document, innermost last
    std::vector<size_t> marks_;          // inner_'s size at each open element
    std::vector<std::pair<std::string, std::string>> outer_;  // (prefix, uri) taken from outside
    std::string value_;
    size_t root_decls_ = 0;
    bool open_ = false;  // a start tag waits for its '>' or "/>"

    void CloseTag() {
        if (open_) out_ += '>', open_ = false;
    }
    static bool Same(const xmlChar* a, const xmlChar* b) {
        return a == b || (a && b && std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) == 0);
    }
    bool Inner(const xmlChar* prefix) const {
        for (auto it = inner_.rbegin(); it != inner_.rend(); ++it)
            if (Same(*it, prefix)) return true;
        return false;
    }
    void Outer(const xmlChar* prefix, const xmlChar* href) {
        const std::string_view p = Str(prefix);
        if (p == "xml" || Inner(prefix)) return;
        for (auto& o : outer_)
            if (o.first == p) return;
        outer_.emplace_back(std::string(p), std::string(Str(href)));
    }
    void QName(xmlNs* ns, const xmlChar* local) {
        if (ns) {
            Outer(ns->prefix, ns->href);
            if (ns->prefix) out_ += reinterpret_cast<const char*>(ns->prefix), out_ += ':';
        }
        out_ += reinterpret_cast<const char*>(local);
    }
    static void Declaration(std::string& to, const xmlChar* prefix, const xmlChar* href) {
        to += " xmlns";
        if (prefix) to += ':', to += reinterpret_cast<const char*>(prefix);
        to += '=';
        // libxml2 keeps every '&' of a namespace name as "&#38;" (and nothing else so): back to '&'.
        std::string uri(Str(href));
        for (size_t at = 0; (at = uri.find("&#38;", at)) != std::string::npos; ++at) uri.replace(at, 5, "&");
        Quoted(to, uri);
    }
    // Prefixes that an attribute value uses as a qualified name come along from outside too.
    void ValuePrefixes(xmlNode* n) {
        const std::string_view v = value_;
        for (size_t i = 0; i < v.size();) {
            while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i]))) ++i;
            size_t j = i;
            while (j < v.size() && !std::isspace(static_cast<unsigned char>(v[j]))) ++j;
            const std::string_view token = v.substr(i, j - i);
            if (size_t colon = token.find(':'); colon != std::string_view::npos && colon > 0 &&
                token.find('/') == std::string_view::npos) {
                const std::string prefix(token.substr(0, colon));
                if (!Inner(BAD_CAST prefix.c_str()))
                    if (xmlNs* ns = xmlSearchNs(n->doc, n, BAD_CAST prefix.c_str())) Outer(ns->prefix, ns->href);
            }
            i = j;
        }
    }
    // An attribute value in the quote that needs fewer escapes, so that no value grows much.
    static void Quoted(std::string& to, std::string_view v) {
        const auto dq = std::count(v.begin(), v.end(), '"');
        const char q = dq && std::count(v.begin(), v.end(), '\'') < dq ? '\'' : '"';
        to += q;
        Escaped(to, v, q);
        to += q;
    }
    // Element text (`quote` 0) or an attribute value inside `quote`, with the escapes it needs.
    static void Escaped(std::string& to, std::string_view v, char quote) {
        size_t run = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            const char c = v[i];
            const char* rep = nullptr;
            if (c == '<') rep = "&lt;";
            else if (c == '&') rep = "&amp;";
            else if (c == '\r') rep = "&#13;";
            else if (!quote) {
                // Only "]]>" needs it: a text of '>' would otherwise grow fourfold.
                if (c == '>' && i >= 2 && v[i - 1] == ']' && v[i - 2] == ']') rep = "&gt;";
            } else if (c == '\n') rep = "&#10;";
            else if (c == '\t') rep = "&#9;";
            else if (c == quote) rep = c == '"' ? "&quot;" : "&apos;";
            if (rep) to.append(v.data() + run, i - run), to += rep, run = i + 1;
        }
        to.append(v.data() + run, v.size() - run);
    }
};

}  // namespace

std::shared_ptr<XMLDocument> Pull::Document(int depth) {
    xmlNode* root = Node();
    std::shared_ptr<XMLDocument> d(new XMLDocument());
    d->root_name_ = Str(root->name);
    if (root->ns) d->root_ns_ = Str(root->ns->href);
    // The document is at most what is left of the message, give or take its escapes: room for that
    // is taken at once (pages are touched only as they fill), so the text is never copied to grow.
    const long consumed = xmlTextReaderByteConsumed(r_.get());
    if (consumed >= 0 && static_cast<size_t>(consumed) < size_) {
        const size_t left = size_ - static_cast<size_t>(consumed);
        d->xml_.reserve(left + left / 8 + (64u << 10));  // the reader has read ahead of the node
    }
    DocumentText text(d->xml_);
    text.Start(root, true);
    if (Empty()) {
        text.End(root);
    } else {
        // The node kinds are told from the nodes themselves: the reader's own type lookup walks every
        // text node's ancestors for xml:space, which a dense part pays once per node. An element the
        // reader returns a second time is at its end tag; only open elements are on `open`.
        std::vector<xmlNode*> open{root};
        for (;;) {
            if (!Step()) Malformed();
            xmlNode* n = Node();
            switch (n->type) {
                case XML_ELEMENT_NODE:
                    if (n == open.back()) {
                        text.End(n);
                        open.pop_back();
                        if (open.empty()) {
                            type_ = XML_READER_TYPE_END_ELEMENT;  // where Advance would have left the reader
                            goto done;
                        }
                        break;
                    }
                    Count(n, depth + static_cast<int>(open.size()));
                    text.Start(n, false);
                    if (Empty()) text.End(n);
                    else open.push_back(n);
                    break;
                case XML_TEXT_NODE: case XML_CDATA_SECTION_NODE: {
                    const std::string_view t = Str(n->content);
                    if (t.size() > limits_.max_text) Fail("Texto excede o tamanho máximo", n->parent);
                    text.Text(t);
                    break;
                }
                case XML_COMMENT_NODE: text.Other("<!--", Str(n->content), {}, "-->"); break;
                case XML_PI_NODE: text.Other("<?", Str(n->name), Str(n->content), "?>"); break;
                case XML_DTD_NODE: case XML_DOCUMENT_TYPE_NODE: case XML_ENTITY_REF_NODE: case XML_ENTITY_NODE:
                case XML_ENTITY_DECL:
                    throw ESOAPReadError("DTD e entidades não são permitidos no XML", "", Line(n));
                default: break;
            }
            if (d->xml_.size() > limits_.max_bytes) throw ESOAPReadError("XML excede o tamanho máximo", "", Line(n));
        }
    }
done:
    text.Finish();
    if (d->xml_.capacity() > 2 * d->xml_.size() + 4096) d->xml_.shrink_to_fit();
    return d;
}

}  // namespace detail

std::shared_ptr<XMLDocument> XMLDocument::LoadXML(std::string_view text, const ReadLimits& limits) {
    detail::Pull pull(text, limits);
    pull.Root();
    std::shared_ptr<XMLDocument> d = pull.Document(1);
    while (pull.Advance()) {  // what follows the root: only comments and processing instructions
    }
    return d;
}

}  // namespace soap
