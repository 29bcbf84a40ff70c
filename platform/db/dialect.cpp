// Tokenizer and rewriter of the Oracle dialect. Names and binds are mapped on the tokens; the
// statement then goes through the typed tree (dialect_tree.cpp), and NULL ordering and ROWNUM are
// written on its text. Shapes the tree does not read (DDL) keep the older token passes.
#include "platform/db/dialect.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "platform/db/ascii.h"
#include "platform/db/dialect_tokens.h"
#include "platform/db/dialect_tree.h"
#include "platform/db/errors.h"

namespace db::dialect {

namespace {

using namespace detail;

bool IdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

size_t MatchParenBack(const Toks& t, size_t close) {
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (IsOp(t[i], ")")) ++depth;
        else if (IsOp(t[i], "(") && --depth == 0) return i;
    }
    throw DatabaseError("ORA-00907: missing left parenthesis", 907);
}
size_t MatchCase(const Toks& t, size_t start) {
    int depth = 0;
    for (size_t i = start; i < t.size(); ++i) {
        if (Is(t[i], "CASE")) ++depth;
        else if (Is(t[i], "END") && --depth == 0) return i;
    }
    throw DatabaseError("ORA-00905: missing keyword", 905);
}
size_t MatchCaseBack(const Toks& t, size_t end) {
    int depth = 0;
    for (size_t i = end + 1; i-- > 0;) {
        if (Is(t[i], "END")) ++depth;
        else if (Is(t[i], "CASE") && --depth == 0) return i;
    }
    throw DatabaseError("ORA-00905: missing keyword", 905);
}


// Last index of the operand (a primary with its unary sign) that starts at s.
size_t PrimaryEnd(const Toks& t, size_t s) {
    size_t j = s;
    while (j + 1 < t.size() && (IsOp(t[j], "-") || IsOp(t[j], "+"))) ++j;
    if (j >= t.size()) return t.size() - 1;
    size_t e = j;
    if (IsOp(t[j], "(")) {
        e = MatchParen(t, j);
    } else if (Is(t[j], "CASE")) {
        e = MatchCase(t, j);
    } else if (IsName(t[j])) {
        while (e + 2 < t.size() && IsOp(t[e + 1], ".") && (IsName(t[e + 2]) || IsOp(t[e + 2], "*"))) e += 2;
        if (e + 1 < t.size() && IsOp(t[e + 1], "(")) e = MatchParen(t, e + 1);
        if (e + 1 < t.size() && Is(t[e + 1], "OVER")) {
            if (e + 2 < t.size() && IsOp(t[e + 2], "(")) e = MatchParen(t, e + 2);
            else e = std::min(e + 2, t.size() - 1);
        }
    }
    while (e + 2 < t.size() && Is(t[e + 1], "COLLATE")) e += 2;
    return e;
}

// Words that may stand before '(' without being a function name.
bool IsNotFunction(const Token& t) { return t.kind != TokKind::Ident || IsReserved(t); }

// First index of the operand that ends at e.
size_t PrimaryStart(const Toks& t, size_t e) {
    size_t j = e;
    while (j >= 2 && Is(t[j - 1], "COLLATE")) j -= 2;
    if (IsOp(t[j], ")")) {
        j = MatchParenBack(t, j);
        if (j >= 1 && Is(t[j - 1], "OVER") && j >= 2) return PrimaryStart(t, j - 2);
        if (j >= 1 && IsName(t[j - 1]) && !IsNotFunction(t[j - 1])) {
            --j;
            while (j >= 2 && IsOp(t[j - 1], ".") && IsName(t[j - 2])) j -= 2;
        }
    } else if (Is(t[j], "END")) {
        j = MatchCaseBack(t, j);
    } else if (IsName(t[j])) {
        while (j >= 2 && IsOp(t[j - 1], ".") && IsName(t[j - 2])) j -= 2;
    }
    return j;
}

struct Ctx {
    const Catalog& cat;
    std::vector<std::string>& params;
    std::vector<std::pair<std::string, std::string>> aliases;  // alias (upper) -> table
    // how IsDate reads a bare parameter: a date when its index is in `dateBinds`
    mutable std::vector<int> dateBinds;

