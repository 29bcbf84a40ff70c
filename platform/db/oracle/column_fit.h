// Whether a value fits the column it is stored in, as Oracle holds a column to its declaration:
// text to its length in characters and free of NUL, a number to its precision after rounding to its
// scale. One set of refusals for every way of writing: a statement's ora_fit and a bulk load.
#pragma once

#include <string>
#include <string_view>

namespace db::oracle {

// A column's declared type as far as its fit goes: "VARCHAR2(40)", "CHAR(3)", "NUMBER(15,2)", "DATE".
struct DeclaredType {
    enum { Other, Text, Number, Date } kind = Other;
    int size = -1, scale = 0;
};
DeclaredType ParseDeclaredType(const std::string& upperDecl);

// "DRAVO_FIS.T.A" as Oracle names it in a message: "DRAVO_FIS"."T"."A".
std::string QuotedColumn(const std::string& qualified);

// The ORA message refusing a text for its column ("" when it fits): ORA-12899 with both lengths in
// characters, or ORA-00911 for a NUL inside it.
std::string TextFault(std::string_view text, const DeclaredType& d, const std::string& column);
// The ORA-01438 message, naming the column, for a number (already rounded to the scale) past the
// column's precision; "" when it fits.
std::string NumberFault(double rounded, const DeclaredType& d, const std::string& column);

}  // namespace db::oracle
