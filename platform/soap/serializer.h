// Document-style XML for contract objects, walking the remotable-type registry: writing an object
// under its class's XML name and namespace, reading one back into its declared class, and a
// printable description that never shows secret members.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/soap/remotable.h"
#include "platform/soap/typeinfo.h"
#include "platform/soap/xmldocument.h"

namespace soap {

// What a read took as it stood but a write of the same object would refuse: the required,
// non-nillable members the message did not carry, as "Class.Member" in reading order.
struct ReadReport {
    std::vector<std::string> missing_required;
};

// Throws ESOAPWriteError for a member that cannot be written validly (a required, non-nillable
// object member without value, an enumeration byte out of range, a class not registered, a string
// that is not valid UTF-8 or holds a character XML 1.0 cannot carry).
std::string WriteXml(const TRemotable& obj);

// Reads a message whose root is an element of `expected` (its XML name and namespace); throws
// ESOAPReadError naming the element and line. Nothing is leaked on failure. A data-set result
// holds its schema (an IXMLDocument member with the flag ref) followed by the data set's rows:
// once the schema is read, elements that match none of the class's later members are skipped
// unread; the schema itself is kept as a document of its own, its text written out as it is read
// and counted into the limits.
// The result belongs to the caller, also while a DataContext is active.
std::unique_ptr<TRemotable> ReadXml(std::string_view xml, const TypeInfo& expected, const ReadLimits& limits = {},
                                    ReadReport* report = nullptr);

template <class T>
std::unique_ptr<T> ReadXmlAs(std::string_view xml, const ReadLimits& limits = {}, ReadReport* report = nullptr) {
    auto obj = ReadXml(xml, T::StaticType(), limits, report);
    return std::unique_ptr<T>(static_cast<T*>(obj.release()));
}

// "Class{Member=value, ...}" with the members that would be written; secret members read "***".
std::string Describe(const TRemotable& obj);

// Deep equality of two objects by their members (presence flags included).
bool Equal(const TRemotable& a, const TRemotable& b);

}  // namespace soap