    std::string Bind(const std::string& name) {
        auto it = std::find(params.begin(), params.end(), name);
        size_t idx = static_cast<size_t>(it - params.begin());
        if (it == params.end()) params.push_back(name);
        return "?" + std::to_string(idx + 1);
    }
    std::string TableOf(const std::string& qualifier) const {
        for (const auto& [a, tab] : aliases)
            if (a == qualifier) return tab;
        return qualifier;
    }
    // Declared type of a column reference given as its name parts.
    std::string TypeOf(const std::vector<std::string>& parts) const {
        if (!cat.declType || parts.empty()) return "";
        if (parts.size() >= 2) return cat.declType(TableOf(parts[parts.size() - 2]), parts.back());
        for (const auto& [a, tab] : aliases) {
            std::string ty = cat.declType(tab, parts[0]);
            if (!ty.empty()) return ty;
        }
        return "";
    }
};

const std::set<std::string>& Schemas() {
    static const std::set<std::string> s = {"DRAVO", "DRAVO_VEN", "DRAVO_FIN", "DRAVO_FIS",
                                            "DRAVO_MAT", "DRAVO_NFE", "DRAVO_RH", "DRAVO_GER"};
    return s;
}


// Pass 1: qualified names, routines, binds, '' as NULL, DELETE x, and renamed functions.
Toks Names(const Toks& in, Ctx& c) {
    Toks out;
    std::vector<bool> fromCtx{false};
    std::set<size_t> dropClose;  // ')' of TABLE( ... ) wrappers
    bool deleteFrom = !in.empty() && Is(in[0], "DELETE");
    for (size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (dropClose.count(i)) continue;
        if (t.kind == TokKind::Bind) {
            out.push_back(Tk(TokKind::Bind, c.Bind(t.text), t.space));
            continue;
        }
        if (t.kind == TokKind::String && t.text == "''") {
            out.push_back(Tk(TokKind::Ident, "NULL", t.space));
            continue;
        }
        if (IsOp(t, "(")) { fromCtx.push_back(false); out.push_back(t); continue; }
        if (IsOp(t, ")")) { if (fromCtx.size() > 1) fromCtx.pop_back(); out.push_back(t); continue; }
        if (t.kind != TokKind::Ident && t.kind != TokKind::QIdent) { out.push_back(t); continue; }

        std::string U = t.kind == TokKind::Ident ? Upper(t.text) : "";
        if (i == 0 && U == "DELETE" && !(i + 1 < in.size() && Is(in[i + 1], "FROM"))) {
            out.push_back(t);
            out.push_back(Id("FROM"));
            continue;
        }
        if (U == "FROM") {
            if (deleteFrom) deleteFrom = false;
            else fromCtx.back() = true;
            out.push_back(t);
            continue;
        }
        if (U == "WHERE" || U == "GROUP" || U == "ORDER" || U == "HAVING" || U == "UNION" ||
            U == "MINUS" || U == "INTERSECT" || U == "SELECT" || U == "CONNECT") {
            fromCtx.back() = false;
        }
        if (U == "MINUS") { out.push_back(Tk(TokKind::Ident, "EXCEPT", t.space)); continue; }
        if (U == "TABLE" && i + 2 < in.size() && IsOp(in[i + 1], "(") && IsName(in[i + 2])) {
            // TABLE(pkg.fn(args)) is the table function itself.
            size_t close = MatchParen(in, i + 1);
            dropClose.insert(close);
            ++i;
            continue;
        }
        bool prevDot = !out.empty() && IsOp(out.back(), ".");
        if (prevDot) { out.push_back(t); continue; }

        // The whole dotted chain.
        std::vector<std::string> parts{NamePart(t)};
        size_t j = i;
        while (j + 2 < in.size() && IsOp(in[j + 1], ".") && IsName(in[j + 2])) {
            parts.push_back(NamePart(in[j + 2]));
            j += 2;
        }
        std::string full;
        for (const auto& p : parts) full += (full.empty() ? "" : ".") + p;
        bool called = j + 1 < in.size() && IsOp(in[j + 1], "(");
        bool dmlTarget = out.size() >= 2 && Is(out[out.size() - 2], "DELETE");
        bool tableCtx = !out.empty() && !dmlTarget &&
                        (Is(out.back(), "FROM") || Is(out.back(), "JOIN") || (IsOp(out.back(), ",") && fromCtx.back()));

        bool dmlCtx = dmlTarget || (!out.empty() && (Is(out.back(), "UPDATE") || Is(out.back(), "INTO")));
        std::string engineName;
        Catalog::Kind kind = c.cat.routine && t.kind == TokKind::Ident ? c.cat.routine(full, engineName)
                                                                       : Catalog::Kind::None;
        if (kind != Catalog::Kind::None) {
            out.push_back(Tk(TokKind::Ident, engineName, t.space));
            if (!called) { out.push_back(Tk(TokKind::Op, "(", false)); out.push_back(Tk(TokKind::Op, ")", false)); }
            i = j;
            continue;
        }
        auto aliasAfter = [&](size_t k) -> std::string {
            // alias written after the table reference ending at k, or "" when none
            if (k + 1 < in.size() && Is(in[k + 1], "AS") && k + 2 < in.size() && IsName(in[k + 2]))
                return NamePart(in[k + 2]);
            if (k + 1 < in.size() && IsName(in[k + 1]) && !IsReserved(in[k + 1])) return NamePart(in[k + 1]);
            return "";
        };
        if (parts.size() >= 2 && Schemas().count(parts[0])) {
            std::string table = parts[0] + "." + parts[1];
            if (parts.size() == 2) {
                out.push_back(Tk(TokKind::QIdent, "\"" + table + "\"", t.space));
                if (tableCtx && !called) {
                    std::string alias = aliasAfter(j);
                    if (alias.empty()) {
                        alias = parts[1];
                        out.push_back(Id(alias));  // lets the bare table name qualify columns
                    }
                    c.aliases.emplace_back(alias, table);
                } else if (dmlCtx) {
                    std::string alias = aliasAfter(j);
                    c.aliases.emplace_back(alias.empty() ? parts[1] : alias, table);
                }
            } else {
                out.push_back(Tk(TokKind::Ident, parts[1], t.space));
                for (size_t k = 2; k < parts.size(); ++k) {
                    out.push_back(Tk(TokKind::Op, ".", false));
                    out.push_back(Tk(TokKind::Ident, parts[k], false));
                }
            }
            i = j;
            continue;
        }
        if (parts.size() == 1 && t.kind == TokKind::Ident) {
            if ((U == "DATE" || U == "TIMESTAMP") && i + 1 < in.size() && in[i + 1].kind == TokKind::String) {
                // ANSI literal DATE '2026-01-31'
                out.push_back(Tk(TokKind::Ident, "to_date", t.space));
                out.push_back(Tk(TokKind::Op, "(", false));
                out.push_back(in[i + 1]);
                out.push_back(Op(","));
                out.push_back(Tk(TokKind::String, U == "DATE" ? "'YYYY-MM-DD'" : "'YYYY-MM-DD HH24:MI:SS'"));
                out.push_back(Op(")"));
                ++i;
                continue;
            }
            if (U == "SYSDATE") { out.push_back(Tk(TokKind::Ident, "ora_sysdate", t.space)); out.push_back(Tk(TokKind::Op, "(", false)); out.push_back(Tk(TokKind::Op, ")", false)); continue; }
            if (U == "USER" && !called) { out.push_back(Tk(TokKind::Ident, "ora_user", t.space)); out.push_back(Tk(TokKind::Op, "(", false)); out.push_back(Tk(TokKind::Op, ")", false)); continue; }
            if (called && U == "NVL") { out.push_back(Tk(TokKind::Ident, "coalesce", t.space)); continue; }
            if (called && U == "GREATEST") { out.push_back(Tk(TokKind::Ident, "max", t.space)); continue; }
            if (called && U == "LEAST") { out.push_back(Tk(TokKind::Ident, "min", t.space)); continue; }
            if ((tableCtx || dmlCtx) && !called && !IsReserved(t)) {
                std::string alias = aliasAfter(i);
                c.aliases.emplace_back(alias.empty() ? U : alias, U);
            }
        }
        for (size_t k = i; k <= j; ++k) out.push_back(in[k]);
        i = j;
    }
    return out;
}


// Pass 2: DECODE as a lazy, null-safe CASE.
Toks Decode(const Toks& in) {
    Toks out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (Is(in[i], "DECODE") && i + 1 < in.size() && IsOp(in[i + 1], "(")) {
            size_t close = MatchParen(in, i + 1);
            auto args = SplitArgs(in, i + 1, close);
            if (args.size() < 3) throw DatabaseError("ORA-00938: not enough arguments for function", 938);
            for (auto& a : args) a = Decode(a);
            out.push_back(Id("CASE"));
            size_t k = 1;
            for (; k + 1 < args.size(); k += 2) {
                out.push_back(Id("WHEN"));
                out.push_back(Op("(")); Append(out, args[0]); out.push_back(Op(")"));
                out.push_back(Id("IS"));
                out.push_back(Op("(")); Append(out, args[k]); out.push_back(Op(")"));
                out.push_back(Id("THEN"));
                out.push_back(Op("(")); Append(out, args[k + 1]); out.push_back(Op(")"));
            }
            if (k < args.size()) {
                out.push_back(Id("ELSE"));
                out.push_back(Op("(")); Append(out, args[k]); out.push_back(Op(")"));
            }
            out.push_back(Id("END"));
            i = close;
            continue;
        }
        out.push_back(in[i]);
    }
    return out;
}

