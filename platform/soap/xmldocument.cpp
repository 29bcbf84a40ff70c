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

// Unstructured notes (an encoder's "encoder error") add nothing the structured error lacks.
void ErrorTrap::Generic(void*, const char*, ...) {}

void ErrorTrap::Handler(void* self, xmlError* e) { static_cast<ErrorTrap*>(self)->Record(e); }

bool ErrorTrap::Record(const xmlError* e) {
    if (!e || e->level < XML_ERR_ERROR || has_error_) return false;
    has_error_ = true;
    line_ = e->line;
    // libxml2 quotes the offending bytes of an encoding error ("Bytes: 0xE9 0x20 ...", "bytes 0xE9"); those bytes
    // may belong to a password, so the quote is cut off.
    std::string msg = e->message ? e->message : "erro desconhecido";
    for (const char* quote : {"Bytes:", "bytes 0x"})
        if (auto cut = msg.find(quote); cut != std::string::npos) msg.erase(cut);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ' || msg.back() == ',')) msg.pop_back();
    message_ = std::move(msg);
    return true;
}

namespace {

// A UTF-16 message is whole code units: libxml2 leaves an odd last byte unread, so a byte after
// the document would pass unseen. Refused as the malformed text it is, at the line it ends on.
void CheckUtf16Units(std::string_view xml) {
    if (xml.size() < 2 || xml.size() % 2 == 0) return;
    const auto b0 = static_cast<unsigned char>(xml[0]), b1 = static_cast<unsigned char>(xml[1]);
    const bool four = xml.size() >= 4 && xml[2] == '\0' && xml[3] == '\0';  // UTF-32 is not UTF-16
    const bool le = ((b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0)) && !four;
    const bool be = (b0 == 0xFE && b1 == 0xFF) || (b0 == 0 && b1 == '<');
    if (!le && !be) return;
    int line = 1;
    for (size_t i = 0; i + 1 < xml.size(); i += 2)
        if (xml[le ? i : i + 1] == '\n' && xml[le ? i + 1 : i] == '\0') ++line;
    throw ESOAPReadError("XML malformado na linha " + std::to_string(line) +
                             ": a mensagem em UTF-16 tem um byte a mais depois do documento (meio caractere)",
                         "", line);
}

}  // namespace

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

ESOAPReadError Malformed(const ErrorTrap& trap, std::string_view element, int reached) {
    const std::string name(element);
    // An encoder's error comes without a line of its own: the parser's is the one it stopped at.
    const int line = trap.HasError() && trap.Line() > 0 ? trap.Line() : reached;
    return ESOAPReadError("XML malformado na linha " + std::to_string(line) +
                             (name.empty() ? "" : " (elemento <" + name + ">)") + ": " +
                             (trap.HasError() ? trap.Message() : std::string("erro desconhecido")),
                         name, line);
}

namespace {

// `v` with each "&#38;" (libxml2's form of an '&' it was not asked to substitute) back as '&'.
void AppendDecoded(std::string& to, std::string_view v) {
    for (size_t at; (at = v.find("&#38;")) != std::string_view::npos; v.remove_prefix(at + 5)) {
        to.append(v.data(), at);
        to += '&';
    }
    to.append(v.data(), v.size());
}

// An attribute value as the parser hands it over: without entity substitution, an '&' comes as "&#38;".
void AppendValue(std::string& to, const xmlChar* begin, const xmlChar* end) {
    AppendDecoded(to, std::string_view(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin)));
}

}  // namespace

// Writes a document's nodes as text while the reader passes them, keeping track of the namespace
// declarations made inside it so that only the ones taken from outside go onto its root.
class DocumentText {
public:
    DocumentText(std::string& out, Pull& pull, std::vector<std::string>& unbound)
        : out_(out), pull_(pull), unbound_(unbound) {}

