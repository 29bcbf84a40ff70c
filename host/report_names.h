// The names under which the host's menu shows the report entry points it knows, in the session's
// language; an entry point it does not know is shown by its export name.
#pragma once

#include <string>

namespace host {

// language: 1 Portuguese (also 0, no language row), 2 Spanish, 3 English.
std::string ReportName(const std::string& entryPoint, int language);

}  // namespace host
