// A query's grand totals on the server: an inline view of aggregates without GROUP BY that the
// query joins to every row becomes a MATERIALIZED named query of its own, computed once.
#pragma once

#include "platform/db/dialect/tokens.h"

namespace db::dialect::write::postgres {

detail::Toks PgMaterializedTotals(const detail::Toks& t);

}  // namespace db::dialect::write::postgres
