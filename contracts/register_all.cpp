// The ordered list of contract modules. Modules of other services take their places in this list
// as they are built; until then their slots are empty and skipped.
#include "contracts/register_all.h"

// Only each module's two entry points are needed here: declaring them keeps this file from
// parsing every module's class header (tens of thousands of generated lines).
#define RELP_MODULE_DECL(NS)        \
    namespace contracts::NS {       \
    void Register();                \
    void Finalize();                \
    }

RELP_MODULE_DECL(cargo)
#if RELP_HAVE_WSIntegracaoRavex
RELP_MODULE_DECL(WSIntegracaoRavex)
#endif
#if RELP_HAVE_WSIntegracaoSafeTrace
RELP_MODULE_DECL(WSIntegracaoSafeTrace)
#endif
#if RELP_HAVE_WS_CEP
RELP_MODULE_DECL(WS_CEP)
#endif
#if RELP_HAVE_WSNFe
RELP_MODULE_DECL(WSNFe)
#endif
#if RELP_HAVE_WSCTe
RELP_MODULE_DECL(WSCTe)
#endif
#if RELP_HAVE_WSMDFe
RELP_MODULE_DECL(WSMDFe)
#endif
#if RELP_HAVE_InvoiceCareServices1
RELP_MODULE_DECL(InvoiceCareServices1)
#endif
#if RELP_HAVE_WS_MDE
RELP_MODULE_DECL(WS_MDE)
#endif
#if RELP_HAVE_U_RoterizacaoVisilogWS
RELP_MODULE_DECL(U_RoterizacaoVisilogWS)
#endif
#if RELP_HAVE_WS_PamCard
RELP_MODULE_DECL(WS_PamCard)
#endif
#if RELP_HAVE_U_AverbacaoSeguroATM
RELP_MODULE_DECL(U_AverbacaoSeguroATM)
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