// Pass 3: a || b || c as one call that reads NULL as ''.
Toks Concat(const Toks& in) {
    Toks out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (!IsOp(in[i], "||")) { out.push_back(in[i]); continue; }
        if (out.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        size_t s = PrimaryStart(out, out.size() - 1);
        std::vector<Toks> ops{Toks(out.begin() + static_cast<long>(s), out.end())};
        out.resize(s);
        while (i < in.size() && IsOp(in[i], "||")) {
            if (i + 1 >= in.size()) throw DatabaseError("ORA-00936: missing expression", 936);
            size_t e = PrimaryEnd(in, i + 1);
            ops.push_back(Concat(Slice(in, i + 1, e)));
            i = e + 1;
        }
        --i;
        out.push_back(Id("ora_concat"));
        out.push_back(Tk(TokKind::Op, "(", false));
        for (size_t k = 0; k < ops.size(); ++k) {
            if (k) out.push_back(Op(","));
            Append(out, ops[k]);
        }
        out.push_back(Op(")"));
    }
    return out;
}

// Pass 4: division is never integer division, and a zero divisor raises.
Toks Division(const Toks& in) {
    Toks out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (!IsOp(in[i], "/") || i + 1 >= in.size()) { out.push_back(in[i]); continue; }
        size_t e = PrimaryEnd(in, i + 1);
        out.push_back(in[i]);
        out.push_back(Id("ora_div"));
        out.push_back(Tk(TokKind::Op, "(", false));
        Append(out, Division(Slice(in, i + 1, e)));
        out.push_back(Op(")"));
        i = e;
    }
    return out;
}


bool IsArith(const Token& t) {
    return t.kind == TokKind::Op && (t.text == "+" || t.text == "-" || t.text == "*" || t.text == "/" ||
                                     t.text == "||" || t.text == "%" || t.text == "." || t.text == "(");
}

// Affinity of the operand that ends (backward) or starts (forward) next to a comparison.
Affinity PartnerBack(const Toks& t, size_t e, const Ctx& c) {
    if (t[e].kind == TokKind::Number) return (e == 0 || !IsArith(t[e - 1])) ? Affinity::Number : Affinity::Unknown;
    if (!IsName(t[e]) || IsReserved(t[e])) return Affinity::Unknown;
    size_t s = e;
    std::vector<std::string> parts{NamePart(t[e])};
    while (s >= 2 && IsOp(t[s - 1], ".") && IsName(t[s - 2])) { s -= 2; parts.insert(parts.begin(), NamePart(t[s])); }
    if (s > 0 && IsArith(t[s - 1])) return Affinity::Unknown;
    return AffinityOf(c.TypeOf(parts));
}
Affinity PartnerFwd(const Toks& t, size_t s, const Ctx& c) {
    size_t e = s;
    std::vector<std::string> parts;
    if (t[s].kind == TokKind::Number) {
        parts.clear();
    } else if (IsName(t[s]) && !IsReserved(t[s])) {
        parts.push_back(NamePart(t[s]));
        while (e + 2 < t.size() && IsOp(t[e + 1], ".") && IsName(t[e + 2])) { e += 2; parts.push_back(NamePart(t[e])); }
    } else {
        return Affinity::Unknown;
    }
    if (e + 1 < t.size() && IsArith(t[e + 1])) return Affinity::Unknown;
    return parts.empty() ? Affinity::Number : AffinityOf(c.TypeOf(parts));
}

Toks Converted(const Token& value, Affinity a) {
    if (a != Affinity::Number && a != Affinity::Date) return {value};
    return {Id(a == Affinity::Number ? "ora_num" : "ora_date"), Tk(TokKind::Op, "(", false), value, Op(")")};
}
bool IsValue(const Token& t) { return t.kind == TokKind::Bind || t.kind == TokKind::String; }

// Pass 5: a text bind or literal meeting a number or date column converts by the session's NLS.
Toks Conversions(const Toks& in, const Ctx& c) {
    std::vector<Affinity> wrap(in.size(), Affinity::Unknown);
    for (size_t k = 1; k + 1 < in.size(); ++k) {
        if (!IsCompare(in[k])) continue;
        bool rightValue = IsValue(in[k + 1]) && (k + 2 >= in.size() || !IsArith(in[k + 2]));
        bool leftValue = IsValue(in[k - 1]) && (k < 2 || !IsArith(in[k - 2]));
        if (rightValue && !leftValue) wrap[k + 1] = PartnerBack(in, k - 1, c);
        else if (leftValue && !rightValue) wrap[k - 1] = PartnerFwd(in, k + 1, c);
    }
    // X BETWEEN a AND b, and X IN (a, b, ...): each value meets X.
    for (size_t k = 1; k + 1 < in.size(); ++k) {
        if (Is(in[k], "BETWEEN") && !IsValue(in[k - 1])) {
            Affinity a = PartnerBack(in, k - 1, c);
            if (IsValue(in[k + 1]) && k + 2 < in.size() && Is(in[k + 2], "AND")) {
                wrap[k + 1] = a;
                if (k + 3 < in.size() && IsValue(in[k + 3]) && (k + 4 >= in.size() || !IsArith(in[k + 4]))) wrap[k + 3] = a;
            }
        } else if (Is(in[k], "IN") && IsOp(in[k + 1], "(") && !IsValue(in[k - 1]) &&
                   !(k + 2 < in.size() && Is(in[k + 2], "SELECT"))) {
            Affinity a = PartnerBack(in, k - 1, c);
            size_t close = MatchParen(in, k + 1);
            for (size_t j = k + 2; j < close; ++j)
                if (IsValue(in[j]) && (IsOp(in[j - 1], "(") || IsOp(in[j - 1], ",")) && (IsOp(in[j + 1], ",") || j + 1 == close))
                    wrap[j] = a;
        }
    }
    // INSERT INTO t [(cols)] VALUES (values): each value meets its column.
    bool listed = in.size() > 4 && IsOp(in[3], "(");
    if (in.size() > 4 && Is(in[0], "INSERT") && Is(in[1], "INTO") && IsName(in[2]) && (listed || Is(in[3], "VALUES"))) {
        size_t close = listed ? MatchParen(in, 3) : 2;
        if (close + 2 < in.size() && Is(in[close + 1], "VALUES") && IsOp(in[close + 2], "(")) {
            std::string table = NamePart(in[2]);
            std::vector<std::string> cols;
            if (listed) {
                for (auto& a : SplitArgs(in, 3, close)) cols.push_back(a.size() == 1 ? NamePart(a[0]) : "");
            } else if (c.cat.columns) {
                for (const auto& col : c.cat.columns(table)) cols.push_back(col.first);
            }
            size_t vclose = MatchParen(in, close + 2);
            size_t col = 0;
            int depth = 0;
            size_t start = close + 3;
            for (size_t k = close + 3; k <= vclose; ++k) {
                if (IsOp(in[k], "(")) ++depth;
                if (IsOp(in[k], ")") && k != vclose) --depth;
                if ((depth == 0 && IsOp(in[k], ",")) || k == vclose) {
                    if (k == start + 1 && IsValue(in[start]) && col < cols.size() && c.cat.declType)
                        wrap[start] = AffinityOf(c.cat.declType(table, cols[col]));
                    ++col;
                    start = k + 1;
                }
            }
        }
    }
    Toks out;
    for (size_t k = 0; k < in.size(); ++k) Append(out, Converted(in[k], wrap[k]));
    return out;
}

