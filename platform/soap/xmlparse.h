// The runtime's one way of turning outside XML text into libxml2 input: DTDs and entity
// references stop the parse, nothing is fetched, libxml2 never prints, and errors never quote the
// input's bytes. Internal to platform/soap.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/soap/xmldocument.h"

namespace soap::detail {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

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

// Throws ESOAPReadError for text over limits.max_bytes, a DTD or entity, malformed XML, or a
// document past the element or depth limit (counted while libxml2 parses, stopping at the first).
DocPtr ParseHardened(std::string_view xml, const ReadLimits& limits);

// A document of its own from the subtree at `node` of a parsed message: the namespaces in scope at
// the node are declared on the copy's root (attribute values may name them), the copy is written
// out and read back through ParseHardened.
std::shared_ptr<XMLDocument> DocumentFromNode(xmlNode* node, const ReadLimits& limits);

}  // namespace soap::detail
