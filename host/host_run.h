// One run of the host: open (or create) the database, load the library and bind its exports,
// write the session rows, DBSync, the entry points in order, LibExit, unload.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host/host_options.h"

namespace host {

// Reads a variable of the process environment; empty when unset.
using EnvReader = std::function<std::string(const char* name)>;
std::string ProcessEnv(const char* name);

// What erphost says when it would open windows and the environment names no display.
std::string NoDisplayMessage();
// For --help: each library's entry points with their report names in the language (0: Portuguese).
std::string EntryPointsHelp(const std::vector<std::string>& libs, int language);

// Returns the process exit code: 0 when every call returned, 1 when a step failed (the message on
// log names the step), 2 when the run cannot start (no display for windows, a bad path). Without
// --entry the host's menu opens the entry points. Secrets from the environment never reach log.
int RunHost(const HostOptions& options, std::ostream& log, const EnvReader& env = ProcessEnv);

}  // namespace host