// Pass 6: NULLs sort last ascending and first descending unless the text says otherwise.
Toks NullOrder(const Toks& in) {
    Toks out;
    static const std::set<std::string> stops = {"LIMIT", "OFFSET", "FETCH", "UNION", "EXCEPT", "INTERSECT",
                                                "MINUS", "FOR", "ROWS", "RANGE", "GROUPS"};
    for (size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (!(Is(in[i], "ORDER") && i + 1 < in.size() && Is(in[i + 1], "BY"))) continue;
        out.push_back(in[++i]);
        size_t k = i + 1;
        while (k < in.size()) {
            int depth = 0;
            size_t s = k;
            while (k < in.size()) {
                if (IsOp(in[k], "(")) ++depth;
                if (IsOp(in[k], ")") && --depth < 0) break;
                if (depth == 0 && (IsOp(in[k], ",") || IsOp(in[k], ";") ||
                                   (in[k].kind == TokKind::Ident && stops.count(Upper(in[k].text)))))
                    break;
                ++k;
            }
            Toks item = Slice(in, s, k - 1);
            Append(out, NullOrder(item));
            bool explicitNulls = item.size() >= 2 && Is(item[item.size() - 2], "NULLS");
            if (!explicitNulls && !item.empty()) {
                bool desc = Is(item.back(), "DESC");
                out.push_back(Id("NULLS"));
                out.push_back(Id(desc ? "FIRST" : "LAST"));
            }
            if (k < in.size() && IsOp(in[k], ",")) { out.push_back(in[k]); ++k; continue; }
            break;
        }
        i = k - 1;
    }
    return out;
}

// A result column as the select list gives it: its name, whether it is a date, whether its name
// was quoted (and keeps its case).
using Col = tree::ResultColumn;
// A row source of one SELECT level: a table, a view, a named or inline subquery.
struct Source {
    std::string alias;  // upper case
    std::vector<Col> cols;
    bool known = false;
};
using Scope = std::vector<Source>;
using Ctes = std::map<std::string, std::vector<Col>>;

bool IsDate(const Toks& t, const Ctx& c, const Scope* scope);

bool IsDateRange(const Toks& t, size_t a, size_t b, const Ctx& c, const Scope* scope) {
    if (a > b || b >= t.size()) return false;
    return IsDate(Slice(t, a, b), c, scope);
}

// Date-ness of a column reference: from the sources of its SELECT level, else from the tables.
bool ColumnIsDate(const std::vector<std::string>& parts, const Ctx& c, const Scope* scope) {
    if (scope) {
        for (const auto& s : *scope) {
            if (parts.size() >= 2 && s.alias != parts[parts.size() - 2]) continue;
            for (const auto& col : s.cols)
                if (Upper(col.name) == Upper(parts.back())) return col.date;
        }
    }
    return AffinityOf(c.TypeOf(parts)) == Affinity::Date;
}

bool IsDate(const Toks& t, const Ctx& c, const Scope* scope) {
    if (t.empty()) return false;
    if (t.size() == 1 && t[0].kind == TokKind::Bind) {
        int idx = t[0].text.size() > 1 && t[0].text[0] == '?' ? std::stoi(t[0].text.substr(1)) - 1 : -1;
        return std::find(c.dateBinds.begin(), c.dateBinds.end(), idx) != c.dateBinds.end();
    }
    if (IsOp(t[0], "(") && MatchParen(t, 0) == t.size() - 1) return IsDateRange(t, 1, t.size() - 2, c, scope);
    // Binary + and - at the top level: date ± number is a date, date − date is not.
    std::vector<size_t> cuts;
    int depth = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsOp(t[i], "(") || Is(t[i], "CASE")) ++depth;
        if (IsOp(t[i], ")") || Is(t[i], "END")) --depth;
        if (depth == 0 && i > 0 && (IsOp(t[i], "+") || IsOp(t[i], "-")) && !IsArith(t[i - 1]) && !IsCompare(t[i - 1]))
            cuts.push_back(i);
    }
    if (!cuts.empty()) {
        // number + date is a date too
        if (cuts.size() == 1 && IsOp(t[cuts[0]], "+") && !IsDateRange(t, 0, cuts[0] - 1, c, scope))
            return IsDateRange(t, cuts[0] + 1, t.size() - 1, c, scope);
        if (!IsDateRange(t, 0, cuts[0] - 1, c, scope)) return false;
        for (size_t k = 0; k < cuts.size(); ++k) {
            size_t end = k + 1 < cuts.size() ? cuts[k + 1] - 1 : t.size() - 1;
            if (IsDateRange(t, cuts[k] + 1, end, c, scope)) return false;
        }
        return true;
    }
    std::string U = t[0].kind == TokKind::Ident ? Upper(t[0].text) : "";
    if (t.size() > 2 && IsOp(t[1], "(") && MatchParen(t, 1) == t.size() - 1) {
        if (U == "ORA_SYSDATE" || U == "TO_DATE" || U == "ORA_DATE" || U == "ADD_MONTHS" || U == "LAST_DAY")
            return true;
        if (U == "MIN" || U == "MAX" || U == "TRUNC" || U == "ROUND" || U == "COALESCE" || U == "IFNULL") {
            auto args = SplitArgs(t, 1, t.size() - 1);
            return !args.empty() && IsDate(args[0], c, scope);
        }
        return false;
    }
    if (U == "CASE") {
        for (size_t i = 1; i < t.size(); ++i) {
            if (Is(t[i], "CASE")) i = MatchCase(t, i);
            else if (Is(t[i], "THEN")) {
                size_t e = i + 1;
                int d = 0;
                while (e < t.size()) {
                    if (IsOp(t[e], "(") || Is(t[e], "CASE")) ++d;
                    if (IsOp(t[e], ")") || Is(t[e], "END")) { if (d == 0) break; --d; }
                    if (d == 0 && (Is(t[e], "WHEN") || Is(t[e], "ELSE"))) break;
                    ++e;
                }
                return IsDateRange(t, i + 1, e - 1, c, scope);
            }
        }
        return false;
    }
    if (IsName(t[0]) && !IsReserved(t[0])) {
        std::vector<std::string> parts{NamePart(t[0])};
        for (size_t i = 1; i + 1 < t.size(); i += 2) {
            if (!IsOp(t[i], ".") || !IsName(t[i + 1])) return false;
            parts.push_back(NamePart(t[i + 1]));
        }
        if (t.size() % 2 == 0) return false;
        return ColumnIsDate(parts, c, scope);
    }
    return false;
}

