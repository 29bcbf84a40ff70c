// Registration of all service-contract modules with the SOAP runtime, in the load order of the
// plug-in: called once by the library's ordered initialiser, undone (counter only) at exit.
#pragma once

#include <span>
#include <string_view>

namespace contracts {

struct ModuleEntry {
    std::string_view name;
    void (*register_fn)();  // null: the module is not built yet and is skipped
    void (*finalize_fn)();
};

// The contract modules in registration order.
std::span<const ModuleEntry> Modules();

// Registers every built module in order; a second call registers nothing more.
void RegisterAll();
// Runs each module's finalization in reverse order; registrations stay with the library.
void FinalizeAll();

}  // namespace contracts
