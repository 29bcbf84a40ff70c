// The server writer's part for hierarchical queries and recursive named queries: the helpers the
// CONNECT BY lowering calls, as the server's dravo.ora_* routines (dialect/write/postgres/sql/20_hierarquia.sql),
// and the first branch of a recursive query typed as the whole query's columns.
#pragma once

#include <functional>

#include "platform/db/dialect/nodes.h"

namespace db::dialect::write::postgres {

// A value read as a type, in the server writer's words.
using PgAs = std::function<Toks(const Node&, Ty)>;

// ORA_HIER_PATH and ORA_PATH_ELEMENT of the CONNECT BY lowering; empty for any other call.
Toks PgHierCall(const Node& n, const PgAs& as);

// A CASE whose results are conditions, and 0 or 1 beside them (a lowering's join test): the
// server's truth, its 0 and 1 FALSE and TRUE; empty for any other CASE. `emit` writes a value.
Toks PgTruthCase(const Node& n, const std::function<Toks(const Node&)>& emit);

// A query whose WITH reads itself: the first block of each named query's body gives its typed
// values in the server's general types (numeric, timestamp, text), so the steps' values, typed
// by the server, meet them. `query` writes a query, `select` a block. Empty for any other query.
Toks PgRecursiveQuery(const QueryTree& q, const std::function<Toks(const QueryTree&)>& query,
                      const std::function<Toks(const SelectBlock&)>& select, const PgAs& as);

}  // namespace db::dialect::write::postgres
