// The typed expression tree: parse (queries with their row sources, expressions by Oracle's
// precedence, where || stands with + and -), type every node (columns from the catalog and from
// inline views, binds, literals, functions, branches, aggregates, windows, scalar subqueries), then
// write the engine's text with the conversions Oracle applies where text meets a number or a date.
#include "platform/db/dialect_tree.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>

#include "platform/rtl/decimal15.h"

namespace db::dialect::tree {

namespace {

using namespace detail;

enum class Ty { Unknown, Number, Text, Date };

Ty TyOf(const std::string& decl) {
    switch (AffinityOf(decl)) {
        case Affinity::Number: return Ty::Number;
        case Affinity::Date: return Ty::Date;
        case Affinity::Text: return Ty::Text;
        default: return Ty::Unknown;
    }
}

// A shape this reader leaves to the token passes.
struct Unsupported {
    std::string why;  // named in Output::fallback
};

// Every pass over the tree recurses, and so does the reader over nested parentheses, CASEs and
// inline views: the tree is at most kMaxDepth levels deep and the nesting at most kMaxNesting (as
// Oracle nests subqueries), so a text past them is refused instead of overflowing the stack.
constexpr int kMaxDepth = 1000;
constexpr int kMaxNesting = 255;
[[noreturn]] void TooDeep() {
    throw DatabaseError("ORA-01706: the statement nests deeper than " + std::to_string(kMaxNesting) +
                            " levels or chains more than " + std::to_string(kMaxDepth) + " terms",
                        1706);
}
thread_local int g_nesting = 0;
struct Nest {
    Nest() {
        if (++g_nesting > kMaxNesting) {
            --g_nesting;
            TooDeep();
        }
    }
    ~Nest() { --g_nesting; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;
};

struct Col {
    std::string name;
    Ty ty = Ty::Unknown;
    bool quoted = false;
    std::vector<int> dateIfParams;
    std::vector<uint32_t> dateMasks;
    FieldType num = FieldType::Unknown;  // a number's field kind: Integer, LargeInt, Float, or Unknown
};
struct Source {
    std::string alias;
    std::vector<Col> cols;
    bool known = false;
};
struct Scope {
    std::vector<Source> sources;
    const Scope* outer = nullptr;
};
using Ctes = std::map<std::string, std::vector<Col>>;

struct Node;
using NodeP = std::unique_ptr<Node>;

enum class K {
    Leaf, Null, Bind, Column, Call, Neg, Arith, Concat, Compare, Logic, Not, IsNull, Like, In, Between,
    Exists, Case, Decode, Paren, Subquery, Extract, Cast
};

struct Node {
    K k = K::Leaf;
    Toks toks;             // Leaf/Column: as written; Call: the name; Subquery/Exists: the query's text; Cast: the type
    std::string op;        // operator, or the function's upper-case name
    std::vector<NodeP> kids;
    Ty ty = Ty::Unknown;   // with binds of unknown type
    int bind = -1;
    bool neg = false;      // NOT LIKE, NOT IN, NOT BETWEEN, IS NOT NULL, NOT EXISTS
    bool distinct = false;
    bool star = false;     // COUNT(*)
    bool hasOperand = false, hasElse = false;  // CASE x WHEN ..., ELSE
    Toks over;             // a window's OVER (...) as written back
    int depth = 1;         // levels of the tree under and with this node
    bool oneColumn = false;  // Subquery: of one known column, so its rows can be counted
    FieldType num = FieldType::Unknown;  // as Col::num
};

Token Str(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
    return Tk(TokKind::String, q + "'");
}

Toks Wrap(const char* fn, Toks inner) {
    Toks t{Id(fn), Tk(TokKind::Op, "(", false)};
    Append(t, inner);
    t.push_back(Op(")"));
    return t;
}

const std::set<std::string>& DateFns() {
    static const std::set<std::string> s = {"TO_DATE", "ORA_SYSDATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "ORA_DATE", "ORA_DATE_ADD"};
    return s;
}
const std::set<std::string>& TextFns() {
    static const std::set<std::string> s = {"TO_CHAR", "ORA_DATE_CHAR", "UPPER", "LOWER", "INITCAP", "SUBSTR", "TRIM",
                                            "LTRIM", "RTRIM", "LPAD", "RPAD", "REPLACE", "TRANSLATE", "LISTAGG", "ORA_CONCAT", "CHR", "ORA_USER",
                                            "ORA_TEXT", "REGEXP_SUBSTR", "REGEXP_REPLACE"};
    return s;
}
const std::set<std::string>& NumberFns() {
    static const std::set<std::string> s = {"TO_NUMBER", "COUNT", "SUM", "AVG", "LENGTH", "INSTR", "MOD", "ABS", "FLOOR",
                                            "CEIL", "SIGN", "POWER", "SQRT", "MONTHS_BETWEEN", "ROW_NUMBER", "RANK",
                                            "DENSE_RANK", "ORA_NUM", "REMAINDER", "STDDEV", "VARIANCE", "STDDEV_POP",
                                            "STDDEV_SAMP", "VAR_POP", "VAR_SAMP", "ORA_DATE_DIFF", "EXP", "LN", "ASCII", "BITAND",
                                            "REGEXP_INSTR", "REGEXP_COUNT", "REGEXP_LIKE"};
    return s;
}
// Text functions whose first argument Oracle reads as text: a date there is its NLS text.
const std::set<std::string>& TextArgFns() {
    static const std::set<std::string> s = {"UPPER", "LOWER", "INITCAP", "SUBSTR", "TRIM", "LTRIM", "RTRIM", "LPAD",
                                            "RPAD", "REPLACE", "TRANSLATE", "LENGTH", "INSTR", "REGEXP_LIKE", "REGEXP_SUBSTR",
                                            "REGEXP_INSTR", "REGEXP_COUNT", "REGEXP_REPLACE"};
    return s;
}
// Functions whose result has the type of their arguments, the later ones converted to the first's.
const std::set<std::string>& SameTypeFns() {
    static const std::set<std::string> s = {"COALESCE", "IFNULL", "MAX", "MIN", "FIRST_VALUE", "LAST_VALUE", "LAG", "LEAD"};
    return s;
}

bool BindLike(const Node& n) {
    if (n.k == K::Bind) return true;
    return n.k == K::Paren && n.kids.size() == 1 && BindLike(*n.kids[0]);
}

// Oracle's type of a node; binds listed in `dateBinds` are dates, other binds have no type.
Ty TypeOf(const Node& n, const std::vector<int>* dateBinds) {
    auto kid = [&](size_t i) { return i < n.kids.size() && n.kids[i] ? TypeOf(*n.kids[i], dateBinds) : Ty::Unknown; };
    switch (n.k) {
        case K::Bind:
            return dateBinds && std::find(dateBinds->begin(), dateBinds->end(), n.bind) != dateBinds->end() ? Ty::Date
                                                                                                              : Ty::Unknown;
        case K::Leaf: case K::Null: case K::Column: case K::Subquery: case K::Cast: return n.ty;
        case K::Paren: return n.kids.size() == 1 ? kid(0) : Ty::Unknown;
        case K::Neg: return Ty::Number;
        case K::Concat: return Ty::Text;
        case K::Compare: case K::Logic: case K::Not: case K::IsNull: case K::Like: case K::In: case K::Between:
        case K::Exists: case K::Extract:
            return Ty::Number;
        case K::Arith: {
            Ty a = kid(0), b = kid(1);
            if (n.op == "+" && (a == Ty::Date) != (b == Ty::Date)) return Ty::Date;
            if (n.op == "-" && a == Ty::Date) return b == Ty::Date ? Ty::Number : Ty::Date;
            return Ty::Number;
        }
        case K::Case: {
            size_t i = n.hasOperand ? 1 : 0;
            for (; i + 1 < n.kids.size(); i += 2)
                if (Ty t = kid(i + 1); t != Ty::Unknown) return t;
            return n.hasElse ? kid(n.kids.size() - 1) : Ty::Unknown;
        }
        case K::Decode: {
            for (size_t i = 2; i < n.kids.size(); i += 2)
                if (Ty t = kid(i); t != Ty::Unknown) return t;
            return n.kids.size() % 2 == 0 ? kid(n.kids.size() - 1) : Ty::Unknown;
        }
        case K::Call: {
            const std::string& f = n.op;
            if (DateFns().count(f)) return Ty::Date;
            if (TextFns().count(f)) return Ty::Text;
            if (NumberFns().count(f)) return Ty::Number;
            if (f == "TRUNC" || f == "ROUND") return kid(0) == Ty::Date ? Ty::Date : Ty::Number;
            if (f == "NVL2") return kid(1) != Ty::Unknown ? kid(1) : kid(2);
            if (f == "ORA_KEEP") {
                const std::string& fn = n.kids[0]->toks[0].text;
                return fn == "'MIN'" || fn == "'MAX'" ? kid(1) : Ty::Number;
            }
            if (f == "ORA_WITHIN") {
                const std::string& kind = n.kids[0]->toks[0].text;
                return kind == "'PERCENTILE_DISC'" ? kid(3) : kind == "'PERCENTILE_CONT_DATE'" ? Ty::Date : Ty::Number;
            }
            if (f == "NULLIF") return kid(0);
            if (SameTypeFns().count(f))
                for (size_t i = 0; i < n.kids.size(); ++i)
                    if (Ty t = kid(i); t != Ty::Unknown) return t;
            return Ty::Unknown;
        }
    }
    return Ty::Unknown;
}

void Binds(const Node& n, std::vector<int>& out) {
    if (n.k == K::Bind && std::find(out.begin(), out.end(), n.bind) == out.end()) out.push_back(n.bind);
    for (const auto& k : n.kids)
        if (k) Binds(*k, out);
}

// The field kind of a declared number column (Unknown for any other declared type).
FieldType NumOfDecl(const std::string& decl) {
    FieldType f = TyOf(decl) == Ty::Number ? FieldTypeFromDecl(decl) : FieldType::Unknown;
    return f == FieldType::Integer || f == FieldType::LargeInt || f == FieldType::Float ? f : FieldType::Unknown;
}

// The kind that holds both: a fraction on either side is a Float, a side of unknown kind leaves it
// to the values.
FieldType Wider(FieldType a, FieldType b) {
    if (a == FieldType::Float || b == FieldType::Float) return FieldType::Float;
    if (a == FieldType::Unknown || b == FieldType::Unknown) return FieldType::Unknown;
    return a == FieldType::LargeInt || b == FieldType::LargeInt ? FieldType::LargeInt : FieldType::Integer;
}

// A number node's field kind from its children's, so that a column is typed before any row is
// fetched: an aggregate, NVL or ROUND over a NUMBER(15,2) is a Float even when every value is whole.
FieldType NumOf(const Node& n) {
    auto kid = [&](size_t i) { return i < n.kids.size() && n.kids[i] ? n.kids[i]->num : FieldType::Unknown; };
    // the widest of some children, NULLs aside
    auto widest = [&](size_t from, size_t step, bool last) {
        bool any = false;
        FieldType w = FieldType::Integer;
        auto take = [&](size_t i) {
            if (i >= n.kids.size() || !n.kids[i] || n.kids[i]->k == K::Null) return;
            w = any ? Wider(w, kid(i)) : kid(i);
            any = true;
        };
        for (size_t i = from; i < n.kids.size(); i += step) take(i);
        if (last && !n.kids.empty()) take(n.kids.size() - 1);
        return any ? w : FieldType::Unknown;
    };
    static const std::set<std::string> whole = {"COUNT", "LENGTH", "INSTR", "ROW_NUMBER", "RANK", "DENSE_RANK", "SIGN",
                                                "ASCII", "BITAND", "REGEXP_INSTR", "REGEXP_COUNT", "REGEXP_LIKE"};
    static const std::set<std::string> fraction = {"AVG", "STDDEV", "VARIANCE", "STDDEV_POP", "STDDEV_SAMP", "VAR_POP",
                                                   "VAR_SAMP", "SQRT", "POWER", "EXP", "LN",
                                                   "MONTHS_BETWEEN", "ORA_DATE_DIFF"};
    static const std::set<std::string> first = {"SUM", "MAX", "MIN", "ROUND", "TRUNC", "ABS", "NULLIF",
                                                "FIRST_VALUE", "LAST_VALUE", "LAG", "LEAD"};
    switch (n.k) {
        case K::Neg: return kid(0);
        case K::Paren: return n.kids.size() == 1 ? kid(0) : FieldType::Unknown;
        case K::Compare: case K::Logic: case K::Not: case K::IsNull: case K::Like: case K::In: case K::Between:
        case K::Exists: case K::Extract:
            return FieldType::Integer;
        case K::Arith: {
            bool dates = (n.kids[0] && n.kids[0]->ty == Ty::Date) || (n.kids[1] && n.kids[1]->ty == Ty::Date);
            if (n.op == "/" || dates) return FieldType::Float;  // date - date counts days and their fractions
            return Wider(kid(0), kid(1));
        }
        case K::Case: return widest(n.hasOperand ? 2 : 1, 2, n.hasElse);
        case K::Decode: return widest(2, 2, n.kids.size() % 2 == 0);
        case K::Call: {
            const std::string& f = n.op;
            if (whole.count(f)) return FieldType::Integer;
            // rounded to no places: whole, whatever the argument
            if (((f == "ROUND" || f == "TRUNC") && n.kids.size() == 1) || f == "FLOOR" || f == "CEIL") return FieldType::Integer;
            if (fraction.count(f)) return FieldType::Float;
            if (first.count(f)) return kid(0);  // MAX and MIN of several: GREATEST and LEAST
            if (f == "COALESCE" || f == "IFNULL" || f == "MOD" || f == "REMAINDER") return widest(0, 1, false);
            if (f == "NVL2") return Wider(kid(1), kid(2));
            if (f == "ORA_KEEP") {
                const std::string& fn = n.kids[0]->toks[0].text;
                return fn == "'AVG'" ? FieldType::Float : fn == "'COUNT'" ? FieldType::Integer : kid(1);
            }
            if (f == "ORA_WITHIN") {
                const std::string& fn = n.kids[0]->toks[0].text;
                if (fn == "'PERCENTILE_DISC'") return kid(3);
                if (fn == "'PERCENTILE_CONT_DATE'") return FieldType::Unknown;
                return fn == "'RANK'" || fn == "'DENSE_RANK'" ? FieldType::Integer : FieldType::Float;
            }
            return FieldType::Unknown;
        }
        default: return n.num;
    }
}

// A deep copy: a value that a rewrite writes more than once.
NodeP Clone(const Node& n) {
    auto c = std::make_unique<Node>();
    c->k = n.k;
    c->toks = n.toks;
    c->op = n.op;
    for (const auto& k : n.kids) c->kids.push_back(k ? Clone(*k) : nullptr);
    c->ty = n.ty;
    c->bind = n.bind;
    c->neg = n.neg;
    c->distinct = n.distinct;
    c->star = n.star;
    c->hasOperand = n.hasOperand;
    c->hasElse = n.hasElse;
    c->over = n.over;
    c->depth = n.depth;
    c->oneColumn = n.oneColumn;
    c->num = n.num;
    return c;
}

// ---- writing the engine's text ----

// Binds that the text being written reads as text (see Output::textBinds); null: none are split.
struct TextBinds {
    int paramCount = 0;
    std::vector<int>* list = nullptr;
};
thread_local TextBinds g_textBinds;

Toks Emit(const Node& n);
std::vector<std::pair<size_t, size_t>> Commas(const Toks& t, size_t a, size_t b);
Toks Fit(const Node& n, const std::string& decl, const std::string& column);

// A bind in a place that reads text: a position of its own, bound to a date's NLS text.
bool TextBind(const Node& n, Toks& out) {
    const Node* b = &n;
    while (b->k == K::Paren && b->kids.size() == 1) b = b->kids[0].get();
    if (b->k != K::Bind || b->bind < 0 || !g_textBinds.list) return false;
    auto& list = *g_textBinds.list;
    list.push_back(b->bind);
    out = {Tk(TokKind::Bind, "?" + std::to_string(g_textBinds.paramCount + static_cast<int>(list.size())), b->toks[0].space)};
    return true;
}

// A value Oracle reads as a number here: text and binds of unknown type convert by the NLS settings.
Toks AsNumber(const Node& n) {
    if (n.ty == Ty::Text || BindLike(n)) return Wrap("ora_num", Emit(n));
    return Emit(n);
}
Toks AsDate(const Node& n) {
    if (n.ty == Ty::Text || BindLike(n)) return Wrap("ora_date", Emit(n));
    return Emit(n);
}
// A value Oracle reads as text where the engine would not: dates and numbers by their NLS text.
Toks AsText(const Node& n) {
    if (Toks t; TextBind(n, t)) return t;
    if (n.ty == Ty::Date) return Wrap("ora_date_char", Emit(n));
    if (n.ty == Ty::Number) return Wrap("ora_text", Emit(n));
    return Emit(n);
}
// For the text built-ins, which write numbers by the NLS settings themselves.
Toks DateText(const Node& n) {
    if (Toks t; TextBind(n, t)) return t;
    if (n.ty == Ty::Date) return Wrap("ora_date_char", Emit(n));
    return Emit(n);
}
Toks ToType(const Node& n, Ty t) {
    switch (t) {
        case Ty::Number: return AsNumber(n);
        case Ty::Date: return AsDate(n);
        case Ty::Text: return AsText(n);
        default: return Emit(n);
    }
}
// Two values that meet in a comparison: text (or an untyped bind) takes the other one's type.
void Meet(const Node& a, const Node& b, Toks& ea, Toks& eb) {
    auto loose = [](const Node& x) { return x.ty == Ty::Text || BindLike(x); };
    ea = Emit(a);
    eb = Emit(b);
    if ((a.ty == Ty::Number || a.ty == Ty::Date) && loose(b)) eb = ToType(b, a.ty);
    else if ((b.ty == Ty::Number || b.ty == Ty::Date) && loose(a)) ea = ToType(a, b.ty);
}
// The type a list of values meets at: the first number or date among them.
Ty MeetingType(const std::vector<const Node*>& nodes) {
    for (const Node* x : nodes)
        if (x->ty == Ty::Number || x->ty == Ty::Date) return x->ty;
    return Ty::Unknown;
}

Toks EmitArgs(const Node& n, size_t from = 0) {
    Toks t;
    for (size_t i = from; i < n.kids.size(); ++i) {
        if (i > from) t.push_back(Op(","));
        Append(t, Emit(*n.kids[i]));
    }
    return t;
}

Toks Emit(const Node& n) {
    Toks t;
    switch (n.k) {
        case K::Leaf: case K::Null: case K::Bind: case K::Column: return n.toks;
        case K::Subquery:
            t.push_back(Op("("));
            // a scalar subquery gives at most one row (ORA-01427), where the engine would take the first
            if (n.oneColumn) {
                Append(t, {Id("WITH"), Id("ora_s"), Op("("), Id("v"), Op(")"), Id("AS"), Op("(")});
                Append(t, n.toks);
                Append(t, {Op(")"), Id("SELECT"), Id("ora_one"), Op("("), Id("v"), Op(")"), Id("FROM"), Id("ora_s")});
            } else {
                Append(t, n.toks);
            }
            t.push_back(Op(")"));
            return t;
        case K::Exists:
            if (n.neg) t.push_back(Id("NOT"));
            t.push_back(Id("EXISTS"));
            t.push_back(Op("("));
            Append(t, n.toks);
            t.push_back(Op(")"));
            return t;
        case K::Paren:
            t.push_back(Op("("));
            Append(t, EmitArgs(n));
            t.push_back(Op(")"));
            return t;
        case K::Neg:
            t.push_back(Op(n.op));
            Append(t, n.op == "-" ? AsNumber(*n.kids[0]) : Emit(*n.kids[0]));
            return t;
        case K::Not:
            t.push_back(Id("NOT"));
            Append(t, Emit(*n.kids[0]));
            return t;
        case K::Logic:
            Append(t, Emit(*n.kids[0]));
            t.push_back(Id(n.op));
            Append(t, Emit(*n.kids[1]));
            return t;
        case K::Arith: {
            const Node& a = *n.kids[0];
            const Node& b = *n.kids[1];
            // Date arithmetic keeps the day count and the time of day apart before 1899-12-30.
            // ... where the other side is surely a number: an untyped value may be a date itself.
            auto number = [](const Node& x, bool bindToo) {
                return x.ty == Ty::Number || x.ty == Ty::Text || (bindToo && BindLike(x));
            };
            if (n.op == "+" && ((a.ty == Ty::Date && number(b, true)) || (b.ty == Ty::Date && number(a, true)))) {
                const Node& d = a.ty == Ty::Date ? a : b;
                const Node& x = a.ty == Ty::Date ? b : a;
                t = Wrap("ora_date_add", Emit(d));
                t.insert(t.end() - 1, Op(","));
                Toks xs = AsNumber(x);
                t.insert(t.end() - 1, xs.begin(), xs.end());
                return t;
            }
            if (n.op == "-" && a.ty == Ty::Date && (b.ty == Ty::Date || number(b, false))) {
                t = Wrap(b.ty == Ty::Date ? "ora_date_diff" : "ora_date_add", Emit(a));
                t.insert(t.end() - 1, Op(","));
                Toks xs = b.ty == Ty::Date ? Emit(b) : Toks{Op("-"), Op("(")};
                if (b.ty != Ty::Date) {
                    Append(xs, AsNumber(b));
                    xs.push_back(Op(")"));
                }
                t.insert(t.end() - 1, xs.begin(), xs.end());
                return t;
            }
            // NUMBER is decimal: a sum is rounded at its larger operand's 15th digit, a product at
            // its own 15th, a quotient to its exact decimal where that has 15 digits
            if (n.op == "+" || n.op == "-") {
                t = AsNumber(a);
                t.push_back(Op(","));
                Append(t, AsNumber(b));
                return Wrap(n.op == "+" ? "ora_add" : "ora_sub", t);
            }
            Append(t, AsNumber(a));
            if (n.op == "/") {
                t.push_back(Op(","));
                Append(t, AsNumber(b));
                return Wrap("ora_quot", t);
            }
            t.push_back(Op(n.op));
            Append(t, AsNumber(b));
            return Wrap("ora_r15", t);
        }
        case K::Concat: {
            Toks args;
            for (size_t i = 0; i < n.kids.size(); ++i) {
                if (i) args.push_back(Op(","));
                Append(args, DateText(*n.kids[i]));
            }
            return Wrap("ora_concat", args);
        }
        case K::Compare: {
            Toks ea, eb;
            Meet(*n.kids[0], *n.kids[1], ea, eb);
            // two text literals are CHAR values, compared blank-padded
            if (n.kids[0]->k == K::Leaf && n.kids[1]->k == K::Leaf && n.kids[0]->ty == Ty::Text &&
                n.kids[1]->ty == Ty::Text) {
                ea = Wrap("rtrim", ea);
                eb = Wrap("rtrim", eb);
            }
            Append(t, ea);
            t.push_back(Op(n.op));
            Append(t, eb);
            return t;
        }
        case K::IsNull:
            Append(t, Emit(*n.kids[0]));
            t.push_back(Id("IS"));
            if (n.neg) t.push_back(Id("NOT"));
            t.push_back(Id("NULL"));
            return t;
        case K::Like:
            Append(t, AsText(*n.kids[0]));
            if (n.neg) t.push_back(Id("NOT"));
            t.push_back(Id("LIKE"));
            Append(t, AsText(*n.kids[1]));
            if (n.kids.size() > 2) {
                t.push_back(Id("ESCAPE"));
                Append(t, Emit(*n.kids[2]));
            }
            return t;
        case K::In: case K::Between: {
            std::vector<const Node*> all;
            for (const auto& k : n.kids) all.push_back(k.get());
            Ty meet = n.kids[0]->ty == Ty::Number || n.kids[0]->ty == Ty::Date ? n.kids[0]->ty : MeetingType(all);
            Append(t, ToType(*n.kids[0], meet));
            if (n.neg) t.push_back(Id("NOT"));
            if (n.k == K::Between) {
                t.push_back(Id("BETWEEN"));
                Append(t, ToType(*n.kids[1], meet));
                t.push_back(Id("AND"));
                Append(t, ToType(*n.kids[2], meet));
                return t;
            }
            t.push_back(Id("IN"));
            if (n.kids.size() == 2 && n.kids[1]->k == K::Subquery) {
                t.push_back(Op("("));
                Append(t, n.kids[1]->toks);
                t.push_back(Op(")"));
                return t;
            }
            t.push_back(Op("("));
            for (size_t i = 1; i < n.kids.size(); ++i) {
                if (i > 1) t.push_back(Op(","));
                Append(t, ToType(*n.kids[i], meet));
            }
            t.push_back(Op(")"));
            return t;
        }
        case K::Case: {
            t.push_back(Id("CASE"));
            size_t i = 0;
            size_t end = n.kids.size() - (n.hasElse ? 1 : 0);
            // CASE x WHEN v ...: x and the values meet as in a comparison
            Ty meet = Ty::Unknown;
            if (n.hasOperand) {
                std::vector<const Node*> values{n.kids[0].get()};
                for (size_t w = 1; w + 1 < end; w += 2) values.push_back(n.kids[w].get());
                meet = MeetingType(values);
                Append(t, ToType(*n.kids[i++], meet));
            }
            for (; i + 1 < end; i += 2) {
                t.push_back(Id("WHEN"));
                Append(t, n.hasOperand ? ToType(*n.kids[i], meet) : Emit(*n.kids[i]));
                t.push_back(Id("THEN"));
                Append(t, Emit(*n.kids[i + 1]));
            }
            if (n.hasElse) {
                t.push_back(Id("ELSE"));
                Append(t, Emit(*n.kids.back()));
            }
            t.push_back(Id("END"));
            return t;
        }
        case K::Decode: {
            // The expression and the search values compare as the first search value's type
            // (NULL matches NULL); the results take the first result's type. Evaluated lazily.
            Ty search = n.kids[1]->ty != Ty::Unknown ? n.kids[1]->ty : n.kids[0]->ty;
            Ty result = n.ty;
            bool def = n.kids.size() % 2 == 0;
            size_t pairsEnd = def ? n.kids.size() - 1 : n.kids.size();
            t.push_back(Id("CASE"));
            for (size_t i = 1; i + 1 < pairsEnd; i += 2) {
                t.push_back(Id("WHEN"));
                t.push_back(Op("("));
                Append(t, ToType(*n.kids[0], search));
                t.push_back(Op(")"));
                t.push_back(Id("IS"));
                t.push_back(Op("("));
                Append(t, ToType(*n.kids[i], search));
                t.push_back(Op(")"));
                t.push_back(Id("THEN"));
                t.push_back(Op("("));
                Append(t, ToType(*n.kids[i + 1], result));
                t.push_back(Op(")"));
            }
            if (def) {
                t.push_back(Id("ELSE"));
                t.push_back(Op("("));
                Append(t, ToType(*n.kids.back(), result));
                t.push_back(Op(")"));
            }
            t.push_back(Id("END"));
            return t;
        }
        case K::Extract:
            t = Wrap("ora_extract", {Str(n.op), Op(",")});
            {
                Toks e = AsDate(*n.kids[0]);
                t.insert(t.end() - 1, e.begin(), e.end());
            }
            return t;
        case K::Cast:
            // to a NUMBER, a text or a DATE as a write into such a column: by the NLS settings and
            // held to the target's size
            if (n.ty != Ty::Unknown) return Fit(*n.kids[0], Upper(Serialize(n.toks)), "CAST");
            t = {Id("CAST"), Tk(TokKind::Op, "(", false)};
            Append(t, Emit(*n.kids[0]));
            t.push_back(Id("AS"));
            Append(t, n.toks);
            t.push_back(Op(")"));
            return t;
        case K::Call: {
            const std::string& f = n.op;
            Toks name = n.toks;
            Toks args;
            if (n.star) {
                args.push_back(Op("*"));
            } else {
                if (n.distinct) args.push_back(Id("DISTINCT"));
                Ty first = n.kids.empty() ? Ty::Unknown : n.kids[0]->ty;
                bool same = SameTypeFns().count(f) > 0 && n.kids.size() > 1;
                // a hypothetical row's values take the types of the keys they stand for
                size_t hypothetical = f == "ORA_WITHIN" && n.kids[0]->toks[0].text.rfind("'PERCENTILE", 0) != 0 ? (n.kids.size() - 2) / 2 : 0;
                for (size_t i = 0; i < n.kids.size(); ++i) {
                    if (i) args.push_back(Op(","));
                    const Node& a = *n.kids[i];
                    if (i == 0 && (TextArgFns().count(f) || (f == "TO_CHAR" && n.kids.size() == 1))) Append(args, DateText(a));
                    else if ((f == "SUM" || f == "AVG") && a.ty == Ty::Text) Append(args, AsNumber(a));
                    else if (i >= 2 && i < 2 + hypothetical) Append(args, ToType(a, n.kids[i + hypothetical]->ty));
                    else if (i > 0 && same && (first == Ty::Number || first == Ty::Date)) Append(args, ToType(a, first));
                    else if (f == "NVL2" && i == 2 && (n.kids[1]->ty == Ty::Number || n.kids[1]->ty == Ty::Date))
                        Append(args, ToType(a, n.kids[1]->ty));
                    else Append(args, Emit(a));
                }
                // TO_CHAR of a date without a mask writes the NLS date format, not its day number
                if (f == "TO_CHAR" && n.kids.size() == 1 && first == Ty::Date) name = {Tk(TokKind::Ident, "ora_date_char", n.toks[0].space)};
                // totals kept at 15 significant digits row by row
                if (f == "SUM" || f == "AVG") name = {Tk(TokKind::Ident, f == "SUM" ? "ora_sum" : "ora_avg", n.toks[0].space)};
            }
            t = name;
            t.push_back(Tk(TokKind::Op, "(", false));
            Append(t, args);
            t.push_back(Op(")"));
            Append(t, n.over);
            return t;
        }
    }
    return t;
}

// ---- reading ----

struct QueryText {
    Toks toks;
    std::vector<Col> cols;
    bool complete = true;
};

// FETCH ... WITH TIES and FETCH ... n PERCENT: counts the engine's LIMIT cannot say.
struct RowLimit {
    Toks offset, fetch;  // as written (offset empty: none)
    bool ties = false, percent = false;
};

class Reader {
public:
    explicit Reader(const Catalog& cat) : cat_(cat) {}
    QueryText Query(const Toks& t, const Scope* outer, Ctes ctes, const std::vector<std::pair<std::string, std::string>>* fit = nullptr);
    Toks Insert(const Toks& t);
    Toks UpdateOrDelete(const Toks& t);
    void Merge(const Toks& t, std::vector<Output::Step>& steps);
    void MultiInsert(const Toks& t, std::vector<Output::Step>& steps);

private:
    const Catalog& cat_;
    bool compound_ = false;  // the next block read is a branch of a compound query
    QueryText Block(const Toks& t, const Scope* outer, const Ctes& ctes, const std::vector<std::pair<std::string, std::string>>* fit);
    QueryText Hierarchical(const Toks& t, const Scope* outer, const Ctes& ctes, const std::vector<std::pair<std::string, std::string>>* fit);
    Toks OverJoin(const Toks& t, const std::vector<size_t>& starts, const Scope* outer, const Ctes& ctes);
    Toks From(const Toks& t, const Scope* outer, const Ctes& ctes, Scope& scope);
    std::optional<Toks> OuterJoinMarks(const Toks& t, const Scope* outer, const Ctes& ctes);
    std::optional<QueryText> GroupingSets(const Toks& t, const Scope* outer, const Ctes& ctes,
                                          const std::vector<std::pair<std::string, std::string>>* fit);
    std::vector<Col> TableCols(const std::string& table, const Ctes& ctes, bool& known) const;
    // An expression of a MERGE or multi-table INSERT clause over `scope`, as read or as written into a column.
    Toks Read(const Toks& t, const Scope& scope);
    Toks Written(const Toks& t, const Scope& scope, const std::string& table, const std::string& column);
    QueryText ReadRows(const Toks& query, Output::Step& fill, const std::string& what);
    // The columns of one source of a FROM list, read without keeping the binds it reads as text.
    std::vector<Col> SourceCols(const Toks& source, const Scope* outer, const Ctes& ctes);
    // A source with its PIVOT or UNPIVOT clause as the query it stands for.
    Toks Pivot(const Toks& source, const Toks& words, const Toks& clause, const Scope* outer, const Ctes& ctes);
    Toks Unpivot(const Toks& source, const Toks& words, const Toks& clause, const Scope* outer, const Ctes& ctes);
    QueryText RankedRows(const Toks& t, const RowLimit& limit, const Scope* outer, const Ctes& ctes,
                         const std::vector<std::pair<std::string, std::string>>* fit);
};

// A written value fitted to its column's declared size, scale and type; a date written into a
// text column is its NLS text.
Toks Fit(const Node& n, const std::string& decl, const std::string& column) {
    Toks value = Emit(n);
    std::string u = Upper(decl);
    if (u.empty() || u.find("BLOB") != std::string::npos || u.find("RAW") != std::string::npos ||
        u.find("CLOB") != std::string::npos)
        return value;
    if (TyOf(u) == Ty::Text) value = DateText(n);
    Toks t = Wrap("ora_fit", value);
    Toks more{Op(","), Str(u), Op(","), Str(column)};
    t.insert(t.end() - 1, more.begin(), more.end());
    return t;
}

// INTERVAL 'text' unit [(precision)] [TO unit [(precision)]] in f[a, b): its amount in months
// (true) or in seconds. Oracle's checks: the leading field within its precision (2 by default), the
// others within their units.
bool ReadInterval(const Toks& f, size_t a, size_t b, double& amount) {
    static const char* const units[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    static const double inUnit[] = {12, 1, 86400, 3600, 60, 1};
    auto unitAt = [&](size_t k) {
        for (int u = 0; u < 6; ++u)
            if (k < b && Is(f[k], units[u])) return u;
        return -1;
    };
    const auto invalid = [] { return DatabaseError("ORA-01867: the interval is invalid", 1867); };
    size_t k = a + 1;
    if (k >= b || f[k].kind != TokKind::String) throw invalid();
    std::string text = f[k].text.substr(1, f[k].text.size() - 2);
    int first = unitAt(++k), last = first;
    if (first < 0) throw Unsupported{"janela com INTERVAL"};
    int precision = 2;
    auto precisionAt = [&](int& p) {
        if (k + 1 < b && IsOp(f[k + 1], "(")) {
            size_t close = MatchParen(f, k + 1);
            if (close >= b || close != k + 3 || f[k + 2].kind != TokKind::Number) throw Unsupported{"janela com INTERVAL"};
            p = std::atoi(f[k + 2].text.c_str());
            k = close;
        }
    };
    precisionAt(precision);
    if (k + 1 < b && Is(f[k + 1], "TO")) {
        k += 2;
        last = unitAt(k);
        // YEAR TO MONTH, or from DAY, HOUR or MINUTE to a smaller one of them
        if (last <= first || (first < 2) != (last < 2)) throw invalid();
        int fraction = 6;
        precisionAt(fraction);
    }
    if (k + 1 != b) throw Unsupported{"janela com INTERVAL"};
    if (text.empty() || text[0] == '-') throw Unsupported{"janela com INTERVAL negativo"};
    if (text[0] == '+') text.erase(0, 1);
    // the fields, separated as Oracle writes them: y-m, d h:m:s
    amount = 0;
    size_t at = 0;
    for (int u = first; u <= last; ++u) {
        if (u > first) {
            char sep = u == 1 ? '-' : u == 3 ? ' ' : ':';
            if (at >= text.size() || text[at] != sep) throw invalid();
            ++at;
        }
        size_t s = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        size_t digits = at - s;
        if (u == 5 && at < text.size() && text[at] == '.')
            for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));) ++at;
        if (digits == 0) throw invalid();
        double v = std::strtod(text.substr(s, at - s).c_str(), nullptr);
        if (u == first && digits > static_cast<size_t>(precision))
            throw DatabaseError("ORA-01873: the leading precision of the interval is too small", 1873);
        if (u != first) {
            if (u == 1 && v > 11) throw DatabaseError("ORA-01843: not a valid month", 1843);
            if (u == 3 && v > 23) throw DatabaseError("ORA-01850: hour must be between 0 and 23", 1850);
            if (u == 4 && v > 59) throw DatabaseError("ORA-01851: minutes must be between 0 and 59", 1851);
            if (u == 5 && v >= 60) throw DatabaseError("ORA-01852: seconds must be between 0 and 59", 1852);
        }
        amount += v * inUnit[u];
    }
    if (at != text.size()) throw invalid();
    return first < 2;
}

bool IsClauseWord(const Token& k) {
    static const std::set<std::string> ends = {"FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT",
                                               "MINUS", "LIMIT", "CONNECT", "START", "WINDOW", "FOR", "OFFSET", "FETCH"};
    return k.kind == TokKind::Ident && ends.count(Upper(k.text)) > 0;
}

class Expr {
public:
    Expr(Reader& r, const Toks& t, const Scope* scope, const Ctes& ctes) : r_(r), t_(t), scope_(scope), ctes_(ctes) {}
    size_t pos = 0;

