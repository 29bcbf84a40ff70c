// The ERP functions' table of cases (function_cases.txt), read and run on a connection of either
// engine; the embedded and the server suites share it so both answer the same.
#pragma once

#include <string>
#include <vector>

namespace db {
class Connection;
}

namespace erpdb_test {

struct FunctionCase {
    int line = 0;
    std::string sql;
    std::string expected;        // "ok", "ORA-nnnnn", or the rendered result
    std::string serverExpected;  // where the server's decimals answer otherwise; empty: the same
};

std::vector<FunctionCase> LoadFunctionCases(const std::string& path);

// A result as the case file writes it: values joined by " | ", rows by " ; ", "(nenhuma)" for none.
std::string RenderResult(db::Connection& c, const std::string& sql);

// Whether two rendered results are the same, numbers compared as exact decimals.
bool SameResult(const std::string& expected, const std::string& actual);

// Runs every case in order on `c`; one message per case that did not give its expected value.
std::vector<std::string> RunFunctionCases(db::Connection& c, const std::vector<FunctionCase>& cases, bool onServer);

}  // namespace erpdb_test
