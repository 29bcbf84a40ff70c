// The server writer's functions, aggregates and windows that the server has no word of its own for
// with Oracle's meaning: what they ask of the writer (a value read as a number, a date or a text,
// a window's words), and the calls, casts and built-in names they write.
#pragma once

#include "platform/db/dialect/nodes.h"

namespace db::dialect::write::postgres {

// What the functions' writers ask of the server writer.
class PgValues {
public:
    virtual Toks ValueAsNumber(const Node& n) const = 0;
    virtual Toks ValueAsDate(const Node& n) const = 0;
    virtual Toks ValueAsText(const Node& n) const = 0;
    virtual Toks ValueAs(const Node& n, Ty t) const = 0;
    // as it stands, a bind of no known type as a text
    virtual Toks ValueTyped(const Node& n) const = 0;
    virtual Toks Words(const Pieces& p) const = 0;

protected:
    ~PgValues() = default;
};

// A call of a function, an aggregate or a window these writers carry; empty: not one of theirs.
Toks PgFunction(const PgValues& v, const Node& n);
// REGEXP_LIKE, REGEXP_COUNT, REGEXP_SUBSTR, REGEXP_INSTR and REGEXP_REPLACE; empty: not one of them.
Toks PgRegexp(const PgValues& v, const Node& n);
// CAST(x AS VARCHAR2(n)): a text held to its size as Oracle holds it (a text too long refused).
Toks PgTextCast(const PgValues& v, const Node& n);
// The embedded engine's built-ins that the readings write into a window's words (RANGE frames'
// order keys) and that the server has under the same names in the schema dravo.
Toks PgServerBuiltins(const Toks& t);

}  // namespace db::dialect::write::postgres
