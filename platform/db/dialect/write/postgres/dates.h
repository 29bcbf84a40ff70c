// The server writer's dates, masks and conversions: TO_CHAR, TO_DATE and TO_NUMBER by a mask, TRUNC
// and ROUND of a date by a format, ADD_MONTHS, LAST_DAY, NEXT_DAY and MONTHS_BETWEEN, written as
// the server's own words where their meaning is Oracle's and as the dravo.ora_* routines elsewhere.
#pragma once

#include <functional>
#include <string>

#include "platform/db/dialect/nodes.h"

namespace db::dialect::write::postgres {

// The writer's own conversions of an operand, which these calls read their arguments through.
struct Conversions {
    std::function<Toks(const Node&)> date, text, number, emit;
};

// A call of dates, masks or conversions as the server's text; empty when `n` is none of them.
Toks DateCall(const Node& n, const Conversions& as);

// A text read as a date by the NLS date format, each wrong text with Oracle's code.
Toks TextDate(Toks text);

// A number held to the fifteen significant digits the embedded engine computes a day count or a
// count of months in, so that its text is the same.
Toks Digits15(Toks number);

// A date past the range a DATE holds is ORA-01841, as date arithmetic gives it.
Toks InRange(Toks date);

}  // namespace db::dialect::write::postgres
