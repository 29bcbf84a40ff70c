// The ordered list of contract modules. Modules of other services take their places in this list
// as they are built; until then their slots are empty and skipped.
#include "contracts/register_all.h"

#include "cargo/WSCargas_types.h"
#include "services/WSCTe/WSCTe_types.h"
#include "services/WSMDFe/WSMDFe_types.h"

namespace contracts {

namespace {
const ModuleEntry kModules[] = {
    {"WSIntegracaoRavex", nullptr, nullptr},
    {"WSIntegracaoSafeTrace", nullptr, nullptr},
    {"WS_CEP", nullptr, nullptr},
    {"WSCargas", &cargo::Register, &cargo::Finalize},
    {"WSNFe", nullptr, nullptr},
    {"WSCTe", &cte::Register, &cte::Finalize},
    {"WSMDFe", &mdfe::Register, &mdfe::Finalize},
    {"InvoiceCareServices1", nullptr, nullptr},
    {"WS_MDE", nullptr, nullptr},
    {"U_RoterizacaoVisilogWS", nullptr, nullptr},
    {"WS_PamCard", nullptr, nullptr},
    {"U_AverbacaoSeguroATM", nullptr, nullptr},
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
