// The one initialiser of librelvendas.so, linked after every other object so that it runs once
// their static initialisation is done: the bank-slip classes and mapping tables, the service
// contracts, then the frame's start-up. Unload undoes them in reverse.
#include "frame/plugin/library.h"

namespace {

__attribute__((constructor)) void Carrega() {
    frame::CarregaBiblioteca({
        // TODO(boleto): boleto::RegisterAll, the per-bank classes and the JSON mapping tables.
        // TODO(contracts): contracts::RegisterAll, the service contracts.
    });
}

__attribute__((destructor)) void Descarrega() {
    frame::DescarregaBiblioteca({
        // TODO(contracts): contracts::UnregisterAll.
        // TODO(boleto): boleto::UnregisterAll.
    });
}

}  // namespace
