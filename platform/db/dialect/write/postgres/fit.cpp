// Texts held to their column's size on the server by dravo.ora_cabe (dialect/write/postgres/sql/50_comandos.sql),
// which counts characters as the embedded engine's check does.
#include "platform/db/dialect/write/postgres/fit.h"

#include <cstdlib>

namespace db::dialect::write::postgres {

Toks PgFitText(Toks text, const std::string& upperDecl, const std::string& column) {
    const size_t open = upperDecl.find('(');
    if (open == std::string::npos || upperDecl.find("CHAR") == std::string::npos || upperDecl.find("CHAR") > open) return text;
    const long size = std::strtol(upperDecl.c_str() + open + 1, nullptr, 10);
    if (size <= 0) return text;
    std::string name = "'";
    for (char ch : column) name += ch == '\'' ? std::string("''") : std::string(1, ch);
    Toks t{Id("dravo.ora_cabe"), Tk(TokKind::Op, "(", false)};
    Append(t, text);
    Append(t, {Op(","), Tk(TokKind::Number, std::to_string(size)), Op(","), Tk(TokKind::String, name + "'"), Op(")")});
    return t;
}

}  // namespace db::dialect::write::postgres
