// Upper case of ASCII letters only, for keywords, names and settings the database layer compares;
// user texts go through the accent-aware functions instead.
#pragma once

#include <cctype>
#include <string>

namespace db::detail {

inline std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace db::detail
