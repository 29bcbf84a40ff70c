// Secrets a connection keeps in the process: the database gets a random stand-in in their place
// (the host's session row of its login password), and every row the connection reads back shows
// the secret where the stand-in is. A statement's text or bound value may be logged by a server;
// the stand-in means nothing outside this process.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace db {

class KeptSecrets {
public:
    // The stand-in of `secret`: "*segredo*" and 32 random hex digits, new for each call.
    std::string Keep(const std::string& secret);
    // `text` itself, or the secret it stands in for.
    std::string_view Restore(std::string_view text) const {
        if (secrets_.empty() || text.size() != kLength || text.substr(0, kPrefix.size()) != kPrefix) return text;
        auto it = secrets_.find(std::string(text));
        return it == secrets_.end() ? text : std::string_view(it->second);
    }
    bool empty() const { return secrets_.empty(); }

private:
    static constexpr std::string_view kPrefix = "*segredo*";
    static constexpr size_t kLength = kPrefix.size() + 32;
    std::map<std::string, std::string> secrets_;
};

}  // namespace db
