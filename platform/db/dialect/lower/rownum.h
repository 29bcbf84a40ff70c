// Oracle numbers the rows of a query block as they pass its WHERE, before GROUP BY and ORDER BY.
// A `ROWNUM op bound` conjunct of the WHERE becomes a LIMIT of the rows that pass the rest of it;
// where the block also sorts, the limited rows are taken first in a derived table and sorted
// outside it. ROWNUM in a select list numbers the rows the same way (row_number over nothing).
#pragma once

#include "platform/db/dialect/tokens.h"

namespace db::dialect::lower {

// A query expression with its ROWNUMs lowered: nested queries first, then each block of its compound.
Toks RownumQuery(const Toks& in);

}  // namespace db::dialect::lower