    void Start(const Element& n, bool root) {
        at_ = &n;
        CloseTag();
        marks_.push_back(inner_.size());
        for (auto& [prefix, uri] : n.declarations) inner_.push_back(prefix);
        out_ += '<';
        QName(n.prefix, n.uri, n.name);
        for (auto& [prefix, uri] : n.declarations) Declaration(out_, prefix, uri);
        if (root) root_decls_ = out_.size();
        for (size_t i = 0; i < n.attribute_count; ++i) {
            const Element::Attribute& a = n.attributes[i];
            out_ += ' ';
            QName(a.prefix, a.uri, a.local);
            out_ += '=';
            ValuePrefixes(a.value);
            Quoted(out_, a.value);
        }
        open_ = true;
    }
    void End(const Element& n) {
        if (open_) {
            out_ += "/>";
            open_ = false;
        } else {
            out_ += "</";
            if (n.prefix) out_ += reinterpret_cast<const char*>(n.prefix), out_ += ':';
            out_ += reinterpret_cast<const char*>(n.name);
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
    Pull& pull_;
    std::vector<std::string>& unbound_;  // value prefixes without a declaration in scope
    const Element* at_ = nullptr;        // the element being written
    std::vector<const xmlChar*> inner_;  // prefixes declared inside the document, innermost last
    std::vector<size_t> marks_;          // inner_'s size at each open element
    std::vector<std::pair<std::string, std::string>> outer_;  // (prefix, uri) taken from outside
    size_t root_decls_ = 0;
    bool open_ = false;  // a start tag waits for its '>' or "/>"

    void CloseTag() {
        if (open_) out_ += '>', open_ = false;
    }
    bool Inner(std::string_view prefix) const {
        for (auto it = inner_.rbegin(); it != inner_.rend(); ++it)
            if (Str(*it) == prefix) return true;
        return false;
    }
    // A name's prefix comes from the parser's dictionary, as the declared ones do: one string each.
    bool InnerName(const xmlChar* prefix) const {
        for (auto it = inner_.rbegin(); it != inner_.rend(); ++it)
            if (*it == prefix) return true;
        return false;
    }
    // A namespace taken from outside, unless declared inside (the caller has checked that).
    void Outer(const xmlChar* prefix, const xmlChar* href) {
        const std::string_view p = Str(prefix);
        if (p == "xml") return;
        for (auto& o : outer_)
            if (o.first == p) return;
        outer_.emplace_back(std::string(p), std::string(Str(href)));
    }
    void QName(const xmlChar* prefix, const xmlChar* uri, const xmlChar* local) {
        if (uri) {
            if (!InnerName(prefix)) Outer(prefix, uri);
            if (prefix) out_ += reinterpret_cast<const char*>(prefix), out_ += ':';
        }
        out_ += reinterpret_cast<const char*>(local);
    }
    static void Declaration(std::string& to, const xmlChar* prefix, const xmlChar* href) {
        to += " xmlns";
        if (prefix) to += ':', to += reinterpret_cast<const char*>(prefix);
        to += '=';
        // libxml2 keeps every '&' of a namespace name as "&#38;" (and nothing else so): back to '&'.
        const std::string_view name = Str(href);
        if (name.find('&') == std::string_view::npos) return Quoted(to, name);
        std::string uri;
        AppendDecoded(uri, name);
        Quoted(to, uri);
    }
    // Prefixes that an attribute value uses as a qualified name come along from outside too.
    void ValuePrefixes(std::string_view v) {
        if (v.find(':') == std::string_view::npos) return;
        for (size_t i = 0; i < v.size();) {
            while (i < v.size() && std::isspace(static_cast<unsigned char>(v[i]))) ++i;
            size_t j = i;
            while (j < v.size() && !std::isspace(static_cast<unsigned char>(v[j]))) ++j;
            const std::string_view token = v.substr(i, j - i);
            if (size_t colon = token.find(':'); colon != std::string_view::npos && colon > 0 &&
                token.find('/') == std::string_view::npos) {
                const std::string_view prefix = token.substr(0, colon);
                if (!Inner(prefix) && prefix != "xml") {
                    if (const xmlChar* uri = pull_.LookupNamespace(prefix))
                        Outer(BAD_CAST std::string(prefix).c_str(), uri);
                    else if (std::find(unbound_.begin(), unbound_.end(), prefix) == unbound_.end() &&
                             pull_.CountExtraName(at_))
                        unbound_.emplace_back(prefix);
                }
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
    // The character `back` places before v[i] in the output, while v's unescaped run is not yet in `to`.
    static char Before(const std::string& to, std::string_view v, size_t i, size_t back) {
        if (i >= back) return v[i - back];
        return to.size() >= back - i ? to[to.size() - (back - i)] : '\0';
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
                // Only "]]>" needs it: a text of '>' would otherwise grow fourfold. A text may come
                // in pieces, so the "]]" may end what is written already.
                if (c == '>' && Before(to, v, i, 1) == ']' && Before(to, v, i, 2) == ']') rep = "&gt;";
            } else if (c == '\n') rep = "&#10;";
            else if (c == '\t') rep = "&#9;";
            else if (c == quote) rep = c == '"' ? "&quot;" : "&apos;";
            if (rep) to.append(v.data() + run, i - run), to += rep, run = i + 1;
        }
        to.append(v.data() + run, v.size() - run);
    }
};

Pull::Pull(std::string_view xml, const ReadLimits& limits) : limits_(limits), xml_(xml) {
    if (xml.size() > limits.max_bytes || xml.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw ESOAPReadError("XML excede o tamanho máximo na linha 1", "", 1);
    // Nothing but blanks: libxml2 would name a follow-on error ("Extra content at the end").
    if (xml.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw ESOAPReadError("XML vazio: a mensagem não tem elemento raiz na linha 1", "", 1);
    CheckUtf16Units(xml);
    PreScan(xml, limits);
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &Pull::OnStart;
    sax.endElementNs = &Pull::OnEnd;
    sax.characters = &Pull::OnText;
    sax.ignorableWhitespace = &Pull::OnText;
    sax.comment = &Pull::OnComment;
    sax.processingInstruction = &Pull::OnPI;
    sax.internalSubset = &Pull::OnSubset;
    sax.externalSubset = &Pull::OnSubset;
    sax.entityDecl = &Pull::OnEntity;
    sax.serror = &Pull::OnError;
    // The first bytes tell the parser the encoding; the rest follows in chunks as the reader asks.
    const size_t head = std::min<size_t>(4, xml.size());
    ctxt_ = xmlCreatePushParserCtxt(&sax, this, xml.data(), static_cast<int>(head), nullptr);
    if (!ctxt_) throw ESOAPReadError("Sem memória para ler o XML", "", 0);
    xmlCtxtUseOptions(ctxt_, kParseOptions);
    fed_ = head;
    records_.push_back(nullptr);  // depth 0: outside the root
}

Pull::~Pull() { xmlFreeParserCtxt(ctxt_); }

int Pull::ParserLine() const { return ctxt_ && ctxt_->input && ctxt_->input->line > 0 ? ctxt_->input->line : 1; }

void Pull::CountName(const xmlChar* name) {
    const xmlChar*& slot = recent_[(reinterpret_cast<uintptr_t>(name) >> 3) % std::size(recent_)];
    if (slot == name) return;
    slot = name;
    names_.insert(name);
}

const char* Pull::CountNames(const xmlChar* local, const xmlChar* prefix, int nb_namespaces,
                             const xmlChar** namespaces, int nb_attributes, const xmlChar** attributes) {
    CountName(local);
    if (prefix) CountName(prefix);
    for (int i = 0; i < nb_attributes; ++i) {
        CountName(attributes[5 * i]);
        if (attributes[5 * i + 1]) CountName(attributes[5 * i + 1]);
    }
    for (int i = 0; i < nb_namespaces; ++i) {
        if (namespaces[2 * i]) CountName(namespaces[2 * i]);
        if (namespaces[2 * i + 1]) uris_.insert(namespaces[2 * i + 1]);
    }
    if (names_.size() + extra_names_ > limits_.max_names) return "Quantidade máxima de nomes distintos excedida";
    if (uris_.size() > limits_.max_namespace_uris) return "Quantidade máxima de namespaces distintos excedida";
    return nullptr;
}

bool Pull::CountExtraName(const Element* where) {
    if (error_) return false;
    if (names_.size() + ++extra_names_ <= limits_.max_names) return true;
    const std::string name(where ? Str(where->name) : std::string_view());
    const int line = where ? where->line : ParserLine();
    Stop(ESOAPReadError(ErrorAt("Quantidade máxima de nomes distintos excedida", name, line), name, line));
    return false;
}

void Pull::Stop(ESOAPReadError error) {
    if (error_) return;
    error_.emplace(std::move(error));
    Push(Event::kError, 0);
    xmlStopParser(ctxt_);
}

void Pull::StopMalformed() {
    // A prolog without a root: libxml2 names what it met after it, not the missing root.
    if (elements_ == 0 && (!trap_.HasError() || trap_.Message().starts_with("Extra content"))) {
        const int line = ParserLine();
        return Stop(ESOAPReadError("XML sem elemento raiz na linha " + std::to_string(line), "", line));
    }
    Stop(detail::Malformed(trap_, open_.empty() ? std::string_view() : Str(open_.back()), ParserLine()));
}

void Pull::OnError(void* self, xmlError* error) {
    auto* p = static_cast<Pull*>(self);
    if (p->trap_.Record(error)) p->StopMalformed();
}

void Pull::OnSubset(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* p = static_cast<Pull*>(self);
    p->Stop(ESOAPReadError("DTD e entidades não são permitidos no XML", "", p->ParserLine()));
}

void Pull::OnEntity(void* self, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
    OnSubset(self, name, nullptr, nullptr);
}

void Pull::OnStart(void* self, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
                   const xmlChar** namespaces, int nb_attributes, int, const xmlChar** attributes) {
    auto* p = static_cast<Pull*>(self);
    const int line = p->ParserLine();
    p->open_.push_back(local);
    const auto limit = [&](const char* what) {
        const std::string name(Str(local));
        p->Stop(ESOAPReadError(ErrorAt(what, name, line), name, line));
    };
    if (++p->elements_ > p->limits_.max_elements) return limit("Quantidade máxima de elementos excedida");
    if (p->open_.size() > static_cast<size_t>(p->limits_.max_depth)) return limit("Profundidade máxima excedida");
    if (const char* passed = p->CountNames(local, prefix, nb_namespaces, namespaces, nb_attributes, attributes))
        return limit(passed);
    p->run_ = 0;
    if (p->sink_) {  // inside a document part: straight to its text
        Element& r = p->Record(local, prefix, uri, line);
        r.attribute_count = static_cast<size_t>(nb_attributes);
        if (r.attributes.size() < r.attribute_count) r.attributes.resize(r.attribute_count);
        for (int i = 0; i < nb_attributes; ++i) {
            const xmlChar* const* a = attributes + 5 * i;  // local, prefix, uri, value, end of value
            Element::Attribute& to = r.attributes[static_cast<size_t>(i)];
            to.local = a[0], to.prefix = a[1], to.uri = a[2];
            to.value.clear();
            AppendValue(to.value, a[3], a[4]);
        }
        r.declarations.clear();
        for (int i = 0; i < nb_namespaces; ++i) r.declarations.emplace_back(namespaces[2 * i], namespaces[2 * i + 1]);
        p->scope_.insert(p->scope_.end(), r.declarations.begin(), r.declarations.end());
        p->sink_->Start(r, false);
        return;
    }
    for (int i = 0; i < nb_namespaces; ++i) p->raw_ns_.emplace_back(namespaces[2 * i], namespaces[2 * i + 1]);
    for (int i = 0; i < nb_attributes; ++i) {
        const xmlChar* const* a = attributes + 5 * i;  // local, prefix, uri, value, end of value
        const size_t begin = p->arena_.size();
        AppendValue(p->arena_, a[3], a[4]);
        p->raw_attributes_.push_back(RawAttribute{a[0], a[1], a[2], begin, p->arena_.size() - begin});
    }
    Event& e = p->Push(Event::kStart, line);
    e.name = local, e.prefix = prefix, e.uri = uri;
    e.begin = p->raw_attributes_.size() - static_cast<size_t>(nb_attributes), e.size = static_cast<size_t>(nb_attributes);
    e.ns_begin = static_cast<uint32_t>(p->raw_ns_.size()) - static_cast<uint32_t>(nb_namespaces);
    e.ns_size = static_cast<uint32_t>(nb_namespaces);
}

Pull::Event& Pull::Push(Event::Kind kind, int line) {
    Event& e = events_.emplace_back();
    e.kind = kind, e.line = line;
    return e;
}

void Pull::OnEnd(void* self, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* p = static_cast<Pull*>(self);
    p->open_.pop_back();
    p->run_ = 0;
    if (p->sink_) {
        const Element& r = *p->records_[static_cast<size_t>(p->depth_)];
        p->sink_->End(r);
        if (p->depth_ == p->sink_depth_) {  // the document's own end: the reader stands on it
            p->sink_ = nullptr;
            p->type_ = XML_READER_TYPE_END_ELEMENT;
            p->close_ = true;
        } else {
            p->Close();
        }
        return;
    }
    // The end of an element that nothing has followed yet makes its start an empty one.
    if (p->events_.size() > p->next_ && p->events_.back().kind == Event::kStart && !p->events_.back().empty)
        p->events_.back().empty = true;
    else p->Push(Event::kEnd, p->ParserLine());
}

void Pull::OnText(void* self, const xmlChar* text, int len) {
    auto* p = static_cast<Pull*>(self);
    if (p->sink_) {
        p->run_ += static_cast<size_t>(len);
        if (p->run_ > p->limits_.max_text) return p->TooLong();
        p->sink_->Text(std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(len)));
        return;
    }
    // Pieces of one text node arrive one after another: they make one event.
    if (p->events_.empty() || p->next_ == p->events_.size() || p->events_.back().kind != Event::kText)
        p->Push(Event::kText, p->ParserLine()).begin = p->arena_.size();
    Event& e = p->events_.back();
    if (e.size + static_cast<size_t>(len) > p->limits_.max_text) {
        p->events_.pop_back();
        return p->TooLong();
    }
    p->arena_.append(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
    e.size += static_cast<size_t>(len);
}

void Pull::TooLong() {
    const std::string name(open_.empty() ? std::string_view() : Str(open_.back()));
    const int line = ParserLine();
    Stop(ESOAPReadError(ErrorAt("Texto excede o tamanho máximo", name, line), name, line));
}

void Pull::OnComment(void* self, const xmlChar* text) {
    auto* p = static_cast<Pull*>(self);
    const std::string_view t = Str(text);
    p->run_ = 0;
    if (p->sink_) return p->sink_->Other("<!--", t, {}, "-->");
    Event& e = p->Push(Event::kComment, p->ParserLine());
    e.begin = p->arena_.size(), e.size = t.size();
    p->arena_ += t;
}

void Pull::OnPI(void* self, const xmlChar* target, const xmlChar* data) {
    auto* p = static_cast<Pull*>(self);
    const std::string_view t = Str(data);
    p->run_ = 0;
    if (p->sink_) return p->sink_->Other("<?", Str(target), t, "?>");
    Event& e = p->Push(Event::kPI, p->ParserLine());
    e.name = target, e.begin = p->arena_.size(), e.size = t.size();
    p->arena_ += t;
}

// A text event is complete once something follows it: the parser may still add to the last one.
bool Pull::Ready() const {
    if (next_ >= events_.size()) return false;
    return finished_ || next_ + 1 < events_.size() || events_.back().kind != Event::kText;
}

void Pull::Feed() {
    // Chunks of a size that keeps the parser's per-call work small against the events it yields.
    constexpr size_t kChunk = 4u << 10;
    const size_t n = std::min(kChunk, xml_.size() - fed_);
    const bool last = fed_ + n == xml_.size();
    xmlParseChunk(ctxt_, xml_.data() + fed_, static_cast<int>(n), last ? 1 : 0);
    fed_ += n;
    // Errors that libxml2 raises outside the parser (an encoding's) reach only the trap.
    if (trap_.HasError() || (last && !ctxt_->wellFormed)) StopMalformed();
    if (last || error_) finished_ = true;
}

// Drops what the reader has taken before the parser adds more: all of it, or all but a text
// whose end has not been parsed yet.
void Pull::Compact() {
    if (next_ + 1 == events_.size() && events_.back().kind == Event::kText) {
        Event open = events_.back();
        arena_.erase(0, open.begin);
        open.begin = 0;
        events_.assign(1, open);
    } else {
        events_.clear();
        arena_.clear();
    }
    raw_attributes_.clear(), raw_ns_.clear();
    next_ = 0;
}

Element& Pull::Record(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int line) {
    const size_t d = static_cast<size_t>(++depth_);
    if (records_.size() <= d) records_.push_back(std::make_unique<Element>());
    Element& r = *records_[d];
    r.name = local, r.prefix = prefix, r.uri = uri, r.line = line, r.depth = depth_;
    return r;
}

void Pull::Close() {
    scope_.resize(scope_.size() - records_[static_cast<size_t>(depth_)]->declarations.size());
    --depth_;
}

void Pull::Open(const Event& e) {
    Element& r = Record(e.name, e.prefix, e.uri, e.line);
    r.attribute_count = e.size;
    if (r.attributes.size() < e.size) r.attributes.resize(e.size);
    for (size_t i = 0; i < e.size; ++i) {
        const RawAttribute& a = raw_attributes_[e.begin + i];
        r.attributes[i].local = a.local, r.attributes[i].prefix = a.prefix, r.attributes[i].uri = a.uri;
        r.attributes[i].value.assign(arena_, a.begin, a.size);
    }
    r.declarations.assign(raw_ns_.begin() + e.ns_begin, raw_ns_.begin() + e.ns_begin + e.ns_size);
    scope_.insert(scope_.end(), r.declarations.begin(), r.declarations.end());
}

bool Pull::Advance() {
    if (close_) Close(), close_ = false;
    empty_ = false;
    if (!Ready() && !finished_) {
        Compact();
        do Feed();
        while (!Ready() && !finished_);
    }
    if (next_ >= events_.size()) {
        type_ = 0;
        return false;
    }
    Take(true);
    return true;
}

void Pull::Take(bool look_ahead) {
    const Event& e = events_[next_++];
    switch (e.kind) {
        case Event::kStart:
            type_ = XML_READER_TYPE_ELEMENT;
            Open(e);
            // An element whose end follows at once is empty: the reader never stands on its end tag.
            if (e.empty) {
                empty_ = close_ = true;
                return;
            }
            if (!look_ahead) return;
            if (next_ == events_.size() && !finished_) {
                Compact();
                do Feed();
                while (events_.empty() && !finished_);
            }
            if (next_ < events_.size() && events_[next_].kind == Event::kEnd) {
                ++next_;
                empty_ = close_ = true;
            }
            return;
        case Event::kEnd:
            type_ = XML_READER_TYPE_END_ELEMENT;
            close_ = true;
            return;
        case Event::kText:
            type_ = XML_READER_TYPE_TEXT;
            value_ = std::string_view(arena_).substr(e.begin, e.size);
            return;
        case Event::kComment:
            type_ = XML_READER_TYPE_COMMENT;
            value_ = std::string_view(arena_).substr(e.begin, e.size);
            return;
        case Event::kPI:
            type_ = XML_READER_TYPE_PROCESSING_INSTRUCTION;
            target_ = Str(e.name);
            value_ = std::string_view(arena_).substr(e.begin, e.size);
            return;
        case Event::kError: break;
    }
    throw *error_;
}

const std::string* Pull::Attribute(std::string_view uri, std::string_view local) const {
    const Element* n = Node();
    if (!n || type_ != XML_READER_TYPE_ELEMENT) return nullptr;
    for (size_t i = 0; i < n->attribute_count; ++i) {
        const Element::Attribute& a = n->attributes[i];
        if (Str(a.local) == local && Str(a.uri) == uri) return &a.value;
    }
    return nullptr;
}

const xmlChar* Pull::LookupNamespace(std::string_view prefix) const {
    if (prefix == "xml") return XML_XML_NAMESPACE;
    for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
        if (Str(it->first) == prefix) return it->second && *it->second ? it->second : nullptr;
    return nullptr;
}

const Element* Pull::Root() {
    do {
        if (!Advance()) throw ESOAPReadError("XML sem elemento raiz na linha " + std::to_string(ParserLine()), "", ParserLine());
    } while (Type() != XML_READER_TYPE_ELEMENT);
    return Node();
}

void Pull::Malformed() {
    const Element* n = Node();
    throw detail::Malformed(trap_, n ? Str(n->name) : std::string_view(), ParserLine());
}

void Pull::Fail(const std::string& what, const Element* node, const std::string& after) {
    std::string name = node ? std::string(Str(node->name)) : std::string();
    const int line = node ? Line(node) : ParserLine();
    throw ESOAPReadError(ErrorAt(what, name, line) + after, name, line);
}

std::shared_ptr<XMLDocument> Pull::Document() {
    const Element* root = Node();
    std::shared_ptr<XMLDocument> d(new XMLDocument());
    d->root_name_ = Str(root->name);
    d->root_ns_ = root->Namespace();
    // The document is at most what is left of the message, give or take its escapes: room for that
    // is taken at once (pages are touched only as they fill), so the text is never copied to grow.
    const long consumed = xmlByteConsumed(ctxt_);
    if (consumed >= 0 && static_cast<size_t>(consumed) < xml_.size()) {
        const size_t left = xml_.size() - static_cast<size_t>(consumed);
        d->xml_.reserve(left + left / 8 + (64u << 10));  // the parser has read ahead of the reader
    }
    DocumentText text(d->xml_, *this, d->unbound_);
    text.Start(*root, true);
    if (error_) throw *error_;
    if (Empty()) {
        text.End(*root);
        text.Finish();
        return d;
    }
    const int base = depth_;
    // What the parser has queued already comes through the queue; an element whose end is not
    // queued yet is closed as empty or not when its end arrives.
    while (Ready()) {
        if (close_) Close(), close_ = false;
        empty_ = false;
        Take(false);
        switch (type_) {
            case XML_READER_TYPE_ELEMENT:
                text.Start(*Node(), false);
                if (error_) throw *error_;
                if (empty_) text.End(*Node());
                break;
            case XML_READER_TYPE_END_ELEMENT:
                text.End(*Node());
                if (depth_ == base) {
                    text.Finish();
                    return d;
                }
                break;
            case XML_READER_TYPE_TEXT: text.Text(value_); break;
            case XML_READER_TYPE_COMMENT: text.Other("<!--", value_, {}, "-->"); break;
            case XML_READER_TYPE_PROCESSING_INSTRUCTION: text.Other("<?", target_, value_, "?>"); break;
            default: break;
        }
    }
    if (finished_) Malformed();
    // The rest goes from the parser straight into the text, without a queue, until the document's
    // end tag: a dense part costs no more than its parse. A text the parser is still in goes first.
    if (close_) Close(), close_ = false;
    run_ = 0;
    if (next_ < events_.size()) {
        text.Text(std::string_view(arena_).substr(events_[next_].begin, events_[next_].size));
        run_ = events_[next_].size;
        next_ = events_.size();
    }
    Compact();
    struct Sink {
        Pull& p;
        ~Sink() { p.sink_ = nullptr; }
    } sink{*this};
    sink_ = &text, sink_depth_ = base;
    while (sink_) {
        if (error_) throw *error_;
        if (finished_) Malformed();
        Feed();
        if (d->xml_.size() > limits_.max_bytes)
            throw ESOAPReadError("XML excede o tamanho máximo na linha " + std::to_string(ParserLine()), "", ParserLine());
    }
    text.Finish();
    if (d->xml_.capacity() > 2 * d->xml_.size() + 4096) d->xml_.shrink_to_fit();
    return d;
}

}  // namespace detail

std::shared_ptr<XMLDocument> XMLDocument::LoadXML(std::string_view text, const ReadLimits& limits) {
    detail::Pull pull(text, limits);
    pull.Root();
    std::shared_ptr<XMLDocument> d = pull.Document();
    while (pull.Advance()) {  // what follows the root: only comments and processing instructions
    }
    return d;
}

}  // namespace soap
