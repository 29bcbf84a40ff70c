// The host holds passwords (its own, the role's, the session rows it writes) from its first line:
// a crash must not leave them in a core file.
#pragma once

namespace host {

// Makes the process undumpable and sets its core-file limit to 0, for itself and what it starts.
// Returns false when the system refused either step (the caller goes on: nothing is left unsafe
// that was safe before).
bool ForbidCoreDumps();

}  // namespace host
