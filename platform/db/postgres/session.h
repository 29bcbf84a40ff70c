// What a connection's session statements and blocks do on a server: the role taken through the
// server's own password check, and an ERP procedure of a block run as the server's routine with
// its OUT arguments brought back.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/variant.h"

namespace db {
class Engine;
}  // namespace db

namespace db::postgres {

// SET ROLE role IDENTIFIED BY password: the server checks the password (a bind, never in a text)
// against the hash stored at install, then the session takes the role. ORA-01979 when it is wrong.
void TakeServerRole(Engine& engine, const std::string& role, const std::string& password);

// Whether the session's login reaches the ERP's objects only through DRAVO_USER: a member of it
// that does not inherit its grants, as the install makes every user. The objects' owner, a login
// that inherits the grants and a database without the role need no SET ROLE.
bool LoginNeedsServerRole(Engine& engine);

// Runs an ERP procedure of a block (its arguments' values in order) as the server's routine; the
// values of its OUT and IN OUT arguments replace theirs in `args`, the others are left as they are.
void CallServerProcedure(Engine& engine, const std::string& name, std::vector<rtl::Variant>& args);

}  // namespace db::postgres
