// Feeds arbitrary bytes to the contract-message reader: it must either build an object or raise
// its read error, never crash, hang or leak, and what it builds and the writer accepts reads back equal. The first byte picks the root type among messages of
// the cargo, trip-monitoring (data-set results with their schema), freight-payment (unbounded
// field lists), transport-document, manifest and invoice modules; the rest is the message.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cargo/WSCargas_types.h"
#include "contracts/register_all.h"
#include "platform/soap/errors.h"
#include "platform/soap/serializer.h"
#include "services/WSIntegracaoRavex/WSIntegracaoRavex_types.h"
#include "services/WS_PamCard/WS_PamCard_types.h"
#if RELP_HAVE_WSCTe
#include "services/WSCTe/WSCTe_types.h"
#endif
#if RELP_HAVE_WSMDFe
#include "services/WSMDFe/WSMDFe_types.h"
#endif
#if RELP_HAVE_WSNFe
#include "services/WSNFe/WSNFe_types.h"
#endif

namespace {

namespace ravex = contracts::WSIntegracaoRavex;

const soap::TypeInfo* const kRoots[] = {
    &contracts::cargo::CargaIntegracao2::StaticType(),
    &ravex::sgrAdicionarProgramacaoResult::StaticType(),
    &ravex::sgrRetornaReservasClienteResult2::StaticType(),
    &ravex::Viagem::StaticType(),
    &ravex::ViagemPlanejada::StaticType(),
    &ravex::RetornoDevolucao::StaticType(),
    &contracts::WS_PamCard::requestTO::StaticType(),
#if RELP_HAVE_WSCTe
    &contracts::WSCTe::CTe4::StaticType(),
#endif
#if RELP_HAVE_WSMDFe
    &contracts::WSMDFe::MDFe2::StaticType(),
#endif
#if RELP_HAVE_WSNFe
    &contracts::WSNFe::PaginacaoOfNotaFiscal6G1AQy_Sx2::StaticType(),
    &contracts::WSNFe::Pedido2::StaticType(),
#endif
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (contracts::RegisterAll(), true);
    (void)registered;
    if (size == 0) return 0;
    const soap::TypeInfo& root = *kRoots[data[0] % (sizeof kRoots / sizeof kRoots[0])];
    std::string_view xml(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<soap::TRemotable> obj;
    std::string written;
    try {
        obj = soap::ReadXml(xml, root);
        written = soap::WriteXml(*obj);
    } catch (const soap::ESOAPError&) {
        return 0;
    }
    // What was read and could be written reads back as the same object, documents included.
    auto again = soap::ReadXml(written, root);
    if (!soap::Equal(*obj, *again)) __builtin_trap();
    return 0;
}
