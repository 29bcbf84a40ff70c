// The one initialiser of librelvendas.so, linked after every other object so that it runs once
// their static initialisation is done: the service contracts, the bank-slip classes and mapping
// tables, then the frame's start-up. Unload undoes them in reverse.
#include "frame/plugin/library.h"

// Each registration joins the list once its library is part of the tree.
#if __has_include("contracts/register_all.h")
#include "contracts/register_all.h"
#define RELP_CONTRACTS 1
#endif
#if __has_include("boleto/registro.h")
#include "boleto/registro.h"
#define RELP_BOLETO 1
#endif

namespace {

// Registrations in order; their undo steps in reverse, run at unload (or at exit).
__attribute__((constructor)) void Carrega() {
    frame::CarregaBiblioteca(
        {
#ifdef RELP_CONTRACTS
            &contracts::RegisterAll,  // port types and message classes of the outside services
#endif
#ifdef RELP_BOLETO
            &boleto::RegisterAll,  // the 28 bank classes, then the field-mapping lists
#endif
        },
        {
#ifdef RELP_BOLETO
            &boleto::UnregisterAll,
#endif
#ifdef RELP_CONTRACTS
            &contracts::FinalizeAll,
#endif
        });
}

__attribute__((destructor)) void Descarrega() { frame::DescarregaBiblioteca(); }

}  // namespace
