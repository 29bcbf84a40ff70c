// Oracle's type of every node of the dialect's tree: number, text or date from its children, the
// functions' result families, and a number's field kind, so a column is typed before any row.
#include "platform/db/dialect/nodes.h"

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace db::dialect {

[[noreturn]] void TooDeep() {
    throw DatabaseError("ORA-01706: the statement nests deeper than " + std::to_string(kMaxNesting) +
                            " levels or chains more than " + std::to_string(kMaxDepth) + " terms",
                        1706);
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

bool HasBind(const Node& n) {
    if (n.hasBind < 0)
        n.hasBind = n.k == K::Bind ||
                    std::any_of(n.kids.begin(), n.kids.end(), [](const auto& k) { return k && HasBind(*k); });
    return n.hasBind > 0;
}

// Oracle's type of a node; binds listed in `dateBinds` are dates, other binds have no type.
Ty TypeOf(const Node& n, const std::vector<int>* dateBinds) {
    auto kid = [&](size_t i) { return i < n.kids.size() && n.kids[i] ? TypeOf(*n.kids[i], dateBinds) : Ty::Unknown; };
    switch (n.k) {
        case K::Bind:
            return dateBinds && std::find(dateBinds->begin(), dateBinds->end(), n.bind) != dateBinds->end() ? Ty::Date
                                                                                                              : Ty::Unknown;
        case K::Leaf: case K::Null: case K::Column: case K::Subquery: case K::Cast: case K::Quantified: return n.ty;
        case K::Paren: return n.kids.size() == 1 ? kid(0) : Ty::Unknown;
        case K::Neg: return Ty::Number;
        case K::Concat: return Ty::Text;
        case K::Compare: case K::Logic: case K::Not: case K::IsNull: case K::Like: case K::In: case K::Between:
        case K::Exists: case K::Extract:
            return Ty::Number;
        case K::Arith: {
            Ty a = kid(0), b = kid(1);
            // a day count added to a date is a date; two dates added, or a date multiplied or divided,
            // are no value (binds are typed here by trial, so only terms free of binds count)
            bool written = n.kids.size() == 2 && n.kids[0] && n.kids[1] && !HasBind(*n.kids[0]) && !HasBind(*n.kids[1]);
            if (written && n.op == "+" && a == Ty::Date && b == Ty::Date)
                throw DatabaseError("ORA-00975: date + date not allowed", 975);
            if (written && (n.op == "*" || n.op == "/") && (a == Ty::Date || b == Ty::Date))
                throw DatabaseError("ORA-00932: inconsistent datatypes: expected NUMBER got DATE", 932);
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

namespace {

// NumOf's rules, a child's kind by `kid` and a date operand by `isDate`.
template <class KidNum, class IsDate>
FieldType NumFrom(const Node& n, KidNum kid, IsDate isDate) {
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
            bool dates = (n.kids[0] && isDate(*n.kids[0])) || (n.kids[1] && isDate(*n.kids[1]));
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

}  // namespace

// A number node's field kind from its children's, so that a column is typed before any row is
// fetched: an aggregate, NVL or ROUND over a NUMBER(15,2) is a Float even when every value is whole.
FieldType NumOf(const Node& n) {
    return NumFrom(
        n, [&](size_t i) { return i < n.kids.size() && n.kids[i] ? n.kids[i]->num : FieldType::Unknown; },
        [](const Node& k) { return k.ty == Ty::Date; });
}

FieldType NumOf(const Node& n, const std::vector<int>& dates) {
    return NumFrom(
        n, [&](size_t i) { return i < n.kids.size() && n.kids[i] ? NumOf(*n.kids[i], dates) : FieldType::Unknown; },
        [&](const Node& k) { return TypeOf(k, &dates) == Ty::Date; });
}

// A deep copy: a value that a rewrite writes more than once.
NodeP Clone(const Node& n) {
    auto c = std::make_unique<Node>();
    c->k = n.k;
    c->toks = n.toks;
    c->query = n.query;
    c->op = n.op;
    for (const auto& k : n.kids) c->kids.push_back(k ? Clone(*k) : nullptr);
    c->ty = n.ty;
    c->bind = n.bind;
    c->neg = n.neg;
    c->distinct = n.distinct;
    c->star = n.star;
    c->hasOperand = n.hasOperand;
    c->hasElse = n.hasElse;
    c->over = ClonePieces(n.over);
    c->depth = n.depth;
    c->oneColumn = n.oneColumn;
    c->num = n.num;
    return c;
}

Pieces ClonePieces(const Pieces& pieces) {
    Pieces out;
    for (const auto& p : pieces) out.push_back(Piece{p.text, p.value ? Clone(*p.value) : nullptr, p.fitted, p.decl, p.column, p.query});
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

}  // namespace db::dialect
