// Passwords handed to the process in its environment: taken into the process once, so that no child
// inherits them and /proc/PID/environ no longer shows them, and read from there by every layer.
#pragma once

#include <string>

namespace rtl {

// The value of the variable `name`: the environment's while it holds one, else what TakeEnvSecrets
// took from it earlier ("" when neither).
std::string EnvSecret(const char* name);

// Moves each variable of `names` (a null-terminated list) that is set out of the environment and
// into the process: its bytes in the environment block are wiped, then it is unset.
void TakeEnvSecrets(const char* const* names);

// The variables the system reads passwords from: logins and the role password.
extern const char* const kSecretVariables[];

}  // namespace rtl
