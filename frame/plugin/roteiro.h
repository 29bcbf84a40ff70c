// The host's --script file (RELP_SCRIPT), played by the library's own forms while it is loaded:
// attached after DBSync, detached at LibExit, leaving the steps never played for the host.
#pragma once

namespace frame {

void AnexaRoteiro();
void DesanexaRoteiro();
// Plays the script's "expect form none" steps that follow once no form is open (a modal report
// form has just been freed).
void RoteiroSemFormulario();

}  // namespace frame
