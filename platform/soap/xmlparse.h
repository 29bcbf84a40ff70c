// The runtime's one way of turning outside XML text into libxml2 input: DTDs and entity
// references stop the parse, nothing is fetched, libxml2 never prints, and errors never quote the
// input's bytes. Internal to platform/soap.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/soap/xmldocument.h"

namespace soap::detail {

// Options of every parse: no network, CDATA as text, line numbers past 65,535.
inline constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                                     XML_PARSE_BIG_LINES;

// While alive, libxml2's errors on this thread come here instead of stderr (an encoding error
// would print the bytes of a password). Keeps the last error's text and line.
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
[[noreturn]] void ThrowMalformed(const ErrorTrap& trap, const char* element);

struct ReaderFree {
    void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

inline std::string_view Str(const xmlChar* s) {
    return s ? std::string_view(reinterpret_cast<const char*>(s)) : std::string_view();
}

// A message pulled node by node through libxml2's text reader: only the node being read and its
// ancestors are in memory, and the element and depth limits are checked as each element arrives.
// Text over limits.max_bytes, a DTD and overfull start tags are refused before libxml2 sees them.
class Pull {
public:
    Pull(std::string_view xml, const ReadLimits& limits);
    Pull(const Pull&) = delete;
    Pull& operator=(const Pull&) = delete;

    xmlTextReader* Get() { return r_.get(); }
    const ReadLimits& Limits() const { return limits_; }
    // Moves to the next node; false at the end of the message. A parse error stops the read with
    // libxml2's reason; a document type or entity reference (possible only in a multi-byte
    // encoding the byte scan cannot see) is refused as such.
    bool Advance();
    int Type() const { return type_; }  // of the node the reader stands on
    xmlNode* Node() { return xmlTextReaderCurrentNode(r_.get()); }
    bool Empty() { return xmlTextReaderIsEmptyElement(r_.get()) == 1; }
    // Moves to the root element and counts it.
    xmlNode* Root();
    int Line(xmlNode* node);
    [[noreturn]] void Malformed();
    [[noreturn]] void Fail(const std::string& what, xmlNode* node);
    void Count(xmlNode* node, int depth);

    // The element the reader stands on (at `depth`), through its end tag, as a document of its own,
    // written out as it is read: no tree of it is ever built. The namespaces its names and its
    // attribute values ("tns:Linha") take from outside are declared on its root.
    std::shared_ptr<XMLDocument> Document(int depth);

private:
    bool Step();  // Advance without telling the node's type
    const ReadLimits& limits_;
    size_t size_;  // of the whole message
    ErrorTrap trap_;  // before the reader: it outlives every libxml2 call
    std::unique_ptr<xmlTextReader, ReaderFree> r_;
    int type_ = 0;
    size_t elements_ = 0;
};

}  // namespace soap::detail
