// The scripted user that the host hands over through RELP_SCRIPT (see roteiro.h).
#include "frame/plugin/roteiro.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/rtl/exception.h"
#include "platform/ui/script.h"

namespace frame {
namespace {
std::unique_ptr<ui::ScriptedUser>& Roteiro() {
    static std::unique_ptr<ui::ScriptedUser> roteiro;
    return roteiro;
}
}  // namespace

void AnexaRoteiro() {
    const char* caminho = std::getenv("RELP_SCRIPT");
    if (!caminho || !*caminho || Roteiro()) return;
    std::ifstream in(caminho, std::ios::binary);
    if (!in) throw rtl::Exception(std::string("Não foi possível ler o roteiro ") + caminho);
    std::ostringstream texto;
    texto << in.rdbuf();
    Roteiro() = std::make_unique<ui::ScriptedUser>(texto.str());
    Roteiro()->Attach();
}

void DesanexaRoteiro(const char* biblioteca) {
    if (Roteiro() && !Roteiro()->Finished()) {
        // The host's log shows how far its script got.
        std::fprintf(stderr, "%s: roteiro incompleto (%zu passos restantes)\n", biblioteca, Roteiro()->Remaining());
        for (const auto& t : Roteiro()->Transcript()) std::fprintf(stderr, "  %s\n", t.c_str());
    }
    Roteiro().reset();
}

}  // namespace frame
