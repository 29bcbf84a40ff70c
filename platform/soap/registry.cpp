// The invocation registry and the remotable-type registry, with their look-ups.
#include "platform/soap/registry.h"

#include <sstream>

namespace soap {

// Strips the brackets, then reads key="value" items split by spaces or commas. For example,
// `[ReturnName="r", Namespace="urn:x"]` gives ("ReturnName","r") and ("Namespace","urn:x"). A key
// is taken verbatim up to '=', and a value ends at the next quote.
std::vector<std::pair<std::string, std::string>> ParseOptionString(std::string_view s) {
    std::vector<std::pair<std::string, std::string>> out;
    // Text shorter than two characters, including empty text, or text without both brackets, gives
    // no pairs.
    if (s.size() < 2 || s.front() != '[' || s.back() != ']') return out;
    s = s.substr(1, s.size() - 2);
    size_t i = 0;
    // A separator after the last pair leaves no '=' to find, so the whole text is rejected.
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',')) ++i;
        size_t eq = s.find('=', i);
        // Any item without `="` or without a closing quote discards every pair read so far.
        if (eq == std::string_view::npos || eq + 1 >= s.size() || s[eq + 1] != '"') return {};
        size_t close = s.find('"', eq + 2);
        if (close == std::string_view::npos) return {};
        out.emplace_back(std::string(s.substr(i, eq - i)), std::string(s.substr(eq + 2, close - eq - 2)));
        i = close + 1;
    }
    return out;
}

std::string OptionValue(std::string_view option_string, std::string_view key) {
    // The first matching key wins. A missing key and an empty value both give "".
    for (auto& [k, v] : ParseOptionString(option_string))
        if (k == key) return v;
    return {};
}

const ParamEntry* MethodEntry::Param(std::string_view n) const {
    for (auto& p : params)
        if (p.name == n) return &p;
    return nullptr;
}

const MethodEntry* InterfaceEntry::Method(std::string_view n) const {
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

// ---- invocation registry ----

InterfaceEntry* TInvokableClassRegistry::Find(const InterfaceInfo& intf) {
    // An interface is identified by its descriptor's address, not by name or GUID.
    for (auto& e : entries_)
        if (e.info == &intf) return &e;
    return nullptr;
}

void TInvokableClassRegistry::RegisterInterface(const InterfaceInfo& intf, std::string_view ns,
                                                std::string_view wsdl_encoding, std::string_view doc,
                                                std::string_view ext_name) {
    std::lock_guard lock(mutex_);
    // A repeated registration is neither applied nor counted in calls_.
    if (Find(intf)) return;  // a port type registered once stays as it is
    InterfaceEntry e;
    e.info = &intf;
    // has_ns is set even when `ns` is empty.
    e.ns = ns, e.has_ns = true, e.wsdl_encoding = wsdl_encoding, e.documentation = doc, e.ext_name = ext_name;
    entries_.push_back(std::move(e));
    ++calls_;
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const InterfaceInfo& intf, std::string_view tmpl) {
    std::lock_guard lock(mutex_);
    // Like the method and parameter calls, this does nothing unless RegisterInterface ran first
    // for the same descriptor.
    if (auto* e = Find(intf)) {
        e->soap_action = tmpl, e->has_default_action = true;
        e->invoke_options |= ioHasDefaultSOAPAction;
        ++calls_;
    }
}

void TInvokableClassRegistry::RegisterInvokeOptions(const InterfaceInfo& intf, TInvokeOption option) {
    std::lock_guard lock(mutex_);
    // Options are only ever added by OR; no call clears a bit.
    if (auto* e = Find(intf)) e->invoke_options |= option, ++calls_;
}

void TInvokableClassRegistry::RegisterMethodInfo(const InterfaceInfo& intf, std::string_view method,
                                                 std::string_view ext_name, std::string_view option,
                                                 uint16_t flags) {
    std::lock_guard lock(mutex_);
    auto* e = Find(intf);
    if (!e) return;
    // A method entry is created by whichever comes first, method info or parameter info, so the
    // two may be registered in either order.
    MethodEntry* m = const_cast<MethodEntry*>(e->Method(method));
    if (!m) {
        e->methods.emplace_back();
        m = &e->methods.back();
        m->name = method;
    }
    // Method registration replaces every field, flags included, and return_name is derived again
    // from the new option string.
    m->ext_name = ext_name, m->option = option, m->flags = flags;  // replaces what was there
    m->return_name = OptionValue(option, "ReturnName");
    ++calls_;
}

void TInvokableClassRegistry::RegisterParamInfo(const InterfaceInfo& intf, std::string_view method,
                                                std::string_view param, std::string_view ext_name,
                                                std::string_view option, uint16_t flags) {
    std::lock_guard lock(mutex_);
    auto* e = Find(intf);
    if (!e) return;
    MethodEntry* m = const_cast<MethodEntry*>(e->Method(method));
    if (!m) {
        e->methods.emplace_back();
        m = &e->methods.back();
        m->name = method;
    }
    ParamEntry* p = const_cast<ParamEntry*>(m->Param(param));
    if (!p) {
        m->params.emplace_back();
        p = &m->params.back();
        p->name = param;
    }
    // The external name and option are replaced, but flags are OR-ed: registering flags 1 and then
    // 2 leaves 3.
    p->ext_name = ext_name, p->option = option;
    p->ns = OptionValue(option, "Namespace");
    p->flags |= flags;  // parameter flags accumulate
    ++calls_;
}

// A copy is returned, so the caller holds nothing that points into entries_ once the lock is
// released.
std::optional<InterfaceEntry> TInvokableClassRegistry::Interface(const InterfaceInfo& intf) const {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_)
        if (e.info == &intf) return e;
    return std::nullopt;
}

