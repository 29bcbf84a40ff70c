// Rewriting the case file's forms for the server, outside string literals only.
#include "tests/erpdb/server_case_sql.h"

#include <algorithm>
#include <regex>

#include "erpdb/server_ddl.h"

namespace erpdb_test {
namespace {

// Applies `f` to each stretch of `sql` outside single-quoted literals.
template <class F>
std::string OutsideLiterals(const std::string& sql, F f) {
    // Builds the result in out, while code collects the current stretch outside any literal until
    // a quote flushes it through f.
    std::string out, code;
    for (size_t i = 0; i < sql.size();) {
        if (sql[i] != '\'') {
            code += sql[i++];
            continue;
        }
        size_t e = i + 1;
        while (e < sql.size() && !(sql[e] == '\'' && (e + 1 >= sql.size() || sql[e + 1] != '\''))) e += sql[e] == '\'' ? 2 : 1;
        out += f(code);
        code.clear();
        out += sql.substr(i, e + 1 - i);
        i = e + 1;
    }
    // The trailing stretch goes through f even when it is empty, so f must accept an empty string.
    return out + f(code);
}

std::string Names(const std::string& code) {
    // The rules are built once per process. They are sorted longest name first: a pattern has no
    // left boundary, so a shorter name could otherwise match inside a longer one before the longer
    // one is rewritten.
    static const std::vector<std::pair<std::regex, std::string>> rules = [] {
        std::vector<erpdb::ServerName> names = erpdb::ServerNames();
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.name.size() > b.name.size(); });
        std::vector<std::pair<std::regex, std::string>> out;
        for (const auto& n : names) {
            std::string pattern = std::regex_replace(n.name, std::regex(R"(\.)"), R"(\.)") + R"((?![A-Za-z0-9_$])(\s*\()?)";
            // Group 1 is an optional following "(". Session names keep whatever followed them
            // through $1. Every other name's replacement ends in "(", which the loop below relies
            // on.
            out.emplace_back(std::regex(pattern, std::regex::icase), n.kind == "session" ? n.server + "$1" : n.server + "(");
        }
        return out;
    }();
    std::string s = code;
    for (const auto& [re, server] : rules) {
        if (server.back() != '(') {
            s = std::regex_replace(s, re, server);
            continue;
        }
        // a function named without arguments is called with none
        std::string out;
        auto begin = std::sregex_iterator(s.begin(), s.end(), re);
        size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            out += s.substr(last, static_cast<size_t>(it->position()) - last);
            // When the name was already followed by "(", that parenthesis is swallowed into the
            // replacement. A bare name gets "()" added, so F (1) becomes srv(1) and a lone F
            // becomes srv().
            out += (*it)[1].matched ? server : server + ")";
            last = static_cast<size_t>(it->position() + it->length());
        }
        s = out + s.substr(last);
    }
    s = std::regex_replace(s, std::regex(R"(\s+FROM\s+DUAL\b)", std::regex::icase), "");
    s = std::regex_replace(s, std::regex(R"(\bSYSDATE\b)", std::regex::icase), "dravo.sysdate()");
    s = std::regex_replace(s, std::regex(R"(\bUSER\b)", std::regex::icase), "dravo.usuario()");
    s = std::regex_replace(s, std::regex(R"(\bNVL\s*\()", std::regex::icase), "coalesce(");
    s = std::regex_replace(s, std::regex(R"(\bTO_DATE\s*\()", std::regex::icase), "to_timestamp(");
    // The ^ anchors to the start of the stretch passed in, which for the first stretch is the
    // start of the statement.
    s = std::regex_replace(s, std::regex(R"(^\s*DELETE\s+(?!FROM\b))", std::regex::icase), "DELETE FROM ");
    return s;
}

// TABLE(f(...)) reads the set-returning function itself; to_timestamp(...) gives the DATE's type.
std::string Wrappers(std::string s) {
    // Finds the ")" that closes the parenthesis at index open, ignoring parentheses inside quotes.
    // A doubled '' toggles twice and leaves the state unchanged. Returns npos when nothing
    // balances.
    auto close = [&](size_t open) {
        int depth = 0;
        bool quoted = false;
        for (size_t i = open; i < s.size(); ++i) {
            if (s[i] == '\'') quoted = !quoted;
            else if (!quoted && s[i] == '(') ++depth;
            else if (!quoted && s[i] == ')' && --depth == 0) return i;
        }
        return std::string::npos;
    };
    for (size_t p; (p = s.find("TABLE(")) != std::string::npos;) {
        size_t e = close(p + 5);
        if (e == std::string::npos) break;
        // p + 5 is the "(" of TABLE(. The function call between it and its matching ")" is kept
        // and both wrapper ends are dropped, so TABLE(f(1)) becomes f(1).
        s = s.substr(0, p) + s.substr(p + 6, e - p - 6) + s.substr(e + 1);
    }
    for (size_t p = 0; (p = s.find("to_timestamp(", p)) != std::string::npos; p += 13) {
        size_t e = close(p + 12);
        if (e == std::string::npos) break;
        // The cast goes after the call's closing ")", so to_timestamp(x, y) becomes
        // to_timestamp(x, y)::timestamp(0).
        s.insert(e + 1, "::timestamp(0)");
    }
    return s;
}

}  // namespace

std::vector<std::string> ServerCaseSql(const std::string& sql) {
    // The greedy body reaches the last END; of the text, and the whole text must match.
    static const std::regex block(R"(^\s*BEGIN\s+([\s\S]*)END;\s*$)", std::regex::icase);
    std::smatch m;
    if (!std::regex_match(sql, m, block)) return {Wrappers(OutsideLiterals(sql, Names))};
    std::vector<std::string> out;
    std::string body = m[1];
    for (size_t start = 0; start < body.size();) {
        // The body is split at every ";". Empty pieces, such as the one after the last ";", are
        // skipped once trimmed.
        size_t semi = body.find(';', start);
        std::string st = body.substr(start, semi == std::string::npos ? std::string::npos : semi - start);
        start = semi == std::string::npos ? body.size() : semi + 1;
        st = std::regex_replace(st, std::regex(R"(^\s+|\s+$)"), "");
        if (st.empty()) continue;
        st = Wrappers(OutsideLiterals(st, Names));
        // Anything that is not a DML statement is a call, run as a SELECT of it: p(1) becomes
        // SELECT p(1).
        if (!std::regex_search(st, std::regex(R"(^(DELETE|INSERT|UPDATE)\b)", std::regex::icase))) st = "SELECT " + st;
        out.push_back(st);
    }
    return out;
}

}  // namespace erpdb_test
