// An XML document held by counted reference, as a data-set result holds its schema part, and the
// limits every XML read of the runtime obeys. A document's text gets in only through the hardened
// parser: no DTD, no entities, no network, bounded in size, depth, element and attribute count.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace soap {

namespace detail {
class Pull;
}

struct ReadLimits {
    size_t max_bytes = 64u << 20;      // whole message
    int max_depth = 64;                // element nesting
    size_t max_elements = 4u << 20;    // elements in the message
    size_t max_text = 4u << 20;        // text of one element
    size_t max_attributes = 64;        // attributes of one start tag, namespace declarations included
    size_t max_namespaces = 32;        // namespace declarations of one start tag
    // Distinct names in the message, schema parts included: element and attribute names (local
    // names and prefixes) together, and namespace URIs. Each contract module's own names are counted
    // when it is built and must stay below these.
    size_t max_names = 10000;
    size_t max_namespace_uris = 1000;
};

class XMLDocument {
public:
    // Parses `text` (one root element, optionally an XML declaration); throws ESOAPReadError on
    // malformed or hostile input or when a limit is passed.
    static std::shared_ptr<XMLDocument> LoadXML(std::string_view text, const ReadLimits& limits = {});

    // The root element as text, with the namespace declarations it needs and no XML declaration.
    const std::string& XML() const { return xml_; }
    const std::string& RootName() const { return root_name_; }       // local name
    const std::string& RootNamespace() const { return root_ns_; }    // "" without one
    // Prefixes that attribute values use as qualified names ("xsi:Linha") without a declaration in
    // scope where the document was read: a writer must not bring one into the document's scope, or
    // the next read would see a different document.
    const std::vector<std::string>& UnboundPrefixes() const { return unbound_; }

private:
    friend class detail::Pull;  // builds a document as the reader streams it
    XMLDocument() = default;
    std::string xml_, root_name_, root_ns_;
    std::vector<std::string> unbound_;
};

// The member type of a schema part: the document lives while any reference to it does.
using IXMLDocument = std::shared_ptr<XMLDocument>;

}  // namespace soap