    bool AtEnd() const { return pos >= t_.size(); }
    const Token* Peek(size_t ahead = 0) const { return pos + ahead < t_.size() ? &t_[pos + ahead] : nullptr; }
    bool PeekIs(const char* w, size_t ahead = 0) const { const Token* k = Peek(ahead); return k && Is(*k, w); }
    bool PeekOp(const char* o, size_t ahead = 0) const { const Token* k = Peek(ahead); return k && IsOp(*k, o); }

    NodeP Parse() {
        Nest nest;
        return Or();
    }

    // Expressions separated by commas up to the end of the range, as the node's children.
    void ListInto(Node& n) {
        while (true) {
            n.kids.push_back(Parse());
            if (AtEnd()) return;
            if (!PeekOp(",")) throw Unsupported{"lista de expressões"};
            ++pos;
        }
    }

    // Parses the whole range as one expression.
    NodeP Whole() {
        NodeP n = Parse();
        if (!AtEnd()) throw Unsupported{"texto após a expressão"};
        return n;
    }

private:
    Reader& r_;
    const Toks& t_;
    const Scope* scope_;
    const Ctes& ctes_;

    static NodeP Make(K k) { auto n = std::make_unique<Node>(); n->k = k; return n; }
    // A text literal the rewrite adds (a built-in's mode or ordering argument).
    static NodeP TextLeaf(const std::string& text) {
        NodeP n = Make(K::Leaf);
        n->toks = {Str(text)};
        n->ty = Ty::Text;
        return n;
    }
    NodeP Typed(NodeP n) {
        for (const auto& k : n->kids)
            if (k) n->depth = std::max(n->depth, k->depth + 1);
        if (n->depth > kMaxDepth) TooDeep();
        n->ty = TypeOf(*n, nullptr);
        n->num = NumOf(*n);
        return n;
    }
    NodeP Binary(K k, std::string op, NodeP a, NodeP b) {
        NodeP n = Make(k);
        n->op = std::move(op);
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(b));
        return Typed(std::move(n));
    }
    void Expect(const char* op) {
        if (!PeekOp(op)) throw Unsupported{"símbolo esperado"};
        ++pos;
    }
    // The range of a parenthesis that opens at pos, as its own tokens; pos moves past it.
    Toks Inside() {
        size_t close = MatchParen(t_, pos);
        Toks in = Slice(t_, pos + 1, close - 1);
        pos = close + 1;
        return in;
    }