// When several interfaces share a GUID, the first registered is returned.
std::optional<InterfaceEntry> TInvokableClassRegistry::InterfaceByGuid(std::string_view guid) const {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_)
        if (guid == e.info->guid) return e;
    return std::nullopt;
}

std::string TInvokableClassRegistry::SOAPAction(const InterfaceInfo& intf, std::string_view method) const {
    std::lock_guard lock(mutex_);
    for (auto& e : entries_) {
        // An interface without a default action gives "".
        if (e.info != &intf || !e.has_default_action) continue;
        std::string s = e.soap_action;
        const std::string key = "%operationName%";
        // The search resumes after the inserted name, so a method name that contains the
        // placeholder is not expanded again. For example, "urn:svc#%operationName%" with "Get"
        // gives "urn:svc#Get".
        for (size_t pos = s.find(key); pos != std::string::npos; pos = s.find(key, pos + method.size()))
            s.replace(pos, key.size(), method);
        return s;
    }
    return {};
}

std::string TInvokableClassRegistry::ReturnName(const InterfaceInfo& intf, std::string_view method) const {
    std::lock_guard lock(mutex_);
    // A known interface without the method falls through to "".
    for (auto& e : entries_)
        if (e.info == &intf)
            if (auto* m = e.Method(method)) return m->return_name;
    return {};
}

size_t TInvokableClassRegistry::InterfaceCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::vector<InterfaceEntry> TInvokableClassRegistry::Interfaces() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

// A module with two RPC-style interfaces gives true, one document-style interface gives false, and
// a module with none gives false.
bool TInvokableClassRegistry::ModuleIsRpcOnly(std::string_view module) const {
    std::lock_guard lock(mutex_);
    bool any = false;
    for (const InterfaceEntry& e : entries_) {
        if (std::string_view(e.info->module) != module) continue;
        any = true;
        if (e.info->style == PortStyle::Document) return false;
    }
    return any;
}

size_t TInvokableClassRegistry::CallCount() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Writes one line per interface, with methods indented two spaces and parameters four. Invoke
// options print as a number.
std::string TInvokableClassRegistry::Dump() const {
    std::lock_guard lock(mutex_);
    std::ostringstream os;
    for (auto& e : entries_) {
        os << "interface " << e.info->module << "." << e.info->name << " " << e.info->guid << " ns=" << e.ns
           << " enc=" << e.wsdl_encoding << " action=" << e.soap_action << " opts=" << int(e.invoke_options) << "\n";
        for (auto& m : e.methods) {
            os << "  method " << m.name << " ext=" << m.ext_name << " " << m.option << " flags=" << m.flags << "\n";
            for (auto& p : m.params)
                os << "    param " << p.name << " ext=" << p.ext_name << " " << p.option << " flags=" << p.flags << "\n";
        }
    }
    return os.str();
}

// ---- remotable-type registry ----

void TRemotableTypeRegistry::RegisterXSClass(const TypeInfo& cls, std::string_view uri, std::string_view name,
                                             std::string_view ext_name, bool is_scalar,
                                             TObjMultiOptions multi_ref) {
    std::lock_guard lock(mutex_);
    // Later registrations of a class are ignored and not counted.
    if (by_info_.count(&cls)) return;  // a class keeps its first registration
    RemTypeEntry e;
    // An empty name falls back to the descriptor's own name.
    e.info = &cls, e.uri = uri, e.name = name.empty() ? std::string_view(cls.name) : name, e.ext_name = ext_name;
    e.is_scalar = is_scalar, e.is_class = true, e.multi_ref = multi_ref;
    // Indices into entries_ stay valid because entries are only ever appended.
    by_info_[&cls] = entries_.size();
    // A second type with the same (namespace, XML name) is still found by descriptor, but Find
    // keeps returning the first.
    by_xml_.try_emplace({e.uri, e.XmlName()}, entries_.size());  // the first one wins the look-up
    entries_.push_back(std::move(e));
    ++calls_;
}

