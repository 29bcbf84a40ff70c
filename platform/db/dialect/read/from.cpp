// The FROM list: tables, views and named queries with their columns from the catalog, inline
// views, ANSI joins and their conditions, and a source's PIVOT or UNPIVOT handed on.
#include "platform/db/dialect/read/expr.h"

#include <string>
#include <variant>
#include <utility>
#include <vector>

namespace db::dialect::read {

// A named query in ctes takes precedence over the catalog. Otherwise the catalog's columns
// callback, if set, supplies name and declared-type pairs. known ends true only when some column
// was found, so a table the catalog lacks yields no columns and known false.
std::vector<Col> Reader::TableCols(const std::string& table, const Ctes& ctes, bool& known) const {
    auto it = ctes.find(table);
    if (it != ctes.end()) {
        known = true;
        return it->second;
    }
    std::vector<Col> cols;
    if (cat_.columns)
        for (const auto& [name, type] : cat_.columns(table)) cols.push_back(Col{name, TyOf(type), false, {}, {}, NumOfDecl(type)});
    known = !cols.empty();
    return cols;
}

// These words begin or continue an ANSI join. They end an ON condition's scan and tell a
// parenthesized join's next word apart from an alias.
bool IsJoinWord(const Token& k) {
    return Is(k, "JOIN") || Is(k, "INNER") || Is(k, "LEFT") || Is(k, "RIGHT") || Is(k, "FULL") || Is(k, "OUTER") ||
           Is(k, "CROSS") || Is(k, "NATURAL");
}

// One pass over t keeps each piece as a variant of four kinds: copied tokens, a pending ON range
// of positions in t, a parsed node, or a subquery. Each source is pushed into scope as it is met.
Pieces Reader::From(const Toks& t, const Scope* outer, const Ctes& ctes, Scope& scope) {
    // Sources first (the ON conditions are read once every source is known).
    std::vector<std::variant<Toks, std::pair<size_t, size_t>, NodeP, QueryP>> pieces;
    size_t k = 0;
    // An optional AS is copied first, then a non-reserved name becomes the alias. A lone AS is
    // still copied, but no alias is set.
    auto aliasAt = [&](Source& s, Toks& out) {
        if (k < t.size() && Is(t[k], "AS")) out.push_back(t[k++]);
        if (k < t.size() && IsName(t[k]) && !IsReserved(t[k])) {
            s.alias = NamePart(t[k]);
            out.push_back(t[k++]);
        }
    };
    // "src PIVOT (...)" and "src UNPIVOT [INCLUDE|EXCLUDE NULLS] (...)": the source with its clause
    // is the inline view of the query it stands for
    auto pivotAt = [&](size_t p) {
        // the bare table name the name pass writes after a schema table
        if (p + 1 < t.size() && IsName(t[p]) && !IsReserved(t[p]) && !Is(t[p], "PIVOT") && !Is(t[p], "UNPIVOT")) ++p;
        // This returns the position of PIVOT or UNPIVOT only when "(", XML, INCLUDE or EXCLUDE
        // follows it.
        if (p + 1 < t.size() && (Is(t[p], "PIVOT") || Is(t[p], "UNPIVOT")) &&
            (IsOp(t[p + 1], "(") || Is(t[p + 1], "XML") || Is(t[p + 1], "INCLUDE") || Is(t[p + 1], "EXCLUDE")))
            return p;
        // t.size() means no pivot, which callers test with p < t.size().
        return t.size();
    };
    // The source text, the words between the keyword and "(" (such as INCLUDE NULLS), and the
    // clause body go to Pivot or Unpivot. The query they build replaces the source as an inline
    // view.
    auto pivoted = [&](size_t start, size_t p, Toks& out, Source& s) {
        size_t open = p + 1;
        while (open < t.size() && !IsOp(t[open], "(")) ++open;
        if (open == t.size()) throw DatabaseError("ORA-00906: missing left parenthesis", 906);
        size_t close = MatchParen(t, open);
        // Slice bounds are inclusive: source runs from start to the token before the keyword, and
        // clause is the text inside the parentheses.
        Toks source = Slice(t, start, p - 1), words = Slice(t, p, open - 1), clause = Slice(t, open + 1, close - 1);
        QueryText q = Query(Is(t[p], "PIVOT") ? Pivot(source, words, clause, outer, ctes)
                                              : Unpivot(source, words, clause, outer, ctes),
                            outer, ctes);
        // The new "(" keeps the spacing of the source's first token.
        pieces.emplace_back(Toks{Tk(TokKind::Op, "(", t[start].space)});
        pieces.emplace_back(std::move(q.query));
        out = {Op(")")};
        // The generated view has no name until aliasAt reads one after the clause, and k is moved
        // past the clause's ")" for that.
        s.alias.clear();
        s.cols = std::move(q.cols);
        s.known = q.complete;
        k = close + 1;
    };
    while (k < t.size()) {
        const Token& x = t[k];
        Toks out;
        if (IsOp(x, "(")) {
            size_t close = MatchParen(t, k);
            // A pivot after the closing parenthesis is checked before the other parenthesized
            // forms.
            if (size_t p = pivotAt(close + 1); p < t.size()) {
                Source s;
                pivoted(k, p, out, s);
                aliasAt(s, out);
                scope.sources.push_back(std::move(s));
                pieces.emplace_back(std::move(out));
                continue;
            }
            // Without SELECT or WITH, the parentheses hold a join. The recursive call adds its
            // sources to this same scope.
            if (!(k + 1 < t.size() && (Is(t[k + 1], "SELECT") || Is(t[k + 1], "WITH")))) {
                // a join in parentheses: its sources join the block's scope, its text stays grouped
                if (close + 1 < t.size() && IsName(t[close + 1]) && !IsReserved(t[close + 1]) && !IsJoinWord(t[close + 1]))
                    throw Unsupported{"fonte entre parênteses com apelido"};
                // Empty parentheses, "()", are ORA-00903.
                if (close == k + 1) throw DatabaseError("ORA-00903: invalid table name", 903);
                pieces.emplace_back(Toks{x});
                // The inner call has already parsed its own ON conditions, so its pieces come back
                // as nodes, queries or text.
                for (auto& p : From(Slice(t, k + 1, close - 1), outer, ctes, scope))
                    if (p.value) pieces.emplace_back(std::move(p.value));
                    else if (p.query) pieces.emplace_back(std::move(p.query));
                    else pieces.emplace_back(std::move(p.text));
                pieces.emplace_back(Toks{t[close]});
                k = close + 1;
                continue;
            }
            // The subquery's columns and completeness become the source's, and its alias is read
            // after the ")".
            QueryText q = Query(Slice(t, k + 1, close - 1), outer, ctes);
            pieces.emplace_back(Toks{x});
            pieces.emplace_back(std::move(q.query));
            out.push_back(t[close]);
            k = close + 1;
            Source s;
            s.cols = std::move(q.cols);
            s.known = q.complete;
            aliasAt(s, out);
            scope.sources.push_back(std::move(s));
        } else if (Is(x, "ON")) {
            out.push_back(x);
            size_t s = ++k;
            int depth = 0;
            while (k < t.size()) {
                if (IsOp(t[k], "(")) ++depth;
                if (IsOp(t[k], ")")) --depth;
                if (depth == 0 && (IsOp(t[k], ",") || IsJoinWord(t[k]))) break;
                ++k;
            }
            pieces.emplace_back(std::move(out));
            pieces.emplace_back(std::make_pair(s, k));
            // out was already pushed, so the common emplace below is skipped.
            continue;
        } else if (Is(x, "USING")) {
            out.push_back(x);
            ++k;
            // USING needs a parenthesized column list, copied as written; a missing "(" is
            // ORA-00906.
            if (k >= t.size() || !IsOp(t[k], "(")) throw DatabaseError("ORA-00906: missing left parenthesis", 906);
            size_t close = MatchParen(t, k);
            Append(out, Slice(t, k, close));
            k = close + 1;
        } else if (IsOp(x, ",") || IsJoinWord(x)) {
            out.push_back(x);
            ++k;
        } else if (IsName(x) && !IsReserved(x)) {
            std::string table = NamePart(x);
            const size_t start = k;
            out.push_back(x);
            ++k;
            Source s;
            // a table function's name and arguments, up to its last argument
            std::vector<std::variant<Toks, std::pair<size_t, size_t>, NodeP, QueryP>> call;
            // Each argument of a table function is parsed against the outer scope only, preceded
            // by the text before it (the name and "(", or a comma). With no arguments, Commas
            // gives no ranges and no pieces are added.
            if (k < t.size() && IsOp(t[k], "(")) {  // a table function
                size_t close = MatchParen(t, k);
                Toks args = Slice(t, k + 1, close - 1);
                out.push_back(t[k]);
                for (auto [a, b] : Commas(args, 0, args.size())) {
                    if (a) out.push_back(args[a - 1]);
                    Toks one = Slice(args, a, b - 1);
                    Expr e(*this, one, outer, ctes);
                    call.emplace_back(std::move(out));
                    out.clear();
                    call.emplace_back(e.Whole());
                }
                out.push_back(t[close]);
                k = close + 1;
            } else {
                // Only a plain table or named query gets columns here; a table function's source
                // keeps the default columns.
                s.cols = TableCols(table, ctes, s.known);
            }
            size_t dot = table.rfind('.');
            // The default alias is the last dotted part in upper case: "hr.emp" gives "EMP".
            s.alias = Upper(dot == std::string::npos ? table : table.substr(dot + 1));
            // A pivot rereads the whole source from start, so the function-call pieces are
            // dropped.
            if (size_t p = pivotAt(k); p < t.size()) {
                call.clear();
                pivoted(start, p, out, s);
            }
            for (auto& piece : call) pieces.push_back(std::move(piece));
            aliasAt(s, out);
            scope.sources.push_back(std::move(s));
        } else {
            throw Unsupported{"fonte"};
        }
        // The source's trailing text, its closing tokens and alias, follows its pieces.
        pieces.emplace_back(std::move(out));
    }
    Pieces out;
    // Each ON range becomes an expression parsed against the finished scope. Its half-open [a, b)
    // is turned into Slice's inclusive b - 1.
    for (auto& p : pieces) {
        if (auto* toks = std::get_if<Toks>(&p)) {
            out.push_back(Piece{std::move(*toks), nullptr, false, {}, {}, nullptr});
        } else if (auto* value = std::get_if<NodeP>(&p)) {
            out.push_back(Piece{{}, std::move(*value), false, {}, {}, nullptr});
        } else if (auto* query = std::get_if<QueryP>(&p)) {
            out.push_back(Piece{{}, nullptr, false, {}, {}, std::move(*query)});
        } else {
            auto [a, b] = std::get<std::pair<size_t, size_t>>(p);
            Toks cond = Slice(t, a, b - 1);
            Expr e(*this, cond, &scope, ctes);
            out.push_back(Piece{{}, e.Whole(), false, {}, {}, nullptr});
        }
    }
    return out;
}

}  // namespace db::dialect::read