    // The non-empty list in the parenthesis that opens at pos.
    void ParenList(Node& n) {
        Toks in = Inside();
        if (in.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        Expr list(r_, in, scope_, ctes_);
        list.ListInto(n);
    }
    NodeP Or() {
        NodeP a = And();
        while (PeekIs("OR")) { ++pos; a = Binary(K::Logic, "OR", std::move(a), And()); }
        return a;
    }
    NodeP And() {
        NodeP a = Not();
        while (PeekIs("AND")) { ++pos; a = Binary(K::Logic, "AND", std::move(a), Not()); }
        return a;
    }
    NodeP Not() {
        if (PeekIs("NOT")) {
            Nest nest;
            ++pos;
            NodeP n = Make(K::Not);
            n->kids.push_back(Not());
            return Typed(std::move(n));
        }
        return Compare();
    }
    // `a [NOT] LIKE b`, `a [NOT] BETWEEN b ...`: the keyword at pos, its left side and the next operand.
    NodeP Predicate(K kind, bool neg, NodeP a) {
        ++pos;
        NodeP n = Make(kind);
        n->neg = neg;
        n->kids.push_back(std::move(a));
        n->kids.push_back(Add());
        return n;
    }
    NodeP Compare() {
        NodeP a = Add();
        const Token* k = Peek();
        if (!k) return a;
        if (IsCompare(*k)) {
            std::string op = k->text;
            ++pos;
            NodeP n = Make(K::Compare);
            n->op = op;
            if (PeekIs("ANY") || PeekIs("ALL") || PeekIs("SOME")) return Quantified(op, std::move(a));
            n->kids.push_back(std::move(a));
            n->kids.push_back(Add());
            return Typed(std::move(n));
        }
        if (Is(*k, "IS")) {
            ++pos;
            NodeP n = Make(K::IsNull);
            if (PeekIs("NOT")) { n->neg = true; ++pos; }
            if (!PeekIs("NULL")) throw Unsupported{"IS sem NULL"};
            ++pos;
            n->kids.push_back(std::move(a));
            return Typed(std::move(n));
        }
        bool neg = false;
        if (Is(*k, "NOT") && (PeekIs("LIKE", 1) || PeekIs("IN", 1) || PeekIs("BETWEEN", 1))) { neg = true; ++pos; }
        if (PeekIs("LIKE")) {
            NodeP n = Predicate(K::Like, neg, std::move(a));
            if (PeekIs("ESCAPE")) { ++pos; n->kids.push_back(Add()); }
            return Typed(std::move(n));
        }
        if (PeekIs("BETWEEN")) {
            NodeP n = Predicate(K::Between, neg, std::move(a));
            if (!PeekIs("AND")) throw DatabaseError("ORA-00905: missing keyword", 905);
            ++pos;
            n->kids.push_back(Add());
            return Typed(std::move(n));
        }
        if (PeekIs("IN")) {
            ++pos;
            if (!PeekOp("(")) throw Unsupported{"IN sem parênteses"};
            NodeP n = Make(K::In);
            n->neg = neg;
            n->kids.push_back(std::move(a));
            if (PeekIs("SELECT", 1) || PeekIs("WITH", 1)) {
                n->kids.push_back(SubqueryAt());
            } else {
                ParenList(*n);
            }
            return Typed(std::move(n));
        }
        if (neg) throw Unsupported{"NOT sem LIKE/IN/BETWEEN"};
        return a;
    }
    // a op ANY|SOME|ALL (list | query). A list is the comparisons joined by OR (AND for ALL), as
    // Oracle reads it; a query's rows are compared in EXISTS tests that keep the NULL of a row
    // that compares unknown: ANY is true on one true row, ALL false on one false row.
    NodeP Quantified(const std::string& op, NodeP a) {
        bool all = PeekIs("ALL");
        ++pos;
        if (!PeekOp("(")) throw DatabaseError("ORA-00936: missing expression", 936);
        if (PeekIs("SELECT", 1) || PeekIs("WITH", 1)) {
            Toks in = Inside();
            QueryText q = r_.Query(in, scope_, ctes_);
            if (q.complete && q.cols.size() > 1) throw DatabaseError("ORA-00913: too many values", 913);
            NodeP v = Make(K::Column);
            v->toks = {Id("ora_q"), Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, "ora_v", false)};
            v->ty = q.cols.empty() ? Ty::Unknown : q.cols[0].ty;
            NodeP cmp = Binary(K::Compare, op, Clone(*a), std::move(v));
            Toks c = Emit(*cmp);
            auto exists = [&](bool unknown) {
                Toks t{Id("EXISTS"), Op("("), Id("WITH"), Id("ora_q"), Op("("), Id("ora_v"), Op(")"), Id("AS"), Op("(")};
                Append(t, q.toks);
                Append(t, {Op(")"), Id("SELECT"), Tk(TokKind::Number, "1"), Id("FROM"), Id("ora_q"), Id("WHERE")});
                if (unknown) t.push_back(Op("("));
                else if (all) Append(t, {Id("NOT"), Op("(")});
                Append(t, c);
                if (unknown) Append(t, {Op(")"), Id("IS"), Id("NULL")});
                else if (all) t.push_back(Op(")"));
                t.push_back(Op(")"));
                return t;
            };
            NodeP n = Make(K::Leaf);
            n->toks = {Id("CASE"), Id("WHEN")};
            Append(n->toks, exists(false));
            Append(n->toks, {Id("THEN"), Tk(TokKind::Number, all ? "0" : "1"), Id("WHEN")});
            Append(n->toks, exists(true));
            Append(n->toks, {Id("THEN"), Id("NULL"), Id("ELSE"), Tk(TokKind::Number, all ? "1" : "0"), Id("END")});
            n->toks[0].space = a->toks.empty() ? true : a->toks[0].space;
            n->kids.push_back(std::move(a));  // read by the grouping checks, not written
            n->ty = Ty::Number;
            n->depth = n->kids[0]->depth + 1;
            return n;
        }
        NodeP list = Make(K::Paren);
        ParenList(*list);
        NodeP chain;
        for (auto& x : list->kids) {
            NodeP one = Binary(K::Compare, op, Clone(*a), std::move(x));
            chain = chain ? Binary(K::Logic, all ? "AND" : "OR", std::move(chain), std::move(one)) : std::move(one);
        }
        NodeP n = Make(K::Paren);
        n->kids.push_back(std::move(chain));
        return Typed(std::move(n));
    }
    // + - and || share one level and go left to right; || chains become one call.
    NodeP Add() {
        NodeP a = Mul();
        while (PeekOp("+") || PeekOp("-") || PeekOp("||")) {
            std::string op = Peek()->text;
            ++pos;
            NodeP b = Mul();
            if (op == "||") {
                if (a->k != K::Concat) {
                    NodeP c = Make(K::Concat);
                    c->kids.push_back(std::move(a));
                    a = std::move(c);
                }
                a->kids.push_back(std::move(b));
                a = Typed(std::move(a));
            } else {
                a = Binary(K::Arith, op, std::move(a), std::move(b));
            }
        }
        return a;
    }
    NodeP Mul() {
        NodeP a = Unary();
        while (PeekOp("*") || PeekOp("/")) {
            std::string op = Peek()->text;
            ++pos;
            a = Binary(K::Arith, op, std::move(a), Unary());
        }
        return a;
    }
    NodeP Unary() {
        if (PeekOp("-") || PeekOp("+")) {
            Nest nest;
            NodeP n = Make(K::Neg);
            n->op = Peek()->text;
            ++pos;
            n->kids.push_back(Unary());
            return Typed(std::move(n));
        }
        return Primary();
    }
    NodeP SubqueryAt() {
        Toks in = Inside();
        QueryText q = r_.Query(in, scope_, ctes_);
        NodeP n = Make(K::Subquery);
        n->toks = std::move(q.toks);
        n->ty = q.cols.empty() ? Ty::Unknown : q.cols[0].ty;
        n->num = q.cols.empty() ? FieldType::Unknown : q.cols[0].num;
        n->oneColumn = q.complete && q.cols.size() == 1;
        return n;
    }
    const Col* ColumnOfScope(const std::vector<std::string>& parts) const {
        for (const Scope* s = scope_; s; s = s->outer) {
            for (const auto& src : s->sources) {
                if (parts.size() >= 2 && src.alias != parts[parts.size() - 2]) continue;
                for (const auto& c : src.cols)
                    if (Upper(c.name) == Upper(parts.back())) return &c;
            }
        }
        return nullptr;
    }
    // A node of the one token at pos.
    NodeP Single(K kind, Ty ty) {
        NodeP n = Make(kind);
        n->toks = {t_[pos++]};
        n->ty = ty;
        return n;
    }
    NodeP Primary() {
        const Token* k = Peek();
        if (!k) throw DatabaseError("ORA-00936: missing expression", 936);
        if (k->kind == TokKind::Number) {
            const double v = std::strtod(k->text.c_str(), nullptr);
            if (!std::isfinite(v)) throw DatabaseError("ORA-01426: numeric overflow", 1426);
            NodeP n = Single(K::Leaf, Ty::Number);
            const bool whole = k->text.find_first_of(".eE") == std::string::npos;
            n->num = !whole ? FieldType::Float : std::fabs(v) > 2147483647.0 ? FieldType::LargeInt : FieldType::Integer;
            return n;
        }
        if (k->kind == TokKind::String) return Single(K::Leaf, Ty::Text);
        if (k->kind == TokKind::Bind) {
            NodeP n = Single(K::Bind, Ty::Unknown);
            n->bind = k->text.size() > 1 && k->text[0] == '?' ? std::stoi(k->text.substr(1)) - 1 : -1;
            return n;
        }
        if (IsOp(*k, "(")) {
            if (PeekIs("SELECT", 1) || PeekIs("WITH", 1)) return SubqueryAt();
            NodeP n = Make(K::Paren);
            ParenList(*n);
            return Typed(std::move(n));
        }
        if (k->kind == TokKind::Ident && Is(*k, "NULL")) return Single(K::Null, Ty::Unknown);
        if (Is(*k, "CASE")) return Case();
        if (Is(*k, "EXISTS") && PeekOp("(", 1)) {
            ++pos;
            NodeP q = SubqueryAt();
            NodeP n = Make(K::Exists);
            n->toks = std::move(q->toks);
            n->ty = Ty::Number;
            return n;
        }
        if (!IsName(*k) || IsReserved(*k) || Is(*k, "PRIOR") || Is(*k, "LEVEL")) throw Unsupported{"palavra reservada ou PRIOR/LEVEL"};
        if (k->kind == TokKind::Ident && k->text.size() > 1 && k->text[1] == '\'') return Single(K::Leaf, Ty::Unknown);  // X'0A1B'

        // A dotted name: a column, or a function when '(' follows.
        size_t s = pos;
        std::vector<std::string> parts{NamePart(*k)};
        ++pos;
        while (PeekOp(".") && Peek(1) && IsName(*Peek(1))) {
            parts.push_back(NamePart(*Peek(1)));
            pos += 2;
        }
        // t.* stands only as an item of a select list
        if (PeekOp(".") && PeekOp("*", 1)) throw DatabaseError("ORA-00936: missing expression", 936);
        if (PeekOp(".")) throw Unsupported{"nome pontuado"};
        if (PeekOp("(")) return Call(Slice(t_, s, pos - 1), parts.size() == 1 && k->kind == TokKind::Ident ? Upper(parts[0]) : "");
        NodeP n = Make(K::Column);
        n->toks = Slice(t_, s, pos - 1);
        const Col* c = parts.size() == 1 && parts[0] == "ROWNUM" ? nullptr : ColumnOfScope(parts);
        n->ty = c ? c->ty : Ty::Unknown;
        n->num = c ? c->num : FieldType::Unknown;
        return n;
    }
    NodeP Case() {
        ++pos;
        NodeP n = Make(K::Case);
        if (!PeekIs("WHEN")) { n->hasOperand = true; n->kids.push_back(Parse()); }
        while (PeekIs("WHEN")) {
            ++pos;
            n->kids.push_back(Parse());
            if (!PeekIs("THEN")) throw DatabaseError("ORA-00905: missing keyword", 905);
            ++pos;
            n->kids.push_back(Parse());
        }
        if (PeekIs("ELSE")) { ++pos; n->hasElse = true; n->kids.push_back(Parse()); }
        if (!PeekIs("END")) throw DatabaseError("ORA-00905: missing keyword", 905);
        ++pos;
        // the branches' results share one type: a number and a text cannot meet
        bool number = false, text = false;
        for (size_t i = n->hasOperand ? 2 : 1; i < n->kids.size(); i += 2) {
            const Node& r = *n->kids[i];
            number = number || r.ty == Ty::Number;
            text = text || (r.ty == Ty::Text && !(r.k == K::Leaf && r.toks[0].text == "''"));
        }
        if (n->hasElse) {
            const Node& r = *n->kids.back();
            number = number || r.ty == Ty::Number;
            text = text || (r.ty == Ty::Text && !(r.k == K::Leaf && r.toks[0].text == "''"));
        }
        if (number && text) throw DatabaseError("ORA-00932: inconsistent datatypes: expected NUMBER got CHAR", 932);
        return Typed(std::move(n));
    }
    NodeP Call(Toks name, const std::string& fn) {
        Toks in = Inside();
        if (fn == "EXTRACT") {
            if (in.size() < 3 || in[0].kind != TokKind::Ident || !Is(in[1], "FROM")) throw DatabaseError("ORA-00907: missing right parenthesis", 907);
            NodeP n = Make(K::Extract);
            n->op = Upper(in[0].text);
            Toks rest = Slice(in, 2, in.size() - 1);
            Expr e(r_, rest, scope_, ctes_);
            n->kids.push_back(e.Whole());
            return Typed(std::move(n));
        }
        if (fn == "CAST") {
            size_t as = in.size();
            int depth = 0;
            for (size_t i = 0; i < in.size(); ++i) {
                if (IsOp(in[i], "(")) ++depth;
                if (IsOp(in[i], ")")) --depth;
                if (depth == 0 && Is(in[i], "AS")) as = i;
            }
            if (as == 0 || as + 1 >= in.size()) throw Unsupported{"CAST"};
            Toks v = Slice(in, 0, as - 1);
            Expr e(r_, v, scope_, ctes_);
            NodeP n = Make(K::Cast);
            n->kids.push_back(e.Whole());
            n->toks = Slice(in, as + 1, in.size() - 1);
            n->depth = n->kids[0]->depth + 1;
            if (n->depth > kMaxDepth) TooDeep();
            n->ty = TyOf(Serialize(n->toks));
            n->num = NumOfDecl(Serialize(n->toks));
            return n;
        }
        if (fn == "CONCAT") {
            NodeP n = Make(K::Concat);
            Expr args(r_, in, scope_, ctes_);
            if (!in.empty()) args.ListInto(*n);
            if (n->kids.size() != 2) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
            return Typed(std::move(n));
        }
        if (fn == "TRIM") {
            // TRIM([LEADING|TRAILING|BOTH] [c] FROM s): ltrim, rtrim or trim of s by the one character c
            size_t k = 0, from = in.size();
            std::string side = "trim";
            if (!in.empty() && (Is(in[0], "LEADING") || Is(in[0], "TRAILING") || Is(in[0], "BOTH"))) {
                side = Is(in[0], "LEADING") ? "ltrim" : Is(in[0], "TRAILING") ? "rtrim" : "trim";
                k = 1;
            }
            int depth = 0;
            for (size_t i = k; i < in.size() && from == in.size(); ++i) {
                if (IsOp(in[i], "(")) ++depth;
                if (IsOp(in[i], ")")) --depth;
                if (depth == 0 && Is(in[i], "FROM")) from = i;
            }
            if (k == 1 && from == in.size()) throw DatabaseError("ORA-00907: missing right parenthesis", 907);
            if (from < in.size()) {
                Toks source = Slice(in, from + 1, in.size() - 1);
                if (source.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                NodeP n = Make(K::Call);
                n->op = Upper(side);
                n->toks = {Tk(TokKind::Ident, side, name.empty() ? true : name[0].space)};
                Expr src(r_, source, scope_, ctes_);
                n->kids.push_back(src.Whole());
                if (from > k) {
                    Toks set = Slice(in, k, from - 1);
                    // A literal of more than one character (counted in UTF-8, a doubled quote as one).
                    const auto chars = [](const std::string& lit) {
                        size_t n = 0;
                        for (size_t i = 1; i + 1 < lit.size(); ++i) {
                            if ((static_cast<unsigned char>(lit[i]) & 0xC0) != 0x80) ++n;
                            if (lit[i] == '\'' && i + 2 < lit.size() && lit[i + 1] == '\'') ++i;
                        }
                        return n;
                    };
                    if (set.size() == 1 && set[0].kind == TokKind::String && chars(set[0].text) > 1)
                        throw DatabaseError("ORA-30001: trim set should have only one character", 30001);
                    Expr c(r_, set, scope_, ctes_);
                    n->kids.push_back(c.Whole());
                } else {
                    n->kids.push_back(TextLeaf(" "));
                }
                return Typed(std::move(n));
            }
        }
        NodeP n = Make(fn == "DECODE" ? K::Decode : K::Call);
        n->toks = std::move(name);
        n->op = fn;  // empty for a qualified name: a registered routine, whose type is not known here
        Expr args(r_, in, scope_, ctes_);
        if (in.size() == 1 && IsOp(in[0], "*")) {
            n->star = true;
        } else if (!in.empty()) {
            if (args.PeekIs("DISTINCT") || args.PeekIs("UNIQUE")) { n->distinct = true; ++args.pos; }
            else if (args.PeekIs("ALL")) ++args.pos;
            args.ListInto(*n);
        }
        if (n->k == K::Decode && n->kids.size() < 3) throw DatabaseError("ORA-00938: not enough arguments for function", 938);
        if (fn == "LISTAGG") return ListAgg(std::move(n));
        if (fn == "MEDIAN" && !PeekIs("WITHIN") && !PeekIs("KEEP")) return Median(std::move(n));
        if (PeekIs("KEEP")) return Keep(std::move(n));
        if (PeekIs("WITHIN")) return Within(std::move(n));
        if (PeekIs("OVER")) n->over = Over();
        if (fn == "RATIO_TO_REPORT") {
            // the value over its partition's sum
            if (n->kids.size() != 1 || n->over.empty()) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
            Expr again(r_, in, scope_, ctes_);
            NodeP sum = Make(K::Call);
            sum->op = "SUM";
            sum->toks = {Id("SUM")};
            sum->kids.push_back(again.Whole());
            sum->over = n->over;
            sum = Typed(std::move(sum));
            return Binary(K::Arith, "/", std::move(n->kids[0]), std::move(sum));
        }
        return Typed(std::move(n));
    }
    // AGG(x) KEEP (DENSE_RANK FIRST|LAST ORDER BY k [ASC|DESC] [NULLS FIRST|LAST], ...):
    // ora_keep('AGG', x, keyOrder, keys...) (see the built-in); COUNT of no rows is 0.
    NodeP Keep(NodeP n) {
        static const std::set<std::string> fns = {"MIN", "MAX", "SUM", "AVG", "COUNT"};
        ++pos;
        if (!PeekOp("(")) throw DatabaseError("ORA-00907: missing left parenthesis", 907);
        Toks in = Inside();
        if (!fns.count(n->op) || n->distinct || (!n->star && n->kids.size() != 1)) throw Unsupported{"KEEP"};
        if (in.size() < 5 || !Is(in[0], "DENSE_RANK") || !(Is(in[1], "FIRST") || Is(in[1], "LAST")) || !Is(in[2], "ORDER") ||
            !Is(in[3], "BY"))
            throw DatabaseError("ORA-00905: missing keyword", 905);
        std::string keyOrder(1, Is(in[1], "FIRST") ? 'F' : 'L');
        std::vector<NodeP> keys;
        for (auto [a, b] : Commas(in, 4, in.size())) keys.push_back(SortKey(Slice(in, a, b - 1), keyOrder));
        Toks over = PartitionOnly();
        NodeP k = Make(K::Call);
        k->op = "ORA_KEEP";
        k->toks = {Tk(TokKind::Ident, "ora_keep", n->toks.empty() ? true : n->toks[0].space)};
        k->kids.push_back(TextLeaf(n->op));
        k->kids.push_back(n->star ? NumberLeaf("1") : std::move(n->kids[0]));
        k->kids.push_back(TextLeaf(keyOrder));
        for (auto& x : keys) k->kids.push_back(std::move(x));
        k->over = std::move(over);
        k = Typed(std::move(k));
        return n->op == "COUNT" ? NoRowsAs(std::move(k), "0") : std::move(k);
    }
    // An ORDER BY item of KEEP or WITHIN GROUP: its expression, and its direction and the place of
    // its NULLs added to `sorts` ('A'|'D', then 'F'|'L': NULLs sort last ascending, first descending).
    NodeP SortKey(Toks item, std::string& sorts) {
        if (item.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        bool desc = false;
        char nulls = 0;
        if (item.size() > 2 && Is(item[item.size() - 2], "NULLS") && (Is(item.back(), "FIRST") || Is(item.back(), "LAST"))) {
            nulls = Is(item.back(), "FIRST") ? 'F' : 'L';
            item.resize(item.size() - 2);
        }
        if (item.size() > 1 && (Is(item.back(), "DESC") || Is(item.back(), "ASC"))) {
            desc = Is(item.back(), "DESC");
            item.pop_back();
        }
        Expr e(r_, item, scope_, ctes_);
        NodeP key = e.Whole();
        sorts += desc ? 'D' : 'A';
        sorts += nulls ? nulls : desc ? 'F' : 'L';
        return key;
    }
    // The OVER at pos, if any, of an aggregate that Oracle lets run over a partition only.
    Toks PartitionOnly() {
        if (!PeekIs("OVER")) return {};
        Toks over = Over();
        int depth = 0;
        for (const auto& x : over) {
            if (IsOp(x, "(")) ++depth;
            if (IsOp(x, ")")) --depth;
            if (depth == 1 && (Is(x, "ORDER") || Is(x, "ROWS") || Is(x, "RANGE")))
                throw DatabaseError("ORA-30487: ORDER BY not allowed here", 30487);
        }
        return over;
    }
    static NodeP NumberLeaf(const char* number) {
        NodeP n = Make(K::Leaf);
        n->toks = {Tk(TokKind::Number, number)};
        n->ty = Ty::Number;
        n->num = std::string(number).find('.') == std::string::npos ? FieldType::Integer : FieldType::Float;
        return n;
    }
    // COALESCE(value, number): what an aggregate gives over no rows at all.
    NodeP NoRowsAs(NodeP value, const char* number) {
        NodeP c = Make(K::Call);
        c->op = "COALESCE";
        c->toks = {Id("coalesce")};
        c->kids.push_back(std::move(value));
        c->kids.push_back(NumberLeaf(number));
        return Typed(std::move(c));
    }
    // PERCENTILE_CONT|PERCENTILE_DISC(p) WITHIN GROUP (ORDER BY k [ASC|DESC] [NULLS FIRST|LAST]), or the
    // hypothetical RANK|DENSE_RANK|PERCENT_RANK|CUME_DIST(x, ...) WITHIN GROUP (ORDER BY k, ...) with one
    // argument per key: ora_within('KIND', sorts, arguments..., keys...) (see the built-in).
    NodeP Within(NodeP n) {
        static const std::set<std::string> fns = {"PERCENTILE_CONT", "PERCENTILE_DISC", "RANK", "DENSE_RANK", "PERCENT_RANK", "CUME_DIST"};
        if (!fns.count(n->op) || n->distinct || n->star) throw Unsupported{"WITHIN GROUP"};
        if (!PeekIs("GROUP", 1) || !PeekOp("(", 2)) throw DatabaseError("ORA-00905: missing keyword", 905);
        pos += 2;
        Toks in = Inside();
        if (in.size() < 3 || !Is(in[0], "ORDER") || !Is(in[1], "BY")) throw DatabaseError("ORA-00924: missing BY keyword", 924);
        std::string sorts;
        std::vector<NodeP> keys;
        for (auto [a, b] : Commas(in, 2, in.size())) keys.push_back(SortKey(Slice(in, a, b - 1), sorts));
        bool percentile = n->op.rfind("PERCENTILE", 0) == 0;
        if (percentile ? n->kids.size() != 1 || keys.size() != 1 : n->kids.size() != keys.size())
            throw DatabaseError("ORA-00909: invalid number of arguments", 909);
        if (percentile) return Percentile(n->op, std::move(n->kids[0]), std::move(keys[0]), sorts, n->toks);
        // a hypothetical row's rank has no window form: OVER would be the column's alias
        if (PeekIs("OVER")) throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
        auto name = [](Ty t) { return t == Ty::Date ? std::string("DATE") : std::string("NUMBER"); };
        for (size_t i = 0; i < keys.size(); ++i) {
            Ty a = n->kids[i]->ty, k = keys[i]->ty;
            if (a != k && a != Ty::Unknown && k != Ty::Unknown && a != Ty::Text && k != Ty::Text)
                throw DatabaseError("ORA-00932: inconsistent datatypes: expected " + name(k) + " got " + name(a), 932);
        }
        NodeP w = WithinCall(n->op, sorts, n->toks);
        for (auto& x : n->kids) w->kids.push_back(std::move(x));
        for (auto& k : keys) w->kids.push_back(std::move(k));
        // among no rows at all the row would stand first
        return NoRowsAs(Typed(std::move(w)), n->op == "PERCENT_RANK" ? "0" : "1");
    }
    // A percentile of a number or a date [OVER (PARTITION BY ...)]; Oracle interpolates no text.
    NodeP Percentile(const std::string& kind, NodeP fraction, NodeP key, const std::string& sorts, const Toks& name) {
        if (kind == "PERCENTILE_CONT" && key->ty == Ty::Text)
            throw DatabaseError("ORA-30495: The argument should be of numeric or date/datetime type.", 30495);
        if (kind == "PERCENTILE_CONT" && key->ty == Ty::Unknown) throw Unsupported{"PERCENTILE_CONT de um valor de tipo desconhecido"};
        NodeP w = WithinCall(kind == "PERCENTILE_CONT" && key->ty == Ty::Date ? "PERCENTILE_CONT_DATE" : kind, sorts, name);
        w->kids.push_back(std::move(fraction));
        w->kids.push_back(std::move(key));
        w->over = PartitionOnly();
        return Typed(std::move(w));
    }
    // MEDIAN(x) [OVER (PARTITION BY ...)]: PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x).
    NodeP Median(NodeP n) {
        if (n->distinct) throw DatabaseError("ORA-30482: DISTINCT option not allowed for this function", 30482);
        if (n->star || n->kids.size() != 1) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
        return Percentile("PERCENTILE_CONT", NumberLeaf("0.5"), std::move(n->kids[0]), "AL", n->toks);
    }
    static NodeP WithinCall(const std::string& kind, const std::string& sorts, const Toks& name) {
        NodeP w = Make(K::Call);
        w->op = "ORA_WITHIN";
        w->toks = {Tk(TokKind::Ident, "ora_within", name.empty() ? true : name[0].space)};
        w->kids.push_back(TextLeaf(kind));
        w->kids.push_back(TextLeaf(sorts));
        return w;
    }
    // LISTAGG(x [, separator]) WITHIN GROUP (ORDER BY e [ASC|DESC], ...): ora_listagg(x, separator,
    // directions, keys...) sorts the group's values itself.
    NodeP ListAgg(NodeP n) {
        if (n->kids.empty() || n->kids.size() > 2) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
        if (!PeekIs("WITHIN") || !PeekIs("GROUP", 1) || !PeekOp("(", 2)) throw DatabaseError("ORA-02000: missing WITHIN keyword", 2000);
        pos += 2;
        Toks in = Inside();
        if (in.size() < 3 || !Is(in[0], "ORDER") || !Is(in[1], "BY")) throw DatabaseError("ORA-00924: missing BY keyword", 924);
        if (n->kids.size() == 1) n->kids.push_back(Make(K::Null));
        n->kids[1]->toks = n->kids[1]->k == K::Null ? Toks{Id("NULL")} : n->kids[1]->toks;
        std::string dirs;
        std::vector<NodeP> keys;
        for (auto [a, b] : Commas(in, 2, in.size())) {
            Toks item = Slice(in, a, b - 1);
            if (item.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            bool desc = false;
            if (Is(item.back(), "DESC") || Is(item.back(), "ASC")) {
                desc = Is(item.back(), "DESC");
                item.pop_back();
            }
            Expr e(r_, item, scope_, ctes_);
            keys.push_back(e.Whole());
            dirs += desc ? 'D' : 'A';
        }
        n->kids.insert(n->kids.begin() + 2, TextLeaf(dirs));
        for (auto& k : keys) n->kids.push_back(std::move(k));
        n->toks = {Tk(TokKind::Ident, "ora_listagg", n->toks[0].space)};
        if (PeekIs("OVER")) {
            // over a partition: the same built-in as a window (the order is the one WITHIN GROUP gives)
            n->over = Over();
            for (const auto& k : n->over)
                if (Is(k, "ORDER")) throw DatabaseError("ORA-30487: ORDER BY not allowed here", 30487);
        }
        return Typed(std::move(n));
    }
    // OVER (PARTITION BY e, ... ORDER BY e [ASC|DESC] [NULLS ...], ... [frame]) with its expressions rewritten.
    Toks Over() {
        Toks out{t_[pos]};
        ++pos;
        if (!PeekOp("(")) throw DatabaseError("ORA-00907: missing left parenthesis", 907);
        out.push_back(Tk(TokKind::Op, "(", t_[pos].space));
        Toks in = Inside();
        size_t i = 0;
        std::vector<OrderKey> order;
        auto list = [&](bool ordering) {
            while (i < in.size()) {
                size_t s = i;
                int depth = 0;
                while (i < in.size()) {
                    if (IsOp(in[i], "(")) ++depth;
                    if (IsOp(in[i], ")")) --depth;
                    if (depth == 0 && (IsOp(in[i], ",") || Is(in[i], "ORDER") || Is(in[i], "ROWS") || Is(in[i], "RANGE") ||
                                       (ordering && (Is(in[i], "ASC") || Is(in[i], "DESC") || Is(in[i], "NULLS")))))
                        break;
                    ++i;
                }
                Toks e = Slice(in, s, i - 1);
                Expr ex(r_, e, scope_, ctes_);
                NodeP key = ex.Whole();
                size_t at = out.size();
                Append(out, Emit(*key));
                if (ordering) order.push_back(OrderKey{at, out.size(), false, std::move(key)});
                while (ordering && i < in.size() && (Is(in[i], "ASC") || Is(in[i], "DESC") || Is(in[i], "NULLS") ||
                                                     Is(in[i], "FIRST") || Is(in[i], "LAST"))) {
                    order.back().desc = order.back().desc || Is(in[i], "DESC");
                    out.push_back(in[i++]);
                }
                if (i < in.size() && IsOp(in[i], ",")) { out.push_back(in[i++]); continue; }
                break;
            }
        };
        if (i + 1 < in.size() && Is(in[i], "PARTITION") && Is(in[i + 1], "BY")) {
            out.push_back(in[i++]);
            out.push_back(in[i++]);
            list(false);
        }
        if (i + 1 < in.size() && Is(in[i], "ORDER") && Is(in[i + 1], "BY")) {
            out.push_back(in[i++]);
            out.push_back(in[i++]);
            list(true);
        }
        if (i < in.size() && !(Is(in[i], "ROWS") || Is(in[i], "RANGE"))) throw Unsupported{"janela"};
        if (i < in.size()) Frame(Slice(in, i, in.size() - 1), order, out);
        out.push_back(Op(")"));
        return out;
    }
    struct OrderKey {
        size_t at, end;  // its text in the OVER being written
        bool desc;
        NodeP key;
    };
    // ROWS|RANGE [BETWEEN] bound [AND bound], added to `out`. A RANGE offset over a date counts days
    // (INTERVAL 'n' DAY TO SECOND or a number) or months (INTERVAL 'n' YEAR TO MONTH): the order key
    // becomes ora_frame_key's whole seconds or months, where every such offset is an exact whole number.
    void Frame(const Toks& f, std::vector<OrderKey>& order, Toks& out) {
        struct Bound {
            size_t a, b;  // the offset's tokens
            bool preceding;
        };
        std::vector<Bound> bounds;
        bool interval = false;
        for (size_t k = 1, start = 1; k < f.size(); ++k) {
            interval = interval || Is(f[k], "INTERVAL");
            if (Is(f[k], "BETWEEN") || Is(f[k], "AND")) start = k + 1;
            else if ((Is(f[k], "PRECEDING") || Is(f[k], "FOLLOWING")) && !(k == start + 1 && Is(f[start], "UNBOUNDED")))
                bounds.push_back(Bound{start, k, Is(f[k], "PRECEDING")});
        }
        if (!Is(f[0], "RANGE") || bounds.empty()) {
            if (interval) throw Unsupported{"janela com INTERVAL"};
            Append(out, f);
            return;
        }
        // Oracle measures a RANGE offset from one order key, of a number or a date
        if (order.empty()) throw DatabaseError("ORA-30485: missing ORDER BY expression in the window clause", 30485);
        if (order.size() != 1)
            throw DatabaseError("ORA-30486: invalid window aggregation group in the window clause", 30486);
        OrderKey& key = order[0];
        Ty ty = key.key->ty;
        if (interval && (ty == Ty::Number || ty == Ty::Text))
            throw DatabaseError("ORA-30081: invalid data type for datetime/interval arithmetic", 30081);
        if (ty == Ty::Text) throw DatabaseError("ORA-00902: invalid datatype", 902);
        // the bounds with these offsets, and the order key (`written`, its text) as `wrapped`
        const Toks written(out.begin() + static_cast<long>(key.at), out.begin() + static_cast<long>(key.end));
        auto write = [&](const std::vector<Toks>& offsets, Toks wrapped) {
            size_t from = 0;
            for (size_t k = 0; k < bounds.size(); ++k) {
                Append(out, Slice(f, from, bounds[k].a - 1));
                Append(out, offsets[k]);
                from = bounds[k].b;
            }
            Append(out, Slice(f, from, f.size() - 1));
            wrapped[0].space = written[0].space;
            out.erase(out.begin() + static_cast<long>(key.at), out.begin() + static_cast<long>(key.end));
            out.insert(out.begin() + static_cast<long>(key.at), wrapped.begin(), wrapped.end());
        };
        auto literal = [&](const Bound& b) { return b.b == b.a + 1 && f[b.a].kind == TokKind::Number; };
        if (!interval && ty != Ty::Date) {
            // A number's literal offsets: the key and the offsets scaled to whole numbers at the
            // offsets' decimals (6 at least for a key with fractions), where the engine's subtraction is exact.
            bool literals = ty == Ty::Number && std::all_of(bounds.begin(), bounds.end(), literal);
            FieldType num = key.key->num;
            int places = num == FieldType::Integer || num == FieldType::LargeInt ? 0 : 6;
            auto scaled = [&places](const Token& t) { return rtl::Round15(std::strtod(t.text.c_str(), nullptr) * std::pow(10.0, places)); };
            for (const Bound& b : bounds)
                while (literals && places < 15 && scaled(f[b.a]) != std::floor(scaled(f[b.a]))) ++places;
            std::vector<Toks> offsets;
            for (const Bound& b : bounds)
                if (literals && scaled(f[b.a]) < 9e15)
                    offsets.push_back({Tk(TokKind::Number, std::to_string(static_cast<long long>(std::floor(scaled(f[b.a])))), f[b.a].space)});
            if (offsets.size() != bounds.size()) {  // as written
                Append(out, f);
                return;
            }
            Toks t = Wrap("ora_frame_num", written);
            t.insert(t.end() - 1, Op(","));
            t.insert(t.end() - 1, Tk(TokKind::Number, std::to_string(places)));
            write(offsets, t);
            return;
        }
        // each offset in seconds or in months, at the whole unit a date holds
        std::vector<Toks> offsets;
        std::vector<long long> months;  // signed, as the bound moves the date; 0 for a bound in seconds
        bool inMonths = false, inSeconds = false;
        for (const Bound& b : bounds) {
            double amount = 0;
            bool ofMonths = false;
            if (Is(f[b.a], "INTERVAL")) {
                ofMonths = ReadInterval(f, b.a, b.b, amount);
            } else if (literal(b)) {
                amount = rtl::Round15(std::strtod(f[b.a].text.c_str(), nullptr) * 86400.0);
            } else {
                throw Unsupported{"janela de datas com deslocamento que não é um literal"};
            }
            (ofMonths ? inMonths : inSeconds) = true;
            // past every date's distance from another, as Oracle's date - offset would be
            if (!(amount < 9e15)) throw DatabaseError("ORA-01841: (full) year must be between -4713 and +9999, and not be 0", 1841);
            long long whole = static_cast<long long>(std::floor(amount));
            offsets.push_back({Tk(TokKind::Number, std::to_string(ofMonths ? whole * kMonthKey : whole), f[b.a].space)});
            months.push_back(ofMonths ? (b.preceding != key.desc ? -whole : whole) : 0);
        }
        if (inMonths && inSeconds) throw Unsupported{"janela com INTERVAL de meses e de dias"};
        // a bind as the key reads as a date
        Toks wrapped = Wrap("ora_frame_key", BindLike(*key.key) ? Wrap("ora_date", written) : written);
        if (inMonths)
            for (size_t k = 0; k < 2; ++k) {
                wrapped.insert(wrapped.end() - 1, Op(","));
                wrapped.insert(wrapped.end() - 1, k < months.size() && months[k] ? Tk(TokKind::Number, std::to_string(months[k]))
                                                                                  : Id("NULL"));
            }
        write(offsets, wrapped);
    }
};

// The top-level ranges [a, b) of t between commas.
std::vector<std::pair<size_t, size_t>> Commas(const Toks& t, size_t a, size_t b) {
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0;
    size_t s = a;
    for (size_t i = a; i < b; ++i) {
        if (IsOp(t[i], "(")) ++depth;
        if (IsOp(t[i], ")")) --depth;
        if (depth == 0 && IsOp(t[i], ",")) {
            parts.emplace_back(s, i);
            s = i + 1;
        }
    }
    if (b > s || !parts.empty()) parts.emplace_back(s, b);
    return parts;
}

// The name Oracle gives a select-list expression without an alias: its text as written, in upper
// case and without white space ("COUNT(*)", "NOTA.VALOR*2"), so a caller finds the column by it.
std::string Heading(const Toks& item) {
    std::string h;
    for (const auto& k : item) h += Upper(k.replaced ? k.written : k.text);
    return h;
}

// A heading as an alias the engine keeps letter for letter.
Token HeadingAlias(const std::string& heading) {
    std::string q = "\"";
    for (char ch : heading) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return Tk(TokKind::QIdent, q + "\"");
}

Col ColumnOf(const Node& n, std::string name, bool quoted) {
    Col c;
    c.name = std::move(name);
    c.quoted = quoted;
    c.ty = n.ty;
    c.num = n.num;
    if (c.ty == Ty::Date) return c;
    // ":data_final + 0.99999" is a date when the parameter is bound to one, ":d - :e" is not:
    // each combination of date-bound parameters is typed once, here.
    std::vector<int> binds;
    Binds(n, binds);
    if (binds.empty() || binds.size() > 8) return c;
    for (uint32_t mask = 1; mask < (1u << binds.size()); ++mask) {
        std::vector<int> dates;
        for (size_t k = 0; k < binds.size(); ++k)
            if (mask & (1u << k)) dates.push_back(binds[k]);
        if (TypeOf(n, &dates) == Ty::Date) c.dateMasks.push_back(mask);
    }
    if (!c.dateMasks.empty()) c.dateIfParams = binds;
    return c;
}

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

bool IsJoinWord(const Token& k) {
    return Is(k, "JOIN") || Is(k, "INNER") || Is(k, "LEFT") || Is(k, "RIGHT") || Is(k, "FULL") || Is(k, "OUTER") ||
           Is(k, "CROSS") || Is(k, "NATURAL");
}

Toks Reader::From(const Toks& t, const Scope* outer, const Ctes& ctes, Scope& scope) {
    // Sources first (the ON conditions are read once every source is known).
    std::vector<std::variant<Toks, std::pair<size_t, size_t>>> pieces;
    size_t k = 0;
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
        if (p + 1 < t.size() && (Is(t[p], "PIVOT") || Is(t[p], "UNPIVOT")) &&
            (IsOp(t[p + 1], "(") || Is(t[p + 1], "XML") || Is(t[p + 1], "INCLUDE") || Is(t[p + 1], "EXCLUDE")))
            return p;
        return t.size();
    };
    auto pivoted = [&](size_t start, size_t p, Toks& out, Source& s) {
        size_t open = p + 1;
        while (open < t.size() && !IsOp(t[open], "(")) ++open;
        if (open == t.size()) throw DatabaseError("ORA-00906: missing left parenthesis", 906);
        size_t close = MatchParen(t, open);
        Toks source = Slice(t, start, p - 1), words = Slice(t, p, open - 1), clause = Slice(t, open + 1, close - 1);
        QueryText q = Query(Is(t[p], "PIVOT") ? Pivot(source, words, clause, outer, ctes)
                                              : Unpivot(source, words, clause, outer, ctes),
                            outer, ctes);
        out = {Tk(TokKind::Op, "(", t[start].space)};
        Append(out, q.toks);
        out.push_back(Op(")"));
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
            if (size_t p = pivotAt(close + 1); p < t.size()) {
                Source s;
                pivoted(k, p, out, s);
                aliasAt(s, out);
                scope.sources.push_back(std::move(s));
                pieces.emplace_back(std::move(out));
                continue;
            }
            if (!(k + 1 < t.size() && (Is(t[k + 1], "SELECT") || Is(t[k + 1], "WITH")))) {
                // a join in parentheses: its sources join the block's scope, its text stays grouped
                if (close + 1 < t.size() && IsName(t[close + 1]) && !IsReserved(t[close + 1]) && !IsJoinWord(t[close + 1]))
                    throw Unsupported{"fonte entre parênteses com apelido"};
                if (close == k + 1) throw DatabaseError("ORA-00903: invalid table name", 903);
                out.push_back(x);
                Append(out, From(Slice(t, k + 1, close - 1), outer, ctes, scope));
                out.push_back(t[close]);
                k = close + 1;
                pieces.emplace_back(std::move(out));
                continue;
            }
            QueryText q = Query(Slice(t, k + 1, close - 1), outer, ctes);
            out.push_back(x);
            Append(out, q.toks);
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
            continue;
        } else if (Is(x, "USING")) {
            out.push_back(x);
            ++k;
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
            if (k < t.size() && IsOp(t[k], "(")) {  // a table function
                size_t close = MatchParen(t, k);
                Toks args = Slice(t, k + 1, close - 1);
                out.push_back(t[k]);
                for (auto [a, b] : Commas(args, 0, args.size())) {
                    if (a) out.push_back(args[a - 1]);
                    Toks one = Slice(args, a, b - 1);
                    Expr e(*this, one, outer, ctes);
                    Append(out, Emit(*e.Whole()));
                }
                out.push_back(t[close]);
                k = close + 1;
            } else {
                s.cols = TableCols(table, ctes, s.known);
            }
            size_t dot = table.rfind('.');
            s.alias = Upper(dot == std::string::npos ? table : table.substr(dot + 1));
            if (size_t p = pivotAt(k); p < t.size()) pivoted(start, p, out, s);
            aliasAt(s, out);
            scope.sources.push_back(std::move(s));
        } else {
            throw Unsupported{"fonte"};
        }
        pieces.emplace_back(std::move(out));
    }
    Toks out;
    for (auto& p : pieces) {
        if (auto* toks = std::get_if<Toks>(&p)) {
            Append(out, *toks);
        } else {
            auto [a, b] = std::get<std::pair<size_t, size_t>>(p);
            Toks cond = Slice(t, a, b - 1);
            Expr e(*this, cond, &scope, ctes);
            Append(out, Emit(*e.Whole()));
        }
    }
    return out;
}

const std::set<std::string>& AggregateNames() {
    static const std::set<std::string> s = {"SUM", "AVG", "COUNT", "MIN", "MAX", "STDDEV", "VARIANCE", "STDDEV_POP", "STDDEV_SAMP",
                                            "VAR_POP", "VAR_SAMP", "LISTAGG", "ORA_KEEP", "ORA_WITHIN"};
    return s;
}
bool IsAggregate(const Node& n) {
    // MAX and MIN of several arguments are GREATEST and LEAST
    return n.k == K::Call && n.over.empty() && AggregateNames().count(n.op) > 0 &&
           (n.kids.size() <= 1 || (n.op != "MAX" && n.op != "MIN"));
}
bool HasAggregate(const Node& n) {
    if (IsAggregate(n)) return true;
    for (const auto& k : n.kids)
        if (k && HasAggregate(*k)) return true;
    return false;
}
std::string LastName(const Node& column) { return Upper(NamePart(column.toks.back())); }
// Whether two expressions are the same as written (a column by its name, with or without qualifier).
bool Same(const Node& a, const Node& b) {
    if (a.k != b.k || a.op != b.op || a.kids.size() != b.kids.size() || a.neg != b.neg || a.star != b.star) return false;
    if (a.k == K::Column) return LastName(a) == LastName(b);
    if (a.toks.size() != b.toks.size()) return false;
    for (size_t i = 0; i < a.toks.size(); ++i)
        if (Upper(a.toks[i].text) != Upper(b.toks[i].text)) return false;
    for (size_t i = 0; i < a.kids.size(); ++i)
        if (!a.kids[i] != !b.kids[i] || (a.kids[i] && !Same(*a.kids[i], *b.kids[i]))) return false;
    return true;
}
bool Found(const Scope& scope, const Node& column) {
    std::string name = LastName(column);
    for (const auto& src : scope.sources)
        for (const auto& c : src.cols)
            if (Upper(c.name) == name) return true;
    return false;
}
bool AllKnown(const Scope* s) {
    for (; s; s = s->outer)
        for (const auto& src : s->sources)
            if (!src.known) return false;
    return true;
}
// A column of the block's own sources outside every aggregate and every GROUP BY expression.
const Node* Ungrouped(const Node& n, const std::vector<NodeP>& groups, const Scope& scope) {
    for (const auto& g : groups)
        if (Same(n, *g)) return nullptr;
    if (IsAggregate(n) || n.k == K::Subquery || n.k == K::Exists) return nullptr;
    if (n.k == K::Column) {
        if (n.toks.size() == 1 && Upper(n.toks[0].text) == "ROWNUM") return nullptr;
        return Found(scope, n) ? &n : nullptr;
    }
    for (const auto& k : n.kids)
        if (k)
            if (const Node* u = Ungrouped(*k, groups, scope)) return u;
    return nullptr;
}
// A bare name in WHERE or GROUP BY that no source has but the select list names: Oracle does not
// read select-list aliases there.
void NoAliases(const Node& n, const Scope& scope, const std::vector<Col>& cols) {
    if (n.k == K::Column && n.toks.size() == 1 && !Found(scope, n)) {
        std::string name = LastName(n);
        for (const auto& c : cols)
            if (Upper(c.name) == name) throw DatabaseError("ORA-00904: \"" + name + "\": invalid identifier", 904);
    }
    for (const auto& k : n.kids)
        if (k) NoAliases(*k, scope, cols);
}

bool NestedAggregate(const Node& n) {
    if (IsAggregate(n)) {
        for (const auto& k : n.kids)
            if (k && HasAggregate(*k)) return true;
        return false;
    }
    for (const auto& k : n.kids)
        if (k && NestedAggregate(*k)) return true;
    return false;
}
// Moves the aggregates inside an outer aggregate into the inner select list as ora_gN, leaving a
// column of that name in their place.
void LiftInner(Node& n, Toks& inner, int& count, bool insideAggregate) {
    insideAggregate = insideAggregate || IsAggregate(n);
    for (auto& k : n.kids) {
        if (!k) continue;
        if (insideAggregate && IsAggregate(*k)) {
            std::string name = "ora_g" + std::to_string(++count);
            if (count > 1) inner.push_back(Op(","));
            Append(inner, Emit(*k));
            inner.push_back(Id(name.c_str()));
            NodeP c = std::make_unique<Node>();
            c->k = K::Column;
            c->toks = {Id(name.c_str())};
            c->ty = k->ty;
            k = std::move(c);
            continue;
        }
        LiftInner(*k, inner, count, insideAggregate);
    }
}

// Calls `at(i)` for each word of a query block at the block's own level (outside parentheses),
// from its second token; the GROUP of WITHIN GROUP starts no clause.
template <class At>
void EachBlockWord(const Toks& t, At at) {
    int depth = 0;
    for (size_t i = 1; i < t.size(); ++i) {
        if (IsOp(t[i], "(")) ++depth;
        if (IsOp(t[i], ")")) --depth;
        if (depth != 0 || t[i].kind != TokKind::Ident) continue;
        if (Is(t[i], "GROUP") && Is(t[i - 1], "WITHIN")) continue;
        at(i);
    }
}

// Where the clause that starts at `at` ends: at the next clause start, or the block's end.
size_t ClauseEnd(const std::vector<size_t>& starts, size_t at, size_t end) {
    for (size_t s : starts)
        if (s > at && s < end) end = s;
    return end;
}

// A hierarchy over a join is built over the joined rows: the FROM's joins and the WHERE conjuncts
// that name two sources become one inline view, ora_j, whose columns keep their
// names where one source alone has them (ora_jN where two do); the rest of the block reads that
// view, each alias.col turned into its column, and the other conjuncts filter the built rows.
Toks Reader::OverJoin(const Toks& t, const std::vector<size_t>& starts, const Scope* outer, const Ctes& ctes) {
    size_t fromAt = t.size(), whereAt = t.size();
    for (size_t s : starts) {
        if (Is(t[s], "FROM") && fromAt == t.size()) fromAt = s;
        if (Is(t[s], "WHERE") && whereAt == t.size()) whereAt = s;
    }
    Toks source = Slice(t, fromAt + 1, ClauseEnd(starts, fromAt, t.size()) - 1);
    Scope probe;
    {
        size_t kept = g_textBinds.list ? g_textBinds.list->size() : 0;
        From(source, outer, ctes, probe);
        if (g_textBinds.list) g_textBinds.list->resize(kept);
    }
    std::map<std::string, int> owners;  // how many sources have a column of each name
    for (const auto& src : probe.sources) {
        if (!src.known || src.alias.empty()) throw Unsupported{"CONNECT BY de uma junção com fonte desconhecida"};
        for (const auto& c : src.cols) ++owners[Upper(c.name)];
    }
    std::vector<std::vector<std::string>> names(probe.sources.size());
    int n = 0;
    for (size_t si = 0; si < probe.sources.size(); ++si)
        for (const auto& c : probe.sources[si].cols) {
            ++n;
            names[si].push_back(owners[Upper(c.name)] > 1 ? "ora_j" + std::to_string(n) : c.name);
        }
    auto nameTok = [](const std::string& name, bool space) {
        bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char ch) {
            return std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)) || ch == '_';
        });
        return name.rfind("ora_j", 0) == 0 || plain ? Tk(TokKind::Ident, name, space) : Tk(TokKind::QIdent, "\"" + name + "\"", space);
    };
    auto sourceOf = [&](const Token& q) {
        std::string a = NamePart(q);
        if (size_t dot = a.rfind('.'); dot != std::string::npos) a = a.substr(dot + 1);
        for (size_t si = 0; si < probe.sources.size(); ++si)
            if (Upper(probe.sources[si].alias) == Upper(a)) return static_cast<int>(si);
        return -1;
    };
    auto colOf = [&](int si, const Token& c) {
        const auto& cs = probe.sources[static_cast<size_t>(si)].cols;
        for (size_t ci = 0; ci < cs.size(); ++ci)
            if (Upper(cs[ci].name) == Upper(NamePart(c))) return static_cast<int>(ci);
        return -1;
    };
    auto viewColumn = [&](int si, int ci, bool space) {
        return Toks{Tk(TokKind::Ident, "ora_j", space), Tk(TokKind::Op, ".", false),
                    nameTok(names[static_cast<size_t>(si)][static_cast<size_t>(ci)], false)};
    };
    // x[i] as a name after an expression (an alias), not a column
    auto aliasAt = [&](const Toks& x, size_t i) {
        if (i == 0) return false;
        const Token& p = x[i - 1];
        if (Is(p, "AS") || Is(p, "END") || IsOp(p, ")") || p.kind == TokKind::Number || p.kind == TokKind::String || p.kind == TokKind::QIdent)
            return true;
        return p.kind == TokKind::Ident && !IsReserved(p) && !Is(p, "PRIOR") && !Is(p, "CONNECT_BY_ROOT") && !Is(p, "NOCYCLE") &&
               !Is(p, "SIBLINGS") && !Is(p, "UNIQUE");
    };
    // alias.col to the view's column; a bare name two sources have is ambiguous (outside subqueries,
    // and but in ORDER BY, where it may name a select-list column)
    auto rewrite = [&](const Toks& x) {
        const bool order = !x.empty() && Is(x[0], "ORDER");
        Toks out;
        std::vector<bool> subquery;
        for (size_t i = 0; i < x.size(); ++i) {
            const Token& k = x[i];
            if (IsOp(k, "(")) subquery.push_back(i + 1 < x.size() && (Is(x[i + 1], "SELECT") || Is(x[i + 1], "WITH")));
            if (IsOp(k, ")") && !subquery.empty()) subquery.pop_back();
            bool after = i > 0 && IsOp(x[i - 1], ".");
            if (!after && IsName(k) && i + 2 < x.size() && IsOp(x[i + 1], ".") && IsName(x[i + 2]) &&
                !(i + 3 < x.size() && IsOp(x[i + 3], "("))) {
                if (int si = sourceOf(k); si >= 0) {
                    int ci = colOf(si, x[i + 2]);
                    if (ci < 0)
                        throw DatabaseError("ORA-00904: \"" + Upper(NamePart(k)) + "\".\"" + Upper(NamePart(x[i + 2])) + "\": invalid identifier", 904);
                    Append(out, viewColumn(si, ci, k.space));
                    i += 2;
                    continue;
                }
            }
            bool inSubquery = std::find(subquery.begin(), subquery.end(), true) != subquery.end();
            if (!after && !inSubquery && !order && IsName(k) && !IsReserved(k) && !(i + 1 < x.size() && (IsOp(x[i + 1], "(") || IsOp(x[i + 1], "."))) &&
                !aliasAt(x, i) && owners.count(Upper(NamePart(k))) && owners[Upper(NamePart(k))] > 1)
                throw DatabaseError("ORA-00918: column ambiguously defined", 918);
            out.push_back(k);
        }
        return out;
    };

    Toks q{t[0]};
    Toks list = Slice(t, 1, fromAt - 1);
    auto items = Commas(list, 0, list.size());
    for (size_t k = 0; k < items.size(); ++k) {
        auto [a, b] = items[k];
        if (k) q.push_back(Op(","));
        Toks item = Slice(list, a, b - 1);
        int only = item.size() == 3 && IsName(item[0]) && IsOp(item[1], ".") && IsOp(item[2], "*") ? sourceOf(item[0]) : -1;
        if ((item.size() == 1 && IsOp(item[0], "*")) || only >= 0) {
            // a star is the columns of every source (or of one), under their own names
            bool first = true;
            for (size_t si = 0; si < probe.sources.size(); ++si) {
                if (only >= 0 && static_cast<int>(si) != only) continue;
                for (size_t ci = 0; ci < probe.sources[si].cols.size(); ++ci) {
                    if (!first) q.push_back(Op(","));
                    first = false;
                    Append(q, viewColumn(static_cast<int>(si), static_cast<int>(ci), true));
                    if (names[si][ci] != probe.sources[si].cols[ci].name) q.push_back(nameTok(probe.sources[si].cols[ci].name, true));
                }
            }
            continue;
        }
        Append(q, rewrite(item));
        // a column the view renames keeps its heading
        if (item.size() == 3 && IsName(item[0]) && IsOp(item[1], ".") && IsName(item[2]))
            if (int si = sourceOf(item[0]); si >= 0) {
                int ci = colOf(si, item[2]);
                if (names[static_cast<size_t>(si)][static_cast<size_t>(ci)] != probe.sources[static_cast<size_t>(si)].cols[static_cast<size_t>(ci)].name)
                    q.push_back(nameTok(probe.sources[static_cast<size_t>(si)].cols[static_cast<size_t>(ci)].name, true));
            }
    }

    // the WHERE conjuncts: those that join two sources go into the view, the others read the built rows
    std::vector<Toks> joins, filters;
    if (whereAt < t.size()) {
        Toks w = Slice(t, whereAt + 1, ClauseEnd(starts, whereAt, t.size()) - 1);
        std::vector<Toks> conjuncts(1);
        int depth = 0, between = 0;
        bool anyOr = false;
        for (const auto& k : w) {
            if (IsOp(k, "(")) ++depth;
            if (IsOp(k, ")")) --depth;
            if (depth == 0 && Is(k, "OR")) anyOr = true;
            if (depth == 0 && Is(k, "BETWEEN")) ++between;
            if (depth == 0 && Is(k, "AND")) {
                if (between > 0) {
                    --between;
                } else {
                    conjuncts.emplace_back();
                    continue;
                }
            }
            conjuncts.back().push_back(k);
        }
        if (anyOr) conjuncts = {w};
        for (auto& c : conjuncts) {
            if (c.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            bool built = false;
            std::set<int> named;
            for (size_t i = 0; i < c.size(); ++i) {
                const Token& k = c[i];
                if (Is(k, "LEVEL") || Is(k, "PRIOR") || Is(k, "ROWNUM") || Is(k, "SELECT") || Is(k, "CONNECT_BY_ROOT") ||
                    Is(k, "CONNECT_BY_ISLEAF") || Is(k, "CONNECT_BY_ISCYCLE") || Is(k, "SYS_CONNECT_BY_PATH"))
                    built = true;
                bool after = i > 0 && IsOp(c[i - 1], ".");
                if (after || !IsName(k) || IsReserved(k) || (i + 1 < c.size() && IsOp(c[i + 1], "("))) continue;
                if (i + 2 < c.size() && IsOp(c[i + 1], ".")) {
                    if (int si = sourceOf(k); si >= 0) named.insert(si);
                    continue;
                }
                for (size_t si = 0; si < probe.sources.size(); ++si)
                    if (colOf(static_cast<int>(si), k) >= 0) named.insert(static_cast<int>(si));
            }
            if (!built && named.size() >= 2) joins.push_back(c);
            else filters.push_back(rewrite(c));
        }
    }
    Append(q, {Id("FROM"), Op("("), Id("SELECT")});
    for (size_t si = 0; si < probe.sources.size(); ++si)
        for (size_t ci = 0; ci < probe.sources[si].cols.size(); ++ci) {
            if (si || ci) q.push_back(Op(","));
            Append(q, {Id(probe.sources[si].alias), Tk(TokKind::Op, ".", false), nameTok(probe.sources[si].cols[ci].name, false),
                       nameTok(names[si][ci], true)});
        }
    q.push_back(Id("FROM"));
    Append(q, source);
    for (size_t k = 0; k < joins.size(); ++k) {
        q.push_back(Id(k ? "AND" : "WHERE"));
        Append(q, joins[k]);
    }
    Append(q, {Op(")"), Id("ora_j")});
    for (size_t k = 0; k < filters.size(); ++k) {
        q.push_back(Id(k ? "AND" : "WHERE"));
        Append(q, filters[k]);
    }
    for (size_t s : starts)
        if (s != fromAt && s != whereAt) Append(q, rewrite(Slice(t, s, ClauseEnd(starts, s, t.size()) - 1)));
    return q;
}

