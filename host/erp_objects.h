// The host's calls into the ERP database objects: installing them on every connection it opens
// and creating the demo database on first use.
#pragma once

#include <ostream>
#include <string>

namespace host {

// Registers the ERP's schema, functions and packages on every connection opened from now on.
void InstallErpObjects(std::ostream& log);
// Creates the demo database file at path (schema and seeded demo data).
void CreateDemoDatabase(const std::string& path, std::ostream& log);

// Why the existing file at path cannot be the ERP's database (not a database, or lacking tables
// and views of the ERP's schema), or empty when it can. The file is opened read-only: a file
// refused here is never written. A sound file that cannot be read now (locked by another program,
// a WAL file in a read-only folder) raises its db::DatabaseError instead.
std::string ErpDatabaseFault(const std::string& path);

}  // namespace host
