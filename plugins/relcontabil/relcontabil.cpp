// librelcontabil.so: the host's exports. The load-time work is in relcontabil_load.cpp; the
// income statement's entry point shows its parameter form (reports/income).
#include <cstdint>

#include "frame/plugin/library.h"
#include "frame/plugin/roteiro.h"
#include "platform/rtl/exception.h"
#include "reports/income/TF_RDemonstrativoResultadoExercicio.h"

#define RELP_EXPORT extern "C" __attribute__((visibility("default")))

RELP_EXPORT void DBSync(void* unused1, void* handle, void* unused3) {
    frame::DBSync(unused1, handle, unused3);
    frame::AnexaRoteiro();
}

RELP_EXPORT int LibExit() {
    frame::DesanexaRoteiro();
    return frame::LibExit();
}

RELP_EXPORT void Ex_F_RDemonstrativoResultadoExercicio(void* /*unused*/, uint8_t modal) {
    frame::ExigeSincronizacao();
    Ex_F_RDemonstrativoResultadoExercicio_Impl(modal);
}