// A hierarchical query (START WITH ... CONNECT BY ...) over one source: its rows are built by a
// recursive named query, roots first (LEVEL 1), each step joining the rows whose condition holds
// with PRIOR read on the parent; a path of the PRIOR values finds loops (ORA-01436) and sorts the
// rows parent before children, as Oracle returns them. WHERE, GROUP BY and ORDER BY then read
// the built rows.
QueryText Reader::Hierarchical(const Toks& t, const Scope* outer, const Ctes& ctes,
                               const std::vector<std::pair<std::string, std::string>>* fit) {
    // clause ranges at the block's level
    size_t fromAt = t.size(), startAt = t.size(), connectAt = t.size(), siblingsAt = t.size();
    std::vector<size_t> starts;
    EachBlockWord(t, [&](size_t i) {
        if (Is(t[i], "START") && i + 1 < t.size() && Is(t[i + 1], "WITH")) startAt = i;
        else if (Is(t[i], "CONNECT") && i + 1 < t.size() && Is(t[i + 1], "BY")) connectAt = i;
        else if (Is(t[i], "ORDER") && i + 2 < t.size() && Is(t[i + 1], "SIBLINGS") && Is(t[i + 2], "BY")) siblingsAt = i;
        else if (!IsClauseWord(t[i])) return;
        if (Is(t[i], "FROM") && fromAt == t.size()) fromAt = i;
        starts.push_back(i);
    });
    auto endOf = [&](size_t at) { return ClauseEnd(starts, at, t.size()); };
    if (fromAt == t.size() || connectAt == t.size()) throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
    // the one source, and the alias its columns are read by
    Toks source = Slice(t, fromAt + 1, endOf(fromAt) - 1);
    int depth = 0;
    for (const auto& k : source) {
        if (IsOp(k, "(")) ++depth;
        if (IsOp(k, ")")) --depth;
        if (depth == 0 && (IsOp(k, ",") || IsJoinWord(k))) {
            Nest nest;
            return Hierarchical(OverJoin(t, starts, outer, ctes), outer, ctes, fit);
        }
    }
    if (source.empty()) throw DatabaseError("ORA-00903: invalid table name", 903);
    std::string alias;
    Toks bare = source;  // the source without its alias
    if (source.size() >= 2 && IsName(source.back()) && !IsReserved(source.back()) && !IsOp(source[source.size() - 2], ".")) {
        alias = NamePart(source.back());
        bare.pop_back();
        if (!bare.empty() && Is(bare.back(), "AS")) bare.pop_back();
    } else if (source.size() == 1 && IsName(source[0])) {
        std::string table = NamePart(source[0]);
        size_t dot = table.rfind('.');
        alias = dot == std::string::npos ? table : table.substr(dot + 1);
    } else {
        alias = "ora_s";
    }
    Scope probe;
    {
        // the source's columns (its text is read again below: binds it reads as text are kept once)
        size_t kept = g_textBinds.list ? g_textBinds.list->size() : 0;
        From(source, outer, ctes, probe);
        if (g_textBinds.list) g_textBinds.list->resize(kept);
    }
    if (probe.sources.size() != 1 || !probe.sources[0].known) throw Unsupported{"CONNECT BY de fonte desconhecida"};
    std::vector<Col> cols = probe.sources[0].cols;
    // the built rows' own columns beside the source's
    for (const auto& c : cols) {
        std::string n = Upper(c.name);
        if (n == "ORA_LEVEL" || n == "ORA_PATH" || n == "ORA_PARENT" || n == "ORA_LEAF" || n == "ORA_CYCLE" || n == "ORA_RANK" ||
            n == "ORA_SORT" || n.rfind("ORA_ROOT_", 0) == 0 || n.rfind("ORA_SPATH_", 0) == 0)
            throw Unsupported{"CONNECT BY sobre uma coluna " + n};
    }

    // CONNECT BY [NOCYCLE] condition: PRIOR x is the parent's x, LEVEL the child's level
    size_t c0 = connectAt + 2, c1 = endOf(connectAt);
    bool nocycle = c0 < c1 && Is(t[c0], "NOCYCLE");
    if (nocycle) ++c0;
    if (c0 >= c1) throw DatabaseError("ORA-00936: missing expression", 936);
    // START WITH and CONNECT BY read the rows being built: the root's and the path's values, and
    // whether a row is a leaf, are only known once a row is built (Oracle's refusals)
    auto refuseBuilt = [&](size_t a, size_t b) {
        for (size_t i = a; i < b; ++i) {
            if (Is(t[i], "CONNECT_BY_ROOT"))
                throw DatabaseError("ORA-30007: CONNECT BY ROOT operator is not supported in the START WITH or in the CONNECT BY condition", 30007);
            if (Is(t[i], "SYS_CONNECT_BY_PATH")) throw DatabaseError("ORA-30002: SYS_CONNECT_BY_PATH function is not allowed here", 30002);
            if (Is(t[i], "CONNECT_BY_ISLEAF") || Is(t[i], "CONNECT_BY_ISCYCLE"))
                throw DatabaseError("ORA-00976: Specified pseudocolumn or operator not allowed here.", 976);
        }
    };
    if (startAt < t.size()) refuseBuilt(startAt, endOf(startAt));
    refuseBuilt(c0, c1);
    Toks cond;
    Toks keys;  // the PRIOR columns, read on the child row: what makes a row its own ancestor
    for (size_t i = c0; i < c1; ++i) {
        if (Is(t[i], "PRIOR")) {
            size_t j = i + 1;
            if (j >= c1) throw DatabaseError("ORA-00936: missing expression", 936);
            if (IsOp(t[j], "(") || (j + 1 < c1 && IsName(t[j]) && IsOp(t[j + 1], "("))) {
                // PRIOR (expr) or PRIOR f(...): the expression read on the parent row
                size_t close = MatchParen(t, IsOp(t[j], "(") ? j : j + 1);
                if (close >= c1) throw DatabaseError("ORA-00907: missing right parenthesis", 907);
                Toks onParent, onChild;
                for (size_t k = j; k <= close; ++k) {
                    bool qualified = k + 2 <= close && IsName(t[k]) && IsOp(t[k + 1], ".") && IsName(t[k + 2]);
                    if (qualified && k + 3 <= close && IsOp(t[k + 3], "(")) throw Unsupported{"PRIOR de uma expressão"};
                    if (qualified && Upper(NamePart(t[k])) != Upper(alias))
                        throw DatabaseError("ORA-00904: \"" + Upper(NamePart(t[k])) + "\".\"" + Upper(NamePart(t[k + 2])) +
                                                "\": invalid identifier", 904);
                    if (qualified) k += 2;
                    bool column = t[k].kind == TokKind::Ident && !IsReserved(t[k]) && !(k + 1 <= close && IsOp(t[k + 1], "(")) &&
                                  std::any_of(cols.begin(), cols.end(), [&](const Col& c) { return Upper(c.name) == Upper(t[k].text); });
                    if (Is(t[k], "PRIOR") || Is(t[k], "LEVEL")) throw Unsupported{"PRIOR de uma expressão"};
                    if (!column) {
                        if (qualified) throw DatabaseError("ORA-00904: \"" + Upper(NamePart(t[k])) + "\": invalid identifier", 904);
                        onParent.push_back(t[k]);
                        onChild.push_back(t[k]);
                        continue;
                    }
                    Token col = t[k];
                    col.space = false;
                    Append(onParent, {Tk(TokKind::Ident, "ora_p", t[k - (qualified ? 2 : 0)].space), Tk(TokKind::Op, ".", false), col});
                    Append(onChild, {Tk(TokKind::Ident, alias, t[k - (qualified ? 2 : 0)].space), Tk(TokKind::Op, ".", false), col});
                }
                if (!onParent.empty()) onParent[0].space = t[i].space;
                Append(cond, onParent);
                keys.push_back(Op(","));
                Append(keys, onChild);
                i = close;
                continue;
            }
            if (!IsName(t[j])) throw Unsupported{"PRIOR de uma expressão"};
            if (j + 2 < c1 && IsOp(t[j + 1], ".") && IsName(t[j + 2])) {
                if (Upper(NamePart(t[j])) != Upper(alias))
                    throw DatabaseError("ORA-00904: \"" + Upper(NamePart(t[j])) + "\".\"" + Upper(NamePart(t[j + 2])) +
                                            "\": invalid identifier", 904);
                j += 2;
            }
            if (j + 1 < c1 && IsOp(t[j + 1], "(")) throw Unsupported{"PRIOR de uma expressão"};
            Token col = t[j];
            col.space = false;
            cond.push_back(Tk(TokKind::Ident, "ora_p", t[i].space));
            cond.push_back(Tk(TokKind::Op, ".", false));
            cond.push_back(col);
            keys.push_back(Op(","));
            keys.push_back(Id(alias));
            keys.push_back(Tk(TokKind::Op, ".", false));
            keys.push_back(col);
            i = j;
            continue;
        }
        if (Is(t[i], "LEVEL")) {
            Append(cond, {Tk(TokKind::Op, "(", t[i].space), Id("ora_p"), Tk(TokKind::Op, ".", false),
                          Tk(TokKind::Ident, "ora_level", false), Op("+"), Tk(TokKind::Number, "1"), Op(")")});
            continue;
        }
        // a bare column of the source is the child row's (the parent's columns are also in scope)
        bool bareColumn = t[i].kind == TokKind::Ident && !IsReserved(t[i]) && !(i > c0 && IsOp(t[i - 1], ".")) &&
                          !(i + 1 < c1 && (IsOp(t[i + 1], ".") || IsOp(t[i + 1], "(")));
        if (bareColumn && std::any_of(cols.begin(), cols.end(), [&](const Col& c) { return Upper(c.name) == Upper(t[i].text); })) {
            cond.push_back(Tk(TokKind::Ident, alias, t[i].space));
            cond.push_back(Tk(TokKind::Op, ".", false));
            Token col = t[i];
            col.space = false;
            cond.push_back(col);
            continue;
        }
        cond.push_back(t[i]);
    }
    // CONNECT_BY_ROOT x and SYS_CONNECT_BY_PATH(x, 'sep') are columns the built rows carry from
    // their root (the root's columns, or the path so far); CONNECT_BY_ISLEAF is read on the built rows (no row has this one as its parent)
    std::vector<Token> roots;                      // the source columns read on the root
    std::vector<std::pair<Toks, Token>> paths;     // value on the child row, separator
    bool leaf = false;
    bool cycle = false;  // CONNECT_BY_ISCYCLE: a row of the source that the condition joins is one of the row's own ancestors
    // the source's columns in x (col or alias.col), each replaced by what `as` makes of it
    auto eachColumn = [&](const Toks& x, auto as) {
        Toks out;
        for (size_t i = 0; i < x.size(); ++i) {
            bool after = i > 0 && IsOp(x[i - 1], ".");
            if (!after && i + 2 < x.size() && IsName(x[i]) && IsOp(x[i + 1], ".") && IsName(x[i + 2])) {
                if (Upper(NamePart(x[i])) != Upper(alias))
                    throw DatabaseError("ORA-00904: \"" + Upper(NamePart(x[i])) + "\".\"" + Upper(NamePart(x[i + 2])) +
                                            "\": invalid identifier", 904);
                std::string n = Upper(NamePart(x[i + 2]));
                if (std::none_of(cols.begin(), cols.end(), [&](const Col& c) { return Upper(c.name) == n; }))
                    throw DatabaseError("ORA-00904: \"" + Upper(NamePart(x[i])) + "\".\"" + n + "\": invalid identifier", 904);
                Token col = x[i + 2];
                col.space = false;
                Append(out, as(col, x[i].space));
                i += 2;
                continue;
            }
            bool bare = !after && IsName(x[i]) && !IsReserved(x[i]) && !(i + 1 < x.size() && (IsOp(x[i + 1], "(") || IsOp(x[i + 1], ".")));
            if (bare && std::any_of(cols.begin(), cols.end(), [&](const Col& c) { return Upper(c.name) == Upper(NamePart(x[i])); })) {
                Token col = x[i];
                col.space = false;
                Append(out, as(col, x[i].space));
                continue;
            }
            out.push_back(x[i]);
        }
        return out;
    };
    // the operand of CONNECT_BY_ROOT at x[i]: a column, a parenthesized expression or a call; its end in `next`
    auto operandAt = [&](const Toks& x, size_t i, size_t& next) -> Toks {
        if (i >= x.size()) throw DatabaseError("ORA-00936: missing expression", 936);
        size_t e = i;
        if (IsOp(x[i], "(")) e = MatchParen(x, i);
        else if (IsName(x[i]) && i + 1 < x.size() && IsOp(x[i + 1], "(")) e = MatchParen(x, i + 1);
        else if (IsName(x[i]) && i + 2 < x.size() && IsOp(x[i + 1], ".") && IsName(x[i + 2])) e = i + 2;
        else if (!IsName(x[i]) || IsReserved(x[i])) throw Unsupported{"CONNECT BY: valor que não é uma coluna"};
        next = e + 1;
        Toks operand = Slice(x, i, e);
        if ((operand.size() == 1 || (operand.size() == 3 && IsOp(operand[1], "."))) && eachColumn(operand, [](const Token&, bool) { return Toks{}; }).size() != 0)
            throw DatabaseError("ORA-00904: \"" + Upper(NamePart(operand.back())) + "\": invalid identifier", 904);
        return operand;
    };
    auto builtColumn = [&](const std::string& name, bool space) {
        return Toks{Tk(TokKind::Ident, alias, space), Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, name, false)};
    };
    auto childColumn = [&](const Token& col, bool space) { return Toks{Tk(TokKind::Ident, alias, space), Tk(TokKind::Op, ".", false), col}; };
    auto hier = [&](const Toks& x) {
        Toks out;
        for (size_t i = 0; i < x.size(); ++i) {
            if (Is(x[i], "CONNECT_BY_ISCYCLE")) {
                if (!nocycle)
                    throw DatabaseError("ORA-30930: NOCYCLE keyword is required with CONNECT_BY_ISCYCLE pseudocolumn", 30930);
                cycle = true;
                Append(out, builtColumn("ora_cycle", x[i].space));
            } else if (Is(x[i], "CONNECT_BY_ISLEAF")) {
                leaf = true;
                Append(out, builtColumn("ora_leaf", x[i].space));
            } else if (Is(x[i], "CONNECT_BY_ROOT")) {
                // the operand read on the root: each of its columns is carried from the root down
                size_t next = 0;
                Toks operand = operandAt(x, i + 1, next);
                Toks root = eachColumn(operand, [&](const Token& col, bool space) {
                    size_t k = 0;
                    while (k < roots.size() && Upper(NamePart(roots[k])) != Upper(NamePart(col))) ++k;
                    if (k == roots.size()) roots.push_back(col);
                    return builtColumn("ora_root_" + std::to_string(k), space);
                });
                if (!root.empty()) root[0].space = x[i].space;
                Append(out, root);
                i = next - 1;
            } else if (Is(x[i], "SYS_CONNECT_BY_PATH")) {
                if (i + 1 >= x.size() || !IsOp(x[i + 1], "(")) throw DatabaseError("ORA-00936: missing expression", 936);
                size_t close = MatchParen(x, i + 1);
                auto args = SplitArgs(x, i + 1, close);
                if (args.size() != 2) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
                if (args[0].empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                if (args[1].size() != 1 || args[1][0].kind != TokKind::String) throw Unsupported{"SYS_CONNECT_BY_PATH com separador que não é um literal"};
                for (const auto& k : args[0])
                    if (Is(k, "PRIOR") || Is(k, "LEVEL") || Is(k, "ROWNUM") || Is(k, "CONNECT_BY_ROOT") || Is(k, "SYS_CONNECT_BY_PATH") ||
                        Is(k, "CONNECT_BY_ISLEAF") || Is(k, "CONNECT_BY_ISCYCLE") || Is(k, "SELECT"))
                        throw Unsupported{"SYS_CONNECT_BY_PATH de " + Upper(k.text)};
                // the value is read on each row as it is built, its columns the child's
                Toks value{Op("(")};
                Append(value, eachColumn(args[0], childColumn));
                value.push_back(Op(")"));
                Append(out, builtColumn("ora_spath_" + std::to_string(paths.size()), x[i].space));
                paths.emplace_back(value, args[1][0]);
                i = close;
            } else {
                out.push_back(x[i]);
            }
        }
        return out;
    };
    // the rest of the block with LEVEL as the built rows' column
    auto levels = [&](Toks x) {
        for (auto& k : x)
            if (Is(k, "LEVEL")) k = Tk(TokKind::Ident, "ora_level", k.space);
        return x;
    };
    Toks q{t[0]};
    // a star is the source's columns, not the built rows' level and path
    Toks list = levels(Slice(t, 1, fromAt - 1));
    auto items = Commas(list, 0, list.size());
    for (size_t k = 0; k < items.size(); ++k) {
        auto [a, b] = items[k];
        if (k) q.push_back(Op(","));
        bool star = (b == a + 1 && IsOp(list[a], "*")) || (b == a + 3 && IsName(list[a]) && IsOp(list[a + 1], ".") && IsOp(list[a + 2], "*"));
        if (b == a + 1 && Is(list[a], "ORA_LEVEL")) {  // LEVEL alone keeps its name
            Append(q, {list[a], Tk(TokKind::QIdent, "\"LEVEL\"")});
            continue;
        }
        if (!star) {
            Toks item = Slice(list, a, b - 1);
            bool alone = (item.size() == 1 && (Is(item[0], "CONNECT_BY_ISLEAF") || Is(item[0], "CONNECT_BY_ISCYCLE"))) ||
                        (item.size() >= 2 && Is(item[0], "CONNECT_BY_ROOT") &&
                         (item.size() == 2 || (item.size() == 4 && IsOp(item[2], ".")))) ||
                        (item.size() >= 4 && Is(item[0], "SYS_CONNECT_BY_PATH") && IsOp(item[1], "(") &&
                         MatchParen(item, 1) == item.size() - 1);
            Append(q, hier(item));
            if (alone) q.push_back(HeadingAlias(Heading(item)));  // as a name without an alias gets it
            continue;
        }
        for (size_t c = 0; c < cols.size(); ++c) {
            if (c) q.push_back(Op(","));
            bool plain = std::all_of(cols[c].name.begin(), cols[c].name.end(), [](char ch) {
                return std::isupper(static_cast<unsigned char>(ch)) || std::isdigit(static_cast<unsigned char>(ch)) || ch == '_';
            });
            Append(q, {Id(alias), Tk(TokKind::Op, ".", false),
                       plain ? Tk(TokKind::Ident, cols[c].name, false) : Tk(TokKind::QIdent, "\"" + cols[c].name + "\"", false)});
        }
    }
    // WHERE and what follows, without START WITH and CONNECT BY
    Toks rest;
    for (size_t s : starts) {
        if (s == fromAt || s == startAt || s == connectAt || s == siblingsAt) continue;
        Append(rest, hier(levels(Slice(t, s, endOf(s) - 1))));
    }
    Toks anchor{Id("SELECT"), Id(alias), Tk(TokKind::Op, ".", false), Tk(TokKind::Op, "*", false), Op(","),
                Tk(TokKind::Number, "1"), Id("ora_level"), Op(","), Id("ora_hier_path"), Tk(TokKind::Op, "(", false),
                Id("NULL"), Op(","), Tk(TokKind::Number, "0")};
    Append(anchor, keys);
    Append(anchor, {Op(")"), Id("ora_path")});
    Toks extraStep;
    auto parent = [&](const std::string& name) { return Toks{Id("ora_p"), Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, name, false)}; };
    Toks siblings;  // ORDER SIBLINGS BY: the order of the rows of one parent
    if (siblingsAt < t.size()) {
        siblings = hier(levels(Slice(t, siblingsAt + 3, endOf(siblingsAt) - 1)));
        if (siblings.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    }
    // without PRIOR every row of a level is the child of every row of the level above: a row's
    // level is all that tells its parents, and the rows keep one path
    const bool parentPath = (leaf || !siblings.empty()) && !keys.empty();
    if (parentPath) {
        Append(anchor, {Op(","), Id("NULL"), Id("ora_parent")});
        extraStep.push_back(Op(","));
        Append(extraStep, parent("ora_path"));
    }
    for (size_t k = 0; k < roots.size(); ++k) {
        anchor.push_back(Op(","));
        Append(anchor, childColumn(roots[k], true));
        anchor.push_back(Id("ora_root_" + std::to_string(k)));
        extraStep.push_back(Op(","));
        Append(extraStep, parent("ora_root_" + std::to_string(k)));
    }
    for (size_t k = 0; k < paths.size(); ++k) {
        // each row's element, separator and value as its text, refused where the value holds the separator
        Toks element{paths[k].second, Op("||")};
        Append(element, paths[k].first);
        element.push_back(Op(","));
        element.push_back(paths[k].second);
        element = Wrap("ora_path_element", element);
        anchor.push_back(Op(","));
        Append(anchor, element);
        anchor.push_back(Id("ora_spath_" + std::to_string(k)));
        extraStep.push_back(Op(","));
        Append(extraStep, parent("ora_spath_" + std::to_string(k)));
        extraStep.push_back(Op("||"));
        Append(extraStep, element);
    }
    anchor.push_back(Id("FROM"));
    Append(anchor, bare);
    anchor.push_back(Id(alias));
    if (startAt < t.size()) {
        // a root's LEVEL is 1
        Toks start = Slice(t, startAt + 2, endOf(startAt) - 1);
        for (auto& k : start)
            if (Is(k, "LEVEL")) k = Tk(TokKind::Number, "1", k.space);
        anchor.push_back(Id("WHERE"));
        Append(anchor, start);
    }
    Toks step{Id("SELECT"), Id(alias), Tk(TokKind::Op, ".", false), Tk(TokKind::Op, "*", false), Op(","),
              Id("ora_p"), Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, "ora_level", false), Op("+"),
              Tk(TokKind::Number, "1"), Op(",")};
    if (keys.empty()) {
        Append(step, parent("ora_path"));
    } else {
        Append(step, {Id("ora_hier_path"), Tk(TokKind::Op, "(", false), Id("ora_p"), Tk(TokKind::Op, ".", false),
                      Tk(TokKind::Ident, "ora_path", false), Op(","), Tk(TokKind::Number, "0")});
        Append(step, keys);
        step.push_back(Op(")"));
    }
    Append(step, extraStep);
    step.push_back(Id("FROM"));
    Append(step, bare);
    // the condition alone first, so that an index can find the children; the loop test and the count
    // of built rows then run only on the pairs it joins
    Append(step, {Id(alias), Id("JOIN"), Id("ora_h"), Id("ora_p"), Id("ON"), Op("(")});
    Append(step, cond);
    Append(step, {Op(")"), Id("AND"), Id("CASE"), Id("WHEN"), Op("(")});
    Append(step, cond);
    Append(step, {Op(")"), Id("THEN"), Id("ora_hier_path"), Tk(TokKind::Op, "(", false), Id("ora_p"),
                  Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, "ora_path", false), Op(","),
                  Tk(TokKind::Number, keys.empty() ? "3" : nocycle ? "2" : "1")});
    Append(step, keys);
    Append(step, {Op(")"), Id("IS"), Id("NOT"), Id("NULL"), Id("ELSE"), Tk(TokKind::Number, "0"), Id("END")});

    Append(q, {Id("FROM"), Op("("), Id("WITH"), Id("ora_h"), Id("AS"), Op("(")});
    Append(q, anchor);
    Append(q, {Id("UNION"), Id("ALL")});
    Append(q, step);
    Append(q, {Op(")")});
    std::string built = "ora_h";
    if (!siblings.empty()) {
        // each row's rank among its parent's rows, then a sort key of the ranks from the root down
        Append(q, {Op(","), Id("ora_r"), Id("AS"), Op("("), Id("SELECT"), Id(alias), Tk(TokKind::Op, ".", false),
                   Tk(TokKind::Op, "*", false), Op(","), Id("ROW_NUMBER"), Tk(TokKind::Op, "(", false), Op(")"), Id("OVER"),
                   Op("("), Id("PARTITION"), Id("BY"), Id(alias), Tk(TokKind::Op, ".", false),
                   Tk(TokKind::Ident, keys.empty() ? "ora_level" : "ora_parent", false), Id("ORDER"), Id("BY")});
        Append(q, siblings);
        Append(q, {Op(")"), Id("ora_rank"), Id("FROM"), Id("ora_h"), Id(alias), Op(")")});
    }
    if (!siblings.empty() && keys.empty()) {
        built = "ora_r";
    } else if (!siblings.empty()) {
        Append(q, {Op(","), Id("ora_s"), Id("AS"), Op("("),
                   Id("SELECT"), Id("ora_r"), Tk(TokKind::Op, ".", false), Tk(TokKind::Op, "*", false), Op(","), Id("LPAD"),
                   Tk(TokKind::Op, "(", false), Id("ora_rank"), Op(","), Tk(TokKind::Number, "10"), Op(","),
                   Tk(TokKind::String, "'0'"), Op(")"), Id("ora_sort"), Id("FROM"), Id("ora_r"), Id("WHERE"), Id("ora_parent"),
                   Id("IS"), Id("NULL"), Id("UNION"), Id("ALL"), Id("SELECT"), Id("ora_r"), Tk(TokKind::Op, ".", false),
                   Tk(TokKind::Op, "*", false), Op(","), Id("ora_s"), Tk(TokKind::Op, ".", false),
                   Tk(TokKind::Ident, "ora_sort", false), Op("||"), Id("LPAD"), Tk(TokKind::Op, "(", false), Id("ora_r"),
                   Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, "ora_rank", false), Op(","), Tk(TokKind::Number, "10"),
                   Op(","), Tk(TokKind::String, "'0'"), Op(")"), Id("FROM"), Id("ora_r"), Id("JOIN"), Id("ora_s"), Id("ON"),
                   Id("ora_r"), Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, "ora_parent", false), Op("="), Id("ora_s"),
                   Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, "ora_path", false), Op(")")});
        built = "ora_s";
    }
    Append(q, {Id("SELECT"), Id("ora_p"), Tk(TokKind::Op, ".", false), Tk(TokKind::Op, "*", false)});
    if (leaf)
        Append(q, {Op(","), Id("CASE"), Id("WHEN"), Id("EXISTS"), Op("("), Id("SELECT"), Tk(TokKind::Number, "1"), Id("FROM"),
                   Id("ora_h"), Id("ora_c"), Id("WHERE"), Id("ora_c"), Tk(TokKind::Op, ".", false),
                   Tk(TokKind::Ident, keys.empty() ? "ora_level" : "ora_parent", false), Op("="), Id("ora_p"), Tk(TokKind::Op, ".", false),
                   Tk(TokKind::Ident, keys.empty() ? "ora_level" : "ora_path", false)});
    if (leaf && keys.empty()) Append(q, {Op("+"), Tk(TokKind::Number, "1")});
    if (leaf)
        Append(q, {Op(")"), Id("THEN"), Tk(TokKind::Number, "0"), Id("ELSE"),
                   Tk(TokKind::Number, "1"), Id("END"), Id("ora_leaf")});
    if (cycle && keys.empty()) {
        Append(q, {Op(","), Tk(TokKind::Number, "0"), Id("ora_cycle")});
    } else if (cycle) {
        // the built row as the parent (ora_p) of a source row whose path test finds a loop
        Append(q, {Op(","), Id("CASE"), Id("WHEN"), Id("EXISTS"), Op("("), Id("SELECT"), Tk(TokKind::Number, "1"), Id("FROM")});
        Append(q, bare);
        Append(q, {Id(alias), Id("WHERE"), Op("(")});
        Append(q, cond);
        Append(q, {Op(")"), Id("AND"), Id("ora_hier_path"), Tk(TokKind::Op, "(", false), Id("ora_p"), Tk(TokKind::Op, ".", false),
                   Tk(TokKind::Ident, "ora_path", false), Op(","), Tk(TokKind::Number, "2")});
        Append(q, keys);
        Append(q, {Op(")"), Id("IS"), Id("NULL"), Op(")"), Id("THEN"), Tk(TokKind::Number, "1"), Id("ELSE"),
                   Tk(TokKind::Number, "0"), Id("END"), Id("ora_cycle")});
    }
    if (siblings.empty())
        Append(q, {Id("FROM"), Id("ora_h"), Id("ora_p"), Id("ORDER"), Id("BY"), Id("ora_path"), Op(","), Id("ora_level"), Op(")"), Id(alias)});
    else if (keys.empty())
        Append(q, {Id("FROM"), Id("ora_r"), Id("ora_p"), Id("ORDER"), Id("BY"), Id("ora_level"), Op(","), Id("ora_rank"), Op(")"), Id(alias)});
    else
        Append(q, {Id("FROM"), Id("ora_s"), Id("ora_p"), Id("ORDER"), Id("BY"), Id("ora_sort"), Op(")"), Id(alias)});
    Append(q, rest);
    Ctes with = ctes;
    std::vector<Col> own = cols;
    own.push_back(Col{"ora_level", Ty::Number, false, {}, {}, FieldType::Integer});
    own.push_back(Col{"ora_path", Ty::Text, false, {}, {}, FieldType::Unknown});
    if (parentPath) own.push_back(Col{"ora_parent", Ty::Text, false, {}, {}, FieldType::Unknown});
    for (size_t k = 0; k < roots.size(); ++k) {
        Col c = *std::find_if(cols.begin(), cols.end(), [&](const Col& x) { return Upper(x.name) == Upper(NamePart(roots[k])); });
        c.name = "ora_root_" + std::to_string(k);
        c.quoted = false;
        own.push_back(c);
    }
    for (size_t k = 0; k < paths.size(); ++k) own.push_back(Col{"ora_spath_" + std::to_string(k), Ty::Text, false, {}, {}, FieldType::Unknown});
    with["ORA_H"] = own;
    if (!siblings.empty()) {
        own.push_back(Col{"ora_rank", Ty::Number, false, {}, {}, FieldType::Integer});
        with["ORA_R"] = own;
        own.push_back(Col{"ora_sort", Ty::Text, false, {}, {}, FieldType::Unknown});
        with["ORA_S"] = own;
    }
    return Block(q, outer, with, fit);
}

