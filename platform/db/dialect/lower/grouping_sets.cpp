// ROLLUP, CUBE and GROUPING SETS, and GROUPING / GROUPING_ID: one branch per grouping set,
// joined in the order Oracle lists them, with the grouping checks of the fully grouped block.
#include "platform/db/dialect/read/expr.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace db::dialect::read {

// GROUP BY ROLLUP, CUBE and GROUPING SETS, and GROUPING / GROUPING_ID: one branch per grouping set,
// joined by UNION ALL in the order the sets are listed (the detail first). Each branch repeats FROM
// and WHERE, groups by its own set, reads a rolled-up expression as a NULL of its type outside
// aggregates and GROUPING as a constant; ORDER BY sorts the compound by positions. The columns'
// names and types, and Oracle's grouping checks, come from the block grouped by every expression.
// Nothing when the block has neither the extensions nor GROUPING.
std::optional<QueryText> Reader::GroupingSets(const Toks& t, const Scope* outer, const Ctes& ctes,
                                              const std::vector<std::pair<std::string, std::string>>* fit) {
    const Clauses c(t);
    const size_t fromAt = c.from, whereAt = c.where, groupAt = c.group, havingAt = c.having, orderAt = c.order,
                 tailAt = std::min(c.limit, c.offset);
    const std::vector<size_t> starts = {fromAt, whereAt, groupAt, havingAt, orderAt, tailAt};
    auto endOf = [&](size_t at) {
        size_t e = t.size();
        for (size_t s : starts)
            if (s > at && s < e) e = s;
        return e;
    };
    auto isCall = [](const Toks& x, size_t i, const char* name) { return Is(x[i], name) && i + 1 < x.size() && IsOp(x[i + 1], "("); };
    auto subqueryAt = [&](size_t i) { return IsOp(t[i], "(") && i + 1 < t.size() && (Is(t[i + 1], "SELECT") || Is(t[i + 1], "WITH")); };
    auto isGrouping = [&](size_t i) { return isCall(t, i, "GROUPING") || isCall(t, i, "GROUPING_ID"); };
    // whether [a, b) at the block's own level calls GROUPING, or opens a window
    auto anyAt = [&](size_t a, size_t b, auto&& test) {
        for (size_t i = a; i < b; ++i) {
            if (subqueryAt(i)) i = MatchParen(t, i);
            else if (test(i)) return true;
        }
        return false;
    };
    size_t listEnd = std::min({fromAt, whereAt, groupAt, havingAt, orderAt, tailAt});
    if (whereAt < t.size() && anyAt(whereAt, endOf(whereAt), isGrouping))
        throw DatabaseError("ORA-00934: group function is not allowed here", 934);
    std::vector<std::pair<size_t, size_t>> elements;
    bool extended = false;
    if (groupAt < t.size()) {
        elements = Commas(t, groupAt + 2, endOf(groupAt));
        for (auto [a, b] : elements)
            extended = extended || (b >= a + 2 && (isCall(t, a, "ROLLUP") || isCall(t, a, "CUBE") ||
                                                   (Is(t[a], "GROUPING") && Is(t[a + 1], "SETS")) ||
                                                   (b == a + 2 && IsOp(t[a], "(") && IsOp(t[a + 1], ")"))));
    }
    bool calls = anyAt(1, listEnd, isGrouping) || (havingAt < t.size() && anyAt(havingAt, endOf(havingAt), isGrouping)) ||
                 (orderAt < t.size() && anyAt(orderAt, endOf(orderAt), isGrouping));
    if (!extended && !calls) return std::nullopt;
    if (groupAt == t.size()) throw DatabaseError("ORA-00979: not a GROUP BY expression", 979);
    if (fromAt == t.size()) throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
    // DISTINCT reads the rows of every set together
    const bool distinct = Is(t[1], "DISTINCT") || Is(t[1], "UNIQUE");
    size_t s = distinct || Is(t[1], "ALL") ? 2 : 1;
    auto window = [&](size_t i) { return isCall(t, i, "OVER"); };
    if (anyAt(1, listEnd, window) || (orderAt < t.size() && anyAt(orderAt, endOf(orderAt), window)))
        throw Unsupported{"janela sobre ROLLUP, CUBE ou GROUPING SETS"};
    const bool compound = compound_;
    compound_ = false;

    // the grouping expressions, each once, and the sets of them
    auto same = [](const Token& x, const Token& y) {
        return x.kind == y.kind && (x.kind == TokKind::Ident ? Upper(x.text) == Upper(y.text) : x.text == y.text);
    };
    auto sameAt = [&](size_t i, const Toks& e) {
        if (i + e.size() > t.size()) return false;
        for (size_t k = 0; k < e.size(); ++k)
            if (!same(t[i + k], e[k])) return false;
        return true;
    };
    std::vector<Toks> exprs;
    auto indexOf = [&](const Toks& e) -> size_t {
        if (e.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        for (size_t k = 0; k < exprs.size(); ++k)
            if (exprs[k].size() == e.size() && std::equal(e.begin(), e.end(), exprs[k].begin(), same)) return k;
        exprs.push_back(e);
        return exprs.size() - 1;
    };
    using Set = std::vector<size_t>;
    auto join = [](Set a, const Set& b) {
        for (size_t x : b)
            if (std::find(a.begin(), a.end(), x) == a.end()) a.push_back(x);
        return a;
    };
    auto whole = [](const Toks& x, size_t open) { return IsOp(x[open], "(") && MatchParen(x, open) == x.size() - 1; };
    // an item of ROLLUP or CUBE: an expression or a parenthesised list of them
    auto item = [&](const Toks& x) -> Set {
        if (x.size() >= 2 && whole(x, 0)) {
            Set one;
            for (auto& a : SplitArgs(x, 0, x.size() - 1)) one = join(one, {indexOf(a)});
            if (one.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            return one;
        }
        return {indexOf(x)};
    };
    constexpr size_t kMaxSets = 4096;
    auto rollupOrCube = [&](const Toks& x) -> std::optional<std::vector<Set>> {
        if (x.size() < 3 || !(isCall(x, 0, "ROLLUP") || isCall(x, 0, "CUBE")) || !whole(x, 1)) return std::nullopt;
        std::vector<Set> items, out;
        for (auto& a : SplitArgs(x, 1, x.size() - 1)) items.push_back(item(a));
        if (items.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        if (Is(x[0], "ROLLUP")) {
            for (size_t k = items.size() + 1; k-- > 0;) {
                Set one;
                for (size_t i = 0; i < k; ++i) one = join(one, items[i]);
                out.push_back(one);
            }
            return out;
        }
        // CUBE: every subset, the first item the most significant
        const size_t n = items.size();
        if (n > 12) throw Unsupported{"CUBE de mais de 12 itens"};
        for (size_t m = size_t{1} << n; m-- > 0;) {
            Set one;
            for (size_t i = 0; i < n; ++i)
                if (m & (size_t{1} << (n - 1 - i))) one = join(one, items[i]);
            out.push_back(one);
        }
        return out;
    };
    auto setsOf = [&](const Toks& x) -> std::vector<Set> {
        if (x.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        if (auto r = rollupOrCube(x)) return *r;
        if (x.size() == 2 && IsOp(x[0], "(") && IsOp(x[1], ")")) return {Set{}};
        if (x.size() >= 4 && Is(x[0], "GROUPING") && Is(x[1], "SETS") && whole(x, 2)) {
            std::vector<Set> out;
            for (auto& a : SplitArgs(x, 2, x.size() - 1)) {
                if (a.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                if (a.size() >= 2 && Is(a[0], "GROUPING") && Is(a[1], "SETS")) throw Unsupported{"GROUPING SETS dentro de GROUPING SETS"};
                if (auto r = rollupOrCube(a)) out.insert(out.end(), r->begin(), r->end());
                else if (a.size() == 2 && IsOp(a[0], "(") && IsOp(a[1], ")")) out.push_back({});
                else out.push_back(item(a));
            }
            return out;
        }
        return {item(x)};
    };
    // the elements of GROUP BY multiply their sets, the first element's the outer loop
    std::vector<Set> sets{Set{}};
    for (auto [a, b] : elements) {
        if (a >= b) throw DatabaseError("ORA-00936: missing expression", 936);
        std::vector<Set> next, mine = setsOf(Slice(t, a, b - 1));
        for (const auto& x : sets)
            for (const auto& y : mine) {
                next.push_back(join(x, y));
                if (next.size() > kMaxSets) throw Unsupported{"mais de 4096 conjuntos de agrupamento"};
            }
        sets = std::move(next);
    }

    // a rolled-up expression reads as a NULL of its own type, so that every branch types its columns alike
    Scope probe;
    probe.outer = outer;
    From(Slice(t, fromAt + 1, endOf(fromAt) - 1), outer, ctes, probe);
    std::vector<Toks> nulls;
    for (const auto& e : exprs) {
        Expr x(*this, e, &probe, ctes);
        Ty ty = x.Whole()->ty;
        Toks n{Id("NULL")};
        if (ty != Ty::Unknown) {
            n = {Id("CAST"), Tk(TokKind::Op, "(", false), Id("NULL"), Id("AS"),
                 Id(ty == Ty::Number ? "NUMBER" : ty == Ty::Date ? "DATE" : "VARCHAR2")};
            if (ty == Ty::Text) Append(n, {Tk(TokKind::Op, "(", false), Tk(TokKind::Number, "4000", false), Op(")")});
            n.push_back(Op(")"));
        }
        nulls.push_back(std::move(n));
    }
    // where each select item's expression ends and its alias begins
    auto items = Commas(t, s, listEnd);
    if (items.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    std::vector<size_t> exprEnd;
    for (auto [a, b] : items) {
        if (a >= b) throw DatabaseError("ORA-00936: missing expression", 936);
        if (IsOp(t[b - 1], "*")) throw Unsupported{"asterisco com ROLLUP, CUBE ou GROUPING SETS"};
        const Toks one = Slice(t, a, b - 1);
        Expr x(*this, one, &probe, ctes);
        x.Parse();
        exprEnd.push_back(a + x.pos);
    }

    // the length of a column reference at x[i] (a name or qualifier.name, not a call), or 0
    auto columnAt = [](const Toks& x, size_t i, size_t end) -> size_t {
        if (i >= end || !IsName(x[i]) || IsReserved(x[i]) || (i > 0 && IsOp(x[i - 1], "."))) return size_t{0};
        size_t n = i + 2 < end && IsOp(x[i + 1], ".") && IsName(x[i + 2]) ? 3 : 1;
        return i + n < end && (IsOp(x[i + n], ".") || IsOp(x[i + n], "(")) ? size_t{0} : n;
    };
    std::vector<std::string> columns;  // of each grouping expression that is a column, its name
    for (const auto& e : exprs) columns.push_back(columnAt(e, 0, e.size()) == e.size() ? NamePart(e.back()) : std::string());
    static const std::set<std::string> aggregates = {
        "SUM", "AVG", "COUNT", "MIN", "MAX", "STDDEV", "VARIANCE", "STDDEV_POP", "STDDEV_SAMP", "VAR_POP", "VAR_SAMP",
        "LISTAGG", "MEDIAN", "PERCENTILE_CONT", "PERCENTILE_DISC", "RANK", "DENSE_RANK", "CUME_DIST", "PERCENT_RANK"};
    auto aggregateAt = [&](size_t i) { return t[i].kind == TokKind::Ident && aggregates.count(Upper(t[i].text)) && isCall(t, i, t[i].text.c_str()); };
    // [a, b) for the set (nullptr: grouped by every expression, GROUPING 0), with `aggregated` set
    // when it calls an aggregate; a constant of ORDER BY is written in parentheses, not as a position
    auto rewrite = [&](size_t a, size_t b, const Set* set, bool& aggregated, bool paren) {
        Toks out;
        for (size_t i = a; i < b; ++i) {
            if (subqueryAt(i)) {
                size_t close = MatchParen(t, i);
                Append(out, Slice(t, i, close));
                i = close;
                continue;
            }
            if (isGrouping(i)) {
                size_t close = MatchParen(t, i + 1);
                auto args = SplitArgs(t, i + 1, close);
                bool id = Is(t[i], "GROUPING_ID");
                if (args.empty() || (!id && args.size() != 1)) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
                if (args.size() > 62) throw Unsupported{"GROUPING_ID de mais de 62 expressões"};
                long long v = 0;
                for (const auto& arg : args) {
                    size_t k = 0;
                    while (k < exprs.size() && !(exprs[k].size() == arg.size() && std::equal(arg.begin(), arg.end(), exprs[k].begin(), same))) ++k;
                    if (k == exprs.size())
                        throw DatabaseError("ORA-30481: GROUPING function only supported with GROUP BY CUBE or ROLLUP", 30481);
                    v = v * 2 + (set && std::find(set->begin(), set->end(), k) == set->end() ? 1 : 0);
                }
                Token c = Tk(TokKind::Number, std::to_string(v), !paren && t[i].space);
                c.replaced = true;
                c.written = Heading(Slice(t, i, close));
                if (paren) Append(out, {Tk(TokKind::Op, "(", t[i].space), c, Op(")")});
                else out.push_back(c);
                i = close;
                continue;
            }
            if (aggregateAt(i)) {
                size_t close = MatchParen(t, i + 1);
                for (size_t k = i + 2; k < close; ++k) {
                    if (subqueryAt(k)) k = MatchParen(t, k);
                    else if (aggregateAt(k) || isGrouping(k)) throw Unsupported{"agregado de agregado com ROLLUP, CUBE ou GROUPING SETS"};
                }
                // KEEP (...) and WITHIN GROUP (...) belong to the aggregate
                while (close + 2 < b && ((Is(t[close + 1], "KEEP") && IsOp(t[close + 2], "(")) ||
                                         (Is(t[close + 1], "WITHIN") && Is(t[close + 2], "GROUP") && close + 3 < b && IsOp(t[close + 3], "("))))
                    close = MatchParen(t, close + (Is(t[close + 1], "KEEP") ? 2 : 3));
                Append(out, Slice(t, i, close));
                aggregated = true;
                i = close;
                continue;
            }
            // the grouping expression written here: a grouped column however it is qualified, as
            // Oracle's check reads it, else the longest expression that matches a whole operand
            size_t best = exprs.size(), len = 0;
            // (X.LOJA and Y.LOJA are two columns: a qualifier on both sides must be the same)
            if (size_t n = set ? columnAt(t, i, b) : 0) {
                const std::string qualifier = n == 3 ? NamePart(t[i]) : std::string();
                for (size_t k = 0; k < exprs.size() && !len; ++k) {
                    const std::string other = exprs[k].size() == 3 ? NamePart(exprs[k][0]) : std::string();
                    if (columns[k] == NamePart(t[i + n - 1]) && (qualifier.empty() || other.empty() || qualifier == other)) {
                        best = k;
                        len = n;
                    }
                }
            }
            if (set && !len && (i == a || !IsOp(t[i - 1], ".")))
                for (size_t k = 0; k < exprs.size(); ++k) {
                    size_t n = exprs[k].size();
                    if (n > len && i + n <= b && sameAt(i, exprs[k]) && !(i + n < b && (IsOp(t[i + n], ".") || IsOp(t[i + n], "(")))) {
                        best = k;
                        len = n;
                    }
                }
            if (best < exprs.size() && std::find(set->begin(), set->end(), best) == set->end()) {
                Toks n = nulls[best];
                n[0].space = t[i].space;
                Append(out, n);
                i += len - 1;
                continue;
            }
            if (best < exprs.size()) {
                Append(out, Slice(t, i, i + len - 1));
                i += len - 1;
                continue;
            }
            out.push_back(t[i]);
        }
        return out;
    };
    // the select list; a branch names every column as the block does, so the compound's names are the block's
    const std::vector<Col>* names = nullptr;
    auto selectList = [&](const Set* set, bool& aggregated) {
        Toks out = set ? Toks{t[0]} : Slice(t, 0, s - 1);
        for (size_t k = 0; k < items.size(); ++k) {
            auto [a, b] = items[k];
            if (k) out.push_back(t[a - 1]);
            Append(out, rewrite(a, exprEnd[k], set, aggregated, false));
            if (exprEnd[k] < b) Append(out, Slice(t, exprEnd[k], b - 1));
            else if (names) out.push_back(HeadingAlias((*names)[k].name));
        }
        return out;
    };
    const size_t rowsEnd = endOf(whereAt < t.size() ? whereAt : fromAt);
    auto groupBy = [&](Toks& out, const Set& set) {
        for (size_t k = 0; k < set.size(); ++k) {
            out.push_back(k ? Op(",") : Id("GROUP"));
            if (!k) out.push_back(Id("BY"));
            Append(out, exprs[set[k]]);
        }
    };

    // the block grouped by every expression: its columns, and Oracle's checks of the select list,
    // HAVING and ORDER BY
    bool ignored = false;
    Toks full = selectList(nullptr, ignored);
    Append(full, Slice(t, fromAt, rowsEnd - 1));
    Set all(exprs.size());
    for (size_t k = 0; k < all.size(); ++k) all[k] = k;
    groupBy(full, all);
    if (havingAt < t.size()) {
        full.push_back(t[havingAt]);
        Append(full, rewrite(havingAt + 1, endOf(havingAt), nullptr, ignored, false));
    }
    // a compound's last branch carries the compound's ORDER BY, which names the compound's columns
    if (orderAt < t.size() && !compound) Append(full, rewrite(orderAt, endOf(orderAt), nullptr, ignored, true));
    if (tailAt < t.size()) Append(full, Slice(t, tailAt, t.size() - 1));
    QueryText shape = Block(full, outer, ctes, fit);
    if (!shape.complete || shape.cols.size() != items.size()) throw Unsupported{"ROLLUP sobre colunas desconhecidas"};
    names = &shape.cols;

    // ORDER BY as positions of the compound; an item not selected is a hidden column of every branch
    Toks order;
    std::vector<std::pair<size_t, size_t>> hidden;
    if (orderAt < t.size() && compound) {
        order = Slice(t, orderAt, endOf(orderAt) - 1);
    } else if (orderAt < t.size()) {
        Append(order, {Id("ORDER"), Id("BY")});
        auto parts = Commas(t, orderAt + 2, endOf(orderAt));
        for (size_t p = 0; p < parts.size(); ++p) {
            auto [a, b] = parts[p];
            size_t e = b;
            while (e > a + 1 && (Is(t[e - 1], "ASC") || Is(t[e - 1], "DESC") || Is(t[e - 1], "NULLS") || Is(t[e - 1], "FIRST") ||
                                 Is(t[e - 1], "LAST")))
                --e;
            if (p) order.push_back(Op(","));
            size_t at = 0;
            if (e == a + 1 && t[a].kind == TokKind::Number) {
                order.push_back(t[a]);
                Append(order, Slice(t, e, b - 1));
                continue;
            }
            if (e == a + 1 && IsName(t[a]))
                for (size_t k = 0; k < shape.cols.size() && !at; ++k) {
                    const Col& c = shape.cols[k];
                    if (t[a].kind == TokKind::QIdent ? c.name == NamePart(t[a]) : Upper(c.name) == NamePart(t[a])) at = k + 1;
                }
            for (size_t k = 0; k < items.size() && !at; ++k)
                if (exprEnd[k] - items[k].first == e - a && std::equal(t.begin() + static_cast<long>(a), t.begin() + static_cast<long>(e),
                                                                       t.begin() + static_cast<long>(items[k].first), same))
                    at = k + 1;
            if (at) {
                order.push_back(Tk(TokKind::Number, std::to_string(at)));
            } else {
                // read by its name from the compound wrapped as an inline view
                hidden.emplace_back(a, e);
                order.push_back(Id("ora_order_" + std::to_string(hidden.size())));
            }
            Append(order, Slice(t, e, b - 1));
        }
    }

    // Without an ORDER BY the rows still come set by set, each set's groups by their expressions
    // with NULL first, on every engine: a server's hashed grouping keeps no order of its own.
    // (the order is read from the compound as an inline view, which two columns of one name leave
    // to the engine's own order)
    bool twoOfAName = false;
    for (size_t k = 0; k < shape.cols.size(); ++k)
        for (size_t j = 0; j < k; ++j) twoOfAName = twoOfAName || Upper(shape.cols[j].name) == Upper(shape.cols[k].name);
    const bool setOrder = orderAt == t.size() && !compound && !distinct && tailAt == t.size() && !twoOfAName;
    if (setOrder) {
        Append(order, {Id("ORDER"), Id("BY"), Id("ora_set")});
        for (size_t j = 0; j < exprs.size(); ++j)
            Append(order, {Op(","), Id("ora_key_" + std::to_string(j + 1)), Id("NULLS"), Id("FIRST")});
    }

    Toks text;
    for (size_t k = 0; k < sets.size(); ++k) {
        const Set& set = sets[k];
        if (k) Append(text, {Id("UNION"), Id("ALL")});
        bool aggregated = false;
        Toks branch = selectList(&set, aggregated);
        for (size_t h = 0; h < hidden.size(); ++h) {
            branch.push_back(Op(","));
            Append(branch, rewrite(hidden[h].first, hidden[h].second, &set, aggregated, false));
            branch.push_back(Id("ora_order_" + std::to_string(h + 1)));
        }
        if (setOrder) {
            Append(branch, {Op(","), Tk(TokKind::Number, std::to_string(k)), Id("ora_set")});
            for (size_t j = 0; j < exprs.size(); ++j) {
                branch.push_back(Op(","));
                Append(branch, std::find(set.begin(), set.end(), j) != set.end() ? exprs[j] : nulls[j]);
                branch.push_back(Id("ora_key_" + std::to_string(j + 1)));
            }
        }
        Toks having;
        if (havingAt < t.size()) having = rewrite(havingAt + 1, endOf(havingAt), &set, aggregated, false);
        if (set.empty() && !aggregated) {
            // GROUP BY () is one row, with or without rows to read
            Append(branch, {Id("FROM"), Id("dual")});
            if (!having.empty()) branch.push_back(Id("WHERE"));
        } else {
            Append(branch, Slice(t, fromAt, rowsEnd - 1));
            groupBy(branch, set);
            if (!having.empty()) branch.push_back(t[havingAt]);
        }
        Append(branch, having);
        Append(text, branch);
    }
    Toks tail = tailAt < t.size() ? Slice(t, tailAt, t.size() - 1) : Toks{};
    if (distinct && !hidden.empty()) throw DatabaseError("ORA-01791: not a SELECTed expression", 1791);
    if (!hidden.empty() || compound || distinct || setOrder) {
        // the compound as an inline view, read by the block's own column names
        if (twoOfAName) throw Unsupported{"ROLLUP com duas colunas de um nome"};
        Toks wrapped{Id("SELECT")};
        if (distinct) wrapped.push_back(Id("DISTINCT"));
        for (size_t k = 0; k < shape.cols.size(); ++k) {
            if (k) wrapped.push_back(Op(","));
            // a name the text wrote unquoted is read and given as written: an engine may keep it in
            // small letters, as an outer query's X.NOME reads it
            const Token& alias = t[items[k].second - 1];
            if (exprEnd[k] < items[k].second && alias.kind == TokKind::Ident) wrapped.push_back(alias);
            else wrapped.push_back(HeadingAlias(shape.cols[k].name));
        }
        Append(wrapped, {Id("FROM"), Op("(")});
        Append(wrapped, text);
        wrapped.push_back(Op(")"));
        text = std::move(wrapped);
    }
    Append(text, order);
    Append(text, tail);
    // a branch of a compound goes on as one block
    compound_ = compound;
    QueryText q = compound ? Block(text, outer, ctes, fit) : Query(text, outer, ctes, fit);
    q.cols = std::move(shape.cols);
    return q;
}

}  // namespace db::dialect::read
