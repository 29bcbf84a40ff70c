// The server writer's functions, aggregates and windows where the server's own words differ from
// Oracle's: percentiles, hypothetical ranks, KEEP and LISTAGG in the order they read their rows (as
// aggregates and over a partition), Oracle's VARIANCE and STDDEV, LAG and LEAD, the text and number
// functions with Oracle's positions and letters, and CAST to a text of a size.
#include "platform/db/dialect/write/postgres/functions.h"

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/db/dialect/write/postgres/words.h"
#include "platform/db/dialect/write/writer.h"
#include "platform/db/errors.h"

namespace db::dialect::write::postgres {

namespace {
namespace {


// The text of a literal the readings write for their own use ('PERCENTILE_CONT', 'AL').
std::string LiteralText(const Node& n) {
    if (n.toks.size() != 1 || n.toks[0].kind != TokKind::String || n.toks[0].text.size() < 2) return "";
    return n.toks[0].text.substr(1, n.toks[0].text.size() - 2);
}

// One sort key as ORDER BY writes it: `sorts` holds its direction ('A', 'D') and, where given, where
// its NULLs go ('F', 'L'); `reverse` turns both round.
Toks SortWords(Toks key, char dir, char nulls, bool reverse) {
    bool desc = dir == 'D';
    bool first = nulls ? nulls == 'F' : desc;
    if (reverse) {
        desc = !desc;
        first = !first;
    }
    Append(key, {Id(desc ? "DESC" : "ASC"), Id("NULLS"), Id(first ? "FIRST" : "LAST")});
    return key;
}

// The keys of a call from kids[from] on, two letters of `sorts` each from `at`.
Toks OrderWords(const PgValues& v, const Node& n, size_t from, const std::string& sorts, size_t at, size_t step, bool reverse) {
    Toks t{Id("ORDER"), Id("BY")};
    for (size_t k = from, i = at; k < n.kids.size(); ++k, i += step) {
        if (k > from) t.push_back(Op(","));
        const char dir = i < sorts.size() ? sorts[i] : 'A';
        const char nulls = step == 2 && i + 1 < sorts.size() ? sorts[i + 1] : 0;
        Append(t, SortWords(v.ValueTyped(*n.kids[k]), dir, nulls, reverse));
    }
    return t;
}

// An aggregate that reads its rows in an order: as an aggregate, the order inside its call; over a
// partition, the window's, with the whole partition as its frame. `filter` leaves rows out.
Toks Ordered(const PgValues& v, const Node& n, const char* fn, const std::vector<Toks>& args, const Toks& order,
             const Toks& filter = {}) {
    Toks inner;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i) inner.push_back(Op(","));
        Append(inner, args[i]);
    }
    Toks t{Id(fn), Tk(TokKind::Op, "(", false)};
    Append(t, inner);
    if (n.over.empty()) Append(t, order);
    t.push_back(Op(")"));
    if (!filter.empty()) {
        Append(t, {Id("FILTER"), Op("("), Id("WHERE")});
        Append(t, filter);
        t.push_back(Op(")"));
    }
    if (n.over.empty()) return t;
    Toks over = v.Words(n.over);
    if (over.empty() || !IsOp(over.back(), ")")) return {};
    over.pop_back();
    Append(over, order);
    Append(over, {Id("ROWS"), Id("BETWEEN"), Id("UNBOUNDED"), Id("PRECEDING"), Id("AND"), Id("UNBOUNDED"), Id("FOLLOWING"), Op(")")});
    Append(t, over);
    return t;
}

Toks IsNotNull(Toks value) {
    Toks t = Paren(std::move(value));
    Append(t, {Id("IS"), Id("NOT"), Id("NULL")});
    return t;
}

// ora_within(kind, sorts, arguments..., keys...): a percentile of the one key, or the rank of a
// hypothetical row among the group's.
Toks Within(const PgValues& v, const Node& n) {
    if (n.kids.size() < 4) return {};
    const std::string kind = LiteralText(*n.kids[0]), sorts = LiteralText(*n.kids[1]);
    if (kind.rfind("PERCENTILE", 0) == 0) {
        const Node& key = *n.kids[3];
        Toks value = kind == "PERCENTILE_CONT" ? v.ValueAsNumber(key) : kind == "PERCENTILE_CONT_DATE" ? v.ValueAsDate(key) : v.ValueTyped(key);
        Toks order{Id("ORDER"), Id("BY")};
        Append(order, SortWords(value, sorts.empty() ? 'A' : sorts[0], sorts.size() > 1 ? sorts[1] : 0, false));
        Toks values = Ordered(v, n, "array_agg", {value}, order, IsNotNull(value));
        if (values.empty()) return {};
        return Fn(kind == "PERCENTILE_DISC" ? "dravo.ora_percentile_disc" : "dravo.ora_percentile_cont",
                  {values, CastTo(v.ValueAsNumber(*n.kids[2]), "numeric")});
    }
    static const std::set<std::string> ranks = {"RANK", "DENSE_RANK", "PERCENT_RANK", "CUME_DIST"};
    if (!ranks.count(kind) || !n.over.empty() || (n.kids.size() - 2) % 2) return {};
    // the hypothetical row's values take the types of the keys they stand for
    const size_t keys = (n.kids.size() - 2) / 2;
    std::vector<Toks> args;
    for (size_t i = 0; i < keys; ++i) {
        const Node& key = *n.kids[2 + keys + i];
        args.push_back(key.ty != Ty::Unknown ? v.ValueAs(*n.kids[2 + i], key.ty) : v.ValueTyped(*n.kids[2 + i]));
    }
    std::string lower = kind;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    Toks t = Fn(lower.c_str(), args);
    Append(t, {Id("WITHIN"), Id("GROUP"), Op("(")});
    Append(t, OrderWords(v, n, 2 + keys, sorts, 0, 2, false));
    t.push_back(Op(")"));
    // a share among the rows as a decimal, at the digits the embedded engine keeps
    return kind == "PERCENT_RANK" || kind == "CUME_DIST" ? CastTo(t, "numeric") : t;
}

// ora_keep(function, value, keyOrder, keys...): the aggregate of the rows that sort first by the
// keys, which for LAST is the reversed order.
Toks Keep(const PgValues& v, const Node& n) {
    if (n.kids.size() < 4) return {};
    const std::string fn = LiteralText(*n.kids[0]), sorts = LiteralText(*n.kids[2]);
    if (sorts.empty()) return {};
    const bool last = sorts[0] == 'L';
    Toks order = OrderWords(v, n, 3, sorts, 1, 2, last);
    const Node& value = *n.kids[1];
    if (fn == "MIN" || fn == "MAX") {
        // the first value of the first keys' rows, NULLs after every value
        Toks by = order;
        by.push_back(Op(","));
        Append(by, SortWords(v.ValueTyped(value), fn == "MIN" ? 'A' : 'D', 'L', false));
        Toks values = Ordered(v, n, "array_agg", {v.ValueTyped(value)}, by);
        if (values.empty()) return {};
        Toks t = Paren(values);
        Append(t, {Tk(TokKind::Op, "[", false), Tk(TokKind::Number, "1", false), Tk(TokKind::Op, "]", false)});
        return Paren(t);
    }
    if (fn != "SUM" && fn != "AVG" && fn != "COUNT") return {};
    Toks counted = v.ValueAsNumber(value);
    if (fn == "COUNT") {
        counted = {Id("CASE"), Id("WHEN")};
        Append(counted, IsNotNull(v.ValueTyped(value)));
        Append(counted, {Id("THEN"), Tk(TokKind::Number, "1"), Id("END")});
        counted = Paren(counted);
    }
    std::vector<Toks> keys;
    for (size_t k = 3; k < n.kids.size(); ++k) keys.push_back(v.ValueTyped(*n.kids[k]));
    Toks values = Ordered(v, n, "array_agg", {CastTo(counted, "numeric")}, order);
    Toks keyRows = Ordered(v, n, "array_agg", {Fn("jsonb_build_array", keys)}, order);
    if (values.empty() || keyRows.empty()) return {};
    return Fn("dravo.ora_keep_total", {{Str(fn)}, values, keyRows});
}

// ora_listagg(value, separator, directions, keys...): the values' texts in the keys' order.
Toks ListAgg(const PgValues& v, const Node& n) {
    if (n.kids.size() < 4) return {};
    const Node& sep = *n.kids[1];
    Toks separator = sep.k == K::Null ? Toks{Str("")} : Fn("COALESCE", {v.ValueAsText(sep), {Str("")}});
    Toks t = Ordered(v, n, "string_agg", {v.ValueAsText(*n.kids[0]), separator},
                     OrderWords(v, n, 3, LiteralText(*n.kids[2]), 0, 1, false));
    return t.empty() ? t : NullIfEmpty(t);
}

// VARIANCE and STDDEV are 0 for one row, where the server's sample forms are NULL.
Toks Spread(const PgValues& v, const Node& n) {
    const std::string& f = n.op;
    static const std::map<std::string, const char*> server = {
        {"VARIANCE", "var_samp"}, {"VAR_SAMP", "var_samp"}, {"VAR_POP", "var_pop"},
        {"STDDEV", "stddev_samp"}, {"STDDEV_SAMP", "stddev_samp"}, {"STDDEV_POP", "stddev_pop"}};
    auto it = server.find(f);
    if (it == server.end() || n.kids.size() != 1 || n.star || n.distinct) return {};
    const Toks over = v.Words(n.over);
    Toks x = CastTo(v.ValueAsNumber(*n.kids[0]), "numeric");
    Toks t = Wrap(it->second, x);
    Append(t, over);
    if (f != "VARIANCE" && f != "STDDEV") return t;
    Toks count = Wrap("count", x);
    Append(count, over);
    Toks c{Id("CASE"), Id("WHEN")};
    Append(c, count);
    Append(c, {Op("="), Tk(TokKind::Number, "1"), Id("THEN"), Tk(TokKind::Number, "0"), Id("ELSE")});
    Append(c, t);
    c.push_back(Id("END"));
    return Paren(c);
}

}  // namespace
}  // namespace