std::vector<Col> SelectColumns(const Toks& t, const Ctx& c, Ctes ctes, bool& complete);

bool IsClauseEnd(const Token& k);
Scope Sources(const Toks& t, size_t from, const Ctx& c, const Ctes& ctes);

// The row sources of the query block that position i stands in (its FROM), so a column of an
// inline view is typed by the view's own select list.
Scope BlockScope(const Toks& t, size_t i, const Ctx& c, const Ctes& ctes) {
    int depth = 0;
    size_t select = t.size();
    for (size_t k = i; k-- > 0;) {
        if (IsOp(t[k], ")")) ++depth;
        else if (IsOp(t[k], "(")) { if (depth > 0) --depth; }
        else if (depth == 0 && Is(t[k], "SELECT")) { select = k; break; }
    }
    if (select == t.size()) return {};
    depth = 0;
    for (size_t k = select + 1; k < t.size(); ++k) {
        if (IsOp(t[k], "(")) ++depth;
        else if (IsOp(t[k], ")")) { if (--depth < 0) break; }
        else if (depth == 0 && Is(t[k], "FROM")) return Sources(t, k + 1, c, ctes);
        else if (depth == 0 && IsClauseEnd(t[k])) break;
    }
    return {};
}

// TO_CHAR(date) without a mask prints the date by the session's NLS format, not its day number.
Toks DateToChar(Toks t, const Ctx& c) {
    // The statement's named subqueries, typed once.
    Ctes ctes;
    if (!t.empty() && Is(t[0], "WITH")) {
        size_t i = 1;
        while (i + 2 < t.size() && IsName(t[i])) {
            std::string name = NamePart(t[i]);
            size_t k = i + 1;
            if (IsOp(t[k], "(")) k = MatchParen(t, k) + 1;
            if (k + 1 >= t.size() || !Is(t[k], "AS") || !IsOp(t[k + 1], "(")) break;
            size_t close = MatchParen(t, k + 1);
            bool ok = true;
            ctes[name] = SelectColumns(Slice(t, k + 2, close - 1), c, ctes, ok);
            i = close + 1;
            if (i < t.size() && IsOp(t[i], ",")) ++i;
        }
    }
    for (size_t i = 0; i + 2 < t.size(); ++i) {
        if (!Is(t[i], "TO_CHAR") || !IsOp(t[i + 1], "(")) continue;
        size_t e = MatchParen(t, i + 1);
        if (e >= t.size()) continue;
        auto args = SplitArgs(t, i + 1, e);
        if (args.size() != 1) continue;
        if (IsDate(args[0], c, nullptr)) {
            t[i].text = "ora_date_char";
        } else {
            Scope scope = BlockScope(t, i, c, ctes);
            if (!scope.empty() && IsDate(args[0], c, &scope)) t[i].text = "ora_date_char";
        }
    }
    return t;
}

bool IsClauseEnd(const Token& k) {
    static const std::set<std::string> ends = {"WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT",
                                               "MINUS", "LIMIT", "CONNECT", "START", "WINDOW"};
    return k.kind == TokKind::Ident && ends.count(Upper(k.text)) > 0;
}

// The row sources of the FROM clause that starts after index `from`.
Scope Sources(const Toks& t, size_t from, const Ctx& c, const Ctes& ctes) {
    Scope scope;
    auto aliasAt = [&](size_t& k) -> std::string {
        if (k < t.size() && Is(t[k], "AS")) ++k;
        if (k < t.size() && IsName(t[k]) && !IsReserved(t[k])) return NamePart(t[k++]);
        return "";
    };
    size_t k = from;
    while (k < t.size() && !IsClauseEnd(t[k]) && !IsOp(t[k], ")")) {
        if (IsOp(t[k], "(")) {
            size_t close = MatchParen(t, k);
            Source s;
            if (k + 1 < close && (Is(t[k + 1], "SELECT") || Is(t[k + 1], "WITH"))) {
                bool complete = true;
                s.cols = SelectColumns(Slice(t, k + 1, close - 1), c, ctes, complete);
                s.known = complete;
            }
            k = close + 1;
            s.alias = aliasAt(k);
            scope.push_back(std::move(s));
            continue;
        }
        if (Is(t[k], "ON")) {  // the join condition, up to the next join or source
            int depth = 0;
            ++k;
            while (k < t.size()) {
                if (IsOp(t[k], "(")) ++depth;
                if (IsOp(t[k], ")")) { if (depth == 0) break; --depth; }
                if (depth == 0 && (IsOp(t[k], ",") || IsClauseEnd(t[k]) || Is(t[k], "JOIN") || Is(t[k], "INNER") ||
                                   Is(t[k], "LEFT") || Is(t[k], "RIGHT") || Is(t[k], "FULL") || Is(t[k], "CROSS") ||
                                   Is(t[k], "NATURAL")))
                    break;
                ++k;
            }
            continue;
        }
        if (IsName(t[k]) && !IsReserved(t[k])) {
            std::string table = NamePart(t[k]);
            ++k;
            Source s;
            if (k < t.size() && IsOp(t[k], "(")) {  // a table function
                k = MatchParen(t, k) + 1;
            } else if (ctes.count(table)) {
                s.cols = ctes.at(table);
                s.known = true;
            } else if (c.cat.columns) {
                for (const auto& [name, type] : c.cat.columns(table))
                    s.cols.push_back(Col{name, AffinityOf(type) == Affinity::Date, false, {}, {}});
                s.known = !s.cols.empty();
            }
            std::string alias = aliasAt(k);
            size_t dot = table.rfind('.');
            s.alias = !alias.empty() ? alias : Upper(dot == std::string::npos ? table : table.substr(dot + 1));
            scope.push_back(std::move(s));
            continue;
        }
        ++k;  // ',', JOIN words, USING lists
    }
    return scope;
}

