// One run of the host: open (or create) the database, load the library and bind its exports,
// write the session rows, DBSync, the entry points in order, LibExit, unload.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "host/host_options.h"

namespace host {

// Reads a variable of the process environment; empty when unset.
using EnvReader = std::function<std::string(const char* name)>;
std::string ProcessEnv(const char* name);

// Returns the process exit code: 0 when every call returned, 1 when a step failed (the message on
// log names the step). Secrets from the environment never reach log.
int RunHost(const HostOptions& options, std::ostream& log, const EnvReader& env = ProcessEnv);

}  // namespace host