Toks PgFunction(const PgValues& v, const Node& n) {
    const std::string& f = n.op;
    const size_t count = n.kids.size();
    auto arg = [&](size_t i) -> const Node& { return *n.kids[i]; };
    if (f == "ORA_WITHIN") return Within(v, n);
    if (Toks t = PgRegexp(v, n); !t.empty()) return t;
    if (f == "ORA_KEEP") return Keep(v, n);
    if (f == "LISTAGG") return ListAgg(v, n);
    if (Toks t = Spread(v, n); !t.empty()) return t;
    if ((f == "LAG" || f == "LEAD") && count >= 1 && count <= 3 && !n.over.empty()) {
        // the default takes the value's type
        std::vector<Toks> args{v.ValueTyped(arg(0))};
        if (count >= 2) args.push_back(CastTo(Fn("trunc", {CastTo(v.ValueAsNumber(arg(1)), "numeric")}), "integer"));
        if (count == 3) args.push_back(arg(0).ty != Ty::Unknown ? v.ValueAs(arg(2), arg(0).ty) : v.ValueTyped(arg(2)));
        Toks t = Fn(f == "LAG" ? "lag" : "lead", args);
        Append(t, v.Words(n.over));
        return t;
    }
    if (!n.over.empty()) return {};
    if (f == "INSTR" && (count == 3 || count == 4))
        return Fn("dravo.ora_instr", {v.ValueAsText(arg(0)), v.ValueAsText(arg(1)), CastTo(v.ValueAsNumber(arg(2)), "numeric"),
                                      count == 4 ? CastTo(v.ValueAsNumber(arg(3)), "numeric") : Toks{Tk(TokKind::Number, "1")}});
    if (f == "INITCAP" && count == 1) return NullIfEmpty(Fn("dravo.ora_initcap", {v.ValueAsText(arg(0))}));
    // an empty text is NULL, where the server would give 0
    if (f == "ASCII" && count == 1) return Fn("ascii", {NullIfEmpty(v.ValueAsText(arg(0)))});
    if (f == "CHR" && count == 1) return Fn("chr", {CastTo(Fn("trunc", {CastTo(v.ValueAsNumber(arg(0)), "numeric")}), "integer")});
    if (f == "BITAND" && count == 2) {
        Toks t = CastTo(Fn("trunc", {CastTo(v.ValueAsNumber(arg(0)), "numeric")}), "bigint");
        t.push_back(Op("&"));
        Append(t, CastTo(Fn("trunc", {CastTo(v.ValueAsNumber(arg(1)), "numeric")}), "bigint"));
        return Paren(t);
    }
    if (f == "REMAINDER" && count == 2)
        return Fn("dravo.ora_remainder", {CastTo(v.ValueAsNumber(arg(0)), "numeric"), CastTo(v.ValueAsNumber(arg(1)), "numeric")});
    if (f == "TRANSLATE" && count == 3)
        return NullIfEmpty(Fn("translate", {v.ValueAsText(arg(0)), v.ValueAsText(arg(1)), v.ValueAsText(arg(2))}));
    // TRIM(LEADING c FROM s) and LTRIM(s, set): the characters of the set off a side
    if ((f == "TRIM" || f == "LTRIM" || f == "RTRIM") && count == 2)
        return NullIfEmpty(Fn(f == "TRIM" ? "btrim" : f == "LTRIM" ? "ltrim" : "rtrim", {v.ValueAsText(arg(0)), v.ValueAsText(arg(1))}));
    return {};
}

