// The routines the dialect cases call, registered on the embedded engine: a small package with
// session state, a procedure with an OUT argument, one that switches the session's NLS, and two
// table functions. The case suite and the translation dump install the same ones.
#pragma once

#include "platform/db/connection.h"

namespace dbtest {

void InstallCaseRoutines(db::Connection& c);

}  // namespace dbtest
