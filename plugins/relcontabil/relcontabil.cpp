// librelcontabil.so: the host's exports. The load-time work is in relcontabil_load.cpp; the
// income statement's entry point fails clearly until its form exists.
#include <cstdint>

#include "frame/plugin/library.h"
#include "platform/rtl/exception.h"

#define RELP_EXPORT extern "C" __attribute__((visibility("default")))

RELP_EXPORT void DBSync(void* unused1, void* handle, void* unused3) { frame::DBSync(unused1, handle, unused3); }

RELP_EXPORT int LibExit() { return frame::LibExit(); }

RELP_EXPORT void Ex_F_RDemonstrativoResultadoExercicio(void* /*unused*/, uint8_t /*modal*/) {
    frame::ExigeSincronizacao();
    throw rtl::Exception("O relatório \"Demonstrativo do Resultado do Exercício\" ainda não está disponível.");
}
