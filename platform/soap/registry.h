// The two process-wide registries of the SOAP runtime: the invocation registry (port types and
// their operations) and the remotable-type registry (classes, enumerations, arrays). Entries are
// keyed by descriptor; each registry serializes its own calls.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/soap/typeinfo.h"

namespace soap {

enum TInvokeOption : uint8_t { ioDefault = 0, ioDocument = 1, ioLiteral = 2, ioHasDefaultSOAPAction = 4 };
enum TObjMultiOptions : uint8_t { ocDefault = 0, ocMultiRef = 1, ocNoMultiRef = 2 };

// "[Key="value", Key2="value2"]" → pairs; empty text → none. Malformed text yields nothing.
std::vector<std::pair<std::string, std::string>> ParseOptionString(std::string_view text);
std::string OptionValue(std::string_view option_string, std::string_view key);

struct ParamEntry {
    std::string name, ext_name, option, ns;  // ns: the Namespace key of the option string
    uint16_t flags = 0;
};
struct MethodEntry {
    std::string name, ext_name, option, return_name;
    uint16_t flags = 0;
    std::vector<ParamEntry> params;  // in order of first mention
    const ParamEntry* Param(std::string_view name) const;
};
struct InterfaceEntry {
    const InterfaceInfo* info = nullptr;
    std::string ns, wsdl_encoding, documentation, ext_name, soap_action;
    bool has_ns = false, has_default_action = false;
    uint8_t invoke_options = 0;
    std::vector<MethodEntry> methods;  // in order of first mention
    const MethodEntry* Method(std::string_view name) const;
};

class TInvokableClassRegistry {
public:
    void RegisterInterface(const InterfaceInfo& intf, std::string_view ns, std::string_view wsdl_encoding,
                           std::string_view doc = {}, std::string_view ext_name = {});
    void RegisterDefaultSOAPAction(const InterfaceInfo& intf, std::string_view action_template);
    void RegisterInvokeOptions(const InterfaceInfo& intf, TInvokeOption option);
    void RegisterMethodInfo(const InterfaceInfo& intf, std::string_view method, std::string_view ext_name,
                            std::string_view option, uint16_t flags);
    void RegisterParamInfo(const InterfaceInfo& intf, std::string_view method, std::string_view param,
                           std::string_view ext_name, std::string_view option, uint16_t flags);

    // Copies of entries (none when unregistered).
    std::optional<InterfaceEntry> Interface(const InterfaceInfo& intf) const;
    std::optional<InterfaceEntry> InterfaceByGuid(std::string_view guid) const;
    // The operation's SOAP action: the template with "%operationName%" replaced; "" without one.
    std::string SOAPAction(const InterfaceInfo& intf, std::string_view method) const;
    std::string ReturnName(const InterfaceInfo& intf, std::string_view method) const;
    size_t InterfaceCount() const;
    std::vector<InterfaceEntry> Interfaces() const;  // copies, in registration order
    // Whether the module registered port types and none of them is document-style: its types then
    // travel only in RPC or HTTP messages, which this runtime does not write or read.
    bool ModuleIsRpcOnly(std::string_view module) const;
    size_t CallCount() const;  // registration calls that recorded something
    std::string Dump() const;

private:
    InterfaceEntry* Find(const InterfaceInfo& intf);
    mutable std::mutex mutex_;
    std::vector<InterfaceEntry> entries_;
    size_t calls_ = 0;
};

struct RemTypeEntry {
    const TypeInfo* info = nullptr;
    std::string uri, name, ext_name;
    bool is_scalar = false, is_class = false;
    uint8_t multi_ref = ocDefault;
    std::vector<std::pair<std::string, std::string>> ext_props;  // (member, external name)
    const std::string& XmlName() const { return ext_name.empty() ? name : ext_name; }
};

class TRemotableTypeRegistry {
public:
    void RegisterXSClass(const TypeInfo& cls, std::string_view uri, std::string_view name = {},
                         std::string_view ext_name = {}, bool is_scalar = false,
                         TObjMultiOptions multi_ref = ocDefault);
    void RegisterXSInfo(const TypeInfo& info, std::string_view uri, std::string_view name = {},
                        std::string_view ext_name = {});
    void RegisterExternalPropName(const TypeInfo& cls, std::string_view member, std::string_view ext_name);

    std::optional<RemTypeEntry> Entry(const TypeInfo& info) const;
    // The first type registered under (namespace, XML name).
    const TypeInfo* Find(std::string_view uri, std::string_view xml_name) const;
    // The member's external name: first pair on the class, else on its parents, else the name.
    std::string ExternalPropName(const TypeInfo& cls, std::string_view member) const;
    // The ArrayItemName option of the member's external name, if any.
    std::string ArrayItemName(const TypeInfo& cls, std::string_view member) const;
    size_t EntryCount() const;
    std::vector<RemTypeEntry> Entries() const;  // copies, in registration order
    size_t CallCount() const;
    std::string Dump() const;

    // Resolved data the serializer needs per type, read under the lock in one go.
    struct Resolved {
        std::string uri, xml_name;
    };
    bool Resolve(const TypeInfo& info, Resolved& out) const;

private:
    mutable std::mutex mutex_;
    std::vector<RemTypeEntry> entries_;
    std::map<const TypeInfo*, size_t> by_info_;
    std::map<std::pair<std::string, std::string>, size_t, std::less<>> by_xml_;
    size_t calls_ = 0;
};

// Global accessors: the registries live inside the library that links the runtime.
TInvokableClassRegistry& InvRegistry();
TRemotableTypeRegistry& RemTypeRegistry();

}  // namespace soap
