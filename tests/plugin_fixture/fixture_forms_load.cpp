// The one initialiser of the test library with dialogs: no registrations, then the frame's start-up.
#include "frame/plugin/library.h"

namespace {

__attribute__((constructor)) void Carrega() { frame::CarregaBiblioteca({}, {}); }
__attribute__((destructor)) void Descarrega() { frame::DescarregaBiblioteca(); }

}  // namespace
