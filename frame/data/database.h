// The database name every query of the frame and the reports names ("Data_Base", matched without
// regard to case) and the connection it stands for in this library.
#pragma once

#include <string>

namespace db {
class Connection;
}

namespace frame {

// Binds "Data_Base" to a connection (nullptr unbinds); queries of forms resolve through it.
void SetDatabaseConnection(db::Connection* connection);
// The connection of a database name; nullptr when the name is not "Data_Base" or none is bound.
db::Connection* ResolveDatabase(const std::string& name);

}  // namespace frame
