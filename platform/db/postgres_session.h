// What a connection's session statements and blocks do on a server: the role taken through the
// server's own password check, and an ERP procedure of a block run as the server's routine with
// its OUT arguments brought back.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/variant.h"

namespace db {

class Engine;

// SET ROLE role IDENTIFIED BY password: the server checks the password (a bind, never in a text)
// against the hash stored at install, then the session takes the role. ORA-01979 when it is wrong.
void TakeServerRole(Engine& engine, const std::string& role, const std::string& password);

// Runs an ERP procedure of a block (its arguments' values in order) as the server's routine; the
// values of its OUT and IN OUT arguments replace theirs in `args`, the others are left as they are.
void CallServerProcedure(Engine& engine, const std::string& name, std::vector<rtl::Variant>& args);

}  // namespace db
