// Document-style XML for contract objects, walking the remotable-type registry: writing an object
// under its class's XML name and namespace, reading one back into its declared class, and a
// printable description that never shows secret members.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/soap/remotable.h"
#include "platform/soap/typeinfo.h"

namespace soap {

struct ReadLimits {
    size_t max_bytes = 64u << 20;      // whole message
    int max_depth = 64;                // element nesting
    size_t max_elements = 4u << 20;    // elements in the message
    size_t max_text = 4u << 20;        // text of one element
};

// Throws ESOAPWriteError for a member that cannot be written validly (a required, non-nillable
// object member without value, an enumeration byte out of range, a class not registered).
std::string WriteXml(const TRemotable& obj);

// Reads a message whose root is an element of `expected` (its XML name and namespace); throws
// ESOAPReadError naming the element and line. Nothing is leaked on failure.
std::unique_ptr<TRemotable> ReadXml(std::string_view xml, const TypeInfo& expected, const ReadLimits& limits = {});

template <class T>
std::unique_ptr<T> ReadXmlAs(std::string_view xml, const ReadLimits& limits = {}) {
    auto obj = ReadXml(xml, T::StaticType(), limits);
    return std::unique_ptr<T>(static_cast<T*>(obj.release()));
}

// "Class{Member=value, ...}" with the members that would be written; secret members read "***".
std::string Describe(const TRemotable& obj);

// Deep equality of two objects by their members (presence flags included).
bool Equal(const TRemotable& a, const TRemotable& b);

}  // namespace soap