// Result columns of a SELECT (its first branch for a compound one); `complete` is false when a
// star over an unknown source leaves the later positions unknown.
std::vector<Col> SelectColumns(const Toks& t, const Ctx& c, Ctes ctes, bool& complete) {
    std::vector<Col> cols;
    complete = true;
    size_t i = 0;
    if (!t.empty() && Is(t[0], "WITH")) {
        i = 1;
        while (i + 2 < t.size() && IsName(t[i])) {
            std::string name = NamePart(t[i]);
            size_t k = i + 1;
            if (IsOp(t[k], "(")) k = MatchParen(t, k) + 1;  // a column list: not followed
            if (k + 1 >= t.size() || !Is(t[k], "AS") || !IsOp(t[k + 1], "(")) break;
            size_t close = MatchParen(t, k + 1);
            bool ok = true;
            ctes[name] = SelectColumns(Slice(t, k + 2, close - 1), c, ctes, ok);
            i = close + 1;
            if (i < t.size() && IsOp(t[i], ",")) ++i;
        }
    }
    if (i >= t.size() || !Is(t[i], "SELECT")) { complete = false; return cols; }
    ++i;
    if (i < t.size() && (Is(t[i], "DISTINCT") || Is(t[i], "ALL") || Is(t[i], "UNIQUE"))) ++i;
    // The select list ends at FROM (or at the end of the text).
    std::vector<Toks> items;
    size_t fromAt = t.size();
    {
        int depth = 0;
        size_t s = i;
        for (size_t k = i; k <= t.size(); ++k) {
            bool end = k == t.size() || (depth == 0 && (Is(t[k], "FROM") || IsClauseEnd(t[k])));
            if (!end) {
                if (IsOp(t[k], "(")) ++depth;
                if (IsOp(t[k], ")")) --depth;
            }
            if (end || (depth == 0 && IsOp(t[k], ","))) {
                if (k > s) items.push_back(Slice(t, s, k - 1));
                s = k + 1;
                if (end) { fromAt = k; break; }
            }
        }
    }
    Scope scope;
    if (fromAt < t.size() && Is(t[fromAt], "FROM")) scope = Sources(t, fromAt + 1, c, ctes);
    for (auto& item : items) {
        size_t n = item.size();
        if (IsOp(item.back(), "*")) {
            bool all = n == 1;
            std::string q = n >= 3 ? NamePart(item[n - 3]) : "";
            for (const auto& s : scope) {
                if (!all && s.alias != Upper(q)) continue;
                if (!s.known) { complete = false; return cols; }
                cols.insert(cols.end(), s.cols.begin(), s.cols.end());
            }
            continue;
        }
        Col col;
        if (n >= 3 && Is(item[n - 2], "AS") && IsName(item[n - 1])) {
            col.name = NamePart(item[n - 1]);
            col.quoted = item[n - 1].kind == TokKind::QIdent;
            item.resize(n - 2);
        } else if (n >= 2 && IsName(item[n - 1]) && !IsReserved(item[n - 1]) && !IsOp(item[n - 2], ".")) {
            col.name = NamePart(item[n - 1]);
            col.quoted = item[n - 1].kind == TokKind::QIdent;
            item.resize(n - 1);
        } else if (IsName(item.back())) {
            col.name = NamePart(item.back());
            col.quoted = item.back().kind == TokKind::QIdent;
        }
        col.date = IsDate(item, c, &scope);
        if (!col.date) {
            // ":data_final + 0.99999" is a date when the parameter is bound to one, ":d - :e" is
            // not: each combination of date-bound parameters is typed once, here.
            std::vector<int> binds;
            for (const auto& tok : item)
                if (tok.kind == TokKind::Bind && tok.text.size() > 1 && tok.text[0] == '?') {
                    int idx = std::stoi(tok.text.substr(1)) - 1;
                    if (std::find(binds.begin(), binds.end(), idx) == binds.end()) binds.push_back(idx);
                }
            if (!binds.empty() && binds.size() <= 8) {
                for (uint32_t mask = 1; mask < (1u << binds.size()); ++mask) {
                    c.dateBinds.clear();
                    for (size_t k = 0; k < binds.size(); ++k)
                        if (mask & (1u << k)) c.dateBinds.push_back(binds[k]);
                    if (IsDate(item, c, &scope)) col.dateMasks.push_back(mask);
                }
                c.dateBinds.clear();
                if (!col.dateMasks.empty()) col.dateIfParams = binds;
            }
        }
        cols.push_back(std::move(col));
    }
    return cols;
}


// ---- ROWNUM ----
// Oracle numbers the rows of a query block as they pass its WHERE, before GROUP BY and ORDER BY.
// A `ROWNUM op bound` conjunct of the WHERE becomes a LIMIT of the rows that pass the rest of it;
// where the block also sorts, the limited rows are taken first in a derived table and sorted
// outside it. ROWNUM in a select list numbers the rows the same way (row_number over nothing).

bool IsCompoundWord(const Token& t) { return Is(t, "UNION") || Is(t, "EXCEPT") || Is(t, "INTERSECT") || Is(t, "MINUS"); }

