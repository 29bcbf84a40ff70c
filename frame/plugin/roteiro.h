// The host's --script file (RELP_SCRIPT), played by the library's own forms while it is loaded:
// attached after DBSync, detached at LibExit with a word on stderr when steps were left over.
#pragma once

namespace frame {

void AnexaRoteiro();
void DesanexaRoteiro(const char* biblioteca);

}  // namespace frame
