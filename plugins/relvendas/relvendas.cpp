// librelvendas.so: the host's exports. The load-time work is in relvendas_load.cpp; the three
// sales-results entry points: the standard edition's form; the other two fail clearly until
// their forms exist.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "frame/plugin/library.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/script.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"

#define RELP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The host's --script file, played by this library's own forms while it is loaded.
std::unique_ptr<ui::ScriptedUser>& Roteiro() {
    static std::unique_ptr<ui::ScriptedUser> roteiro;
    return roteiro;
}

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

[[noreturn]] void Indisponivel(const char* titulo) {
    frame::ExigeSincronizacao();
    throw rtl::Exception(std::string("O relatório \"") + titulo + "\" ainda não está disponível.");
}

}  // namespace

RELP_EXPORT void DBSync(void* unused1, void* handle, void* unused3) {
    frame::DBSync(unused1, handle, unused3);
    AnexaRoteiro();
}

RELP_EXPORT int LibExit() {
    if (Roteiro() && !Roteiro()->Finished()) {
        // The host's log shows how far its script got.
        std::fprintf(stderr, "relvendas: roteiro incompleto (%zu passos restantes)\n", Roteiro()->Remaining());
        for (const auto& t : Roteiro()->Transcript()) std::fprintf(stderr, "  %s\n", t.c_str());
    }
    Roteiro().reset();
    return frame::LibExit();
}

RELP_EXPORT void Ex_F_RDemonstrativoResultadoVendaFaturamento(void* /*unused*/, uint8_t modal) {
    frame::ExigeSincronizacao();
    F_RDemonstrativoResultadoVendaFaturamento = ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamento>(&ui::App());
    frame::ExibeFormulario(F_RDemonstrativoResultadoVendaFaturamento, modal);
}

RELP_EXPORT void Ex_F_RDemonstrativoResultadoVendaNovo(void* /*unused*/, uint8_t /*modal*/) {
    Indisponivel("Demonstrativo de Resultado de Vendas (nova edição)");
}

RELP_EXPORT void Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor(void* /*unused*/, uint8_t /*modal*/) {
    Indisponivel("Demonstrativo de Resultado de Vendas (edição do cliente)");
}
