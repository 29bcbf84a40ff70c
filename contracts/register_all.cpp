// The ordered list of contract modules. Modules of other services take their places in this list
// as they are built; until then their slots are empty and skipped.
#include "contracts/register_all.h"

#include "cargo/WSCargas_types.h"

// A module folder under services/ generates "services/<M>/<M>_types.h" in namespace contracts::<M>;
// the build defines RELP_HAVE_<M> for each module it generates.
#if RELP_HAVE_WSIntegracaoRavex
#include "services/WSIntegracaoRavex/WSIntegracaoRavex_types.h"
#endif
#if RELP_HAVE_WSIntegracaoSafeTrace
#include "services/WSIntegracaoSafeTrace/WSIntegracaoSafeTrace_types.h"
#endif
#if RELP_HAVE_WS_CEP
#include "services/WS_CEP/WS_CEP_types.h"
#endif
#if RELP_HAVE_WSNFe
#include "services/WSNFe/WSNFe_types.h"
#endif
#if RELP_HAVE_WSCTe
#include "services/WSCTe/WSCTe_types.h"
#endif
#if RELP_HAVE_WSMDFe
#include "services/WSMDFe/WSMDFe_types.h"
#endif
#if RELP_HAVE_InvoiceCareServices1
#include "services/InvoiceCareServices1/InvoiceCareServices1_types.h"
#endif
#if RELP_HAVE_WS_MDE
#include "services/WS_MDE/WS_MDE_types.h"
#endif
#if RELP_HAVE_U_RoterizacaoVisilogWS
#include "services/U_RoterizacaoVisilogWS/U_RoterizacaoVisilogWS_types.h"
#endif
#if RELP_HAVE_WS_PamCard
#include "services/WS_PamCard/WS_PamCard_types.h"
#endif
#if RELP_HAVE_U_AverbacaoSeguroATM
#include "services/U_AverbacaoSeguroATM/U_AverbacaoSeguroATM_types.h"
#endif

#define RELP_MODULE_ENTRY(M) {#M, &::contracts::M::Register, &::contracts::M::Finalize}
#define RELP_MODULE_SLOT(M) {#M, nullptr, nullptr}

namespace contracts {

namespace {
const ModuleEntry kModules[] = {
#if RELP_HAVE_WSIntegracaoRavex
    RELP_MODULE_ENTRY(WSIntegracaoRavex),
#else
    RELP_MODULE_SLOT(WSIntegracaoRavex),
#endif
#if RELP_HAVE_WSIntegracaoSafeTrace
    RELP_MODULE_ENTRY(WSIntegracaoSafeTrace),
#else
    RELP_MODULE_SLOT(WSIntegracaoSafeTrace),
#endif
#if RELP_HAVE_WS_CEP
    RELP_MODULE_ENTRY(WS_CEP),
#else
    RELP_MODULE_SLOT(WS_CEP),
#endif
    {"WSCargas", &cargo::Register, &cargo::Finalize},
#if RELP_HAVE_WSNFe
    RELP_MODULE_ENTRY(WSNFe),
#else
    RELP_MODULE_SLOT(WSNFe),
#endif
#if RELP_HAVE_WSCTe
    RELP_MODULE_ENTRY(WSCTe),
#else
    RELP_MODULE_SLOT(WSCTe),
#endif
#if RELP_HAVE_WSMDFe
    RELP_MODULE_ENTRY(WSMDFe),
#else
    RELP_MODULE_SLOT(WSMDFe),
#endif
#if RELP_HAVE_InvoiceCareServices1
    RELP_MODULE_ENTRY(InvoiceCareServices1),
#else
    RELP_MODULE_SLOT(InvoiceCareServices1),
#endif
#if RELP_HAVE_WS_MDE
    RELP_MODULE_ENTRY(WS_MDE),
#else
    RELP_MODULE_SLOT(WS_MDE),
#endif
#if RELP_HAVE_U_RoterizacaoVisilogWS
    RELP_MODULE_ENTRY(U_RoterizacaoVisilogWS),
#else
    RELP_MODULE_SLOT(U_RoterizacaoVisilogWS),
#endif
#if RELP_HAVE_WS_PamCard
    RELP_MODULE_ENTRY(WS_PamCard),
#else
    RELP_MODULE_SLOT(WS_PamCard),
#endif
#if RELP_HAVE_U_AverbacaoSeguroATM
    RELP_MODULE_ENTRY(U_AverbacaoSeguroATM),
#else
    RELP_MODULE_SLOT(U_AverbacaoSeguroATM),
#endif
};
}  // namespace

std::span<const ModuleEntry> Modules() { return kModules; }

void RegisterAll() {
    for (const ModuleEntry& m : kModules)
        if (m.register_fn) m.register_fn();
}

void FinalizeAll() {
    for (auto it = std::rbegin(kModules); it != std::rend(kModules); ++it)
        if (it->finalize_fn) it->finalize_fn();
}

}  // namespace contracts
