// ROWID on the server: dravo.rowid(ctid), a call the server heads as ROWID, of the qualifier's table
// when the name was qualified (T.ROWID is dravo.rowid(T.ctid)).
#include "platform/db/dialect/write/postgres/rowid.h"

#include <cctype>

namespace db::dialect::write::postgres {

bool IsRowIdWord(const Token& t) {
    if (t.kind != TokKind::Ident || t.fact != Fact::None || t.text.size() != 5) return false;
    std::string u;
    for (char ch : t.text) u += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return u == "ROWID";
}

void SpellRowId(std::string& out) {
    size_t end = out.size();
    while (end > 0 && out[end - 1] == ' ') --end;
    std::string qualifier;
    if (end > 0 && out[end - 1] == '.') {
        size_t start = end - 1;
        while (start > 0 && out[start - 1] == ' ') --start;
        if (start > 0 && out[start - 1] == '"') {
            // a quoted name, back to its opening quote
            start = out.rfind('"', start - 2);
            start = start == std::string::npos ? 0 : start;
        } else {
            while (start > 0 && (std::isalnum(static_cast<unsigned char>(out[start - 1])) || out[start - 1] == '_' || out[start - 1] == '$'))
                --start;
        }
        qualifier = out.substr(start, end - start);
        out.erase(start);
        if (!out.empty() && out.back() != ' ' && out.back() != '(') out += ' ';
    }
    out += "dravo.rowid(" + qualifier + "ctid)";
}

}  // namespace db::dialect::write::postgres
