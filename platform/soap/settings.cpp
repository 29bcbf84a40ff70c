// Namespace settings and the one composition of data-contract namespaces.
#include "platform/soap/settings.h"

#include <mutex>

namespace soap {

namespace {
std::mutex g_mutex;
NamespaceSettings& Storage() {
    static NamespaceSettings settings;
    return settings;
}
}  // namespace

NamespaceSettings Namespaces() {
    std::lock_guard lock(g_mutex);
    return Storage();
}

void SetNamespaces(NamespaceSettings settings) {
    std::lock_guard lock(g_mutex);
    Storage() = std::move(settings);
}

std::string DataContractNamespace(std::string_view path) {
    // Called once per registration: reads the one setting it needs under the lock, copies nothing else.
    std::lock_guard lock(g_mutex);
    const NamespaceSettings& ns = Storage();
    if (path == "@arrays") return ns.arrays;
    if (path == "@message") return ns.message;
    if (path == "@service") return ns.service;
    if (path == "@traceability") return ns.traceability;
    if (path == "@trip_monitoring") {
        std::string host = ns.trip_monitoring_host;
        while (!host.empty() && host.back() == '/') host.pop_back();
        return host + kTripMonitoringPath;
    }
    if (path == "@freight_payment") return ns.freight_payment;
    // A literal namespace (a URN or a full URL) stands as written.
    if (path.find(':') != std::string_view::npos) return std::string(path);
    std::string_view base = ns.data_contract_base;
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string out;
    out.reserve(base.size() + 9 + path.size());
    out.append(base).append("/2004/07/").append(path);
    return out;
}

}  // namespace soap
