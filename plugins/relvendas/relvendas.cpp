// librelvendas.so: the host's exports. The load-time work is in relvendas_load.cpp; the three
// sales-results entry points: the standard and the customer edition's forms; the new edition
// fails clearly until its form exists.
#include <cstdint>
#include <string>

#include "frame/plugin/library.h"
#include "frame/plugin/roteiro.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "reports/sales/customer/U_RDemonstrativoResultadoVendaFaturamentoDalvor.h"
#include "reports/sales/standard/U_RDemonstrativoResultadoVendaFaturamento.h"

#define RELP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

[[noreturn]] void Indisponivel(const char* titulo) {
    frame::ExigeSincronizacao();
    throw rtl::Exception(std::string("O relatório \"") + titulo + "\" ainda não está disponível.");
}

}  // namespace

RELP_EXPORT void DBSync(void* unused1, void* handle, void* unused3) {
    frame::DBSync(unused1, handle, unused3);
    frame::AnexaRoteiro();
}

RELP_EXPORT int LibExit() {
    frame::DesanexaRoteiro("relvendas");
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

RELP_EXPORT void Ex_F_RDemonstrativoResultadoVendaFaturamentoDalvor(void* /*unused*/, uint8_t modal) {
    frame::ExigeSincronizacao();
    F_RDemonstrativoResultadoVendaFaturamentoDalvor =
        ui::CreateForm<TF_RDemonstrativoResultadoVendaFaturamentoDalvor>(&ui::App());
    frame::ExibeFormulario(F_RDemonstrativoResultadoVendaFaturamentoDalvor, modal);
}