// A count of at least 0, whole unless a percentage: TRUNC(NVL(GREATEST(0, (x)), 0)), in the names
// written for the engine.
Toks AtLeastZero(const Toks& x, bool whole = true) {
    Toks w{Id("coalesce"), Tk(TokKind::Op, "(", false), Id("max"), Tk(TokKind::Op, "(", false), Tk(TokKind::Number, "0"),
           Op(","), Op("(")};
    Append(w, x);
    Append(w, {Op(")"), Op(")"), Op(","), Tk(TokKind::Number, "0"), Op(")")});
    if (!whole) return w;
    Toks t{Id("trunc"), Tk(TokKind::Op, "(", false)};
    Append(t, w);
    t.push_back(Op(")"));
    return t;
}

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
        Append(out, fetch.empty() ? Toks{Op("-"), Tk(TokKind::Number, "1", false)} : AtLeastZero(fetch));
        if (!offset.empty()) {
            out.push_back(Id("OFFSET"));
            Append(out, AtLeastZero(offset));
        }
    }
    return out;
}

bool IsOuterMark(const Toks& t, size_t i) {
    return i + 2 < t.size() && IsOp(t[i], "(") && IsOp(t[i + 1], "+") && IsOp(t[i + 2], ")");
}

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
    {
        size_t kept = g_textBinds.list ? g_textBinds.list->size() : 0;
        From(fromList, outer, ctes, probe);
        if (g_textBinds.list) g_textBinds.list->resize(kept);
    }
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
            Append(out, {Tk(TokKind::QIdent, "\"" + probe.sources[s].alias + "\""), Tk(TokKind::Op, ".", false),
                         Tk(TokKind::Op, "*", false)});
        }
    }
    for (size_t k = 0; k < n; ++k) {
        size_t s = order[k];
        if (k > 0 && joined[s]) Append(out, {Id("LEFT"), Id("JOIN")});
        else if (k > 0) out.push_back(Op(","));
        Append(out, pieces[s]);
        if (k > 0 && joined[s]) {
            out.push_back(Id("ON"));
            Append(out, on[s]);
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
    const size_t kept = g_textBinds.list ? g_textBinds.list->size() : 0;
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
    if (g_textBinds.list) g_textBinds.list->resize(kept);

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
            if (size_t n = set ? columnAt(t, i, b) : 0)
                for (size_t k = 0; k < exprs.size() && !len; ++k)
                    if (columns[k] == NamePart(t[i + n - 1])) {
                        best = k;
                        len = n;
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
    if (g_textBinds.list) g_textBinds.list->resize(kept);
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
    if (!hidden.empty() || compound || distinct) {
        // the compound as an inline view, read by the block's own column names
        Toks wrapped{Id("SELECT")};
        if (distinct) wrapped.push_back(Id("DISTINCT"));
        for (size_t k = 0; k < shape.cols.size(); ++k) {
            for (size_t j = 0; j < k; ++j)
                if (Upper(shape.cols[j].name) == Upper(shape.cols[k].name)) throw Unsupported{"ROLLUP com duas colunas de um nome"};
            if (k) wrapped.push_back(Op(","));
            wrapped.push_back(HeadingAlias(shape.cols[k].name));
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

QueryText Reader::Block(const Toks& t, const Scope* outer, const Ctes& ctes,
                        const std::vector<std::pair<std::string, std::string>>* fit) {
    if (t.empty() || !Is(t[0], "SELECT")) throw Unsupported{"bloco que não é SELECT"};
    if (std::any_of(t.begin(), t.end(), [](const Token& k) { return IsOp(k, "+"); })) {
        if (auto joins = OuterJoinMarks(t, outer, ctes)) return Block(*joins, outer, ctes, fit);
    }
    RowLimit special;
    if (auto limited = RowLimits(t, special)) {
        if (special.ties || special.percent) return RankedRows(*limited, special, outer, ctes, fit);
        return Block(*limited, outer, ctes, fit);
    }
    {
        int d = 0;
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            if (IsOp(t[i], "(")) ++d;
            if (IsOp(t[i], ")")) --d;
            if (d == 0 && Is(t[i], "CONNECT") && Is(t[i + 1], "BY")) return Hierarchical(t, outer, ctes, fit);
        }
    }
    if (std::any_of(t.begin(), t.end(), [](const Token& k) {
            return Is(k, "ROLLUP") || Is(k, "CUBE") || Is(k, "GROUPING") || Is(k, "GROUPING_ID");
        }))
        if (auto sets = GroupingSets(t, outer, ctes, fit)) return std::move(*sets);
    // a compound's last branch carries the ORDER BY of the whole compound, whose names are the first branch's
    const bool compound = compound_;
    compound_ = false;
    // Clause starts at the block's own level.
    const Clauses clauses(t);
    if (clauses.other < t.size()) throw Unsupported{"cláusula " + Upper(t[clauses.other].text)};
    const size_t fromAt = clauses.from, whereAt = clauses.where, groupAt = clauses.group, havingAt = clauses.having,
                 orderAt = clauses.order, limitAt = clauses.limit, offsetAt = clauses.offset;
    std::vector<size_t> starts = {fromAt, whereAt, groupAt, havingAt, orderAt, limitAt, offsetAt};
    auto endOf = [&](size_t at) {
        size_t e = t.size();
        for (size_t s : starts)
            if (s > at && s < e) e = s;
        return e;
    };
    QueryText q;
    Scope scope;
    scope.outer = outer;
    Toks from;
    if (fromAt < t.size()) {
        from.push_back(t[fromAt]);
        Append(from, From(Slice(t, fromAt + 1, endOf(fromAt) - 1), outer, ctes, scope));
    }
    // The select list.
    size_t s = 1;
    Toks head{t[0]};
    if (s < t.size() && (Is(t[s], "DISTINCT") || Is(t[s], "ALL"))) head.push_back(t[s++]);
    else if (s < t.size() && Is(t[s], "UNIQUE")) { head.push_back(Tk(TokKind::Ident, "DISTINCT", t[s].space)); ++s; }
    size_t listEnd = std::min({fromAt, whereAt, groupAt, havingAt, orderAt, limitAt, offsetAt});
    auto items = Commas(t, s, listEnd);
    if (items.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    size_t index = 0;
    std::vector<NodeP> selected;
    std::vector<Toks> aliases;
    bool aggregated = false;
    bool stars = false;
    // A star's columns cannot be fitted one by one: the engine's own affinity stores them.
    for (auto [a, b] : items)
        if (b > a && IsOp(t[b - 1], "*")) fit = nullptr;
    for (auto [a, b] : items) {
        if (a > s) head.push_back(t[a - 1]);
        if (a >= b) throw DatabaseError("ORA-00936: missing expression", 936);
        Toks item = Slice(t, a, b - 1);
        if (IsOp(item.back(), "*")) {
            bool all = item.size() == 1;
            if (!all && !(item.size() >= 3 && IsOp(item[item.size() - 2], "."))) throw Unsupported{"asterisco"};
            std::string qual = all ? "" : NamePart(item[item.size() - 3]);
            for (const auto& src : scope.sources) {
                if (!all && src.alias != Upper(qual)) continue;
                if (!src.known) q.complete = false;
                if (q.complete) q.cols.insert(q.cols.end(), src.cols.begin(), src.cols.end());
            }
            Append(head, item);
            index = q.cols.size();
            stars = true;
            continue;
        }
        Expr e(*this, item, &scope, ctes);
        NodeP n = e.Parse();
        std::string name;
        if (HasAggregate(*n)) aggregated = true;
        bool quoted = false;
        Toks alias;
        if (e.PeekIs("AS")) alias.push_back(item[e.pos++]);
        if (!e.AtEnd()) {
            const Token& x = item[e.pos];
            // an operator the tree does not know (the engine's own %) is left to the engine
            if (x.kind == TokKind::Op) throw Unsupported{"operador " + x.text};
            if (!IsName(x) || IsReserved(x)) throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
            name = NamePart(x);
            quoted = x.kind == TokKind::QIdent;
            alias.push_back(x);
            ++e.pos;
            if (!e.AtEnd()) throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
        } else if (!alias.empty()) {
            throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
        } else if (n->k == K::Column) {
            name = NamePart(n->toks.back());
            quoted = n->toks.back().kind == TokKind::QIdent;
        } else {
            name = Heading(item);
            quoted = true;
            alias.push_back(HeadingAlias(name));
        }
        Toks value;
        if (fit) {
            if (index >= fit->size()) throw DatabaseError("ORA-00913: too many values", 913);
            const auto& [column, decl] = (*fit)[index];
            value = Fit(*n, decl, column);
        } else {
            value = Emit(*n);
        }
        if (!value.empty()) value[0].space = item[0].space;
        Append(head, value);
        Append(head, alias);
        if (q.complete) q.cols.push_back(ColumnOf(*n, name, quoted));
        selected.push_back(std::move(n));
        aliases.push_back(alias);
        ++index;
    }
    // a statement's query reads FROM something (the value steps of a block are ours, and have none)
    if (fromAt == t.size() && g_textBinds.list) throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
    q.toks = head;
    Append(q.toks, from);
    NodeP having;
    std::vector<NodeP> orders;  // ORDER BY items that are neither a position nor a select-list name
    auto exprClause = [&](size_t at, size_t words) {
        if (at >= t.size()) return;
        for (size_t w = 0; w < words; ++w) q.toks.push_back(t[at + w]);
        Toks part = Slice(t, at + words, endOf(at) - 1);
        if (part.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        Expr e(*this, part, &scope, ctes);
        NodeP n = e.Whole();
        if (at == whereAt && q.complete && AllKnown(&scope)) NoAliases(*n, scope, q.cols);
        Append(q.toks, Emit(*n));
        if (at == havingAt) having = std::move(n);
    };
    exprClause(whereAt, 1);
    std::vector<NodeP> groups;
    auto listClause = [&](size_t at, bool order) {
        if (at >= t.size()) return;
        q.toks.push_back(t[at]);
        q.toks.push_back(t[at + 1]);
        size_t end = endOf(at);
        // ORDER BY may name the select list's columns.
        Scope withNames;
        withNames.outer = &scope;
        withNames.sources.push_back(Source{"", q.cols, true});
        auto parts = Commas(t, at + 2, end);
        if (parts.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        for (auto [a, b] : parts) {
            if (a > at + 2) q.toks.push_back(t[a - 1]);
            Toks item = Slice(t, a, b - 1);
            Expr e(*this, item, order ? &withNames : &scope, ctes);
            NodeP n = e.Parse();
            if (!order) {
                if (q.complete && AllKnown(&scope)) NoAliases(*n, scope, q.cols);
                // a number in GROUP BY is a constant, not a column's position
                if (n->k == K::Leaf && n->ty == Ty::Number) {
                    Append(q.toks, Wrap("ora_r15", n->toks));
                    groups.push_back(std::move(n));
                    continue;
                }
            }
            Append(q.toks, Emit(*n));
            bool named = false;  // ORDER BY a position or a select-list column by its name
            if (order && e.pos == 1) {
                named = item[0].kind == TokKind::Number;
                if (named && q.complete && !compound) {
                    double at = std::strtod(item[0].text.c_str(), nullptr);
                    if (at < 1 || at > static_cast<double>(q.cols.size()) || at != std::floor(at))
                        throw DatabaseError("ORA-01785: ORDER BY item must be the number of a SELECT-list expression", 1785);
                }
                for (const auto& c : q.cols)
                    if (IsName(item[0]) && (item[0].kind == TokKind::QIdent ? c.name == NamePart(item[0])
                                                                            : Upper(c.name) == Upper(NamePart(item[0]))))
                        named = true;
            }
            if (!order) groups.push_back(std::move(n));
            else if (!named) orders.push_back(std::move(n));
            while (order && !e.AtEnd() && (e.PeekIs("ASC") || e.PeekIs("DESC") || e.PeekIs("NULLS") || e.PeekIs("FIRST") ||
                                           e.PeekIs("LAST")))
                q.toks.push_back(item[e.pos++]);
            if (!e.AtEnd()) throw Unsupported{"ORDER BY"};
        }
    };
    listClause(groupAt, false);
    // Oracle's grouping rule: with GROUP BY or an aggregate, every column of the select list lies
    // inside an aggregate or a GROUP BY expression.
    // HAVING without GROUP BY groups the whole result as one group.
    if ((aggregated || groupAt < t.size() || havingAt < t.size()) && AllKnown(&scope)) {
        for (const auto& n : selected)
            if (const Node* u = Ungrouped(*n, groups, scope)) {
                if (groupAt < t.size() || havingAt < t.size()) throw DatabaseError("ORA-00979: not a GROUP BY expression", 979);
                throw DatabaseError("ORA-00937: not a single-group group function (" + LastName(*u) + ")", 937);
            }
    }
    exprClause(havingAt, 1);
    listClause(orderAt, true);
    // HAVING and ORDER BY of a grouped query read the groups as the select list does.
    bool grouped = aggregated || groupAt < t.size() || havingAt < t.size();
    if (compound) orders.clear();
    if (grouped && q.complete && AllKnown(&scope)) {
        if (having && Ungrouped(*having, groups, scope)) throw DatabaseError("ORA-00979: not a GROUP BY expression", 979);
        for (const auto& n : orders)
            if (const Node* u = Ungrouped(*n, groups, scope)) {
                if (groupAt < t.size() || havingAt < t.size()) throw DatabaseError("ORA-00979: not a GROUP BY expression", 979);
                throw DatabaseError("ORA-00937: not a single-group group function (" + LastName(*u) + ")", 937);
            }
    }
    // DISTINCT sorts by what it selects: an ORDER BY item that reads a column is one of the select
    // list's expressions as written (a + b of selected a and b is not)
    if (head.size() > 1 && Is(head[1], "DISTINCT") && !stars && !compound && q.complete && AllKnown(&scope))
        for (const auto& n : orders) {
            bool selectedItem = std::any_of(selected.begin(), selected.end(), [&](const NodeP& x) { return Same(*n, *x); });
            if (!selectedItem && Ungrouped(*n, {}, scope)) throw DatabaseError("ORA-01791: not a SELECTed expression", 1791);
        }
    exprClause(limitAt, 1);
    exprClause(offsetAt, 1);
    // An aggregate of the groups' aggregates (MAX(SUM(v)) ... GROUP BY): the groups become an inline
    // view and the outer aggregates run over it.
    bool nested = false;
    for (const auto& n : selected) nested = nested || NestedAggregate(*n);
    if (nested && groupAt < t.size() && !stars) {
        Toks inner{Id("SELECT")};
        int count = 0;
        for (auto& n : selected) LiftInner(*n, inner, count, false);
        Toks out{t[0]};
        for (size_t k = 0; k < selected.size(); ++k) {
            if (k) out.push_back(Op(","));
            Append(out, Emit(*selected[k]));
            Append(out, aliases[k]);
        }
        Append(out, {Id("FROM"), Op("(")});
        Append(out, inner);
        Append(out, Slice(q.toks, head.size(), q.toks.size() - 1));
        out.push_back(Op(")"));
        q.toks = std::move(out);
    }
    return q;
}

QueryText Reader::Query(const Toks& t, const Scope* outer, Ctes ctes,
                        const std::vector<std::pair<std::string, std::string>>* fit) {
    Nest nest;
    if (t.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    QueryText q;
    size_t i = 0;
    if (Is(t[0], "WITH")) {
        q.toks.push_back(t[0]);
        i = 1;
        // the word RECURSIVE is the engine's own (its texts, e.g. a test's rows, run as written)
        if (i < t.size() && Is(t[i], "RECURSIVE")) throw Unsupported{"WITH RECURSIVE"};
        while (true) {
            if (i + 2 >= t.size() || !IsName(t[i])) throw Unsupported{"WITH"};
            std::string name = NamePart(t[i]);
            Append(q.toks, {t[i]});
            ++i;
            // name (a, b) AS (...): the list names the query's columns
            std::vector<std::string> names;
            if (IsOp(t[i], "(")) {
                size_t close = MatchParen(t, i);
                for (auto& a : SplitArgs(t, i, close)) {
                    if (a.size() != 1 || !IsName(a[0])) throw DatabaseError("ORA-00904: invalid identifier", 904);
                    names.push_back(NamePart(a[0]));
                }
                Append(q.toks, Slice(t, i, close));
                i = close + 1;
            }
            if (i + 1 >= t.size() || !Is(t[i], "AS") || !IsOp(t[i + 1], "(")) throw Unsupported{"WITH"};
            size_t close = MatchParen(t, i + 1);
            // a recursive query reads its own columns by the names of the list
            if (!names.empty()) {
                std::vector<Col> own;
                for (const auto& nm : names) own.push_back(Col{nm, Ty::Unknown, false, {}, {}, FieldType::Unknown});
                ctes[name] = std::move(own);
            }
            QueryText sub = Query(Slice(t, i + 2, close - 1), outer, ctes);
            Append(q.toks, Slice(t, i, i + 1));
            Append(q.toks, sub.toks);
            q.toks.push_back(t[close]);
            for (size_t k = 0; k < names.size() && k < sub.cols.size(); ++k) sub.cols[k].name = names[k];
            ctes[name] = std::move(sub.cols);
            i = close + 1;
            if (i < t.size() && IsOp(t[i], ",")) { q.toks.push_back(t[i++]); continue; }
            break;
        }
    }
    // The branches of a compound query; the first one names and types the columns.
    int depth = 0;
    size_t s = i;
    bool first = true;
    bool compound = false;
    int d = 0;
    for (size_t k = i; k < t.size(); ++k) {
        if (IsOp(t[k], "(")) ++d;
        if (IsOp(t[k], ")")) --d;
        if (d == 0 && (Is(t[k], "UNION") || Is(t[k], "EXCEPT") || Is(t[k], "INTERSECT"))) compound = true;
    }
    if (compound) {
        // FETCH ... WITH TIES or PERCENT ranks the rows of the whole compound: it is read as a block
        // over the compound as an inline view
        size_t lastOp = i;
        d = 0;
        for (size_t k = i; k < t.size(); ++k) {
            if (IsOp(t[k], "(")) ++d;
            if (IsOp(t[k], ")")) --d;
            if (d == 0 && (Is(t[k], "UNION") || Is(t[k], "EXCEPT") || Is(t[k], "INTERSECT"))) lastOp = k;
        }
        size_t cut = t.size();
        bool ranked = false;
        d = 0;
        for (size_t k = lastOp; k < t.size(); ++k) {
            if (IsOp(t[k], "(")) ++d;
            if (IsOp(t[k], ")")) --d;
            if (d != 0) continue;
            if (cut == t.size() && ((Is(t[k], "ORDER") && k + 1 < t.size() && Is(t[k + 1], "BY")) || Is(t[k], "OFFSET") ||
                                    Is(t[k], "FETCH")))
                cut = k;
            if (k > cut && (Is(t[k], "TIES") || Is(t[k], "PERCENT"))) ranked = true;
        }
        if (ranked) {
            Toks wrapped{Id("SELECT"), Op("*"), Id("FROM"), Op("(")};
            Append(wrapped, Slice(t, i, cut - 1));
            wrapped.push_back(Op(")"));
            Append(wrapped, Slice(t, cut, t.size() - 1));
            compound_ = false;
            QueryText one = Block(wrapped, outer, ctes, fit);
            Append(q.toks, one.toks);
            q.cols = std::move(one.cols);
            q.complete = one.complete;
            return q;
        }
    }
    auto branch = [&](size_t a, size_t b) {
        Toks block = Slice(t, a, b - 1);
        // a branch in parentheses, (SELECT ...) [ORDER BY ...]: the engine reads it as an inline view
        // parentheses around parentheses say nothing more
        while (block.size() > 4 && IsOp(block[0], "(") && IsOp(block[1], "(") && MatchParen(block, 0) == block.size() - 1)
            block = Slice(block, 1, block.size() - 2);
        if (block.size() > 2 && IsOp(block[0], "(") && (Is(block[1], "SELECT") || Is(block[1], "WITH"))) {
            size_t close = MatchParen(block, 0);
            if (close + 1 == block.size() || Is(block[close + 1], "ORDER")) {
                Toks wrapped{Id("SELECT"), Op("*"), Id("FROM")};
                Append(wrapped, block);
                block = std::move(wrapped);
            }
        }
        compound_ = compound;
        QueryText one = Block(block, outer, ctes, fit);
        Append(q.toks, one.toks);
        if (first) {
            q.cols = std::move(one.cols);
            q.complete = one.complete;
        } else if (q.complete && one.complete) {
            // a compound query's branches agree on each column's type
            for (size_t c = 0; c < q.cols.size() && c < one.cols.size(); ++c) {
                Ty x = q.cols[c].ty, y = one.cols[c].ty;
                if (x != Ty::Unknown && y != Ty::Unknown && x != y)
                    throw DatabaseError("ORA-01790: expression must have same datatype as corresponding expression", 1790);
                q.cols[c].num = Wider(q.cols[c].num, one.cols[c].num);
            }
        }
        first = false;
    };
    for (size_t k = i; k < t.size(); ++k) {
        if (IsOp(t[k], "(")) ++depth;
        if (IsOp(t[k], ")")) --depth;
        if (depth == 0 && (Is(t[k], "UNION") || Is(t[k], "EXCEPT") || Is(t[k], "INTERSECT"))) {
            branch(s, k);
            q.toks.push_back(t[k]);
            s = k + 1;
            if (s < t.size() && Is(t[s], "ALL")) q.toks.push_back(t[s++]);
        }
    }
    branch(s, t.size());
    return q;
}

// INSERT INTO t [(cols)] VALUES (...)[, (...)] | query: every value fits its column.
Toks Reader::Insert(const Toks& t) {
    if (t.size() < 4 || !Is(t[1], "INTO") || !IsName(t[2])) throw Unsupported{"INSERT"};
    std::string table = NamePart(t[2]);
    Toks out = Slice(t, 0, 2);
    size_t k = 3;
    std::vector<std::pair<std::string, std::string>> cols;
    if (IsOp(t[k], "(")) {
        size_t close = MatchParen(t, k);
        for (auto& a : SplitArgs(t, k, close)) {
            if (a.size() != 1 || !IsName(a[0])) throw Unsupported{"INSERT"};
            std::string c = NamePart(a[0]);
            cols.emplace_back(c, cat_.declType ? cat_.declType(table, c) : "");
        }
        Append(out, Slice(t, k, close));
        k = close + 1;
    } else if (cat_.columns) {
        for (const auto& [name, type] : cat_.columns(table)) cols.emplace_back(name, type);
    }
    if (k >= t.size()) throw DatabaseError("ORA-00926: missing VALUES keyword", 926);
    Scope none;
    Ctes noCtes;
    if (Is(t[k], "VALUES")) {
        out.push_back(t[k++]);
        while (k < t.size()) {
            if (!IsOp(t[k], "(")) throw Unsupported{"INSERT VALUES"};
            size_t close = MatchParen(t, k);
            out.push_back(t[k]);
            size_t index = 0;
            for (auto [a, b] : Commas(t, k + 1, close)) {
                if (a > k + 1) out.push_back(t[a - 1]);
                Toks one = Slice(t, a, b - 1);
                if (one.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                Expr e(*this, one, &none, noCtes);
                NodeP n = e.Whole();
                if (index >= cols.size() && !cols.empty()) throw DatabaseError("ORA-00913: too many values", 913);
                Toks v = index < cols.size() ? Fit(*n, cols[index].second, table + "." + cols[index].first) : Emit(*n);
                Append(out, v);
                ++index;
            }
            if (!cols.empty() && index < cols.size()) throw DatabaseError("ORA-00947: not enough values", 947);
            out.push_back(t[close]);
            k = close + 1;
            if (k < t.size() && IsOp(t[k], ",")) { out.push_back(t[k++]); continue; }
            if (k < t.size()) throw Unsupported{"INSERT VALUES"};
        }
        return out;
    }
    if (Is(t[k], "SELECT") || Is(t[k], "WITH")) {
        for (auto& c : cols) c.first = table + "." + c.first;
        QueryText q = Query(Slice(t, k, t.size() - 1), nullptr, {}, cols.empty() ? nullptr : &cols);
        Append(out, q.toks);
        return out;
    }
    throw Unsupported{"INSERT"};
}

// UPDATE t [alias] SET c = e, ... [WHERE ...] and DELETE FROM t [alias] [WHERE ...].
Toks Reader::UpdateOrDelete(const Toks& t) {
    bool update = Is(t[0], "UPDATE");
    size_t k = update ? 1 : 2;
    if (!update && (t.size() < 3 || !Is(t[1], "FROM"))) throw Unsupported{"DELETE"};
    if (k >= t.size() || !IsName(t[k])) throw Unsupported{"UPDATE/DELETE"};
    std::string table = NamePart(t[k]);
    Toks out = Slice(t, 0, k);
    ++k;
    Scope scope;
    Source src;
    src.cols = TableCols(table, {}, src.known);
    size_t dot = table.rfind('.');
    std::string bare = dot == std::string::npos ? table : table.substr(dot + 1);
    if (k < t.size() && Is(t[k], "AS")) ++k;
    if (k < t.size() && IsName(t[k]) && !IsReserved(t[k])) {
        src.alias = NamePart(t[k]);
        out.push_back(Id("AS"));
        out.push_back(t[k++]);
    } else {
        src.alias = Upper(bare);
        // a schema table's bare name qualifies its columns, as Oracle reads it
        if (dot != std::string::npos) { out.push_back(Id("AS")); out.push_back(Id(bare)); }
    }
    scope.sources.push_back(src);
    Ctes none;
    if (update) {
        if (k >= t.size() || !Is(t[k], "SET")) throw Unsupported{"UPDATE"};
        out.push_back(t[k++]);
        size_t whereAt = t.size();
        int depth = 0;
        for (size_t i = k; i < t.size(); ++i) {
            if (IsOp(t[i], "(")) ++depth;
            if (IsOp(t[i], ")")) --depth;
            if (depth == 0 && Is(t[i], "WHERE")) { whereAt = i; break; }
        }
        for (auto [a, b] : Commas(t, k, whereAt)) {
            if (a > k) out.push_back(t[a - 1]);
            if (b < a + 3 || !IsName(t[a]) || !IsOp(t[a + 1], "=")) throw Unsupported{"UPDATE SET"};
            std::string column = NamePart(t[a]);
            out.push_back(t[a]);
            out.push_back(t[a + 1]);
            Toks value = Slice(t, a + 2, b - 1);
            Expr e(*this, value, &scope, none);
            Append(out, Fit(*e.Whole(), cat_.declType ? cat_.declType(table, column) : "", table + "." + column));
        }
        k = whereAt;
    }
    if (k < t.size()) {
        if (!Is(t[k], "WHERE")) throw Unsupported{"UPDATE/DELETE"};
        out.push_back(t[k]);
        Toks cond = Slice(t, k + 1, t.size() - 1);
        if (cond.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        Expr e(*this, cond, &scope, none);
        Append(out, Emit(*e.Whole()));
    }
    return out;
}

// ---- MERGE and multi-table INSERT: several engine statements over one reading of their rows ----

using Steps = std::vector<Output::Step>;

// While a step's text is read, the binds it reads as text are listed on the step itself.
struct StepBinds {
    explicit StepBinds(Output::Step& s) : saved(g_textBinds) {
        if (saved.list) g_textBinds.list = &s.textBinds;
    }
    ~StepBinds() { g_textBinds = saved; }
    StepBinds(const StepBinds&) = delete;
    StepBinds& operator=(const StepBinds&) = delete;
    TextBinds saved;
};

// The first `word` in [a, b) outside parentheses and CASE ... END, or b.
size_t TopWord(const Toks& t, size_t a, size_t b, const char* word) {
    int depth = 0;
    for (size_t i = a; i < b; ++i) {
        if (IsOp(t[i], "(") || Is(t[i], "CASE")) ++depth;
        else if (IsOp(t[i], ")") || Is(t[i], "END")) --depth;
        else if (depth == 0 && Is(t[i], word)) return i;
    }
    return b;
}

std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}
std::string Stored(size_t i) { return "ora_c" + std::to_string(i + 1); }
std::string BareOf(const std::string& table) {
    size_t dot = table.rfind('.');
    return Upper(dot == std::string::npos ? table : table.substr(dot + 1));
}

// The rows read once before anything is written: a TEMP table of the connection, emptied before
// and after the statement (a failed one rolls back to its savepoint), with the target's rowid and
// the clauses' choices per row. Widths are powers of four so that few shapes exist: each is created
// once per connection, since creating one changes the schema and drops the cached translations.
struct Snapshot {
    std::string table;  // temp.ora_rows_N
    Steps& steps;
    Snapshot(size_t columns, Steps& s) : steps(s) {
        size_t width = 16;
        while (width < columns) width *= 4;
        if (width > 1024) throw Unsupported{"fonte de mais de 1024 colunas"};
        std::string name = "ora_rows_" + std::to_string(width);
        std::string cols = "ora_tid INTEGER, ora_upd INTEGER, ora_ins INTEGER";
        for (size_t i = 0; i < width; ++i) cols += ", " + Stored(i);
        table = "temp." + name;
        Add(Tokenize("CREATE TEMP TABLE IF NOT EXISTS " + name + " (" + cols + ")"));
        Add(Tokenize("CREATE INDEX IF NOT EXISTS temp." + name + "_tid ON " + name + " (ora_tid)"));
        Add(Emptying());
    }
    void Add(Toks toks) { steps.push_back(Output::Step{std::move(toks), {}, false}); }
    void Close() { Add(Emptying()); }
    // row by row: a DELETE without WHERE truncates the table past the engine's update hook, which
    // would make every cache watching any table look again
    Toks Emptying() const { return Tokenize("DELETE FROM " + table + " WHERE rowid IS NOT NULL"); }
    // The rows of `from` under the source's own column names (and its stored names too, with
    // `stored`), so the clauses' expressions read them as written; `lead` and `where` as given.
    static Toks Named(const std::vector<Col>& cols, const std::string& from, const std::string& lead, bool stored,
                      const std::string& where) {
        std::string s = "(SELECT " + lead;
        bool any = !lead.empty();
        std::set<std::string> seen;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].name.empty() || !seen.insert(Upper(cols[i].name)).second) continue;
            s += (any ? ", " : "") + Stored(i) + " AS " + Quoted(cols[i].name);
            any = true;
        }
        if (stored)
            for (size_t i = 0; i < cols.size(); ++i) {
                s += (any ? ", " : "") + Stored(i);
                any = true;
            }
        if (!any) s += "NULL";
        s += " FROM " + from + (where.empty() ? "" : " WHERE " + where) + ")";
        return Tokenize(s);
    }
    // WITH ora_src (ora_c1, ...) AS (query) INSERT INTO snapshot (lead..., ora_c1, ...): the source
    // query's rows by position, whatever its columns are named.
    Toks Fill(const QueryText& q, const std::string& lead, size_t extra) const {
        std::string list;
        for (size_t i = 0; i < q.cols.size(); ++i) list += (i ? ", " : "") + Stored(i);
        Toks t = Tokenize("WITH ora_src (" + list + ") AS (");
        Append(t, q.toks);
        std::string into = lead;
        for (size_t i = 0; i < q.cols.size() + extra; ++i) into += (into.empty() ? "" : ", ") + Stored(i);
        Append(t, Tokenize(") INSERT INTO " + table + " (" + into + ") SELECT"));
        return t;
    }
};

// A written column, [alias.]column, checked against its table's columns.
std::string WrittenColumn(const Toks& a, const Source& table) {
    size_t c = a.size() == 3 && IsName(a[0]) && IsOp(a[1], ".") ? 2 : 0;
    if (a.size() != c + 1 || !IsName(a[c])) throw DatabaseError("ORA-00904: invalid identifier", 904);
    std::string name = NamePart(a[c]);
    bool found = std::any_of(table.cols.begin(), table.cols.end(), [&](const Col& x) { return Upper(x.name) == Upper(name); });
    if ((c && NamePart(a[0]) != table.alias) || !found)
        throw DatabaseError("ORA-00904: \"" + table.alias + "\".\"" + Upper(name) + "\": invalid identifier", 904);
    return name;
}
std::vector<std::string> ColumnList(const Toks& t, size_t open, size_t close, const Source& table) {
    std::vector<std::string> cols;
    for (auto& a : SplitArgs(t, open, close)) cols.push_back(WrittenColumn(a, table));
    if (cols.empty()) throw DatabaseError("ORA-00904: invalid identifier", 904);
    return cols;
}

// The expressions of a VALUES (...) list at `open`.
std::vector<Toks> ValueList(const Toks& t, size_t open, size_t close, size_t columns) {
    std::vector<Toks> values;
    for (auto [a, b] : Commas(t, open + 1, close)) {
        if (a == b) throw DatabaseError("ORA-00936: missing expression", 936);
        values.push_back(Slice(t, a, b - 1));
    }
    if (values.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    if (values.size() > columns) throw DatabaseError("ORA-00913: too many values", 913);
    if (values.size() < columns) throw DatabaseError("ORA-00947: not enough values", 947);
    return values;
}

// The query whose rows a MERGE or a multi-table INSERT reads once, as the step that keeps them reads it.
QueryText Reader::ReadRows(const Toks& query, Output::Step& fill, const std::string& what) {
    StepBinds binds(fill);
    QueryText q = Query(query, nullptr, {});
    if (!q.complete || q.cols.empty()) throw Unsupported{what + ": colunas da consulta desconhecidas"};
    return q;
}

Toks Reader::Read(const Toks& t, const Scope& scope) {
    if (t.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    Ctes none;
    Expr e(*this, t, &scope, none);
    return Emit(*e.Whole());
}

Toks Reader::Written(const Toks& t, const Scope& scope, const std::string& table, const std::string& column) {
    Ctes none;
    Expr e(*this, t, &scope, none);
    return Fit(*e.Whole(), cat_.declType ? cat_.declType(table, column) : "", table + "." + column);
}

// MERGE INTO target [alias] USING source [alias] ON (condition) WHEN MATCHED THEN UPDATE SET ...
// [WHERE ...] [DELETE WHERE ...] / WHEN NOT MATCHED THEN INSERT [(cols)] VALUES (...) [WHERE ...].
// Every source row is joined to the target once, before any write, and the joined rows are kept:
// the update, the delete and the insert then read that snapshot, so a row inserted is never
// updated, and a row the delete removes never makes its source row "not matched".
void Reader::Merge(const Toks& t, Steps& steps) {
    const DatabaseError missingKeyword("ORA-00905: missing keyword", 905);
    size_t k = 1;
    if (k >= t.size() || !Is(t[k], "INTO")) throw DatabaseError("ORA-00925: missing INTO keyword", 925);
    if (++k >= t.size() || !IsName(t[k]) || IsReserved(t[k])) throw DatabaseError("ORA-00903: invalid table name", 903);
    const Token targetName = t[k];
    const std::string table = NamePart(t[k++]);
    Source target;
    target.cols = TableCols(table, {}, target.known);
    if (!target.known) throw DatabaseError("ORA-00942: table or view does not exist", 942);
    target.alias = BareOf(table);
    auto aliasInto = [&](std::string& alias) {
        if (k < t.size() && Is(t[k], "AS")) ++k;
        if (k < t.size() && IsName(t[k]) && !IsReserved(t[k])) alias = NamePart(t[k++]);
    };
    aliasInto(target.alias);
    if (k >= t.size() || !Is(t[k], "USING")) throw missingKeyword;
    ++k;
    Toks sourceQuery;
    Source source;
    if (k < t.size() && IsOp(t[k], "(")) {
        size_t close = MatchParen(t, k);
        sourceQuery = Slice(t, k + 1, close - 1);
        if (sourceQuery.empty() || !(Is(sourceQuery[0], "SELECT") || Is(sourceQuery[0], "WITH")))
            throw Unsupported{"MERGE: fonte entre parênteses que não é uma consulta"};
        k = close + 1;
    } else if (k < t.size() && IsName(t[k]) && !IsReserved(t[k])) {
        sourceQuery = {Id("SELECT"), Op("*"), Id("FROM"), t[k]};
        source.alias = BareOf(NamePart(t[k++]));
    } else {
        throw DatabaseError("ORA-00903: invalid table name", 903);
    }
    aliasInto(source.alias);
    if (k >= t.size() || !Is(t[k], "ON")) throw DatabaseError("ORA-00969: missing ON keyword", 969);
    if (++k >= t.size() || !IsOp(t[k], "(")) throw DatabaseError("ORA-00906: missing left parenthesis", 906);
    const size_t onClose = MatchParen(t, k);
    const Toks on = Slice(t, k + 1, onClose - 1);
    if (on.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    k = onClose + 1;

    // The clauses, in either order.
    bool update = false, insert = false;
    std::vector<std::pair<std::string, Toks>> sets;
    Toks updateWhere, deleteWhere, insertWhere;
    std::vector<std::string> insertCols;
    std::vector<Toks> values;
    if (k >= t.size()) throw missingKeyword;
    while (k < t.size()) {
        if (!Is(t[k], "WHEN")) throw DatabaseError("ORA-00933: SQL command not properly ended", 933);
        const size_t end = TopWord(t, k + 1, t.size(), "WHEN");
        size_t a = k + 1;
        const bool matched = !(a < end && Is(t[a], "NOT"));
        if (!matched) ++a;
        if (a + 1 >= end || !Is(t[a], "MATCHED") || !Is(t[a + 1], "THEN")) throw missingKeyword;
        a += 2;
        if (matched) {
            if (update || a >= end || !Is(t[a], "UPDATE")) throw missingKeyword;
            if (++a >= end || !Is(t[a], "SET")) throw DatabaseError("ORA-00971: missing SET keyword", 971);
            ++a;
            const size_t whereAt = TopWord(t, a, end, "WHERE"), deleteAt = TopWord(t, a, end, "DELETE");
            for (auto [x, y] : Commas(t, a, std::min(whereAt, deleteAt))) {
                size_t c = y > x + 2 && IsName(t[x]) && IsOp(t[x + 1], ".") ? x + 2 : x;
                if (c + 1 >= y || !IsName(t[c]) || !IsOp(t[c + 1], "=")) throw DatabaseError("ORA-00927: missing equal sign", 927);
                if (c + 2 >= y) throw DatabaseError("ORA-00936: missing expression", 936);
                sets.emplace_back(WrittenColumn(Slice(t, x, c), target), Slice(t, c + 2, y - 1));
            }
            if (sets.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            if (whereAt < deleteAt) {
                updateWhere = Slice(t, whereAt + 1, deleteAt - 1);
                if (updateWhere.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            }
            if (deleteAt < end) {
                if (deleteAt + 1 >= end || !Is(t[deleteAt + 1], "WHERE")) throw missingKeyword;
                deleteWhere = Slice(t, deleteAt + 2, end - 1);
                if (deleteWhere.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            }
            update = true;
        } else {
            if (insert || a >= end || !Is(t[a], "INSERT")) throw missingKeyword;
            ++a;
            if (a < end && IsOp(t[a], "(")) {
                size_t close = MatchParen(t, a);
                insertCols = ColumnList(t, a, close, target);
                a = close + 1;
            } else {
                for (const auto& c : target.cols) insertCols.push_back(c.name);
            }
            if (a >= end || !Is(t[a], "VALUES")) throw DatabaseError("ORA-00926: missing VALUES keyword", 926);
            if (++a >= end || !IsOp(t[a], "(")) throw DatabaseError("ORA-00906: missing left parenthesis", 906);
            size_t close = MatchParen(t, a);
            values = ValueList(t, a, close, insertCols.size());
            a = close + 1;
            if (a < end) {
                if (!Is(t[a], "WHERE")) throw DatabaseError("ORA-00933: SQL command not properly ended", 933);
                insertWhere = Slice(t, a + 1, end - 1);
                if (insertWhere.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            }
            insert = true;
        }
        k = end;
    }
    // The target's columns the ON condition reads cannot be updated.
    std::set<std::string> onColumns;
    for (size_t i = 0; i < on.size(); ++i) {
        if (!IsName(on[i]) || (i > 0 && IsOp(on[i - 1], ".")) || (i + 1 < on.size() && IsOp(on[i + 1], "("))) continue;
        if (i + 2 < on.size() && IsOp(on[i + 1], ".") && IsName(on[i + 2])) {
            if (NamePart(on[i]) == target.alias) onColumns.insert(Upper(NamePart(on[i + 2])));
            i += 2;
        } else if (std::any_of(target.cols.begin(), target.cols.end(), [&](const Col& c) { return Upper(c.name) == Upper(NamePart(on[i])); })) {
            onColumns.insert(Upper(NamePart(on[i])));
        }
    }
    for (const auto& [column, value] : sets)
        if (onColumns.count(Upper(column)))
            throw DatabaseError("ORA-38104: Columns referenced in the ON Clause cannot be updated: \"" + target.alias + "\".\"" +
                                    Upper(column) + "\"",
                                38104);

    // Source rows joined to the target as it is now, with the clauses' choices.
    Output::Step fill;
    const QueryText q = ReadRows(sourceQuery, fill, "MERGE");
    source.cols = q.cols;
    source.known = true;
    Scope both;
    both.sources = {target, source};
    const std::string sa = Quoted(source.alias.empty() ? "ORA_USING" : source.alias), ta = Quoted(target.alias);
    Snapshot snap(q.cols.size(), steps);
    {
        StepBinds binds(fill);
        fill.toks = snap.Fill(q, "ora_tid, ora_upd, ora_ins", 0);
        Append(fill.toks, Tokenize(ta + ".rowid, "));
        auto choice = [&](const char* matchedTest, bool present, const Toks& where) {
            if (!present) return Tokenize("NULL");
            Toks c = Tokenize(std::string("CASE WHEN ") + ta + ".rowid " + matchedTest);
            if (!where.empty()) {
                Append(c, Tokenize("AND ("));
                Append(c, Read(where, both));
                c.push_back(Op(")"));
            }
            Append(c, Tokenize("THEN 1 END"));
            return c;
        };
        Append(fill.toks, choice("IS NOT NULL", update, updateWhere));
        fill.toks.push_back(Op(","));
        Append(fill.toks, choice("IS NULL", insert, insertWhere));
        for (size_t i = 0; i < q.cols.size(); ++i) Append(fill.toks, Tokenize(", " + sa + "." + Stored(i)));
        fill.toks.push_back(Id("FROM"));
        Append(fill.toks, Snapshot::Named(q.cols, "ora_src", "", true, ""));
        Append(fill.toks, Tokenize("AS " + sa + " LEFT JOIN"));
        fill.toks.push_back(targetName);
        Append(fill.toks, Tokenize("AS " + ta + " ON ("));
        Append(fill.toks, Read(on, both));
        fill.toks.push_back(Op(")"));
    }
    steps.push_back(std::move(fill));

    const Toks updated = Snapshot::Named(q.cols, snap.table, "ora_tid", false, "ora_upd = 1");
    if (update) {
        // a target row that two source rows would update has no one value
        snap.Add(Tokenize("SELECT ora_raise('ORA-30926: unable to get a stable set of rows in the source tables') FROM " +
                          snap.table + " WHERE ora_upd = 1 GROUP BY ora_tid HAVING COUNT(*) > 1 LIMIT 1"));
        Output::Step st;
        st.counts = true;
        {
            StepBinds binds(st);
            st.toks = {Id("UPDATE"), targetName};
            Append(st.toks, Tokenize("AS " + ta + " SET"));
            for (size_t i = 0; i < sets.size(); ++i) {
                Append(st.toks, Tokenize((i ? ", " : "") + Quoted(sets[i].first) + " ="));
                Append(st.toks, Written(sets[i].second, both, table, sets[i].first));
            }
            st.toks.push_back(Id("FROM"));
            Append(st.toks, updated);
            Append(st.toks, Tokenize("AS " + sa + " WHERE " + ta + ".rowid = " + sa + ".ora_tid"));
        }
        steps.push_back(std::move(st));
    }
    if (!deleteWhere.empty()) {
        // only the rows this MERGE updated, with their new values
        Output::Step st;
        {
            StepBinds binds(st);
            // the target and the source side by side, as in the other steps (a bare name both have is ambiguous)
            st.toks = {Id("DELETE"), Id("FROM"), targetName};
            Append(st.toks, Tokenize("WHERE rowid IN (SELECT " + ta + ".rowid FROM"));
            st.toks.push_back(targetName);
            Append(st.toks, Tokenize("AS " + ta + " JOIN"));
            Append(st.toks, updated);
            Append(st.toks, Tokenize("AS " + sa + " ON " + sa + ".ora_tid = " + ta + ".rowid WHERE ("));
            Append(st.toks, Read(deleteWhere, both));
            Append(st.toks, Tokenize("))"));
        }
        steps.push_back(std::move(st));
    }
    if (insert) {
        Output::Step st;
        st.counts = true;
        {
            StepBinds binds(st);
            Scope sourceOnly;
            sourceOnly.sources = {source};
            st.toks = {Id("INSERT"), Id("INTO"), targetName, Op("(")};
            for (size_t i = 0; i < insertCols.size(); ++i) Append(st.toks, Tokenize((i ? ", " : "") + Quoted(insertCols[i])));
            Append(st.toks, Tokenize(") SELECT"));
            for (size_t i = 0; i < values.size(); ++i) {
                if (i) st.toks.push_back(Op(","));
                Append(st.toks, Written(values[i], sourceOnly, table, insertCols[i]));
            }
            st.toks.push_back(Id("FROM"));
            Append(st.toks, Snapshot::Named(q.cols, snap.table, "", false, "ora_ins = 1"));
            Append(st.toks, Tokenize("AS " + sa));
        }
        steps.push_back(std::move(st));
    }
    snap.Close();
}

// INSERT ALL INTO t [(cols)] [VALUES (...)] ... query, and the conditional INSERT ALL | FIRST
// WHEN c THEN INTO ... [ELSE INTO ...] query. The query is read once, before any row is written,
// with the conditions' outcome per row; each INTO then inserts from those rows.
void Reader::MultiInsert(const Toks& t, Steps& steps) {
    const DatabaseError missingKeyword("ORA-00905: missing keyword", 905);
    const bool first = Is(t[1], "FIRST");
    size_t k = 2;
    const bool conditional = k < t.size() && Is(t[k], "WHEN");
    if (first && !conditional) throw missingKeyword;
    struct Into {
        Token name;
        std::string table;
        std::vector<std::string> cols;
        std::vector<Toks> values;  // empty: the query's columns in order
        int branch = -1;           // the WHEN it belongs to; -1 none, -2 ELSE
    };
    std::vector<Toks> whens;
    std::vector<Into> intos;
    int branch = -1;
    bool otherwise = false;
    while (k < t.size()) {
        if (conditional && !otherwise && (Is(t[k], "WHEN") || Is(t[k], "ELSE"))) {
            if (Is(t[k], "ELSE")) {
                otherwise = true;
                branch = -2;
                ++k;
            } else {
                const size_t then = TopWord(t, k + 1, t.size(), "THEN");
                if (then >= t.size()) throw missingKeyword;
                whens.push_back(Slice(t, k + 1, then - 1));
                if (whens.back().empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                branch = static_cast<int>(whens.size()) - 1;
                k = then + 1;
            }
            if (k >= t.size() || !Is(t[k], "INTO")) throw DatabaseError("ORA-00925: missing INTO keyword", 925);
            continue;
        }
        if (!Is(t[k], "INTO")) break;
        if (++k >= t.size() || !IsName(t[k]) || IsReserved(t[k])) throw DatabaseError("ORA-00903: invalid table name", 903);
        Into in;
        in.name = t[k];
        in.table = NamePart(t[k++]);
        in.branch = branch;
        Source target;
        target.cols = TableCols(in.table, {}, target.known);
        if (!target.known) throw DatabaseError("ORA-00942: table or view does not exist", 942);
        target.alias = BareOf(in.table);
        if (k < t.size() && IsName(t[k]) && !IsReserved(t[k])) target.alias = NamePart(t[k++]);
        if (k < t.size() && IsOp(t[k], "(") && !(k + 1 < t.size() && (Is(t[k + 1], "SELECT") || Is(t[k + 1], "WITH")))) {
            size_t close = MatchParen(t, k);
            in.cols = ColumnList(t, k, close, target);
            k = close + 1;
        } else {
            for (const auto& c : target.cols) in.cols.push_back(c.name);
        }
        if (k < t.size() && Is(t[k], "VALUES")) {
            if (++k >= t.size() || !IsOp(t[k], "(")) throw DatabaseError("ORA-00906: missing left parenthesis", 906);
            size_t close = MatchParen(t, k);
            in.values = ValueList(t, k, close, in.cols.size());
            k = close + 1;
        }
        intos.push_back(std::move(in));
    }
    if (intos.empty()) throw DatabaseError("ORA-00925: missing INTO keyword", 925);
    size_t lead = k;
    while (lead < t.size() && IsOp(t[lead], "(")) ++lead;
    if (lead >= t.size() || !(Is(t[lead], "SELECT") || Is(t[lead], "WITH"))) throw DatabaseError("ORA-00928: missing SELECT keyword", 928);
    const Toks query = Slice(t, k, t.size() - 1);

    // The query's rows, with one flag per WHEN and one for ELSE (INSERT FIRST: the first WHEN that holds).
    Output::Step fill;
    const QueryText q = ReadRows(query, fill, "INSERT ALL");
    Scope scope;
    scope.sources = {Source{"", q.cols, true}};
    const size_t n = q.cols.size();
    const size_t flags = !conditional ? 0 : first ? 1 : whens.size() + 1;
    for (const auto& in : intos)
        if (in.values.empty() && in.cols.size() != n)
            throw DatabaseError(in.cols.size() < n ? "ORA-00913: too many values" : "ORA-00947: not enough values",
                                in.cols.size() < n ? 913 : 947);
    Snapshot snap(n + flags, steps);
    {
        StepBinds binds(fill);
        fill.toks = snap.Fill(q, "", flags);
        for (size_t i = 0; i < n; ++i) Append(fill.toks, Tokenize((i ? ", " : "") + Stored(i)));
        auto holds = [&](size_t w) {
            Toks c = Tokenize("WHEN (");
            Append(c, Read(whens[w], scope));
            c.push_back(Op(")"));
            return c;
        };
        if (first) {
            fill.toks.push_back(Op(","));
            fill.toks.push_back(Id("CASE"));
            for (size_t w = 0; w < whens.size(); ++w) {
                Append(fill.toks, holds(w));
                Append(fill.toks, Tokenize("THEN " + std::to_string(w)));
            }
            Append(fill.toks, Tokenize("ELSE -1 END"));
        } else if (conditional) {
            for (size_t w = 0; w < whens.size(); ++w) {
                Append(fill.toks, Tokenize(", CASE"));
                Append(fill.toks, holds(w));
                Append(fill.toks, Tokenize("THEN 1 ELSE 0 END"));
            }
            Append(fill.toks, Tokenize(", CASE"));
            for (size_t w = 0; w < whens.size(); ++w) {
                Append(fill.toks, holds(w));
                Append(fill.toks, Tokenize("THEN 0"));
            }
            Append(fill.toks, Tokenize("ELSE 1 END"));
        }
        fill.toks.push_back(Id("FROM"));
        Append(fill.toks, Snapshot::Named(q.cols, "ora_src", "", true, ""));
        Append(fill.toks, Tokenize("AS ora_using"));
    }
    steps.push_back(std::move(fill));

    for (const auto& in : intos) {
        std::string where;
        if (first) where = Stored(n) + " = " + std::to_string(in.branch == -2 ? -1 : in.branch);
        else if (conditional) where = Stored(n + (in.branch == -2 ? whens.size() : static_cast<size_t>(in.branch))) + " = 1";
        Output::Step st;
        st.counts = true;
        {
            StepBinds binds(st);
            st.toks = {Id("INSERT"), Id("INTO"), in.name, Op("(")};
            for (size_t i = 0; i < in.cols.size(); ++i) Append(st.toks, Tokenize((i ? ", " : "") + Quoted(in.cols[i])));
            Append(st.toks, Tokenize(") SELECT"));
            for (size_t i = 0; i < in.cols.size(); ++i) {
                if (i) st.toks.push_back(Op(","));
                if (!in.values.empty()) {
                    Append(st.toks, Written(in.values[i], scope, in.table, in.cols[i]));
                } else {
                    // the query's i-th column, as it was stored
                    Node column;
                    column.k = K::Column;
                    column.toks = {Id(Stored(i))};
                    column.ty = q.cols[i].ty;
                    column.num = q.cols[i].num;
                    Append(st.toks, Fit(column, cat_.declType ? cat_.declType(in.table, in.cols[i]) : "", in.table + "." + in.cols[i]));
                }
            }
            st.toks.push_back(Id("FROM"));
            Append(st.toks, Snapshot::Named(q.cols, snap.table, "", true, where));
            Append(st.toks, Tokenize("AS ora_using"));
        }
        steps.push_back(std::move(st));
    }
    snap.Close();
}

// ---- PIVOT, UNPIVOT and the row limits the engine's LIMIT cannot say ----

std::vector<Col> Reader::SourceCols(const Toks& source, const Scope* outer, const Ctes& ctes) {
    Scope probe;
    probe.outer = outer;
    size_t kept = g_textBinds.list ? g_textBinds.list->size() : 0;
    From(source, outer, ctes, probe);
    if (g_textBinds.list) g_textBinds.list->resize(kept);
    if (probe.sources.size() != 1 || !probe.sources[0].known) throw Unsupported{"PIVOT de fonte desconhecida"};
    return probe.sources[0].cols;
}

// A source's column as a name the reader finds it by.
Token ColumnName(const Col& c) { return c.quoted ? Tk(TokKind::QIdent, Quoted(c.name)) : Id(c.name); }
bool NamesColumn(const Token& k, const Col& c) {
    return k.kind == TokKind::QIdent ? NamePart(k) == c.name : Upper(k.text) == Upper(c.name);
}

// "name" or "(name, name, ...)" at c[i], moving i past it.
Toks NameList(const Toks& c, size_t& i) {
    if (i >= c.size()) throw DatabaseError("ORA-00904: invalid identifier", 904);
    Toks names;
    if (IsOp(c[i], "(")) {
        size_t close = MatchParen(c, i);
        for (auto& a : SplitArgs(c, i, close)) {
            if (a.size() != 1 || !IsName(a[0])) throw DatabaseError("ORA-00904: invalid identifier", 904);
            names.push_back(a[0]);
        }
        i = close + 1;
    } else {
        if (!IsName(c[i]) || IsReserved(c[i])) throw DatabaseError("ORA-00904: invalid identifier", 904);
        names.push_back(c[i++]);
    }
    return names;
}

// "IN (item, ...)" at c[i], the end of the clause: the items' ranges.
std::vector<std::pair<size_t, size_t>> InList(const Toks& c, size_t i) {
    if (i >= c.size() || !Is(c[i], "IN")) throw DatabaseError("ORA-00905: missing keyword", 905);
    if (i + 1 >= c.size() || !IsOp(c[i + 1], "(")) throw DatabaseError("ORA-00906: missing left parenthesis", 906);
    size_t close = MatchParen(c, i + 1);
    if (close + 1 != c.size()) throw DatabaseError("ORA-00907: missing right parenthesis", 907);
    auto items = Commas(c, i + 2, close);
    if (items.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    for (auto [a, b] : items)
        if (a >= b) throw DatabaseError("ORA-00936: missing expression", 936);
    return items;
}

// An IN-list item "value [[AS] alias]" or "(v, w) [[AS] alias]" of c[a, b): its values, and the
// alias's tokens (empty without one). The values are constants, without binds.
std::vector<Toks> PivotValues(const Toks& c, size_t a, size_t b, Toks& alias) {
    size_t e = b;
    if (e - a > 1 && IsName(c[e - 1]) && !IsReserved(c[e - 1])) {
        alias = {c[e - 1]};
        --e;
        if (Is(c[e - 1], "AS")) --e;
    }
    if (e == a) throw DatabaseError("ORA-00936: missing expression", 936);
    Toks item = Slice(c, a, e - 1);
    std::vector<Toks> values;
    if (IsOp(item[0], "(") && MatchParen(item, 0) == item.size() - 1) values = SplitArgs(item, 0, item.size() - 1);
    else values.push_back(item);
    for (const auto& v : values) {
        if (v.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        for (size_t j = 0; j < v.size(); ++j) {
            if (v[j].kind == TokKind::Bind)
                throw DatabaseError("ORA-56900: bind variable is not supported inside pivot|unpivot operation", 56900);
            bool word = v[j].kind == TokKind::QIdent ||
                        (v[j].kind == TokKind::Ident && !Is(v[j], "DATE") && !Is(v[j], "TIMESTAMP") && !Is(v[j], "NULL") &&
                         !(j + 1 < v.size() && IsOp(v[j + 1], "(")));
            if (word) throw DatabaseError("ORA-56901: non-constant expression is not allowed for pivot|unpivot values", 56901);
        }
    }
    return values;
}

// A constant's text as Oracle heads a column with it: as written, without white space.
std::string ValueText(const Toks& v) {
    std::string s;
    for (const auto& k : v) s += k.replaced ? k.written : k.text;
    return s;
}

// A pivot value checked against its FOR column: text that is no number, or a date meeting a
// number, cannot be compared (Oracle refuses the statement, rows or none).
void CheckPivotValue(const Toks& v, Ty value, Ty column) {
    const bool date = value == Ty::Date, number = value == Ty::Number;
    if (column == Ty::Number && v.size() == 1 && v[0].kind == TokKind::String) {
        std::string x = v[0].text.substr(1, v[0].text.size() - 2);
        for (char& ch : x)
            if (ch == ',') ch = '.';
        char* end = nullptr;
        std::strtod(x.c_str(), &end);
        while (end && *end == ' ') ++end;
        if (x.find_first_not_of(' ') == std::string::npos || !end || *end) throw DatabaseError("ORA-01722: invalid number", 1722);
    }
    if ((column == Ty::Number && date) || (column == Ty::Date && number))
        throw DatabaseError(std::string("ORA-00932: inconsistent datatypes: expected ") +
                                (column == Ty::Number ? "NUMBER got DATE" : "DATE got NUMBER"),
                            932);
}

// PIVOT (agg(x) [AS a], ... FOR col | (c1, c2) IN (v [AS n] | (v, w) [AS n], ...)): the source
// grouped by every column the clause does not name, with one aggregate per value and aggregate over
// the rows whose FOR columns equal the value (COUNT(*) counts them). A column is named n_a, or n
// for an aggregate without alias; a value without alias names it by its text as written.
Toks Reader::Pivot(const Toks& source, const Toks& words, const Toks& c, const Scope* outer, const Ctes& ctes) {
    // the XML form's result is an XMLType, which no column of this engine holds
    if (words.size() > 1) throw DatabaseError("ORA-00902: invalid datatype (PIVOT XML)", 902);
    for (const auto& k : c)
        if (k.kind == TokKind::Bind)
            throw DatabaseError("ORA-56900: bind variable is not supported inside pivot|unpivot operation", 56900);
    const size_t forAt = TopWord(c, 0, c.size(), "FOR");
    if (forAt == c.size()) throw DatabaseError("ORA-00905: missing keyword", 905);
    std::vector<Col> cols = SourceCols(source, outer, ctes);
    std::vector<bool> named(cols.size(), false);
    auto mark = [&](const Token& k) {
        for (size_t j = 0; j < cols.size(); ++j)
            if (NamesColumn(k, cols[j])) named[j] = true;
    };
    size_t i = forAt + 1;
    Toks fors = NameList(c, i);
    std::vector<Ty> forTypes;
    for (const auto& f : fors) {
        auto it = std::find_if(cols.begin(), cols.end(), [&](const Col& col) { return NamesColumn(f, col); });
        if (it == cols.end()) throw DatabaseError("ORA-00904: \"" + NamePart(f) + "\": invalid identifier", 904);
        forTypes.push_back(it->ty);
        mark(f);
    }
    struct Aggregate {
        Toks head, arg, tail;  // "SUM(" [DISTINCT], the first argument, the rest from its end
        std::string alias;
        bool star = false;
    };
    std::vector<Aggregate> aggs;
    for (auto [a, b] : Commas(c, 0, forAt)) {
        Toks item = Slice(c, a, b - 1);
        if (item.size() < 3 || item[0].kind != TokKind::Ident || !IsOp(item[1], "(") || !AggregateNames().count(Upper(item[0].text)))
            throw DatabaseError("ORA-56902: expect aggregate function inside pivot operation", 56902);
        size_t close = MatchParen(item, 1);
        Aggregate g;
        size_t r = close + 1;
        if (r < item.size() && Is(item[r], "AS")) ++r;
        if (r + 1 == item.size() && IsName(item[r]) && !IsReserved(item[r])) g.alias = NamePart(item[r]);
        else if (r < item.size()) {
            if (Is(item[r], "OVER") || Is(item[r], "WITHIN") || Is(item[r], "KEEP")) throw Unsupported{"PIVOT de " + Upper(item[r].text)};
            throw DatabaseError("ORA-56902: expect aggregate function inside pivot operation", 56902);
        }
        auto args = Commas(item, 2, close);
        if (args.empty()) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
        size_t s = args[0].first, e = args[0].second;
        if (s < e && (Is(item[s], "DISTINCT") || Is(item[s], "ALL"))) ++s;
        g.head = Slice(item, 0, s - 1);
        g.arg = Slice(item, s, e - 1);
        g.tail = Slice(item, e, close);
        g.star = g.arg.size() == 1 && IsOp(g.arg[0], "*");
        if (g.arg.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        for (size_t j = 2; j < close; ++j)
            if (IsName(item[j]) && !(j + 1 < close && IsOp(item[j + 1], "("))) mark(item[j]);
        aggs.push_back(std::move(g));
    }
    if (aggs.empty()) throw DatabaseError("ORA-56902: expect aggregate function inside pivot operation", 56902);
    Toks groups;
    for (size_t j = 0; j < cols.size(); ++j) {
        if (named[j]) continue;
        if (!groups.empty()) groups.push_back(Op(","));
        groups.push_back(ColumnName(cols[j]));
    }
    Toks q{Id("SELECT")};
    Append(q, groups);
    for (auto [a, b] : InList(c, i)) {
        Toks alias;
        std::vector<Toks> values = PivotValues(c, a, b, alias);
        if (values.size() != fors.size())
            throw DatabaseError(values.size() > fors.size() ? "ORA-00913: too many values" : "ORA-00947: not enough values",
                                values.size() > fors.size() ? 913 : 947);
        std::string name;
        Toks cond;
        for (size_t v = 0; v < values.size(); ++v) {
            CheckPivotValue(values[v], Expr(*this, values[v], nullptr, ctes).Whole()->ty, forTypes[v]);
            if (v) {
                name += "_";
                cond.push_back(Id("AND"));
            }
            name += ValueText(values[v]);
            cond.push_back(fors[v]);
            cond.push_back(Op("="));
            Append(cond, values[v]);
        }
        if (!alias.empty()) name = NamePart(alias[0]);
        for (const auto& g : aggs) {
            if (q.size() > 1) q.push_back(Op(","));
            Append(q, g.head);
            q.push_back(Id("CASE"));
            q.push_back(Id("WHEN"));
            Append(q, cond);
            q.push_back(Id("THEN"));
            Append(q, g.star ? Toks{Tk(TokKind::Number, "1")} : g.arg);
            q.push_back(Id("END"));
            Append(q, g.tail);
            q.push_back(HeadingAlias(g.alias.empty() ? name : name + "_" + g.alias));
        }
    }
    q.push_back(Id("FROM"));
    Append(q, source);
    if (!groups.empty()) {
        Append(q, {Id("GROUP"), Id("BY")});
        Append(q, groups);
    }
    return q;
}

// UNPIVOT [INCLUDE | EXCLUDE NULLS] (v | (v1, v2) FOR n | (n1, n2) IN (c [AS 'x'] | (c1, c2) [AS ...], ...)):
// per source row, one row for each listed column (group), with the FOR columns holding its name
// (its columns' names joined by '_', or its alias) and the value columns its values; the columns
// not listed are carried. Rows whose values are all NULL are left out unless INCLUDE NULLS.
Toks Reader::Unpivot(const Toks& source, const Toks& words, const Toks& c, const Scope* outer, const Ctes& ctes) {
    bool include = false;
    if (words.size() > 1) {
        if (words.size() != 3 || !(Is(words[1], "INCLUDE") || Is(words[1], "EXCLUDE")) || !Is(words[2], "NULLS"))
            throw DatabaseError("ORA-00905: missing keyword", 905);
        include = Is(words[1], "INCLUDE");
    }
    for (const auto& k : c)
        if (k.kind == TokKind::Bind)
            throw DatabaseError("ORA-56900: bind variable is not supported inside pivot|unpivot operation", 56900);
    size_t i = 0;
    Toks values = NameList(c, i);
    if (i >= c.size() || !Is(c[i], "FOR")) throw DatabaseError("ORA-00905: missing keyword", 905);
    ++i;
    Toks names = NameList(c, i);
    std::vector<Col> cols = SourceCols(source, outer, ctes);
    struct Item {
        Toks columns;
        std::vector<Toks> labels;
    };
    std::vector<Item> items;
    std::vector<bool> listed(cols.size(), false);
    for (auto [a, b] : InList(c, i)) {
        Item it;
        size_t asAt = TopWord(c, a, b, "AS");
        size_t e = asAt;
        size_t x = a;
        it.columns = NameList(c, x);
        if (x != e) throw DatabaseError("ORA-00905: missing keyword", 905);
        if (it.columns.size() != values.size())
            throw DatabaseError(it.columns.size() > values.size() ? "ORA-00913: too many values" : "ORA-00947: not enough values",
                                it.columns.size() > values.size() ? 913 : 947);
        for (const auto& col : it.columns) {
            auto found = std::find_if(cols.begin(), cols.end(), [&](const Col& s) { return NamesColumn(col, s); });
            if (found == cols.end()) throw DatabaseError("ORA-00904: \"" + NamePart(col) + "\": invalid identifier", 904);
            listed[static_cast<size_t>(found - cols.begin())] = true;
        }
        if (asAt < b) {
            Toks alias;
            it.labels = PivotValues(c, asAt + 1, b, alias);
            if (!alias.empty()) throw DatabaseError("ORA-56901: non-constant expression is not allowed for pivot|unpivot values", 56901);
        } else {
            std::string label;
            for (const auto& col : it.columns) label += (label.empty() ? "" : "_") + NamePart(col);
            it.labels.assign(names.size(), Toks{Str(label)});
        }
        if (it.labels.size() != names.size())
            throw DatabaseError(it.labels.size() > names.size() ? "ORA-00913: too many values" : "ORA-00947: not enough values",
                                it.labels.size() > names.size() ? 913 : 947);
        items.push_back(std::move(it));
    }
    Toks carried;
    for (size_t j = 0; j < cols.size(); ++j)
        if (!listed[j]) {
            Append(carried, {ColumnName(cols[j]), Op(",")});
        }
    Toks q;
    for (const auto& it : items) {
        if (!q.empty()) Append(q, {Id("UNION"), Id("ALL")});
        q.push_back(Id("SELECT"));
        Append(q, carried);
        for (size_t n = 0; n < names.size(); ++n) {
            Append(q, it.labels[n]);
            q.push_back(HeadingAlias(NamePart(names[n])));
            q.push_back(Op(","));
        }
        for (size_t v = 0; v < values.size(); ++v) {
            if (v) q.push_back(Op(","));
            q.push_back(it.columns[v]);
            q.push_back(HeadingAlias(NamePart(values[v])));
        }
        q.push_back(Id("FROM"));
        Append(q, source);
        if (!include) {
            q.push_back(Id("WHERE"));
            for (size_t v = 0; v < it.columns.size(); ++v) {
                if (v) q.push_back(Id("OR"));
                Append(q, {it.columns[v], Id("IS"), Id("NOT"), Id("NULL")});
            }
        }
    }
    return q;
}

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
        size_t kept = g_textBinds.list ? g_textBinds.list->size() : 0;
        QueryText probe = Block(base, outer, ctes, nullptr);
        if (g_textBinds.list) g_textBinds.list->resize(kept);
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
                name = {Tk(TokKind::QIdent, Quoted(cols[static_cast<size_t>(at) - 1].name))};
            } else if (key.size() == 1 && IsName(key[0])) {
                for (const auto& col : cols)
                    if (NamesColumn(key[0], col)) name = {Tk(TokKind::QIdent, Quoted(col.name))};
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
        q.push_back(Tk(TokKind::QIdent, Quoted(cols[j].name)));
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

}  // namespace

void CheckNesting(const Toks& in) {
    int parens = 0, cases = 0;
    for (const auto& k : in) {
        if (IsOp(k, "(")) ++parens;
        else if (IsOp(k, ")")) --parens;
        else if (Is(k, "CASE")) ++cases;
        else if (Is(k, "END")) --cases;
        if (parens > kMaxNesting || cases > kMaxNesting) TooDeep();
    }
}

bool Rewrite(const Toks& in, const Catalog& cat, Output& out, int paramCount) {
    if (in.empty()) return false;
    Reader r(cat);
    struct Scoped {
        explicit Scoped(TextBinds b) { g_textBinds = b; }
        ~Scoped() { g_textBinds = {}; }
    } scoped{paramCount >= 0 ? TextBinds{paramCount, &out.textBinds} : TextBinds{}};
    try {
        if (Is(in[0], "WITH")) {
            // WITH ... INSERT INTO t SELECT ...: the named queries belong to the inserted query
            int depth = 0;
            for (size_t k = 1; k < in.size(); ++k) {
                if (IsOp(in[k], "(")) ++depth;
                if (IsOp(in[k], ")")) --depth;
                if (depth != 0 || !Is(in[k], "INSERT")) continue;
                size_t sel = k;
                for (int d = 0; sel < in.size(); ++sel) {
                    if (IsOp(in[sel], "(")) ++d;
                    if (IsOp(in[sel], ")")) --d;
                    if (d == 0 && Is(in[sel], "SELECT")) break;
                }
                if (sel >= in.size()) throw Unsupported{"WITH ... INSERT"};
                Toks ins = Slice(in, k, sel - 1);
                Append(ins, Slice(in, 0, k - 1));
                Append(ins, Slice(in, sel, in.size() - 1));
                out.toks = r.Insert(ins);
                return true;
            }
        }
        size_t lead = 0;  // a query may stand in parentheses
        while (lead < in.size() && IsOp(in[lead], "(")) ++lead;
        if (lead < in.size() && (Is(in[lead], "SELECT") || Is(in[lead], "WITH"))) {
            QueryText q = r.Query(in, nullptr, {});
            out.toks = std::move(q.toks);
            out.complete = q.complete;
            for (auto& c : q.cols)
                out.cols.push_back(ResultColumn{c.name, c.ty == Ty::Date, c.quoted, c.dateIfParams, c.dateMasks,
                                                c.ty == Ty::Number ? c.num : FieldType::Unknown});
            return true;
        }
        if (Is(in[0], "MERGE") || (Is(in[0], "INSERT") && in.size() > 1 && (Is(in[1], "ALL") || Is(in[1], "FIRST")))) {
            // several engine statements, each with its own binds read as text: not inside a block
            if (paramCount < 0) throw Unsupported{Upper(in[0].text) + " num bloco"};
            if (Is(in[0], "MERGE")) r.Merge(in, out.steps);
            else r.MultiInsert(in, out.steps);
            return true;
        }
        if (Is(in[0], "INSERT")) { out.toks = r.Insert(in); return true; }
        if (Is(in[0], "CREATE")) {
            // CREATE [OR REPLACE] VIEW v AS query, CREATE TABLE t AS query: the query is read as any other
            for (size_t k = 1; k + 1 < in.size(); ++k) {
                if (IsOp(in[k], "(")) break;  // a column list: a plain table
                if (Is(in[k], "AS") && (Is(in[k + 1], "SELECT") || Is(in[k + 1], "WITH"))) {
                    out.toks = Slice(in, 0, k);
                    Toks query = r.Query(Slice(in, k + 1, in.size() - 1), nullptr, {}).toks;
                    bool view = std::any_of(in.begin() + 1, in.begin() + static_cast<long>(k), [](const Token& x) { return Is(x, "VIEW"); });
                    if (view && std::any_of(query.begin(), query.end(), [](const Token& x) { return Is(x, "DUAL"); })) {
                        // DUAL is each connection's own, and a stored view cannot read a connection's
                        // objects: the view carries a DUAL of its own
                        Toks dual{Id("DUAL"), Id("AS"), Op("("), Id("SELECT"), Tk(TokKind::String, "'X'"), Id("AS"), Id("DUMMY"), Op(")")};
                        size_t at = 0;
                        if (Is(query[0], "WITH")) {
                            at = Is(query[1], "RECURSIVE") ? 2 : 1;
                            dual.push_back(Op(","));
                        } else {
                            dual.insert(dual.begin(), Id("WITH"));
                        }
                        query.insert(query.begin() + static_cast<long>(at), dual.begin(), dual.end());
                    }
                    Append(out.toks, query);
                    return true;
                }
            }
        }
        if (Is(in[0], "UPDATE") || Is(in[0], "DELETE")) { out.toks = r.UpdateOrDelete(in); return true; }
    } catch (const Unsupported& u) {
        out = Output{};
        out.fallback = u.why;
        return false;
    }
    // Statements without expressions to type (schema changes, transaction control) go on as written.
    static const std::set<std::string> plain = {"CREATE", "DROP", "ALTER", "TRUNCATE", "COMMENT", "GRANT", "REVOKE", "COMMIT",
                                                "ROLLBACK", "SAVEPOINT", "RELEASE", "PRAGMA", "ANALYZE", "VACUUM", "REINDEX",
                                                "LOCK", "BEGIN", "END"};
    if (!(in[0].kind == TokKind::Ident && plain.count(Upper(in[0].text)))) out.fallback = "comando " + in[0].text;
    return false;
}

}  // namespace db::dialect::tree
