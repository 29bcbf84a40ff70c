// The probe plug-in's initialiser, the same as the real plug-ins' without registrations.
#include "frame/plugin/library.h"

namespace {

__attribute__((constructor)) void Carrega() { frame::CarregaBiblioteca({}, {}); }

__attribute__((destructor)) void Descarrega() { frame::DescarregaBiblioteca(); }

}  // namespace
