// The SQL case files under tests/sqltexts: the texts each edition's form sends, as the engine
// test suite runs them.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Reads tests/sqltexts/`nome` whole into `casos`; false when the file is missing.
inline bool LeCasosSql(const std::string& nome, std::string& casos) {
    std::ifstream f(std::filesystem::path(RELP_TEST_DATA) / ".." / "sqltexts" / nome);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    casos = ss.str();
    return true;
}