// Top-level ranges [a, b) of t split at the given words.
std::vector<std::pair<size_t, size_t>> TopLevel(const Toks& t, size_t a, size_t b, bool (*cut)(const Token&)) {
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

bool HasRownum(const Toks& t) {
    for (const auto& k : t)
        if (Is(k, "ROWNUM")) return true;
    return false;
}

Toks RownumQuery(const Toks& t);

// One SELECT block (no compound at its top level).
Toks RownumBlock(const Toks& t) {
    // Clause starts at the block's own level.
    size_t fromAt = t.size(), whereAt = t.size(), tailAt = t.size(), orderAt = t.size();
    bool grouped = false, distinct = t.size() > 1 && (Is(t[1], "DISTINCT") || Is(t[1], "UNIQUE"));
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
    for (size_t i = 0; i < std::min(fromAt, t.size()); ++i) {
        if (Is(t[i], "ROWNUM")) {
            items.push_back(Tk(TokKind::Ident, "row_number", t[i].space));
            for (const char* w : {"(", ")"}) items.push_back(Tk(TokKind::Op, w, false));
            items.push_back(Id("OVER"));
            for (const char* w : {"(", ")"}) items.push_back(Tk(TokKind::Op, w, false));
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
        auto conj = TopLevel(t, whereAt + 1, whereEnd, isAnd);
        // BETWEEN's AND is not a conjunction: join the pieces back.
        std::vector<std::pair<size_t, size_t>> parts;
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
            if (limit.empty() && c.size() >= 3 && IsCompare(c[c.size() == 3 ? 1 : 1])) {
                auto bound = [](const Toks& v) {
                    return v.size() == 1 ? (v[0].kind == TokKind::Number || v[0].kind == TokKind::Bind)
                                         : v.size() == 2 && (IsOp(v[0], "-") || IsOp(v[0], "+")) && v[1].kind == TokKind::Number;
                };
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
                    limit = {Id("LIMIT"), Id("ora_rownum_limit"), Tk(TokKind::Op, "(", false)};
                    Append(limit, value);
                    limit.push_back(Op(","));
                    limit.push_back(Tk(TokKind::String, "'" + op + "'"));
                    limit.push_back(Op(")"));
                    taken = true;
                }
            }
            if (taken) continue;
            if (HasRownum(c)) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado nesta condição", 904);
            if (!where.empty()) where.push_back(Id("AND"));
            Append(where, c);
        }
    }
    Toks from = Slice(t, fromAt, std::min(whereAt, tailAt) - 1);
    Toks tail = Slice(t, tailAt, t.size() - 1);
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
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if ((Is(items[i], "SUM") || Is(items[i], "COUNT") || Is(items[i], "AVG") || Is(items[i], "MIN") || Is(items[i], "MAX")) &&
            IsOp(items[i + 1], "("))
            aggregate = true;
    if (!grouped && !aggregate && !distinct && tail.empty()) return rebuilt(true);
    // One row source: its rows are limited in a derived table under the same name, so the rest of
    // the block reads it unchanged.
    {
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
    for (size_t k = 0; k < cols.size(); ++k) {
        Toks col = cols[k];
        if (col.empty() || IsOp(col.back(), "*")) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado com * e ORDER BY", 904);
        std::string name;
        size_t n = col.size();
        if (n >= 3 && Is(col[n - 2], "AS") && IsName(col[n - 1])) { name = col[n - 1].text; col.resize(n - 2); }
        else if (n >= 2 && IsName(col[n - 1]) && !IsReserved(col[n - 1]) && !IsOp(col[n - 2], ".")) { name = col[n - 1].text; col.resize(n - 1); }
        else if (IsName(col.back())) name = col.back().text;
        else { Toks c2 = col; c2[0].space = false; name = Serialize(c2); }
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
    Append(inner, from);
    if (!where.empty()) { inner.push_back(Id("WHERE")); Append(inner, where); }
    Append(inner, limit);
    outer.push_back(Id("FROM"));
    outer.push_back(Op("("));
    Append(outer, inner);
    outer.push_back(Op(")"));
    if (!order.empty()) {
        outer.push_back(Id("ORDER"));
        outer.push_back(Id("BY"));
        Append(outer, order);
    }
    return outer;
}

// A query expression: nested queries first, then each block of its compound.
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
        Append(out, compoundOrder);
    }
    return out;
}

// A statement with its names mapped, through the typed tree; shapes the tree does not read (DDL,
// hierarchical queries) keep the token passes. `cols` receives a query's result columns.
Toks Rewrite(const Toks& in, Ctx& c, std::vector<Col>* cols = nullptr) {
    Toks t = Names(in, c);
    tree::Output o;
    if (tree::Rewrite(t, c.cat, o)) {
        if (cols) *cols = std::move(o.cols);
        return NullOrder(o.toks);
    }
    t = Decode(t);
    t = Concat(t);
    t = Division(t);
    t = Conversions(t, c);
    t = NullOrder(t);
    if (cols) {
        t = DateToChar(t, c);
        bool complete = true;
        *cols = SelectColumns(t, c, {}, complete);
    }
    return t;
}

std::vector<Toks> SplitStatements(const Toks& t, size_t a, size_t b) {
    std::vector<Toks> out;
    Toks cur;
    int depth = 0;
    for (size_t i = a; i < b; ++i) {
        if (IsOp(t[i], "(")) ++depth;
        if (IsOp(t[i], ")")) --depth;
        if (depth == 0 && IsOp(t[i], ";")) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
            continue;
        }
        cur.push_back(t[i]);
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

}  // namespace

