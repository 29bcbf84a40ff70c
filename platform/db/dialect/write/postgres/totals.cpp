// The server's planner takes a named query's rows on trust from its guess of the groups (40 where
// the standard statement has thousands), and then joins `FROM g CROSS JOIN (SELECT SUM(g.x) ...
// FROM g) t` by a nested loop that computes the totals again for every row: the statement's time
// grew with the square of its groups. Written as a MATERIALIZED named query, the totals are computed
// once. Only an inline view that reads nothing of the query around it is moved: one in FROM or JOIN
// of the main query (or of inline views of it), without GROUP BY or compounds, whose every qualifier
// names a source of its own.
#include "platform/db/dialect/write/postgres/totals.h"

#include <set>
#include <string>
#include <vector>

namespace db::dialect::write::postgres {

namespace {

using namespace detail;

bool IsAggregateName(const Token& t) {
    return Is(t, "SUM") || Is(t, "COUNT") || Is(t, "MAX") || Is(t, "MIN") || Is(t, "AVG");
}

// Where the main query starts after the named queries of a leading WITH; 0 for any other statement.
size_t MainQuery(const Toks& t) {
    if (t.empty() || !Is(t[0], "WITH") || t[0].fact == Fact::RecursiveWith) return 0;
    size_t i = 1;
    while (i < t.size()) {
        if (!IsName(t[i])) return 0;
        ++i;
        if (i < t.size() && IsOp(t[i], "(")) i = MatchParen(t, i) + 1;
        if (i >= t.size() || !Is(t[i], "AS")) return 0;
        ++i;
        if (i >= t.size() || !IsOp(t[i], "(")) return 0;
        i = MatchParen(t, i) + 1;
        if (i < t.size() && IsOp(t[i], ",")) {
            ++i;
            continue;
        }
        return i < t.size() && Is(t[i], "SELECT") ? i : 0;
    }
    return 0;
}

// Whether the inline view between `open` and `close` is one row of totals over sources of its own.
bool OwnTotals(const Toks& t, size_t open, size_t close) {
    if (close <= open + 1 || !Is(t[open + 1], "SELECT")) return false;
    int depth = 0;
    bool aggregate = false;
    std::set<std::string> sources, qualifiers;
    for (size_t i = open + 1; i < close; ++i) {
        if (IsOp(t[i], "(")) {
            ++depth;
            continue;
        }
        if (IsOp(t[i], ")")) {
            --depth;
            continue;
        }
        if (depth == 0 && (Is(t[i], "GROUP") || Is(t[i], "UNION") || Is(t[i], "INTERSECT") || Is(t[i], "EXCEPT") ||
                           Is(t[i], "OVER") || Is(t[i], "WITH")))
            return false;
        if (depth == 0 && IsAggregateName(t[i]) && i + 1 < close && IsOp(t[i + 1], "(")) aggregate = true;
        if (t[i].kind == TokKind::Bind) continue;
        if (IsName(t[i]) && i + 1 < close && IsOp(t[i + 1], ".") && (i == open + 1 || !IsOp(t[i - 1], ".")))
            qualifiers.insert(Upper(t[i].text));
        // a source of its own: the name after FROM or JOIN (its last part) and the alias after it
        if ((Is(t[i], "FROM") || Is(t[i], "JOIN")) && i + 1 < close && IsName(t[i + 1])) {
            size_t k = i + 1;
            while (k + 2 < close && IsOp(t[k + 1], ".") && IsName(t[k + 2])) k += 2;
            sources.insert(Upper(t[i + 1].text));
            sources.insert(Upper(t[k].text));
            if (k + 1 < close && IsName(t[k + 1]) && !IsReserved(t[k + 1])) sources.insert(Upper(t[k + 1].text));
        }
    }
    if (!aggregate) return false;
    for (const std::string& q : qualifiers)
        if (!sources.count(q)) return false;
    return true;
}

}  // namespace

Toks PgMaterializedTotals(const Toks& t) {
    const size_t main = MainQuery(t);
    if (main == 0) return t;
    Toks out(t.begin(), t.begin() + static_cast<long>(main));
    Toks body;
    std::vector<bool> fromSource;  // for each open parenthesis: an inline view of FROM or JOIN
    int made = 0;
    for (size_t i = main; i < t.size(); ++i) {
        if (IsOp(t[i], "(")) {
            const bool source = i > 0 && (Is(t[i - 1], "FROM") || Is(t[i - 1], "JOIN"));
            const bool inView = std::find(fromSource.begin(), fromSource.end(), false) == fromSource.end();
            if (source && inView && Is(t[i - 1], "JOIN") && i >= 2 && Is(t[i - 2], "CROSS")) {
                const size_t close = MatchParen(t, i);
                if (OwnTotals(t, i, close)) {
                    const std::string name = "ora_totais_" + std::to_string(++made);
                    out.push_back(Op(","));
                    Append(out, {Id(name), Id("AS"), Id("MATERIALIZED")});
                    Append(out, Slice(t, i, close));
                    body.push_back(Id(name));
                    i = close;
                    continue;
                }
            }
            fromSource.push_back(source);
        } else if (IsOp(t[i], ")") && !fromSource.empty()) {
            fromSource.pop_back();
        }
        body.push_back(t[i]);
    }
    if (made == 0) return t;
    Append(out, body);
    return out;
}

}  // namespace db::dialect::write::postgres
