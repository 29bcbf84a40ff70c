// The old outer join mark: WHERE conditions with (+) turned into LEFT JOINs with those
// conditions as their ON, so one text runs where the engine has no such mark.
#include "platform/db/dialect/read/expr.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace db::dialect::read {

namespace {

bool IsOuterMark(const Toks& t, size_t i) {
    return i + 2 < t.size() && IsOp(t[i], "(") && IsOp(t[i + 1], "+") && IsOp(t[i + 2], ")");
}

}  // namespace

// The old outer join: "FROM a, b WHERE a.id = b.pai(+) AND b.tipo(+) = 'X'" is
// "FROM a LEFT JOIN b ON a.id = b.pai AND b.tipo = 'X'". Each source whose columns carry (+) joins
// after the sources its conditions read, with those conditions as its ON; the other conditions
// stay in WHERE. Nothing when the block's WHERE has no (+).
std::optional<Toks> Reader::OuterJoinMarks(const Toks& t, const Scope* outer, const Ctes& ctes) {
    size_t fromAt = t.size(), whereAt = t.size(), whereEnd = t.size();
    EachBlockWord(t, [&](size_t i) {
        if (Is(t[i], "FROM") && fromAt == t.size()) fromAt = i;
        else if (Is(t[i], "WHERE") && whereAt == t.size()) whereAt = i;
        else if (whereAt < i && whereEnd == t.size() && IsClauseWord(t[i])) whereEnd = i;
    });
    if (whereAt == t.size()) return std::nullopt;
    // the block's own marks, not those of its subqueries
    bool marked = false;
    for (size_t i = whereAt + 1; i < whereEnd && !marked; ++i) {
        if (IsOp(t[i], "(") && i + 1 < t.size() && (Is(t[i + 1], "SELECT") || Is(t[i + 1], "WITH"))) i = MatchParen(t, i);
        else marked = IsOuterMark(t, i);
    }
    if (!marked) return std::nullopt;
    const DatabaseError orOrIn("ORA-01719: outer join operator (+) not allowed in operand of OR or IN", 1719);

    // the sources, one per comma
    Toks fromList = Slice(t, fromAt + 1, whereAt - 1);
    std::vector<Toks> pieces;
    {
        Toks cur;
        int depth = 0;
        for (const auto& k : fromList) {
            if (IsOp(k, "(")) ++depth;
            if (IsOp(k, ")")) --depth;
            if (depth == 0 && IsJoinWord(k))
                throw DatabaseError("ORA-25156: old style outer join (+) cannot be used with ANSI joins", 25156);
            if (depth == 0 && IsOp(k, ",")) { pieces.push_back(std::move(cur)); cur.clear(); continue; }
            cur.push_back(k);
        }
        pieces.push_back(std::move(cur));
    }
    Scope probe;
    probe.outer = outer;
    From(fromList, outer, ctes, probe);
    if (probe.sources.size() != pieces.size()) throw Unsupported{"(+) de uma fonte que não é tabela nem consulta"};
    const size_t n = pieces.size();
    auto sourceOf = [&](const Toks& c, size_t i, bool& qualified) -> int {
        // the source of the column named at c[i] (qualified when c[i - 2] "." c[i] ... is read from its alias)
        qualified = i >= 2 && IsOp(c[i - 1], ".") && IsName(c[i - 2]);
        std::string col = NamePart(c[i]);
        int found = -1;
        for (size_t s = 0; s < n; ++s) {
            const Source& src = probe.sources[s];
            if (qualified) {
                if (Upper(src.alias) == Upper(NamePart(c[i - 2]))) return static_cast<int>(s);
                continue;
            }
            bool has = std::any_of(src.cols.begin(), src.cols.end(), [&](const Col& x) { return Upper(x.name) == col; });
            if (!has) continue;
            if (found >= 0) throw DatabaseError("ORA-00918: column ambiguously defined", 918);
            found = static_cast<int>(s);
        }
        return found;
    };

    // WHERE's conditions at its top level (a BETWEEN keeps its AND; a parenthesised AND opens)
    std::vector<Toks> conds;
    std::vector<Toks> pending{Slice(t, whereAt + 1, whereEnd - 1)};
    while (!pending.empty()) {
        Toks w = std::move(pending.back());
        pending.pop_back();
        if (w.size() >= 2 && IsOp(w[0], "(") && MatchParen(w, 0) == w.size() - 1 && !Is(w[1], "SELECT")) {
            pending.push_back(Slice(w, 1, w.size() - 2));
            continue;
        }
        std::vector<Toks> parts;
        Toks cur;
        int depth = 0;
        bool between = false;
        for (const auto& k : w) {
            if (IsOp(k, "(")) ++depth;
            if (IsOp(k, ")")) --depth;
            if (depth == 0 && Is(k, "BETWEEN")) between = true;
            if (depth == 0 && Is(k, "AND")) {
                if (between) between = false;
                else { parts.push_back(std::move(cur)); cur.clear(); continue; }
            }
            cur.push_back(k);
        }
        parts.push_back(std::move(cur));
        if (parts.size() == 1) { conds.push_back(std::move(parts[0])); continue; }
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.push_back(std::move(*it));
    }

    // each marked condition: the one source it joins, and the sources it reads
    std::vector<Toks> on(n), rest;
    std::vector<std::set<size_t>> needs(n);
    std::vector<bool> joined(n, false);
    for (auto& c : conds) {
        int target = -1;
        std::set<size_t> reads;
        Toks plain;
        int depth = 0;
        bool anyMark = false, subquery = false;
        for (size_t k = 0; k < c.size(); ++k) {
            anyMark = anyMark || IsOuterMark(c, k);
            subquery = subquery || (IsOp(c[k], "(") && k + 1 < c.size() && (Is(c[k + 1], "SELECT") || Is(c[k + 1], "WITH")));
        }
        if (anyMark && subquery) throw DatabaseError("ORA-01799: a column may not be outer-joined to a subquery", 1799);
        for (size_t i = 0; i < c.size(); ++i) {
            if (IsOp(c[i], "(") && i + 1 < c.size() && (Is(c[i + 1], "SELECT") || Is(c[i + 1], "WITH"))) {
                size_t close = MatchParen(c, i);
                Append(plain, Slice(c, i, close));
                i = close;
                continue;
            }
            if (IsOuterMark(c, i)) {
                bool qualified = false;
                int s = i > 0 && IsName(c[i - 1]) ? sourceOf(c, i - 1, qualified) : -1;
                if (s < 0) throw DatabaseError("ORA-00904: \"" + (i > 0 ? Upper(NamePart(c[i - 1])) : std::string("(+)")) +
                                                   "\": invalid identifier", 904);
                if (target >= 0 && target != s)
                    throw DatabaseError("ORA-01468: a predicate may reference only one outer-joined table", 1468);
                target = s;
                i += 2;
                continue;
            }
            if (IsOp(c[i], "(")) ++depth;
            if (IsOp(c[i], ")")) --depth;
            if ((Is(c[i], "OR") || Is(c[i], "IN")) && anyMark) throw orOrIn;
            if (IsName(c[i]) && !IsReserved(c[i]) && !(i + 1 < c.size() && (IsOp(c[i + 1], "(") || IsOp(c[i + 1], ".")))) {
                bool qualified = false;
                int s = sourceOf(c, i, qualified);
                if (s >= 0) reads.insert(static_cast<size_t>(s));
            }
            plain.push_back(c[i]);
        }
        if (target < 0) { rest.push_back(std::move(c)); continue; }
        auto tgt = static_cast<size_t>(target);
        reads.erase(tgt);
        joined[tgt] = true;
        needs[tgt].insert(reads.begin(), reads.end());
        if (!on[tgt].empty()) on[tgt].push_back(Id("AND"));
        on[tgt].push_back(Op("("));
        Append(on[tgt], plain);
        on[tgt].push_back(Op(")"));
    }
    // every source after those it joins to: the written order where it can be kept
    std::vector<size_t> order;
    std::vector<bool> placed(n, false);
    while (order.size() < n) {
        bool progress = false;
        for (size_t s = 0; s < n; ++s) {
            if (placed[s]) continue;
            if (!std::all_of(needs[s].begin(), needs[s].end(), [&](size_t d) { return placed[d]; })) continue;
            // an outer-joined source never comes first: the join needs a source on its left
            if (order.empty() && joined[s] && std::any_of(joined.begin(), joined.end(), [](bool j) { return !j; })) continue;
            placed[s] = true;
            order.push_back(s);
            progress = true;
        }
        if (!progress) throw DatabaseError("ORA-01416: two tables cannot be outer-joined to each other", 1416);
    }
    bool moved = false;
    for (size_t k = 0; k < n; ++k) moved = moved || order[k] != k;
    Toks out;
    for (size_t i = 0; i <= fromAt; ++i) {
        // a bare star lists the sources' columns in their written order, whatever order they join in
        bool star = moved && IsOp(t[i], "*") && i > 0 &&
                    (IsOp(t[i - 1], ",") || Is(t[i - 1], "SELECT") || Is(t[i - 1], "DISTINCT") || Is(t[i - 1], "ALL"));
        if (!star) { out.push_back(t[i]); continue; }
        for (size_t s = 0; s < n; ++s) {
            if (probe.sources[s].alias.empty()) throw Unsupported{"(+) com asterisco e fonte sem nome"};
            if (s) out.push_back(Op(","));
            // an alias in Oracle's unquoted form unquoted, as a server that keeps quoted names' case made it
            const std::string& alias = probe.sources[s].alias;
            const bool plain = !std::isdigit(static_cast<unsigned char>(alias[0])) && !IsReserved(Id(alias)) &&
                               alias.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#") == std::string::npos;
            Append(out, {plain ? Id(alias) : Tk(TokKind::QIdent, "\"" + alias + "\""), Tk(TokKind::Op, ".", false),
                         Tk(TokKind::Op, "*", false)});
        }
    }
    // a source before a LEFT JOIN that reads it joins by JOIN, not a comma: a server binds a JOIN
    // tighter than a comma, so its ON would not see the sources before the comma
    size_t lastJoined = 0;
    for (size_t k = 1; k < n; ++k)
        if (joined[order[k]]) lastJoined = k;
    for (size_t k = 0; k < n; ++k) {
        size_t s = order[k];
        const bool inner = k > 0 && !joined[s] && k < lastJoined;
        if (k > 0 && joined[s]) Append(out, {Id("LEFT"), Id("JOIN")});
        else if (inner) out.push_back(Id("JOIN"));
        else if (k > 0) out.push_back(Op(","));
        Append(out, pieces[s]);
        if (k > 0 && joined[s]) {
            out.push_back(Id("ON"));
            Append(out, on[s]);
        } else if (inner) {
            Append(out, {Id("ON"), Tk(TokKind::Number, "1"), Op("="), Tk(TokKind::Number, "1")});
        } else if (joined[s]) {
            // nothing to its left to join to: its conditions only filter, as Oracle reads them then
            rest.push_back(on[s]);
        }
    }
    if (!rest.empty()) {
        out.push_back(Id("WHERE"));
        for (size_t k = 0; k < rest.size(); ++k) {
            if (k) out.push_back(Id("AND"));
            out.push_back(Op("("));
            Append(out, rest[k]);
            out.push_back(Op(")"));
        }
    }
    Append(out, Slice(t, whereEnd, t.size() - 1));
    return out;
}

}  // namespace db::dialect::read
