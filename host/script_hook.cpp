// The installed script player, if any.
#include "host/script_hook.h"

namespace host {
namespace {
ScriptPlayer& Player() {
    static ScriptPlayer player;
    return player;
}
}  // namespace

void SetScriptPlayer(ScriptPlayer player) { Player() = std::move(player); }

bool PlayScript(const std::string& scriptPath) {
    if (!Player()) return false;
    Player()(scriptPath);
    return true;
}

}  // namespace host
