// The row-limiting clause: OFFSET and FETCH as the engine's LIMIT, and FETCH ... WITH TIES or
// ... PERCENT as a ranked inline view, since LIMIT cannot say those counts.
#include "platform/db/dialect/read/expr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace db::dialect::read {

namespace {

// A count of at least 0, whole unless a percentage: TRUNC(NVL(GREATEST(0, (x)), 0)), GREATEST in
// the writer's words.
Toks AtLeastZero(const Toks& x, bool whole = true) {
    Toks w{Id("coalesce"), Tk(TokKind::Op, "(", false), FactToken(Fact::Greatest, TokKind::Ident, "max"), Tk(TokKind::Op, "(", false), Tk(TokKind::Number, "0"),
           Op(","), Op("(")};
    Append(w, x);
    Append(w, {Op(")"), Op(")"), Op(","), Tk(TokKind::Number, "0"), Op(")")});
    if (!whole) return w;
    Toks t{Id("trunc"), Tk(TokKind::Op, "(", false)};
    Append(t, w);
    t.push_back(Op(")"));
    return t;
}

}  // namespace

// The row-limiting clause "[OFFSET m ROW[S]] [FETCH FIRST|NEXT [n] ROW[S] ONLY]" as the engine's
// "LIMIT n OFFSET m" (a negative n or m counts as 0), and "FOR UPDATE [OF ...] [NOWAIT | WAIT n |
// SKIP LOCKED]" left out: the engine locks the whole file at a transaction's first write. Nothing
// when the block has neither. FETCH ... WITH TIES and ... PERCENT are left in `special`, with the
// block returned without its row-limiting clause.
std::optional<Toks> RowLimits(const Toks& t, RowLimit& special) {
    size_t offsetAt = t.size(), fetchAt = t.size(), forAt = t.size(), limitAt = t.size();
    EachBlockWord(t, [&](size_t i) {
        if (Is(t[i], "LIMIT")) limitAt = i;  // the engine's own LIMIT ... OFFSET, as this writes it
        else if (Is(t[i], "OFFSET") && limitAt == t.size() && offsetAt == t.size() && fetchAt == t.size()) offsetAt = i;
        else if (Is(t[i], "FETCH") && i + 1 < t.size() && (Is(t[i + 1], "FIRST") || Is(t[i + 1], "NEXT"))) fetchAt = i;
        else if (Is(t[i], "FOR") && i + 1 < t.size() && Is(t[i + 1], "UPDATE") && forAt == t.size()) forAt = i;
    });
    if (offsetAt == t.size() && fetchAt == t.size() && forAt == t.size()) return std::nullopt;
    size_t end = std::min(forAt, t.size());
    auto rowsWord = [&](size_t i) { return i < t.size() && (Is(t[i], "ROW") || Is(t[i], "ROWS")); };
    Toks offset, fetch;
    if (offsetAt < end) {
        size_t e = fetchAt < end ? fetchAt : end;
        if (e > offsetAt + 1 && rowsWord(e - 1)) --e;
        offset = Slice(t, offsetAt + 1, e - 1);
        if (offset.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    }
    if (fetchAt < end) {
        size_t a = fetchAt + 2, e = end;
        if (e >= a + 1 && Is(t[e - 1], "ONLY")) --e;
        else if (e >= a + 2 && Is(t[e - 2], "WITH") && Is(t[e - 1], "TIES")) { special.ties = true; e -= 2; }
        else throw DatabaseError("ORA-00905: missing keyword", 905);
        if (!rowsWord(e - 1)) throw DatabaseError("ORA-00905: missing keyword", 905);
        --e;
        if (e > a && Is(t[e - 1], "PERCENT")) {
            special.percent = true;
            if (--e == a) throw DatabaseError("ORA-00936: missing expression", 936);
        }
        fetch = e > a ? Slice(t, a, e - 1) : Toks{Tk(TokKind::Number, "1")};
    }
    if (forAt < t.size()) {
        // FOR UPDATE reads no further clause of the block
        for (size_t i = forAt + 2; i < t.size(); ++i)
            if (IsClauseWord(t[i]) && !Is(t[i], "OFFSET")) throw DatabaseError("ORA-00933: SQL command not properly ended", 933);
        // [OF columns] [NOWAIT | WAIT n | SKIP LOCKED]: the columns name the tables whose rows are locked
        using Lock = SelectBlock::RowLock;
        special.lock = Lock::Wait;
        size_t i = forAt + 2;
        if (i < t.size() && Is(t[i], "OF"))
            while (++i < t.size() && !Is(t[i], "NOWAIT") && !Is(t[i], "WAIT") && !Is(t[i], "SKIP")) {
            }
        if (i + 1 == t.size() && Is(t[i], "NOWAIT")) special.lock = Lock::NoWait;
        else if (i + 2 == t.size() && Is(t[i], "WAIT") && t[i + 1].kind == TokKind::Number) special.lock = Lock::WaitSeconds;
        else if (i + 2 == t.size() && Is(t[i], "SKIP") && Is(t[i + 1], "LOCKED")) special.lock = Lock::SkipLocked;
        else if (i < t.size()) throw DatabaseError("ORA-00933: SQL command not properly ended", 933);
    }
    size_t first = std::min({offsetAt, fetchAt, end});
    Toks out = Slice(t, 0, first - 1);
    if (special.ties || special.percent) {
        special.offset = std::move(offset);
        special.fetch = std::move(fetch);
        return out;
    }
    if (!offset.empty() || !fetch.empty()) {
        out.push_back(Id("LIMIT"));
        Append(out, fetch.empty() ? Toks{NoLimit()} : AtLeastZero(fetch));
        if (!offset.empty()) {
            out.push_back(Id("OFFSET"));
            Append(out, AtLeastZero(offset));
        }
    }
    return out;
}

namespace {

// A column of the block by the name it heads it with: an unquoted one unquoted, since an engine
// whose quoted names keep their case has made it in its own letters.
Token ColumnRef(const Col& c) {
    const bool plain = !c.name.empty() && !std::isdigit(static_cast<unsigned char>(c.name[0])) &&
                       c.name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#") == std::string::npos;
    return c.quoted || !plain ? Tk(TokKind::QIdent, Quoted(c.name)) : Id(c.name);
}

}  // namespace

// FETCH ... WITH TIES and FETCH ... n PERCENT over the block t (its row-limiting clause taken off):
// the block as an inline view numbered and ranked by its ORDER BY keys, with the count of all its
// rows, and the rows past the offset kept up to the n-th (or CEIL(n% of all rows)-th) row, or up to
// the last row tied with it. The outer list names the block's columns, so no helper column shows.
// WITH TIES without ORDER BY has no ties to add.
QueryText Reader::RankedRows(const Toks& t, const RowLimit& limit, const Scope* outer, const Ctes& ctes,
                             const std::vector<std::pair<std::string, std::string>>* fit) {
    // the last branch's limit is the compound's (read by Query); a branch before it ends too soon
    if (compound_) throw DatabaseError("ORA-00933: SQL command not properly ended", 933);
    size_t fromAt = t.size(), orderAt = t.size();
    EachBlockWord(t, [&](size_t i) {
        if (Is(t[i], "FROM") && fromAt == t.size()) fromAt = i;
        else if (Is(t[i], "ORDER") && i + 1 < t.size() && Is(t[i + 1], "BY")) orderAt = i;
    });
    if (fromAt == t.size()) throw Unsupported{"FETCH sem FROM"};
    Toks base = Slice(t, 0, orderAt - 1);
    std::vector<Col> cols;
    {
        QueryText probe = Block(base, outer, ctes, nullptr);
        if (!probe.complete) throw Unsupported{"FETCH sobre colunas desconhecidas"};
        cols = std::move(probe.cols);
    }
    // the keys as columns of the view: a select-list column by position or name, else the
    // expression added to the list as ora_kN
    Toks keys, extra;
    if (orderAt < t.size()) {
        auto parts = Commas(t, orderAt + 2, t.size());
        if (parts.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        int added = 0;
        for (auto [a, b] : parts) {
            size_t e = b;
            while (e > a && (Is(t[e - 1], "ASC") || Is(t[e - 1], "DESC") || Is(t[e - 1], "NULLS") || Is(t[e - 1], "FIRST") ||
                             Is(t[e - 1], "LAST")))
                --e;
            if (e == a) throw DatabaseError("ORA-00936: missing expression", 936);
            Toks key = Slice(t, a, e - 1), name;
            if (key.size() == 1 && key[0].kind == TokKind::Number) {
                double at = std::strtod(key[0].text.c_str(), nullptr);
                if (at < 1 || at > static_cast<double>(cols.size()) || at != std::floor(at))
                    throw DatabaseError("ORA-01785: ORDER BY item must be the number of a SELECT-list expression", 1785);
                name = {ColumnRef(cols[static_cast<size_t>(at) - 1])};
            } else if (key.size() == 1 && IsName(key[0])) {
                for (const auto& col : cols)
                    if (NamesColumn(key[0], col)) name = {ColumnRef(col)};
            }
            if (name.empty()) {
                name = {Id("ora_k" + std::to_string(++added))};
                Append(extra, {Op(",")});
                Append(extra, key);
                Append(extra, {Id("AS"), name[0]});
            }
            if (!keys.empty()) keys.push_back(Op(","));
            Append(keys, name);
            Append(keys, Slice(t, e, b - 1));
        }
    }
    const bool ties = limit.ties && !keys.empty();
    auto window = [&](const char* fn) {
        Toks w{Id(fn), Op("("), Op(")"), Id("OVER"), Op("(")};
        if (!keys.empty()) {
            Append(w, {Id("ORDER"), Id("BY")});
            Append(w, keys);
        }
        w.push_back(Op(")"));
        return w;
    };
    Toks q{Id("SELECT")};
    for (size_t j = 0; j < cols.size(); ++j) {
        if (j) q.push_back(Op(","));
        q.push_back(ColumnRef(cols[j]));
    }
    Append(q, {Id("FROM"), Op("("), Id("SELECT"), Id("ora_v"), Op("."), Op("*"), Op(",")});
    Append(q, window("ROW_NUMBER"));
    Append(q, {Id("ora_rn"), Op(",")});
    if (ties) {
        Append(q, window("RANK"));
        Append(q, {Id("ora_rk"), Op(",")});
    }
    Append(q, {Id("COUNT"), Op("("), Op("*"), Op(")"), Id("OVER"), Op("("), Op(")"), Id("ora_n"), Op(",")});
    Append(q, AtLeastZero(limit.offset.empty() ? Toks{Tk(TokKind::Number, "0")} : limit.offset));
    Append(q, {Id("ora_m"), Op(",")});
    Append(q, AtLeastZero(limit.fetch, !limit.percent));
    Append(q, {Id("ora_f"), Id("FROM"), Op("(")});
    Append(q, Slice(base, 0, fromAt - 1));
    Append(q, extra);
    Append(q, Slice(base, fromAt, base.size() - 1));
    Append(q, {Op(")"), Id("ora_v"), Op(")"), Id("ora_w"), Id("WHERE"), Id("ora_rn"), Op(">"), Id("ora_m"), Id("AND"),
               Id(ties ? "ora_rk" : "ora_rn"), Op("<="), Id("ora_m"), Op("+")});
    if (limit.percent)
        Append(q, {Id("ceil"), Op("("), Id("ora_f"), Op("*"), Id("ora_n"), Op("/"), Tk(TokKind::Number, "100"), Op(")")});
    else
        q.push_back(Id("ora_f"));
    Append(q, {Id("ORDER"), Id("BY"), Id("ora_rn")});
    return Block(q, outer, ctes, fit);
}

}  // namespace db::dialect::read
