// The column fit's refusals: the declaration read from its text, characters counted as UTF-8 code
// points, and the precision compared after the scale's rounding.
#include "platform/db/oracle/column_fit.h"

#include <cmath>
#include <cstdlib>

namespace db::oracle {

// Compares case-sensitively against upper-case names: any base containing CHAR counts as text, and
// INTEGER, INT and SMALLINT read as NUMBER(38). For example, "NUMBER(15,2)" gives Number with size
// 15 and scale 2.
DeclaredType ParseDeclaredType(const std::string& u) {
    DeclaredType d;
    size_t open = u.find('(');
    std::string base = u.substr(0, open);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base.find("CHAR") != std::string::npos) d.kind = DeclaredType::Text;
    else if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") d.kind = DeclaredType::Number;
    else if (base == "INTEGER" || base == "INT" || base == "SMALLINT") { d.kind = DeclaredType::Number; d.size = 38; }
    else if (base == "DATE" || base.rfind("TIMESTAMP", 0) == 0) d.kind = DeclaredType::Date;
    // DATE and TIMESTAMP keep size -1 even when written with a parenthesis, as in "TIMESTAMP(6)".
    if (open != std::string::npos && d.kind != DeclaredType::Date) {
        // atoi stops at the first non-digit, so "VARCHAR2(40 CHAR)" still reads size 40.
        d.size = std::atoi(u.c_str() + open + 1);
        size_t comma = u.find(',', open);
        // Without a comma the scale stays 0, so "NUMBER(5)" holds whole numbers only.
        if (comma != std::string::npos) d.scale = std::atoi(u.c_str() + comma + 1);
    }
    return d;
}

std::string QuotedColumn(const std::string& qualified) {
    std::string out = "\"";
    for (char c : qualified) out += c == '.' ? std::string("\".\"") : std::string(1, c);
    return out + "\"";
}

std::string TextFault(std::string_view text, const DeclaredType& d, const std::string& column) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0')
            return "ORA-00911: invalid character: o texto para a coluna " + QuotedColumn(column) +
                   " tem um caractere NUL (código 0) no caractere " + std::to_string(chars + 1);
        // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "ação" in 6 bytes
        // counts as 4 characters and fits VARCHAR2(4).
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++chars;
    }
    // A size of 0 or less means no length was declared, so any text fits.
    if (d.kind == DeclaredType::Text && d.size > 0 && chars > static_cast<size_t>(d.size))
        return "ORA-12899: value too large for column " + QuotedColumn(column) + " (actual: " + std::to_string(chars) +
               ", maximum: " + std::to_string(d.size) + ")";
    return "";
}

std::string NumberFault(double rounded, const DeclaredType& d, const std::string& column) {
    if (d.kind != DeclaredType::Number || d.size <= 0) return "";
    // The integer part may hold size - scale digits. For NUMBER(5,2) the limit is 10^3: 999.99
    // fits and 1000 is refused.
    if (std::fabs(rounded) < std::pow(10.0, d.size - d.scale)) return "";
    return "ORA-01438: value larger than specified precision allowed for this column (" + QuotedColumn(column) + ", " +
           "NUMBER(" + std::to_string(d.size) + (d.scale ? "," + std::to_string(d.scale) : std::string()) + "))";
}

}  // namespace db::oracle
