// The desktop of an erphost built without a window backend: there is none to open, and the user
// is told how to run the reports without windows.
#include "host/desktop.h"

namespace host {

std::unique_ptr<Desktop> OpenDesktop(std::string& why) {
    why = "este erphost não abre janelas (foi construído sem o módulo de janelas); use --script ROTEIRO ou "
          "--headless";
    return nullptr;
}

}  // namespace host
