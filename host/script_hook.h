// Where the UI layer's script player plugs into the host: the host hands it the --script file
// before it calls the entry points, so the player can answer the forms those calls open.
#pragma once

#include <functional>
#include <string>

namespace host {

using ScriptPlayer = std::function<void(const std::string& scriptPath)>;
// Installs the player (an empty function removes it).
void SetScriptPlayer(ScriptPlayer player);
// Runs the installed player; false when there is none.
bool PlayScript(const std::string& scriptPath);

}  // namespace host
