// ROWNUM as the engine's row numbers and limits, on a statement's written tokens.
#include "platform/db/dialect/lower/rownum.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/errors.h"

namespace db::dialect::lower {

namespace {

// Words that join the branches of a compound query; RownumQuery cuts a statement at them with
// TopLevel to get its branches, and copies each word back between the rewritten branches.
bool IsCompoundWord(const Token& t) { return Is(t, "UNION") || Is(t, "EXCEPT") || Is(t, "INTERSECT") || Is(t, "MINUS"); }

// Top-level ranges [a, b) of t split at the given words.
std::vector<std::pair<size_t, size_t>> TopLevel(const Toks& t, size_t a, size_t b, bool (*cut)(const Token&)) {
    // Depth counts parentheses and CASE ... END, so a comma inside a call or an AND inside a CASE
    // is never a cut. The parts come back in order, cut tokens left out, and there is always at
    // least one: with no cut word at depth 0 the result is the single range [a, b). Example: "x
    // AND (y AND z)" cut at AND gives "x" and "(y AND z)".
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0;
    size_t s = a;
    for (size_t i = a; i < b; ++i) {
        if (IsOp(t[i], "(") || Is(t[i], "CASE")) ++depth;
        if (IsOp(t[i], ")") || Is(t[i], "END")) --depth;
        if (depth == 0 && cut(t[i])) {
            parts.emplace_back(s, i);
            s = i + 1;
        }
    }
    parts.emplace_back(s, b);
    return parts;
}

// Looks at every token at any depth, so it is used both to leave statements without ROWNUM
// untouched and to refuse a ROWNUM left where no rewrite below reaches it.
bool HasRownum(const Toks& t) {
    for (const auto& k : t)
        if (Is(k, "ROWNUM")) return true;
    return false;
}

// One SELECT block (no compound at its top level).
Toks RownumBlock(const Toks& t) {
    // Clause starts at the block's own level.
    size_t fromAt = t.size(), whereAt = t.size(), tailAt = t.size(), orderAt = t.size();
    // The block is taken to start with SELECT, so DISTINCT or UNIQUE can only be its second token;
    // both are treated alike.
    bool grouped = false, distinct = t.size() > 1 && (Is(t[1], "DISTINCT") || Is(t[1], "UNIQUE"));
    // Only parentheses count here. Each clause position keeps its first top-level occurrence, and
    // tailAt is the first of GROUP, HAVING, ORDER or LIMIT, so everything from there on is the
    // tail that the rewrites carry unchanged.
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsOp(t[i], "(")) ++depth;
        if (IsOp(t[i], ")")) --depth;
        if (depth != 0) continue;
        if (Is(t[i], "FROM") && fromAt == t.size()) fromAt = i;
        else if (Is(t[i], "WHERE") && whereAt == t.size()) whereAt = i;
        else if ((Is(t[i], "GROUP") || Is(t[i], "HAVING") || Is(t[i], "ORDER") || Is(t[i], "LIMIT")) && tailAt == t.size()) {
            tailAt = i;
        }
        if (Is(t[i], "GROUP") || Is(t[i], "HAVING")) grouped = true;
        if (Is(t[i], "ORDER") && orderAt == t.size()) orderAt = i;
    }
    // The select list: ROWNUM as a row number.
    Toks items;
    // The select list up to FROM is copied, with each ROWNUM turned into row_number() OVER () that
    // keeps the original token's leading space.
    for (size_t i = 0; i < std::min(fromAt, t.size()); ++i) {
        if (Is(t[i], "ROWNUM")) {
            items.push_back(Tk(TokKind::Ident, "row_number", t[i].space));
            for (const char* w : {"(", ")"}) items.push_back(Tk(TokKind::Op, w, false));
            items.push_back(Id("OVER"));
            for (const char* w : {"(", ")"}) items.push_back(Tk(TokKind::Op, w, false));
            // A ROWNUM standing alone as a list item (after SELECT, DISTINCT or a comma, and
            // before a comma or FROM) gets AS ROWNUM so its column keeps that heading; inside an
            // expression or with its own alias it gets none.
            bool bare = (IsOp(t[i - 1], ",") || i == 1 || Is(t[i - 1], "DISTINCT")) &&
                        (i + 1 == fromAt || IsOp(t[i + 1], ","));
            if (bare) { items.push_back(Id("AS")); items.push_back(Id("ROWNUM")); }
        } else {
            items.push_back(t[i]);
        }
    }
    // The WHERE's conjuncts: one `ROWNUM op bound` (or `bound op ROWNUM`) is taken out.
    Toks limit;
    Toks where;
    if (whereAt < t.size()) {
        size_t whereEnd = tailAt;
        auto isAnd = [](const Token& k) { return Is(k, "AND"); };
        // The WHERE runs up to the tail and is split at top-level ANDs into conjuncts.
        auto conj = TopLevel(t, whereAt + 1, whereEnd, isAnd);
        // BETWEEN's AND is not a conjunction: join the pieces back.
        std::vector<std::pair<size_t, size_t>> parts;
        // A piece follows a BETWEEN's upper bound when the previous part holds a top-level BETWEEN
        // with no AND after it. Example: "ROWNUM <= 5 AND x BETWEEN 1 AND 3" splits into "ROWNUM
        // <= 5", "x BETWEEN 1" and "3"; the third joins the second, and the joined part now ends
        // in an AND, so a later piece is not joined to it.
        for (auto p : conj) {
            bool between = false;
            if (!parts.empty()) {
                int d = 0;
                for (size_t k = parts.back().first; k < parts.back().second; ++k) {
                    if (IsOp(t[k], "(")) ++d;
                    if (IsOp(t[k], ")")) --d;
                    if (d == 0 && Is(t[k], "BETWEEN")) between = true;
                    if (d == 0 && Is(t[k], "AND")) between = false;
                }
            }
            if (between) parts.back().second = p.second;
            else parts.push_back(p);
        }
        for (auto [a, b] : parts) {
            Toks c = Slice(t, a, b - 1);
            bool taken = false;
            // Only the first conjunct of the form ROWNUM op bound becomes the limit; a bound is
            // one number or bind, or a signed number.
            if (limit.empty() && c.size() >= 3 && IsCompare(c[c.size() == 3 ? 1 : 1])) {
                auto bound = [](const Toks& v) {
                    return v.size() == 1 ? (v[0].kind == TokKind::Number || v[0].kind == TokKind::Bind)
                                         : v.size() == 2 && (IsOp(v[0], "-") || IsOp(v[0], "+")) && v[1].kind == TokKind::Number;
                };
                // Turns "bound op ROWNUM" into "ROWNUM op bound": "5 >= ROWNUM" is read as ROWNUM
                // <= 5.
                static const std::map<std::string, std::string> flip = {{"<", ">"}, {">", "<"}, {"<=", ">="}, {">=", "<="},
                                                                        {"=", "="}, {"<>", "<>"}, {"!=", "!="}};
                std::string op;
                Toks value;
                if (Is(c[0], "ROWNUM") && IsCompare(c[1]) && bound(Slice(c, 2, c.size() - 1))) {
                    op = c[1].text;
                    value = Slice(c, 2, c.size() - 1);
                } else if (Is(c.back(), "ROWNUM") && c.size() >= 3 && IsCompare(c[c.size() - 2]) &&
                           bound(Slice(c, 0, c.size() - 3))) {
                    op = flip.at(c[c.size() - 2].text);
                    value = Slice(c, 0, c.size() - 3);
                }
                if (!op.empty()) {
                    // The count is left to ora_rownum_limit, given the bound and the operator as a
                    // string, e.g. LIMIT ora_rownum_limit(10, '<=').
                    limit = {Id("LIMIT"), Id("ora_rownum_limit"), Tk(TokKind::Op, "(", false)};
                    Append(limit, value);
                    limit.push_back(Op(","));
                    limit.push_back(Tk(TokKind::String, "'" + op + "'"));
                    limit.push_back(Op(")"));
                    taken = true;
                }
            }
            if (taken) continue;
            // Any other conjunct naming ROWNUM is refused rather than kept, since it would
            // otherwise be passed on unrewritten.
            if (HasRownum(c)) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado nesta condição", 904);
            if (!where.empty()) where.push_back(Id("AND"));
            Append(where, c);
        }
    }
    // FROM's range ends at the WHERE or the tail, whichever comes first.
    Toks from = Slice(t, fromAt, std::min(whereAt, tailAt) - 1);
    Toks tail = Slice(t, tailAt, t.size() - 1);
    // Nested queries were already rewritten by RownumQuery, so a ROWNUM here belongs to this
    // block's FROM or tail.
    if (HasRownum(from) || HasRownum(tail)) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado nesta posição", 904);
    auto rebuilt = [&](bool withLimit) {
        Toks r = items;
        Append(r, from);
        if (!where.empty()) { r.push_back(Id("WHERE")); Append(r, where); }
        if (withLimit) Append(r, limit);
        return r;
    };
    if (limit.empty()) {
        Toks r = rebuilt(false);
        Append(r, tail);
        return r;
    }
    bool aggregate = false;
    // A block counts as aggregating when SUM, COUNT, AVG, MIN or MAX is followed by "(" anywhere
    // in the rebuilt list.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if ((Is(items[i], "SUM") || Is(items[i], "COUNT") || Is(items[i], "AVG") || Is(items[i], "MIN") || Is(items[i], "MAX")) &&
            IsOp(items[i + 1], "("))
            aggregate = true;
    // With no grouping, aggregate, DISTINCT or tail, nothing comes between filtering and numbering
    // rows, so the LIMIT can simply follow the WHERE.
    if (!grouped && !aggregate && !distinct && tail.empty()) return rebuilt(true);
    // One row source: its rows are limited in a derived table under the same name, so the rest of
    // the block reads it unchanged.
    {
        // src is FROM's tokens after the word FROM. One derived table or one undotted, uncalled
        // name, each with an optional alias, counts as a single source: its rows are limited
        // inside "(SELECT * FROM ... WHERE ... LIMIT ...) alias", so grouping and sorting in the
        // tail see only the limited rows. Example: "SELECT COUNT(*) FROM t WHERE ROWNUM <= 10"
        // becomes "SELECT COUNT(*) FROM (SELECT * FROM t LIMIT ...) t".
        Toks src = Slice(from, 1, from.size() - 1);
        Toks alias;
        bool single = false;
        if (!src.empty() && IsOp(src[0], "(")) {
            size_t close = MatchParen(src, 0);
            if (close + 1 == src.size()) single = true;
            else if (close + 2 == src.size() && IsName(src.back()) && !IsReserved(src.back())) { single = true; alias = {src.back()}; }
            else if (close + 3 == src.size() && Is(src[close + 1], "AS") && IsName(src.back())) { single = true; alias = {src.back()}; }
        } else if (!src.empty() && IsName(src[0]) && !(src.size() > 1 && (IsOp(src[1], "(") || IsOp(src[1], ".")))) {
            if (src.size() == 1) { single = true; alias = {src[0]}; }
            else if (src.size() == 2 && IsName(src[1]) && !IsReserved(src[1])) { single = true; alias = {src[1]}; }
            else if (src.size() == 3 && Is(src[1], "AS") && IsName(src[2])) { single = true; alias = {src[2]}; }
            // a schema table's name is quoted; the alias that stands for it is its bare name
            if (single && alias[0].kind == TokKind::QIdent && src.size() == 1) single = false;
        }
        if (single) {
            Toks r = items;
            r.push_back(Id("FROM"));
            r.push_back(Op("("));
            r.push_back(Id("SELECT"));
            r.push_back(Op("*"));
            Append(r, from);
            if (!where.empty()) { r.push_back(Id("WHERE")); Append(r, where); }
            Append(r, limit);
            r.push_back(Op(")"));
            Append(r, alias);
            Append(r, tail);
            return r;
        }
    }
    // Past the single-source case, only a sort is handled; a tail that begins with anything other
    // than ORDER is refused here.
    if (grouped || aggregate || tailAt != orderAt) {
        throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado com GROUP BY ou funções de grupo sobre junções", 904);
    }
    // Sorted (or a branch of a compound): limit first in a derived table, then sort outside.
    size_t first = distinct ? 2 : 1;
    Toks listOnly = Slice(items, first, items.size() - 1);
    std::vector<Toks> cols;
    for (auto [a, b] : TopLevel(listOnly, 0, listOnly.size(), [](const Token& k) { return IsOp(k, ","); }))
        cols.push_back(Slice(listOnly, a, b - 1));
    Toks inner{Id("SELECT")};
    Toks outer{Id("SELECT")};
    if (distinct) outer.push_back(Id("DISTINCT"));
    std::vector<std::string> names;
    // The inner query names each column ora_cK, and the outer query heads it again with a quoted
    // name. That name is the explicit alias (with or without AS), the last name token ("e.name"
    // gives name), or the item's serialized text ("sal*2").
    for (size_t k = 0; k < cols.size(); ++k) {
        Toks col = cols[k];
        // Each column must be renamed on its own, so a * item cannot go through the two-level
        // query.
        if (col.empty() || IsOp(col.back(), "*")) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado com * e ORDER BY", 904);
        std::string name;
        size_t n = col.size();
        if (n >= 3 && Is(col[n - 2], "AS") && IsName(col[n - 1])) { name = col[n - 1].text; col.resize(n - 2); }
        else if (n >= 2 && IsName(col[n - 1]) && !IsReserved(col[n - 1]) && !IsOp(col[n - 2], ".")) { name = col[n - 1].text; col.resize(n - 1); }
        else if (IsName(col.back())) name = col.back().text;
        else { Toks c2 = col; c2[0].space = false; name = Serialize(c2); }
        // A quoted alias is stripped of its outer quotes here and re-quoted below, where any inner
        // quote is doubled.
        if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
        names.push_back(name);
        if (k) { inner.push_back(Op(",")); outer.push_back(Op(",")); }
        Append(inner, col);
        inner.push_back(Id("AS"));
        inner.push_back(Id("ora_c" + std::to_string(k + 1)));
        outer.push_back(Id("ora_c" + std::to_string(k + 1)));
        outer.push_back(Id("AS"));
        std::string q;
        for (char ch : name) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        outer.push_back(Tk(TokKind::QIdent, "\"" + q + "\""));
    }
    // ORDER BY items: a position or a column's name stays a column; anything else is carried out.
    Toks order;
    // A position maps to ora_cN after a range check. A name matches a heading case-insensitively
    // when unquoted and exactly when quoted. Anything else is computed in the inner query as
    // ora_oN. ASC, DESC and NULLS FIRST or LAST are peeled off and put back after the reference.
    if (orderAt < t.size()) {
        size_t s = orderAt + 2;  // ORDER BY
        int extra = 0;
        for (auto [a, b] : TopLevel(t, s, t.size(), [](const Token& k) { return IsOp(k, ","); })) {
            Toks item = Slice(t, a, b - 1);
            Toks suffix;
            while (!item.empty() && (Is(item.back(), "ASC") || Is(item.back(), "DESC") || Is(item.back(), "FIRST") ||
                                     Is(item.back(), "LAST") || Is(item.back(), "NULLS"))) {
                suffix.insert(suffix.begin(), item.back());
                item.pop_back();
            }
            if (item.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            if (!order.empty()) order.push_back(Op(","));
            std::string ref;
            if (item.size() == 1 && item[0].kind == TokKind::Number) {
                size_t pos = static_cast<size_t>(std::atoi(item[0].text.c_str()));
                if (pos < 1 || pos > cols.size()) throw DatabaseError("ORA-01785: ORDER BY item must be the number of a SELECT-list expression", 1785);
                ref = "ora_c" + std::to_string(pos);
            } else if (item.size() == 1 && IsName(item[0])) {
                for (size_t k = 0; k < names.size() && ref.empty(); ++k)
                    if (Upper(names[k]) == Upper(NamePart(item[0])) && (item[0].kind == TokKind::Ident || names[k] == NamePart(item[0])))
                        ref = "ora_c" + std::to_string(k + 1);
            }
            if (ref.empty()) {
                ref = "ora_o" + std::to_string(++extra);
                inner.push_back(Op(","));
                Append(inner, item);
                inner.push_back(Id("AS"));
                inner.push_back(Id(ref));
            }
            order.push_back(Id(ref));
            Append(order, suffix);
        }
    }
    // The LIMIT sits in the inner query, so rows are limited before the outer ORDER BY and
    // DISTINCT apply.
    Append(inner, from);
    if (!where.empty()) { inner.push_back(Id("WHERE")); Append(inner, where); }
    Append(inner, limit);
    outer.push_back(Id("FROM"));
    outer.push_back(Op("("));
    Append(outer, inner);
    outer.push_back(Op(")"));
    outer.push_back(Id("ora_rownum"));  // a server names every derived table
    if (!order.empty()) {
        outer.push_back(Id("ORDER"));
        outer.push_back(Id("BY"));
        Append(outer, order);
    }
    return outer;
}

}  // namespace

