// The slip library's one load-time routine and its undo.
#include "boleto/registro.h"

#include "boleto/banks/gbcob.h"
#include "boleto/mapping/dedadosparajson.h"

namespace boleto {

void RegisterAll() {
    RegistrarBancos();
    CriarListasCampos();
}

void UnregisterAll() {
    LiberarListasCampos();
    RemoverBancos();
}

}  // namespace boleto
