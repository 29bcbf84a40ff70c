// The embedded DDL scripts rewritten word by word for the database server.
#include "erpdb/server_ddl.h"

#include <algorithm>
#include <cctype>

#include "erpdb/schema.h"
#include "platform/rtl/exception.h"

namespace erpdb {
namespace {

std::string DdlUpper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}
std::string DdlLower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
bool WordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The server name of a quoted embedded name: a session table's pg_temp name, else the same words
// unquoted (lower case, as the server folds them).
std::string QuotedName(const std::string& quoted) {
    std::string up = DdlUpper(quoted);
    for (const ServerName& n : ServerNames())
        if (n.name == up) return n.server;
    return DdlLower(quoted);
}

// Words of the embedded scripts that have no sure meaning on the server.
bool Refused(const std::string& up) {
    static const char* const words[] = {"AUTOINCREMENT", "ROWID", "WITHOUT", "PRAGMA", "GLOB", "TRIGGER",
                                        "STRFTIME", "JULIANDAY", "TYPEOF"};
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return up == w; });
}

}  // namespace

const std::vector<ServerName>& ServerNames() {
    static const std::vector<ServerName> names = [] {
        std::vector<ServerName> out;
        for (auto& row : TsvRows(ServerNamesTsv()))
            if (row.size() >= 3) out.push_back({row[0], row[1], row[2]});
        return out;
    }();
    return names;
}

std::string ServerDdl(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + sql.size() / 8);
    std::string prev;  // the last word written, upper case
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        char c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {  // a comment, to the end of its line
            size_t e = sql.find('\n', i);
            e = e == std::string_view::npos ? n : e;
            out.append(sql.substr(i, e - i));
            i = e;
        } else if (c == '\'') {  // a literal, '' inside it
            size_t e = i + 1;
            while (e < n && !(sql[e] == '\'' && (e + 1 >= n || sql[e + 1] != '\''))) e += sql[e] == '\'' ? 2 : 1;
            if (e >= n) throw rtl::Exception("Script do esquema com texto entre aspas sem fim.");
            out.append(sql.substr(i, e + 1 - i));
            i = e + 1;
        } else if (c == '"') {
            size_t e = sql.find('"', i + 1);
            if (e == std::string_view::npos) throw rtl::Exception("Script do esquema com nome entre aspas sem fim.");
            out += QuotedName(std::string(sql.substr(i + 1, e - i - 1)));
            prev.clear();
            i = e + 1;
        } else if (WordChar(c)) {
            size_t e = i;
            while (e < n && WordChar(sql[e])) ++e;
            std::string word(sql.substr(i, e - i));
            std::string up = DdlUpper(word);
            i = e;
            if (Refused(up))
                throw rtl::Exception("O script do esquema usa " + up + ", que o servidor não executa com o mesmo sentido.");
            if (up == "TEMP" && i < n && sql[i] == '.' && prev != "CREATE") {
                ++i;  // an index of a temporary table goes where its table is
                continue;
            }
            if (up == "NUMBER") out += "numeric";
            else if (up == "VARCHAR2") out += "varchar";
            else if (up == "DATE") out += "timestamp(0)";
            else if (up == "BLOB") out += "bytea";
            else if (up == "IFNULL") out += "coalesce";
            else if (up == "TABLE" && prev == "CREATE") {
                out += word;
                // CREATE TABLE name: re-runnable (an existing table is kept, rows and all)
                size_t k = i;
                while (k < n && std::isspace(static_cast<unsigned char>(sql[k]))) ++k;
                if (DdlUpper(std::string(sql.substr(k, 2))) != "IF") out += " IF NOT EXISTS";
            } else if (up == "VIEW" && prev == "CREATE") {
                out += "OR REPLACE VIEW";
            } else out += word;
            prev = up;
        } else {
            out += c;
            if (!std::isspace(static_cast<unsigned char>(c))) prev.clear();
            ++i;
        }
    }
    return out;
}

}  // namespace erpdb