// Each parenthesised subquery that starts with SELECT or WITH is first rewritten on its own,
// recursively, so its ROWNUM counts its own rows. The outer statement is rewritten only if a
// ROWNUM is still left at its level.
Toks RownumQuery(const Toks& in) {
    if (!HasRownum(in)) return in;
    Toks t;
    for (size_t i = 0; i < in.size(); ++i) {
        if (IsOp(in[i], "(") && i + 1 < in.size() && (Is(in[i + 1], "SELECT") || Is(in[i + 1], "WITH"))) {
            size_t close = MatchParen(in, i);
            t.push_back(in[i]);
            Append(t, RownumQuery(Slice(in, i + 1, close - 1)));
            t.push_back(in[close]);
            i = close;
            continue;
        }
        t.push_back(in[i]);
    }
    if (!HasRownum(t)) return t;
    size_t start = 0;
    if (Is(t[0], "WITH")) {  // the named queries were done above; the main one starts after them
        // Parentheses are tracked so a SELECT inside a named query's body is skipped; the main
        // query's SELECT is the first one at depth 0.
        int depth = 0;
        for (start = 1; start < t.size(); ++start) {
            if (IsOp(t[start], "(")) ++depth;
            if (IsOp(t[start], ")")) --depth;
            if (depth == 0 && Is(t[start], "SELECT")) break;
        }
    }
    if (start >= t.size() || !Is(t[start], "SELECT")) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado neste comando", 904);
    Toks out = Slice(t, 0, start - 1);
    if (start == 0) out.clear();
    // Branches come from cutting at UNION, EXCEPT, INTERSECT and MINUS at top level; each cut
    // word, and an ALL after it, is copied back before its branch.
    auto branches = TopLevel(t, start, t.size(), IsCompoundWord);
    bool alone = branches.size() == 1;
    for (size_t k = 0; k < branches.size(); ++k) {
        auto [a, b] = branches[k];
        if (k) out.push_back(t[a - 1]);  // the compound's word
        size_t s = a;
        if (k && s < b && Is(t[s], "ALL")) out.push_back(t[s++]);
        Toks block = Slice(t, s, b - 1);
        // The last branch's ORDER BY sorts the whole compound.
        Toks compoundOrder;
        // A compound's trailing ORDER BY is cut from its last branch and appended after that
        // branch's derived table, so it still sorts the whole compound.
        if (!alone && k + 1 == branches.size()) {
            int d = 0;
            for (size_t i = 0; i < block.size(); ++i) {
                if (IsOp(block[i], "(")) ++d;
                if (IsOp(block[i], ")")) --d;
                if (d == 0 && Is(block[i], "ORDER")) {
                    compoundOrder = Slice(block, i, block.size() - 1);
                    block.resize(i);
                    break;
                }
            }
        }
        // Branches without ROWNUM are copied as written.
        if (!HasRownum(block)) { Append(out, block); Append(out, compoundOrder); continue; }
        if (block.empty() || !Is(block[0], "SELECT")) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado nesta posição", 904);
        if (alone) { Append(out, RownumBlock(block)); continue; }
        // a branch of a compound takes its LIMIT inside a derived table of its own
        out.push_back(Id("SELECT"));
        out.push_back(Op("*"));
        out.push_back(Id("FROM"));
        out.push_back(Op("("));
        Append(out, RownumBlock(block));
        out.push_back(Op(")"));
        out.push_back(Id("ora_rownum"));
        Append(out, compoundOrder);
    }
    return out;
}

}  // namespace db::dialect::lower
