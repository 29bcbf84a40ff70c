// The runtime's one way of turning outside XML text into libxml2 input: DTDs and entity
// references stop the parse, nothing is fetched, libxml2 never prints, and errors never quote the
// input's bytes. Internal to platform/soap.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlerror.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/soap/errors.h"
#include "platform/soap/xmldocument.h"

namespace soap::detail {

// Options of every parse: no network, CDATA as text, line numbers past 65,535.
inline constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                                     XML_PARSE_BIG_LINES;

// While alive, libxml2's errors on this thread come here instead of stderr (an encoding error
// would print the bytes of a password). Keeps the first error's text and line.
class ErrorTrap {
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool HasError() const { return has_error_; }
    int Line() const { return line_; }
    // The parser's text without the quoted bytes of an encoding error.
    const std::string& Message() const { return message_; }
    // Takes an error of libxml2's (warnings are ignored); true if it is the first one.
    bool Record(const xmlError* error);

private:
    static void Handler(void* self, xmlError* error);
    static void Generic(void* self, const char* format, ...);
    xmlStructuredErrorFunc previous_;
    void* previous_context_;
    xmlGenericErrorFunc previous_generic_;
    void* previous_generic_context_;
    bool has_error_ = false;
    int line_ = 0;
    std::string message_;
};

// Before libxml2 reads the text: refuses a start tag with more attributes or namespace
// declarations than the limits allow (libxml2 checks repeated attributes pairwise, so a tag of
// 100,000 attributes would take minutes) and any document type declaration. One pass, linear.
void PreScan(std::string_view xml, const ReadLimits& limits);

// The error of a message that is not well-formed, in the runtime's words.
ESOAPReadError Malformed(const ErrorTrap& trap, std::string_view element, int reached);

inline std::string_view Str(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

class DocumentText;

// An element as the reader met it. Names point into the parser's dictionary and live as long as
// the Pull; the record itself is reused by the next element at the same depth.
struct Element {
    struct Attribute {
        const xmlChar* local;
        const xmlChar* uri;  // nullptr: no namespace
        const xmlChar* prefix;
        std::string value;
    };
    const xmlChar* name = nullptr;  // local name
    const xmlChar* prefix = nullptr;
    const xmlChar* uri = nullptr;   // nullptr: no namespace
    int line = 0;
    int depth = 0;
    std::vector<Attribute> attributes;  // the first `attribute_count` are this element's
    size_t attribute_count = 0;
    std::vector<std::pair<const xmlChar*, const xmlChar*>> declarations;  // (prefix, uri) made here

    std::string_view Namespace() const { return Str(uri); }
};

// A message read through libxml2's SAX2 push parser, a chunk at a time as the reader asks for
// more: only the events of the last chunk and the open elements are in memory. The element,
// depth and text limits are checked as the parser reports each node, and the parse stops at the
// first one passed. Text over limits.max_bytes, a DTD and overfull start tags are refused before
// libxml2 sees them.
class Pull {
public:
    Pull(std::string_view xml, const ReadLimits& limits);
    ~Pull();
    Pull(const Pull&) = delete;
    Pull& operator=(const Pull&) = delete;

    const ReadLimits& Limits() const { return limits_; }
    // Moves to the next node; false at the end of the message. A parse error stops the read with
    // libxml2's reason, a passed limit with the limit's; a document type or entity declaration
    // (possible only in a multi-byte encoding the byte scan cannot see) is refused as such.
    bool Advance();
    int Type() const { return type_; }  // XML_READER_TYPE_* of the node the reader stands on
    // The element the reader stands on (at its start or end tag), or the one holding its text.
    const Element* Node() const { return depth_ > 0 ? records_[static_cast<size_t>(depth_)].get() : nullptr; }
    // Whether the element just started has no content: no end tag will follow.
    bool Empty() const { return empty_; }
    int Depth() const { return depth_; }
    // The text of a text node, comment or processing instruction the reader stands on.
    std::string_view Value() const { return value_; }
    std::string_view Target() const { return target_; }  // of a processing instruction
    // An attribute of the element the reader stands on at its start tag.
    const std::string* Attribute(std::string_view uri, std::string_view local) const;
    // The namespace `prefix` ("" for the default one) stands for where the reader is; nullptr
    // when it is not declared.
    const xmlChar* LookupNamespace(std::string_view prefix) const;
    // Moves to the root element.
    const Element* Root();
    int Line(const Element* node) const { return node ? node->line : 0; }
    [[noreturn]] void Malformed();
    // `what` at `node` and its line, followed by `after` (where in the message it stands).
    [[noreturn]] void Fail(const std::string& what, const Element* node, const std::string& after = {});
    // The line the parser has reached (1 before it has read anything).
    int ParserLine() const;
    // Counts a name that is not one of the parser's (an attribute value's prefix) into the limit of
    // distinct names; false, with the parse stopped, when that passes the limit.
    bool CountExtraName(const Element* where);

    // The element the reader stands on, through its end tag, as a document of its own,
    // written out as it is read: no tree of it is ever built. The namespaces its names and its
    // attribute values ("tns:Linha") take from outside are declared on its root.
    std::shared_ptr<XMLDocument> Document();

private:
    // What the parser reported, kept until the reader takes it. Names are the dictionary's.
    struct Event {
        enum Kind : uint8_t { kStart, kEnd, kText, kComment, kPI, kError };
        Kind kind;
        bool empty;  // start: its end tag followed at once and has no event of its own
        uint32_t ns_begin, ns_size;  // start: declarations in raw_ns_
        int line;
        const xmlChar* name;  // element local name, PI target
        const xmlChar* prefix;
        const xmlChar* uri;
        size_t begin, size;  // text: bytes in arena_; start: attributes in raw_attributes_
    };
    Event& Push(Event::Kind kind, int line);
    struct RawAttribute {
        const xmlChar* local;
        const xmlChar* prefix;
        const xmlChar* uri;
        size_t begin, size;  // value in arena_
    };

    static void OnStart(void* self, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
                        const xmlChar** namespaces, int nb_attributes, int nb_defaulted, const xmlChar** attributes);
    static void OnEnd(void* self, const xmlChar* local, const xmlChar* prefix, const xmlChar* uri);
    static void OnText(void* self, const xmlChar* text, int len);
    static void OnComment(void* self, const xmlChar* text);
    static void OnPI(void* self, const xmlChar* target, const xmlChar* data);
    static void OnSubset(void* self, const xmlChar* name, const xmlChar* external_id, const xmlChar* system_id);
    static void OnEntity(void* self, const xmlChar* name, int type, const xmlChar* public_id, const xmlChar* system_id,
                         xmlChar* content);
    static void OnError(void* self, xmlError* error);

    // The parse ends here with `error`, reported when the reader reaches this point.
    void Stop(ESOAPReadError error);
    void StopMalformed();
    // Counts the names of a start tag into the limits of distinct names and namespaces; the error
    // text of the limit passed, or nullptr.
    const char* CountNames(const xmlChar* local, const xmlChar* prefix, int nb_namespaces, const xmlChar** namespaces,
                           int nb_attributes, const xmlChar** attributes);
    void CountName(const xmlChar* name);
    bool Ready() const;  // the next event is complete
    void Feed();         // one more chunk to the parser
    // Moves to the next queued event; `look_ahead`: parses on to tell whether an element is empty.
    void Take(bool look_ahead);
    void Compact();
    void Open(const Event& e);
    Element& Record(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, int line);  // opens depth_ + 1
    void Close();  // of the element at depth_
    void TooLong();

    const ReadLimits& limits_;
    std::string_view xml_;
    size_t fed_ = 0;
    bool finished_ = false;  // no more events will come
    ErrorTrap trap_;         // before the parser: it outlives every libxml2 call
    xmlParserCtxt* ctxt_ = nullptr;

    // Producer side: what the parser has reported and the reader not yet taken.
    std::vector<Event> events_;
    std::vector<RawAttribute> raw_attributes_;
    std::vector<std::pair<const xmlChar*, const xmlChar*>> raw_ns_;
    std::string arena_;
    std::vector<const xmlChar*> open_;  // names of the elements open in the parser
    size_t elements_ = 0;
    // Distinct names and namespace URIs met so far: the parser's dictionary holds each once, so its
    // pointers stand for them. `recent_` spares the set the names that repeat tag after tag.
    std::unordered_set<const xmlChar*> names_, uris_;
    size_t extra_names_ = 0;
    const xmlChar* recent_[64] = {};
    std::optional<ESOAPReadError> error_;
    size_t run_ = 0;  // bytes of the text node being parsed, when they go straight to sink_
    DocumentText* sink_ = nullptr;  // the document part the parser writes into, without events
    int sink_depth_ = 0;            // its root's depth

    // Reader side.
    size_t next_ = 0;  // in events_
    int type_ = 0;
    int depth_ = 0;
    bool empty_ = false;
    bool close_ = false;  // the element at depth_ ends when the reader moves on
    std::string_view value_, target_;
    std::vector<std::unique_ptr<Element>> records_;  // by depth
    std::vector<std::pair<const xmlChar*, const xmlChar*>> scope_;  // declarations in scope, innermost last
};

}  // namespace soap::detail