void TRemotableTypeRegistry::RegisterXSInfo(const TypeInfo& info, std::string_view uri, std::string_view name,
                                            std::string_view ext_name) {
    std::lock_guard lock(mutex_);
    // Entries made here keep is_class and is_scalar false, which is how Dump labels them "info".
    if (by_info_.count(&info)) return;
    RemTypeEntry e;
    e.info = &info, e.uri = uri, e.name = name.empty() ? std::string_view(info.name) : name, e.ext_name = ext_name;
    by_info_[&info] = entries_.size();
    by_xml_.try_emplace({e.uri, e.XmlName()}, entries_.size());
    entries_.push_back(std::move(e));
    ++calls_;
}

void TRemotableTypeRegistry::RegisterExternalPropName(const TypeInfo& cls, std::string_view member,
                                                      std::string_view ext_name) {
    std::lock_guard lock(mutex_);
    auto it = by_info_.find(&cls);
    // External names must be registered after their class; otherwise they are dropped and not
    // counted.
    if (it == by_info_.end()) return;  // nothing recorded for an unregistered class
    // Pairs are appended without a check, so a repeated member keeps its first external name for
    // look-ups.
    entries_[it->second].ext_props.emplace_back(member, ext_name);
    ++calls_;
}

std::optional<RemTypeEntry> TRemotableTypeRegistry::Entry(const TypeInfo& info) const {
    std::lock_guard lock(mutex_);
    auto it = by_info_.find(&info);
    if (it == by_info_.end()) return std::nullopt;
    return entries_[it->second];
}

// Both fields are filled under one lock. When the type is unknown, `out` is left untouched and
// false is returned.
bool TRemotableTypeRegistry::Resolve(const TypeInfo& info, Resolved& out) const {
    std::lock_guard lock(mutex_);
    auto it = by_info_.find(&info);
    if (it == by_info_.end()) return false;
    out.uri = entries_[it->second].uri;
    out.xml_name = entries_[it->second].XmlName();
    return true;
}

const TypeInfo* TRemotableTypeRegistry::Find(std::string_view uri, std::string_view xml_name) const {
    std::lock_guard lock(mutex_);
    auto it = by_xml_.find(std::pair<std::string, std::string>(uri, xml_name));
    return it == by_xml_.end() ? nullptr : entries_[it->second].info;
}

std::string TRemotableTypeRegistry::ExternalPropName(const TypeInfo& cls, std::string_view member) const {
    std::lock_guard lock(mutex_);
    // The class's own pairs are checked before its parents', walking up the `parent` chain;
    // unregistered levels are skipped.
    for (const TypeInfo* t = &cls; t; t = t->parent) {
        auto it = by_info_.find(t);
        if (it == by_info_.end()) continue;
        for (auto& [m, ext] : entries_[it->second].ext_props)
            if (m == member) return ext;
    }
    return std::string(member);
}

std::string TRemotableTypeRegistry::ArrayItemName(const TypeInfo& cls, std::string_view member) const {
    // The external name is read as an option string: `[ArrayItemName="item"]` gives "item", while
    // a plain name has no brackets and gives "".
    return OptionValue(ExternalPropName(cls, member), "ArrayItemName");
}

size_t TRemotableTypeRegistry::EntryCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::vector<RemTypeEntry> TRemotableTypeRegistry::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

size_t TRemotableTypeRegistry::CallCount() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::string TRemotableTypeRegistry::Dump() const {
    std::lock_guard lock(mutex_);
    std::ostringstream os;
    for (auto& e : entries_) {
        os << (e.is_class ? "class " : "info ") << e.info->module << "." << e.name << " xml=" << e.XmlName()
           << " uri=" << e.uri << " scalar=" << e.is_scalar << " multiref=" << int(e.multi_ref) << "\n";
        for (auto& [m, ext] : e.ext_props) os << "  prop " << m << " " << ext << "\n";
    }
    return os.str();
}

// Function-local statics are built on first call, and C++ makes that thread-safe, so registrations
// run from static initializers find the registry in any order.
TInvokableClassRegistry& InvRegistry() {
    static TInvokableClassRegistry registry;
    return registry;
}

TRemotableTypeRegistry& RemTypeRegistry() {
    static TRemotableTypeRegistry registry;
    return registry;
}

}  // namespace soap
