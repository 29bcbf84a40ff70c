// The scripted user that the host hands over through RELP_SCRIPT (see roteiro.h), or the person at
// the desktop when the host asks for windows (RELP_DESKTOP).
#include "frame/plugin/roteiro.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/rtl/exception.h"
#include "platform/rtl/plugin_abi.h"
#include "platform/ui/script.h"
#include "platform/window/desktop.h"

namespace frame {
namespace {
std::unique_ptr<ui::ScriptedUser>& Roteiro() {
    static std::unique_ptr<ui::ScriptedUser> roteiro;
    return roteiro;
}
}  // namespace

void AnexaRoteiro() {
    const char* caminho = std::getenv(rtl::kScriptEnv);
    if (!caminho || !*caminho) {
        // No script: on a desktop a person answers the forms in windows.
        const char* desktop = std::getenv(rtl::kDesktopEnv);
        if (desktop && *desktop && std::string(desktop) != "0") window::InstallDesktop();
        return;
    }
    if (Roteiro()) return;
    std::ifstream in(caminho, std::ios::binary);
    if (!in) throw rtl::Exception(std::string("Não foi possível ler o roteiro ") + caminho);
    std::ostringstream texto;
    texto << in.rdbuf();
    Roteiro() = std::make_unique<ui::ScriptedUser>(texto.str());
    Roteiro()->Attach();
}

void RoteiroSemFormulario() {
    if (Roteiro()) Roteiro()->PlayWhileNoForm();
}

void DesanexaRoteiro() {
    window::UninstallDesktop();
    RoteiroSemFormulario();
    if (Roteiro() && !Roteiro()->Finished()) {
        // The host fails its run naming these; the process environment is what both sides share.
        std::string pendentes;
        for (const auto& passo : Roteiro()->RemainingSteps()) pendentes += passo + "\n";
        ::setenv(rtl::kScriptPendingEnv, pendentes.c_str(), 1);
    }
    Roteiro().reset();
}

}  // namespace frame
