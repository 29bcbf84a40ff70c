// The "*BDE*" rows the host writes into dravo.dravo_session of its own connection before DBSync:
// the connection parameters in order, then LANGUAGE when one was chosen, then DEFAULT COMPANY.
#pragma once

#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace host {

struct SessionParam {
    std::string name;   // without the "*BDE*" prefix
    std::string value;
    bool secret = false;  // the login's password: kept in the process, a stand-in in the table
};

struct SessionValues {
    std::string database;  // SERVER NAME
    std::string user;
    std::string password;  // never printed
    std::string company = "1";
    int language = 0;      // 0: no LANGUAGE row
};

// The parameter table of the host filled with the values, in order.
std::vector<SessionParam> BuildSessionParams(const SessionValues& values);
// Creates dravo.dravo_session as a per-connection table when the ERP objects have not.
void EnsureSessionTable(db::Connection& connection);
// Makes company the session's company (DRAVO.PKG_DRAVO.SET_EMPRESA) once the connection's user may
// see it (dravo.permissao_empresa); HostError with the permission message otherwise.
void SetSessionCompany(db::Connection& connection, const std::string& company);
// Inserts one row per parameter: name "*BDE*" + name, c_value, n_value = position from 1. A secret
// row's c_value is the connection's stand-in for it (db::Connection::KeepSecret): the database, and
// a server's log, never get the password, and the library reads it back as it was.
void WriteSessionRows(db::Connection& connection, const std::vector<SessionParam>& params);

}  // namespace host
