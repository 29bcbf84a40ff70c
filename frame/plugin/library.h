// The library's outer shell, shared unchanged by both plug-ins: the start-up routine, the host
// handover (DBSync), the release (LibExit), the final clean-up at unload, and ExibeFormulario,
// through which every report entry point shows its form.
#pragma once

#include <cstdint>
#include <initializer_list>

class TF_Print_Form5;

namespace frame {

// Start-up, run once by the library's initialiser after its registrations: starts the units
// loader, creates the shared dialogs, F_Erro and DataModule_Library, sets the short date format.
void InicializaBiblioteca();

// The library initialiser's whole work, in order: the given registrations, then the start-up.
// Nothing may escape a library initialiser, so a failure is kept and raised by DBSync. The undo
// steps are kept for DescarregaBiblioteca.
void CarregaBiblioteca(std::initializer_list<void (*)()> registros, std::initializer_list<void (*)()> desfazer);
// The unload's whole work, once: FinalizaBiblioteca, then the undo steps in the order given. It
// runs at unload, or at process exit for a library that is never unloaded, before the library's
// static objects are destroyed.
void DescarregaBiblioteca();

// Takes over the host's open connection (slot two; slots one and three are ignored).
void DBSync(void* unused1, void* handle, void* unused3);

// Frees the six library-wide instances in creation order, then stops the units loader.
int LibExit();

// Run at unload: frees what is still alive (report forms left open without the modal flag),
// after LibExit has freed the data module.
void FinalizaBiblioteca();

// Whether DBSync has attached the library to the host's connection.
bool BibliotecaSincronizada();
// Raises a clear error for an entry point called before DBSync.
void ExigeSincronizacao();

// Shows a freshly created report form. With modal set it checks the server clock, shows modally
// and frees the form; otherwise it shows modelessly and the application object keeps the form.
void ExibeFormulario(TF_Print_Form5* form, uint8_t modal);

// The tolerance between server and local clocks for a modal show, in days (3 hours).
inline constexpr double kToleranciaRelogio = 0.125;

// The component pack's deferred module initializations: started at load, stopped by LibExit.
bool UnitsLoaderStarted();

}  // namespace frame
