// The case file's SQL in the server's words, for the few forms the case file uses: the ERP objects'
// names (erpdb::ServerNames), FROM DUAL, TABLE(...), BEGIN ... END; blocks of calls and deletes,
// TO_DATE of literals, SYSDATE, USER and NVL. It stands in for the server writer of the dialect,
// which the server suite goes through once it carries these forms.
#pragma once

#include <string>
#include <vector>

namespace erpdb_test {

// The statements of one case, in order (a block gives one per call).
std::vector<std::string> ServerCaseSql(const std::string& sql);

}  // namespace erpdb_test
