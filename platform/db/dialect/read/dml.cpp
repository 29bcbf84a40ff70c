// INSERT, UPDATE and DELETE: every written value fitted to its column's declared type and size,
// with the inserted query and the conditions read as any other.
#include "platform/db/dialect/read/expr.h"

#include <string>
#include <utility>
#include <vector>

namespace db::dialect::read {

// INSERT INTO t [(cols)] VALUES (...)[, (...)] | query: every value fits its column.
Pieces Reader::Insert(const Toks& t) {
    // The statement needs INSERT, INTO, a plain table name at t[2] and at least one token after
    // it; any other start is left to the token passes.
    if (t.size() < 4 || !Is(t[1], "INTO") || !IsName(t[2])) throw Unsupported{"INSERT"};
    std::string table = NamePart(t[2]);
    PieceList out;
    // The first text piece is INSERT INTO and the table name as written, since Slice takes both of
    // its ends.
    out.Text() = Slice(t, 0, 2);
    size_t k = 3;
    // Each target column is a pair of its name and its declared type, taken from the written
    // column list or else from the catalog; the type is empty when the catalog has no declType.
    std::vector<std::pair<std::string, std::string>> cols;
    if (IsOp(t[k], "(")) {
        size_t close = MatchParen(t, k);
        for (auto& a : SplitArgs(t, k, close)) {
            // Each entry of the column list must be a single name, so an expression such as b + 1
            // in the list is refused.
            if (a.size() != 1 || !IsName(a[0])) throw Unsupported{"INSERT"};
            std::string c = NamePart(a[0]);
            cols.emplace_back(c, cat_.declType ? cat_.declType(table, c) : "");
        }
        // The column list goes out as written, both parentheses included, and k moves past its
        // closing parenthesis.
        Append(out.Text(), Slice(t, k, close));
        k = close + 1;
    } else if (cat_.columns) {
        for (const auto& [name, type] : cat_.columns(table)) cols.emplace_back(name, type);
    }
    if (k >= t.size()) throw DatabaseError("ORA-00926: missing VALUES keyword", 926);
    // VALUES expressions are read with an empty scope and no named queries, so no column name
    // resolves to a type there.
    Scope none;
    Ctes noCtes;
    if (Is(t[k], "VALUES")) {
        out.Text().push_back(t[k++]);
        while (k < t.size()) {
            if (!IsOp(t[k], "(")) throw Unsupported{"INSERT VALUES"};
            size_t close = MatchParen(t, k);
            out.Text().push_back(t[k]);
            size_t index = 0;
            // Commas yields half-open ranges [a, b) between the parentheses; the comma before
            // every range but the first is t[a - 1] and goes on the text.
            for (auto [a, b] : Commas(t, k + 1, close)) {
                if (a > k + 1) out.Text().push_back(t[a - 1]);
                Toks one = Slice(t, a, b - 1);
                if (one.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                Expr e(*this, one, &none, noCtes);
                NodeP n = e.Whole();
                // Counts are checked only when the columns are known: (1, 2, 3) into two columns
                // fails at the third value with ORA-00913.
                if (index >= cols.size() && !cols.empty()) throw DatabaseError("ORA-00913: too many values", 913);
                // A value with a column is fitted to that column's declared type and named
                // table.column; a value becomes plain only when no columns are known at all.
                if (index < cols.size()) out.Written(std::move(n), cols[index].second, table + "." + cols[index].first);
                else out.Value(std::move(n));
                ++index;
            }
            // A row that ends short of the column count, such as (1) into two columns, is
            // ORA-00947.
            if (!cols.empty() && index < cols.size()) throw DatabaseError("ORA-00947: not enough values", 947);
            out.Text().push_back(t[close]);
            k = close + 1;
            // A comma after a row's closing parenthesis starts another row of a multi-row VALUES;
            // any other token there is refused.
            if (k < t.size() && IsOp(t[k], ",")) { out.Text().push_back(t[k++]); continue; }
            if (k < t.size()) throw Unsupported{"INSERT VALUES"};
        }
        return out.Take();
    }
    if (Is(t[k], "SELECT") || Is(t[k], "WITH")) {
        // For INSERT ... SELECT the column names are qualified with the table, so the query's
        // items are fitted to table.column; the query becomes a piece of its own.
        for (auto& c : cols) c.first = table + "." + c.first;
        QueryText q = Query(Slice(t, k, t.size() - 1), nullptr, {}, cols.empty() ? nullptr : &cols);
        out.Query(std::move(q.query));
        return out.Take();
    }
    throw Unsupported{"INSERT"};
}

// UPDATE t [alias] SET c = e, ... [WHERE ...] and DELETE FROM t [alias] [WHERE ...].
Pieces Reader::UpdateOrDelete(const Toks& t) {
    bool update = Is(t[0], "UPDATE");
    // k indexes the table name: the token after UPDATE, or after DELETE FROM.
    size_t k = update ? 1 : 2;
    if (!update && (t.size() < 3 || !Is(t[1], "FROM"))) throw Unsupported{"DELETE"};
    if (k >= t.size() || !IsName(t[k])) throw Unsupported{"UPDATE/DELETE"};
    std::string table = NamePart(t[k]);
    PieceList out;
    out.Text() = Slice(t, 0, k);
    ++k;
    Scope scope;
    Source src;
    // The table's columns, with src.known set by TableCols, make up the one source that the SET
    // values and the WHERE are typed against.
    src.cols = TableCols(table, {}, src.known);
    size_t dot = table.rfind('.');
    // The bare name is whatever follows the last dot: hr.emp gives emp, and a name with no dot
    // stays as it is.
    std::string bare = dot == std::string::npos ? table : table.substr(dot + 1);
    if (k < t.size() && Is(t[k], "AS")) ++k;
    // A following name that is not reserved is the alias, written back with AS whether or not the
    // text had it; a reserved word such as SET or WHERE leaves the table unaliased.
    if (k < t.size() && IsName(t[k]) && !IsReserved(t[k])) {
        src.alias = NamePart(t[k]);
        out.Text().push_back(Id("AS"));
        out.Text().push_back(t[k++]);
    } else {
        // With no alias, the source is looked up by its bare name in upper case.
        src.alias = Upper(bare);
        // a schema table's bare name qualifies its columns, as Oracle reads it
        if (dot != std::string::npos) Append(out.Text(), {Id("AS"), Id(bare)});
    }
    scope.sources.push_back(src);
    Ctes none;
    if (update) {
        if (k >= t.size() || !Is(t[k], "SET")) throw Unsupported{"UPDATE"};
        out.Text().push_back(t[k++]);
        // The SET list ends at the first WHERE outside parentheses, so a WHERE inside a subquery
        // value does not end it; with no WHERE the list runs to the end.
        size_t whereAt = t.size();
        int depth = 0;
        for (size_t i = k; i < t.size(); ++i) {
            if (IsOp(t[i], "(")) ++depth;
            if (IsOp(t[i], ")")) --depth;
            if (depth == 0 && Is(t[i], "WHERE")) { whereAt = i; break; }
        }
        for (auto [a, b] : Commas(t, k, whereAt)) {
            if (a > k) out.Text().push_back(t[a - 1]);
            // Each assignment must be a name, =, and at least one value token; a form such as (a,
            // b) = (...) is refused.
            if (b < a + 3 || !IsName(t[a]) || !IsOp(t[a + 1], "=")) throw Unsupported{"UPDATE SET"};
            std::string column = NamePart(t[a]);
            Append(out.Text(), {t[a], t[a + 1]});
            Toks value = Slice(t, a + 2, b - 1);
            Expr e(*this, value, &scope, none);
            // The value is fitted to the column's declared type from the catalog, or to an empty
            // type when the catalog has no declType.
            out.Written(e.Whole(), cat_.declType ? cat_.declType(table, column) : "", table + "." + column);
        }
        k = whereAt;
    }
    if (k < t.size()) {
        // After the table (DELETE) or the SET list (UPDATE), only a WHERE may follow; its
        // condition becomes one expression piece typed against the table's columns.
        if (!Is(t[k], "WHERE")) throw Unsupported{"UPDATE/DELETE"};
        out.Text().push_back(t[k]);
        Toks cond = Slice(t, k + 1, t.size() - 1);
        if (cond.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        Expr e(*this, cond, &scope, none);
        out.Value(e.Whole());
    }
    return out.Take();
}

}  // namespace db::dialect::read
