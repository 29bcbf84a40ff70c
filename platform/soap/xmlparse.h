// The runtime's one way of turning outside XML text into a libxml2 tree: DTDs and entity
// references stop the parse, nothing is fetched, and errors never quote the input's bytes.
// Internal to platform/soap.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <string_view>

#include "platform/soap/xmldocument.h"

namespace soap::detail {

struct DocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

// Throws ESOAPReadError for text over limits.max_bytes, a DTD or entity, or malformed XML.
DocPtr ParseHardened(std::string_view xml, const ReadLimits& limits);

}  // namespace soap::detail

namespace soap::detail {

// A document of its own from the subtree at `node` of a parsed message: the namespaces in scope at
// the node are declared on the copy's root (attribute values may name them), the copy is written
// out and read back through ParseHardened.
std::shared_ptr<XMLDocument> DocumentFromNode(xmlNode* node, const ReadLimits& limits);

}  // namespace soap::detail
