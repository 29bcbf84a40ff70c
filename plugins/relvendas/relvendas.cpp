// librelvendas.so: the host's exports. The load-time work is in relvendas_load.cpp; the three
// sales-results entry points, each opening its edition's form.
#include <cstdint>

#include "frame/plugin/library.h"
#include "frame/plugin/roteiro.h"
#include "platform/ui/application.h"
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "reports/sales/new/U_RDemonstrativoResultadoVendaNovo.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"

// Gives each entry point C linkage and default visibility, so the host finds it by its plain,
// unmangled name even when the rest of the library is built with hidden symbols.
#define RELP_EXPORT extern "C" __attribute__((visibility("default")))

// The frame takes the host's handle first; only then is the roteiro attached, so attaching happens
// against an already synchronised frame.
RELP_EXPORT void DBSync(void* unused1, void* handle, void* unused3) {
    frame::DBSync(unused1, handle, unused3);
    frame::AnexaRoteiro();
}

// Teardown runs in reverse: the roteiro is detached before the frame's own exit, and the frame's
// result is passed back to the host.
RELP_EXPORT int LibExit() {
    frame::DesanexaRoteiro();
    return frame::LibExit();
}

// Each entry point requires synchronisation before building its form. The application owns the
// form, its global pointer keeps it, and the host's flag says whether it is shown modal.
RELP_EXPORT void Ex_F_RDemonstrativoResultadoVendaFaturamento(void* /*unused*/, uint8_t modal) {
    frame::ExigeSincronizacao();
    F_RDemonstrativoResultadoVendaFaturamento = ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamento>(&ui::App());
    frame::ExibeFormulario(F_RDemonstrativoResultadoVendaFaturamento, modal);
}

RELP_EXPORT void Ex_F_RDemonstrativoResultadoVendaNovo(void* /*unused*/, uint8_t modal) {
    frame::ExigeSincronizacao();
    F_RDemonstrativoResultadoVendaNovo = ui::CreateForm<TF_RDemonstrativoResultadoVendaNovo>(&ui::App());
    frame::ExibeFormulario(F_RDemonstrativoResultadoVendaNovo, modal);
}

RELP_EXPORT void Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor(void* /*unused*/, uint8_t modal) {
    frame::ExigeSincronizacao();
    F_RDemonstrativoResultadoVendaFaturamentoDalvor =
        ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamentoDalvor>(&ui::App());
    frame::ExibeFormulario(F_RDemonstrativoResultadoVendaFaturamentoDalvor, modal);
}
