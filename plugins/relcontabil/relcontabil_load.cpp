// The one initialiser of librelcontabil.so, linked after every other object so that it runs once
// their static initialisation is done: the frame's start-up at load, its clean-up at unload.
#include "frame/controls/numedit.h"
#include "frame/plugin/library.h"

namespace {

// The parameter form names TNumEdit in its data.
__attribute__((constructor)) void Carrega() { frame::CarregaBiblioteca({RegisterNumEdit}, {}); }

__attribute__((destructor)) void Descarrega() { frame::DescarregaBiblioteca(); }

}  // namespace
