// One table of taken secrets per process (the runtime library is shared by the host and the
// plug-ins, so they all see it).
#include "platform/rtl/env_secret.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace rtl {
namespace {

struct Taken {
    std::mutex mutex;
    std::map<std::string, std::string> values;
};

Taken& TheTaken() {
    static Taken t;
    return t;
}

}  // namespace

const char* const kSecretVariables[] = {"ERPHOST_PASSWORD", "ERPHOST_ROLE_PASSWORD", "RELP_DB_PASSWORD", "RELP_ROLE_PASSWORD",
                                        "PGPASSWORD", nullptr};

std::string EnvSecret(const char* name) {
    if (const char* v = std::getenv(name)) return v;
    Taken& t = TheTaken();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.values.find(name);
    return it == t.values.end() ? std::string() : it->second;
}

void TakeEnvSecrets(const char* const* names) {
    Taken& t = TheTaken();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (; *names; ++names) {
        char* v = std::getenv(*names);
        if (!v) continue;
        t.values[*names] = v;
        // the block the process was started with is what /proc/PID/environ shows
        std::memset(v, 0, std::strlen(v));
        ::unsetenv(*names);
    }
}

}  // namespace rtl