std::vector<Token> Tokenize(const std::string& sql) {
    std::vector<Token> out;
    size_t i = 0, n = sql.size();
    bool space = false;
    while (i < n) {
        unsigned char ch = static_cast<unsigned char>(sql[i]);
        if (std::isspace(ch)) { space = true; ++i; continue; }
        if (ch == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            space = true;
            continue;
        }
        if (ch == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t e = sql.find("*/", i + 2);
            if (e == std::string::npos) throw DatabaseError("ORA-01742: comment not terminated properly", 1742);
            i = e + 2;
            space = true;
            continue;
        }
        Token t{TokKind::Op, "", space};
        space = false;
        if ((ch == 'x' || ch == 'X') && i + 1 < n && sql[i + 1] == '\'') {
            // a blob literal X'0A1B'
            size_t e = sql.find('\'', i + 2);
            if (e == std::string::npos) throw DatabaseError("ORA-01756: quoted string not properly terminated", 1756);
            t.kind = TokKind::Ident;
            t.text = sql.substr(i, e + 1 - i);
            i = e + 1;
        } else if (ch == '\'' || ch == '"') {
            size_t j = i + 1;
            while (true) {
                if (j >= n) {
                    if (ch == '\'') throw DatabaseError("ORA-01756: quoted string not properly terminated", 1756);
                    throw DatabaseError("ORA-01740: missing double quote in identifier", 1740);
                }
                if (static_cast<unsigned char>(sql[j]) == ch) {
                    if (j + 1 < n && static_cast<unsigned char>(sql[j + 1]) == ch) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            t.kind = ch == '\'' ? TokKind::String : TokKind::QIdent;
            t.text = sql.substr(i, j + 1 - i);
            i = j + 1;
        } else if (std::isdigit(ch) || (ch == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            size_t j = i;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
            if (j < n && sql[j] == '.') { ++j; while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j; }
            if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
                if (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) {
                    j = k;
                    while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
                }
            }
            t.kind = TokKind::Number;
            t.text = sql.substr(i, j - i);
            i = j;
        } else if (IdentStart(ch)) {
            size_t j = i;
            while (j < n && IdentChar(static_cast<unsigned char>(sql[j]))) ++j;
            t.kind = TokKind::Ident;
            t.text = sql.substr(i, j - i);
            i = j;
        } else if (ch == ':') {
            // "::" is an escaped colon: one literal ':' for the engine, never the start of a bind
            if (i + 1 < n && sql[i + 1] == ':') { t.text = ":"; i += 2; }
            else if (i + 1 < n && sql[i + 1] == '=') { t.text = ":="; i += 2; }
            else if (i + 1 < n && IdentChar(static_cast<unsigned char>(sql[i + 1]))) {
                size_t j = i + 1;
                while (j < n && IdentChar(static_cast<unsigned char>(sql[j]))) ++j;
                t.kind = TokKind::Bind;
                t.text = Upper(sql.substr(i + 1, j - i - 1));
                i = j;
            } else if (i + 1 < n && sql[i + 1] == '"') {
                size_t e = sql.find('"', i + 2);
                if (e == std::string::npos) throw DatabaseError("ORA-01740: missing double quote in identifier", 1740);
                t.kind = TokKind::Bind;
                t.text = sql.substr(i + 2, e - i - 2);
                i = e + 1;
            } else { t.text = ":"; ++i; }
        } else {
            static const char* two[] = {"||", "<=", ">=", "<>", "!=", "=>"};
            t.text = std::string(1, static_cast<char>(ch));
            for (const char* op : two)
                if (sql.compare(i, 2, op) == 0) { t.text = op; break; }
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<std::string> ParamNames(const std::string& sql) {
    std::vector<std::string> names;
    for (const auto& t : Tokenize(sql))
        if (t.kind == TokKind::Bind && std::find(names.begin(), names.end(), t.text) == names.end())
            names.push_back(t.text);
    return names;
}

bool CarriesSecret(const std::string& sql) {
    try {
        for (const auto& t : Tokenize(sql))
            if (Is(t, "IDENTIFIED")) return true;
        return false;
    } catch (const std::exception&) {
        return Upper(sql).find("IDENTIFIED") != std::string::npos;
    }
}

Translation Translate(const std::string& sql, const Catalog& catalog) {
    Translation tr;
    Toks t = Tokenize(sql);
    if (!t.empty() && IsOp(t.back(), "/")) t.pop_back();
    if (!t.empty() && IsOp(t.back(), ";")) t.pop_back();
    if (t.empty()) throw DatabaseError("ORA-00900: invalid SQL statement", 900);
    // One statement per text: whatever follows a ';' would otherwise be dropped unseen.
    if (!Is(t[0], "BEGIN") && !Is(t[0], "DECLARE"))
        for (const auto& k : t)
            if (IsOp(k, ";")) throw DatabaseError("ORA-00911: invalid character", 911);

    if (Is(t[0], "SET") && t.size() >= 3 && Is(t[1], "ROLE")) {
        tr.kind = Translation::Kind::SetRole;
        tr.role = NamePart(t[2]);
        if (t.size() >= 6 && Is(t[3], "IDENTIFIED") && Is(t[4], "BY"))
            tr.password = t[5].kind == TokKind::QIdent ? NamePart(t[5]) : t[5].text;
        return tr;
    }
    if (Is(t[0], "DECLARE")) throw DatabaseError("ORA-06550: PL/SQL block with declarations is not supported", 6550);

    Ctx c{catalog, tr.params, {}, {}};
    if (Is(t[0], "BEGIN")) {
        tr.kind = Translation::Kind::Block;
        size_t end = t.size() - 1;
        while (end > 0 && !Is(t[end], "END")) --end;
        if (end == 0) throw DatabaseError("ORA-06550: PLS-00103: Encountered the symbol \"end-of-file\"", 6550);
        for (auto& st : SplitStatements(t, 1, end)) {
            if (st.size() == 1 && Is(st[0], "NULL")) continue;
            Translation::Step step;
            if (st.size() >= 3 && st[0].kind == TokKind::Bind && IsOp(st[1], ":=")) {
                step.assignTo = static_cast<int>(std::stoi(c.Bind(st[0].text).substr(1))) - 1;
                Toks sel{Id("SELECT")};
                sel.insert(sel.end(), st.begin() + 2, st.end());
                Ctx sc{catalog, tr.params, {}, {}};
                step.sql = Serialize(Rewrite(sel, sc));
                tr.steps.push_back(std::move(step));
                continue;
            }
            // A procedure call: a dotted name, optionally with arguments, and nothing else.
            size_t j = 0;
            std::string full = NamePart(st[0]);
            while (j + 2 < st.size() && IsOp(st[j + 1], ".") && IsName(st[j + 2])) { j += 2; full += "." + NamePart(st[j]); }
            std::string engineName;
            bool isCall = st[0].kind == TokKind::Ident && catalog.routine &&
                          catalog.routine(full, engineName) == Catalog::Kind::Procedure &&
                          (j + 1 == st.size() || (IsOp(st[j + 1], "(") && MatchParen(st, j + 1) == st.size() - 1));
            if (isCall) {
                step.call.name = full;
                if (j + 1 < st.size()) {
                    for (auto& a : SplitArgs(st, j + 1, st.size() - 1)) {
                        if (a.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                        step.call.outParam.push_back(a.size() == 1 && a[0].kind == TokKind::Bind
                                                         ? std::stoi(c.Bind(a[0].text).substr(1)) - 1 : -1);
                        Toks sel{Id("SELECT")};
                        Append(sel, a);
                        Ctx sc{catalog, tr.params, {}, {}};
                        step.call.argSql.push_back(Serialize(Rewrite(sel, sc)));
                    }
                }
            } else {
                if (st[0].kind == TokKind::Ident && catalog.routine && catalog.routine(full, engineName) == Catalog::Kind::None &&
                    j > 0 && (j + 1 == st.size() || IsOp(st[j + 1], "(")))
                    throw DatabaseError("ORA-06550: PLS-00201: identifier '" + full + "' must be declared", 6550);
                Ctx sc{catalog, tr.params, {}, {}};
                step.sql = Serialize(Rewrite(st, sc));
            }
            tr.steps.push_back(std::move(step));
        }
        return tr;
    }

    std::string first = Upper(t[0].text);
    tr.ddl = first == "CREATE" || first == "DROP" || first == "ALTER";
    std::vector<Col> cols;
    Toks out = Rewrite(t, c, &cols);
    for (const auto& col : cols) {
        tr.dateColumns.push_back(col.date);
        tr.quotedNames.push_back(col.quoted);
        tr.dateIfParams.push_back(col.dateIfParams);
        tr.dateIfMasks.push_back(col.dateMasks);
    }
    tr.sql = Serialize(RownumQuery(out));
    return tr;
}

}  // namespace db::dialect
