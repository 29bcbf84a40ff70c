// Generated cargo messages of a given size, valid and hostile, shared by the size test and the
// SOAP bench.
#pragma once

#include <cstdio>
#include <string>

#include "platform/soap/settings.h"

namespace relp_test {

// Kinds of generated message: a valid list of seals, unknown elements, attributes on the root,
// namespace declarations on the root. `items`: the seals of a valid one.
enum SizedKind { kValidSeals, kUnknownElements, kRootAttributes, kRootNamespaces };

// A message of about `size` bytes of that kind.
inline std::string SizedCargo(size_t size, int kind, size_t& items) {
    const std::string head = "<?xml version=\"1.0\"?>\n<c:CargaIntegracao xmlns:c=\"" +
                             soap::DataContractNamespace("Dominio.ObjetosDeValor.WebService.Carga") + "\"";
    std::string xml;
    xml.reserve(size + 256);
    xml += head;
    char buf[64];
    int i = 0;
    switch (kind) {
        case kValidSeals:
            xml += "><c:Lacres xmlns:a=\"" + soap::Namespaces().arrays + "\">";
            while (xml.size() < size) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "<a:string>LACRE-%012d</a:string>\n", i++)));
            xml += "</c:Lacres></c:CargaIntegracao>";
            items = static_cast<size_t>(i);
            break;
        case kUnknownElements:
            xml += ">";
            while (xml.size() < size) xml += "<c:Desconhecido/>\n";
            xml += "</c:CargaIntegracao>";
            break;
        case kRootAttributes:
            while (xml.size() < size) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, " a%d=\"v\"", i++)));
            xml += "/>";
            break;
        default:  // kRootNamespaces
            while (xml.size() < size) xml.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, " xmlns:n%d=\"urn:n%d\"", i, i))), ++i;
            xml += "/>";
    }
    return xml;
}

}  // namespace relp_test
