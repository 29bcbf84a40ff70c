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
inline std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A login as the database names it: "Name" in double quotes keeps its letters, an unquoted one is
// folded (upper case as USER gives it, lower case for a server role, as the server folds names).
inline bool QuotedLogin(const std::string& s) { return s.size() >= 2 && s.front() == '"' && s.back() == '"'; }
inline std::string LoginUser(const std::string& s) { return QuotedLogin(s) ? s.substr(1, s.size() - 2) : Upper(s); }
inline std::string LoginRole(const std::string& s) { return QuotedLogin(s) ? s.substr(1, s.size() - 2) : Lower(s); }

}  // namespace db::detail