Toks PgTextCast(const PgValues& v, const Node& n) {
    // the size as written, VARCHAR2(10) or VARCHAR2(10 CHAR); a type without one takes any length
    if (n.ty != Ty::Text)
        throw DatabaseError("ORA-03001: unimplemented feature: CAST para " + Upper(Serialize(n.toks)) + " no servidor de banco de dados", 3001);
    // CHAR pads with blanks, and a size in bytes counts what a character takes: neither is carried
    const std::string type = Upper(Serialize(n.toks));
    if (type.rfind("CHAR", 0) == 0 || type.rfind("NCHAR", 0) == 0 || type.find("BYTE") != std::string::npos)
        throw DatabaseError("ORA-03001: unimplemented feature: CAST para " + type + " no servidor de banco de dados", 3001);
    std::string size;
    for (const Token& t : n.toks)
        if (t.kind == TokKind::Number) {
            size = t.text;
            break;
        }
    Toks text = v.ValueAsText(*n.kids[0]);
    if (size.empty()) return text;
    return Fn("dravo.ora_varchar", {text, {Tk(TokKind::Number, size)}});
}

Toks PgServerBuiltins(const Toks& t) {
    static const std::set<std::string> server = {"ora_frame_num", "ora_frame_key"};
    Toks out = t;
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i].kind == TokKind::Ident && server.count(out[i].text) && IsOp(out[i + 1], "(")) out[i].text = "dravo." + out[i].text;
    return out;
}

}  // namespace db::dialect::write::postgres
