// The one initialiser of librelcontabil.so, linked after every other object so that it runs once
// their static initialisation is done: the frame's start-up at load, its clean-up at unload.
#include "frame/plugin/library.h"

namespace {

__attribute__((constructor)) void Carrega() { frame::CarregaBiblioteca({}); }

__attribute__((destructor)) void Descarrega() { frame::DescarregaBiblioteca({}); }

}  // namespace
