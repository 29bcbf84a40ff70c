// Look-up of embedded data files by name; the index itself is generated at build time.
#include "reports/sales/common/dados.h"

#include <cstring>

#include "platform/rtl/exception.h"

namespace sales_common {

const char* Pacote::Procura(const std::string& arquivo) const {
    for (const Dado* d = dados_; d->nome; ++d)
        if (arquivo == d->nome) return reinterpret_cast<const char*>(d->bytes);
    return nullptr;
}

std::vector<std::string> Pacote::Nomes() const {
    std::vector<std::string> v;
    for (const Dado* d = dados_; d->nome; ++d) v.emplace_back(d->nome);
    return v;
}

std::string Pacote::Texto(const std::string& arquivo) const {
    if (const char* t = Procura(arquivo)) return t;
    throw rtl::Exception("Arquivo de dados ausente: " + arquivo + " (" + nome_ + ")");
}

}  // namespace sales_common
