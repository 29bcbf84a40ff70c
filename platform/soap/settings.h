// Namespace settings of the SOAP runtime: the hosts the contracts leave open. Each has a default
// and can be replaced before the contracts register (registration reads them once).
#pragma once

#include <string>
#include <string_view>

namespace soap {

struct NamespaceSettings {
    std::string data_contract_base = "http://schemas.datacontract.org";
    std::string arrays = "http://schemas.microsoft.com/2003/10/Serialization/Arrays";
    std::string message = "http://schemas.microsoft.com/Message";
    std::string service = "http://tempuri.org/";
    // Outside services whose namespaces are settings without a value: neutral hosts of our own.
    std::string traceability = "http://servicos.local/rastreabilidade/";
    // The trip-monitoring service's web address; its namespace is this address followed by the
    // service's fixed path "/sivirafull/Service.asmx".
    std::string trip_monitoring_host = "http://servicos.local";
    std::string freight_payment = "http://servicos.local/pagamento-frete/";
};

NamespaceSettings Namespaces();  // a copy: settings may change between calls
void SetNamespaces(NamespaceSettings settings);

// The one place a data-contract namespace is composed: base (without trailing slash) +
// "/2004/07/" + path. The paths "@arrays", "@message", "@service", "@traceability",
// "@trip_monitoring" and "@freight_payment" stand for those settings ("@trip_monitoring": the host
// and the service's fixed path); a path holding ':' is literal.
std::string DataContractNamespace(std::string_view path);

inline constexpr const char* kTripMonitoringPath = "/sivirafull/Service.asmx";
inline constexpr const char* kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char* kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";

}  // namespace soap
