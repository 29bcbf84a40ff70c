// A stand-in plug-in for the reload test: it links the contracts statically, hides them, and
// reports what its registries hold after its initialiser ran.
#include <string>

#include "contracts/register_all.h"
#include "platform/soap/registry.h"

namespace {
int g_loads = 0;
std::string g_dump;
}  // namespace

extern "C" __attribute__((visibility("default"))) const char* relp_contracts_probe(int* loads) {
    if (g_dump.empty()) {
        ++g_loads;
        contracts::RegisterAll();
        contracts::RegisterAll();  // the second call must add nothing
        g_dump = soap::InvRegistry().Dump() + soap::RemTypeRegistry().Dump() +
                 std::to_string(soap::RemTypeRegistry().CallCount());
    }
    *loads = g_loads;
    return g_dump.c_str();
}

extern "C" __attribute__((visibility("default"))) void relp_contracts_exit() { contracts::FinalizeAll(); }
