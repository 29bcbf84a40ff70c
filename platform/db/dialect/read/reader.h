// The reader of the dialect: a statement's tokens read block by block into typed expressions, with
// the row sources each block reads from. What every reading file shares: the reader itself, the
// clause starts of a block and the helpers of the select list.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/dialect/nodes.h"
#include "platform/db/dialect/tree.h"

namespace db::dialect::read {

// A query as read, with the columns it gives (complete == false: only the first ones are known).
struct QueryText {
    QueryP query;
    std::vector<Col> cols;
    bool complete = true;
};

// One engine statement of a MERGE or a multi-table INSERT as read; `counts`: its changed rows are
// rows the statement affected.
struct StepTree {
    PieceList pieces;
    bool counts = false;
};

// FETCH ... WITH TIES and FETCH ... n PERCENT: counts the engine's LIMIT cannot say.
struct RowLimit {
    Toks offset, fetch;  // as written (offset empty: none)
    bool ties = false, percent = false;
    SelectBlock::RowLock lock = SelectBlock::RowLock::None;  // FOR UPDATE and how it waits
};

class Reader {
public:
    // The reader writes no engine text: what it builds, a writer (dialect/write/writer.h) turns into one.
    // `statement`: a statement of its own, not one of a block's steps (whose value queries read no FROM).
    Reader(const Catalog& cat, bool statement) : cat_(cat), statement_(statement) {}
    QueryText Query(const Toks& t, const Scope* outer, Ctes ctes, const std::vector<std::pair<std::string, std::string>>* fit = nullptr);
    // INSERT, UPDATE and DELETE as read: the words, the typed values and the inserted query in order.
    Pieces Insert(const Toks& t);
    Pieces UpdateOrDelete(const Toks& t);
    // `typed`: the engine's work tables are typed and its row ids move on update (Writer::TypedScratch)
    void Merge(const Toks& t, std::vector<StepTree>& steps, bool typed = false);
    void MultiInsert(const Toks& t, std::vector<StepTree>& steps, bool typed = false);

private:
    const Catalog& cat_;
    const bool statement_;
    bool compound_ = false;  // the next block read is a branch of a compound query
    SelectBlock::RowLock lock_ = SelectBlock::RowLock::None;  // the next block read is FOR UPDATE
    QueryText Block(const Toks& t, const Scope* outer, const Ctes& ctes, const std::vector<std::pair<std::string, std::string>>* fit);
    QueryText Hierarchical(const Toks& t, const Scope* outer, const Ctes& ctes, const std::vector<std::pair<std::string, std::string>>* fit);
    Toks OverJoin(const Toks& t, const std::vector<size_t>& starts, const Scope* outer, const Ctes& ctes);
    // A FROM list, its sources added to `scope`; a caller that only needs the scope drops the list.
    Pieces From(const Toks& t, const Scope* outer, const Ctes& ctes, Scope& scope);
    std::optional<Toks> OuterJoinMarks(const Toks& t, const Scope* outer, const Ctes& ctes);
    std::optional<QueryText> GroupingSets(const Toks& t, const Scope* outer, const Ctes& ctes,
                                          const std::vector<std::pair<std::string, std::string>>* fit);
    std::vector<Col> TableCols(const std::string& table, const Ctes& ctes, bool& known) const;
    // An expression of a MERGE or multi-table INSERT clause over `scope`, as read, or added to `out`
    // as written into table.column.
    NodeP Read(const Toks& t, const Scope& scope);
    void Written(const Toks& t, const Scope& scope, const std::string& table, const std::string& column, PieceList& out);
    void Written(NodeP value, const std::string& table, const std::string& column, PieceList& out);
    QueryText ReadRows(const Toks& query, const std::string& what);
    // The columns of one source of a FROM list.
    std::vector<Col> SourceCols(const Toks& source, const Scope* outer, const Ctes& ctes);
    // A source with its PIVOT or UNPIVOT clause as the query it stands for.
    Toks Pivot(const Toks& source, const Toks& words, const Toks& clause, const Scope* outer, const Ctes& ctes);
    Toks Unpivot(const Toks& source, const Toks& words, const Toks& clause, const Scope* outer, const Ctes& ctes);
    QueryText RankedRows(const Toks& t, const RowLimit& limit, const Scope* outer, const Ctes& ctes,
                         const std::vector<std::pair<std::string, std::string>>* fit);
};

// Words that start a clause of a query block.
bool IsClauseWord(const Token& k);
// The top-level ranges [a, b) of t between commas.
std::vector<std::pair<size_t, size_t>> Commas(const Toks& t, size_t a, size_t b);
// The name Oracle gives a select-list expression without an alias: its text as written, in upper
// case and without white space ("COUNT(*)", "NOTA.VALOR*2"), so a caller finds the column by it.
std::string Heading(const Toks& item);
// A heading as an alias the engine keeps letter for letter.
Token HeadingAlias(const std::string& heading);
// A result column of a query from its expression.
Col ColumnOf(const Node& n, std::string name, bool quoted);
// A column's name as Oracle names it in its errors.
std::string LastName(const Node& column);
// Whether two expressions are the same as written (a column by its name, with or without qualifier).
bool Same(const Node& a, const Node& b);
bool Found(const Scope& scope, const Node& column);
bool AllKnown(const Scope* s);
// A column of the block's own sources outside every aggregate and every GROUP BY expression.
const Node* Ungrouped(const Node& n, const std::vector<NodeP>& groups, const Scope& scope);
// A bare name in WHERE or GROUP BY that no source has but the select list names: Oracle does not
// read select-list aliases there.
void NoAliases(const Node& n, const Scope& scope, const std::vector<Col>& cols);
// Where the clause that starts at `at` ends: at the next clause start, or the block's end.
size_t ClauseEnd(const std::vector<size_t>& starts, size_t at, size_t end);
// Whether a name, as written, names the column.
bool NamesColumn(const Token& k, const Col& c);
// A name as a quoted identifier.
std::string Quoted(const std::string& name);
// FROM and joins.
bool IsJoinWord(const Token& k);
// The first `word` in [a, b) outside parentheses and CASE ... END, or b.
size_t TopWord(const Toks& t, size_t a, size_t b, const char* word);
// The row-limiting clause, read by every block (see dialect/lower/row_limits.cpp).
std::optional<Toks> RowLimits(const Toks& t, RowLimit& special);

// Calls `at(i)` for each word of a query block at the block's own level (outside parentheses),
// from its second token; the GROUP of WITHIN GROUP starts no clause.
template <class At>
inline void EachBlockWord(const Toks& t, At at) {
    int depth = 0;
    for (size_t i = 1; i < t.size(); ++i) {
        if (IsOp(t[i], "(")) ++depth;
        if (IsOp(t[i], ")")) --depth;
        if (depth != 0 || t[i].kind != TokKind::Ident) continue;
        if (Is(t[i], "GROUP") && Is(t[i - 1], "WITHIN")) continue;
        at(i);
    }
}

// Where a query block's clauses start at its own level (t.size() for a clause it lacks); `other` is
// the first clause word of any other kind.
struct Clauses {
    size_t from, where, group, having, order, limit, offset, other;
    explicit Clauses(const Toks& t)
        : from(t.size()), where(t.size()), group(t.size()), having(t.size()), order(t.size()), limit(t.size()),
          offset(t.size()), other(t.size()) {
        EachBlockWord(t, [&](size_t i) {
            if (Is(t[i], "FROM") && from == t.size()) from = i;
            else if (Is(t[i], "WHERE") && where == t.size()) where = i;
            else if (Is(t[i], "GROUP") && i + 1 < t.size() && Is(t[i + 1], "BY")) group = i;
            else if (Is(t[i], "HAVING")) having = i;
            else if (Is(t[i], "ORDER") && i + 1 < t.size() && Is(t[i + 1], "BY")) order = i;
            else if (Is(t[i], "LIMIT") && limit == t.size()) limit = i;
            else if (Is(t[i], "OFFSET") && limit < i && offset == t.size()) offset = i;
            else if (IsClauseWord(t[i]) && !Is(t[i], "FROM") && !Is(t[i], "WHERE") && other == t.size()) other = i;
        });
    }
};

}  // namespace db::dialect::read
