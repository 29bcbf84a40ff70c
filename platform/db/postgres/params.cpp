// The parameters a server statement numbers but never reads, found by a scan that skips literals,
// quoted names, comments and dollar-quoted bodies.
#include "platform/db/postgres/params.h"

#include <cctype>
#include <set>

namespace db::postgres {

// Collects each $N the text reads into a set, skipping quoted or commented text, then compares the
// set with its highest number: reads {1, 3} give [0, 25, 0].
std::vector<unsigned> UnreadParamTypes(const std::string& sql) {
    std::set<size_t> read;
    const size_t n = sql.size();
    auto word = [&](size_t i) { return i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'); };
    for (size_t i = 0; i < n; ++i) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            for (++i; i < n; ++i)
                if (sql[i] == c) {
                    // A doubled quote inside is an escaped one, not the end.
                    if (i + 1 < n && sql[i + 1] == c) ++i;
                    else break;
                }
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const size_t end = sql.find("*/", i + 2);
            // An unclosed comment runs to the end; otherwise i lands on the closing '/' and the
            // loop's step passes it.
            i = end == std::string::npos ? n : end + 1;
        } else if (c == '$' && (i == 0 || !word(i - 1))) {
            size_t j = i + 1;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
            // Digits followed by a word character are not a parameter, so $1a goes on to the tag
            // check.
            if (j > i + 1 && !word(j)) {
                read.insert(static_cast<size_t>(std::stoul(sql.substr(i + 1, j - i - 1))));
                i = j - 1;
                continue;
            }
            // a dollar-quoted body, $tag$ ... $tag$: what it holds is not the statement's
            while (word(j)) ++j;
            if (j < n && sql[j] == '$') {
                const std::string tag = sql.substr(i, j - i + 1);
                const size_t end = sql.find(tag, j + 1);
                // An unclosed body runs to the end; otherwise i lands on the closing tag's last
                // '$'.
                i = end == std::string::npos ? n : end + tag.size() - 1;
            }
        }
    }
    if (read.empty() || read.size() == *read.rbegin()) return {};
    std::vector<unsigned> types(*read.rbegin(), 0);
    for (size_t k = 1; k <= types.size(); ++k)
        if (!read.count(k)) types[k - 1] = 25;
    return types;
}

}  // namespace db::postgres
