// The ERP functions' table of cases (function_cases.txt), read and run on a connection of either
// engine; the embedded and the server suites share it so both answer the same.
#pragma once

#include <functional>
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

// Whether two rendered results are the same, numbers compared as exact decimals.
bool SameResult(const std::string& expected, const std::string& actual);

// Runs one case's SQL: `rows` false for a statement, whose result is "ok"; true for a query, whose
// result is rendered as the case file writes it. An error throws.
using CaseRunner = std::function<std::string(const std::string& sql, bool rows)>;

// Runs every case in order; one message per case that did not give its expected value.
std::vector<std::string> RunFunctionCases(const std::vector<FunctionCase>& cases, bool onServer, const CaseRunner& run);

// A value as the case file writes it: NULL, a number, or a text in single quotes.
std::string RenderNull();
std::string RenderNumber(double v);
std::string RenderInteger(long long v);
std::string RenderText(const std::string& s);

// The runner over a db::Connection (the embedded engine's way in).
CaseRunner ConnectionRunner(db::Connection& c);

}  // namespace erpdb_test
