// Passwords reach the host in its environment, which /proc/PID/environ shows for the whole run. Once
// read they are kept in a page of their own that no core dump holds, and their text in the
// environment block is overwritten where it lies (unsetenv would leave it there).
#pragma once

#include <string>

namespace rtl {

// Moves the value of every secret variable (IsSecretVariable) out of the environment block into
// memory that is left out of core dumps and kept out of swap, and blanks it in place. Later calls
// take what has been set since.
void SealSecretEnvironment();

// A variable's value: what SealSecretEnvironment moved aside while the variable is as it left it,
// else the environment's ("" when unset).
std::string EnvValue(const char* name);

}  // namespace rtl
