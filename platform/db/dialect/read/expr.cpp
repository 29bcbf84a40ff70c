// The expression reader: Oracle's precedence (|| stands with + and -), predicates, CASE and
// DECODE, calls with their aggregates, KEEP and WITHIN GROUP, windows and their frames.
#include "platform/db/dialect/read/expr.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/decimal15.h"

namespace db::dialect::read {

namespace {

// INTERVAL 'text' unit [(precision)] [TO unit [(precision)]] in f[a, b): its amount in months
// (true) or in seconds. Oracle's checks: the leading field within its precision (2 by default), the
// others within their units.
bool ReadInterval(const Toks& f, size_t a, size_t b, double& amount) {
    // Units run from largest to smallest, and each has its worth in months (YEAR, MONTH) or in
    // seconds (DAY to SECOND); an index below 2 marks the month group.
    static const char* const units[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    static const double inUnit[] = {12, 1, 86400, 3600, 60, 1};
    // Gives the unit word at k as an index into `units`, or -1 when k is past b or the token names
    // no unit.
    auto unitAt = [&](size_t k) {
        for (int u = 0; u < 6; ++u)
            if (k < b && Is(f[k], units[u])) return u;
        return -1;
    };
    const auto invalid = [] { return DatabaseError("ORA-01867: the interval is invalid", 1867); };
    size_t k = a + 1;
    // f[a] is the INTERVAL word, and f[a + 1] must be its quoted text, which is kept without the
    // quotes.
    if (k >= b || f[k].kind != TokKind::String) throw invalid();
    std::string text = f[k].text.substr(1, f[k].text.size() - 2);
    int first = unitAt(++k), last = first;
    if (first < 0) throw Unsupported{"janela com INTERVAL"};
    int precision = 2;
    // A precision is exactly ( number ) after the unit word; reading it sets p and moves k to the
    // closing parenthesis.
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
        // The fraction precision after TO SECOND is read only to move past it.
        precisionAt(fraction);
    }
    // The literal must end just before b, which is the PRECEDING or FOLLOWING word.
    if (k + 1 != b) throw Unsupported{"janela com INTERVAL"};
    if (text.empty() || text[0] == '-') throw Unsupported{"janela com INTERVAL negativo"};
    if (text[0] == '+') text.erase(0, 1);
    // the fields, separated as Oracle writes them: y-m, d h:m:s
    amount = 0;
    size_t at = 0;
    for (int u = first; u <= last; ++u) {
        if (u > first) {
            // MONTH follows a '-', HOUR a space, and MINUTE and SECOND a ':'; DAY is never a later
            // field, because the group check keeps it first.
            char sep = u == 1 ? '-' : u == 3 ? ' ' : ':';
            if (at >= text.size() || text[at] != sep) throw invalid();
            ++at;
        }
        size_t s = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
        size_t digits = at - s;
        // Only SECOND takes a fraction, and the fraction's digits do not count toward the
        // precision.
        if (u == 5 && at < text.size() && text[at] == '.')
            for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));) ++at;
        if (digits == 0) throw invalid();
        double v = std::strtod(text.substr(s, at - s).c_str(), nullptr);
        // The leading field's integer digits are held to its precision: '100' DAY with the default
        // 2 is ORA-01873, while '100' DAY(3) passes.
        if (u == first && digits > static_cast<size_t>(precision))
            throw DatabaseError("ORA-01873: the leading precision of the interval is too small", 1873);
        // Later fields stay within their units: '1-12' YEAR TO MONTH fails at month 12, and '0
        // 24:00' DAY TO MINUTE fails at hour 24.
        if (u != first) {
            if (u == 1 && v > 11) throw DatabaseError("ORA-01843: not a valid month", 1843);
            if (u == 3 && v > 23) throw DatabaseError("ORA-01850: hour must be between 0 and 23", 1850);
            if (u == 4 && v > 59) throw DatabaseError("ORA-01851: minutes must be between 0 and 59", 1851);
            if (u == 5 && v >= 60) throw DatabaseError("ORA-01852: seconds must be between 0 and 59", 1852);
        }
        // Each field adds its worth: '1-6' YEAR TO MONTH is 1*12 + 6 = 18 months, and '2 03:00:00'
        // DAY TO SECOND is 2*86400 + 3*3600 = 183600 seconds.
        amount += v * inUnit[u];
    }
    if (at != text.size()) throw invalid();
    // Returns true for an amount in months and false for one in seconds.
    return first < 2;
}

}  // namespace

// Every expression read, nested ones included, holds a Nest for its span, so nesting past
// kMaxNesting stops with TooDeep before the stack overflows.
NodeP Expr::Parse() {
    Nest nest;
    return Or();
}

// Reads comma-separated expressions into n's kids up to the end of the tokens; any other token
// between them is refused.
void Expr::ListInto(Node& n) {
    while (true) {
        n.kids.push_back(Parse());
        if (AtEnd()) return;
        if (!PeekOp(",")) throw Unsupported{"lista de expressões"};
        ++pos;
    }
}

// The whole token list must form one expression: in `a b`, b is left unread and the text is
// refused.
NodeP Expr::Whole() {
    NodeP n = Parse();
    if (!AtEnd()) throw Unsupported{"texto após a expressão"};
    return n;
}

NodeP Expr::TextLeaf(const std::string& text) {
    NodeP n = Make(K::Leaf);
    n->toks = {Str(text)};
    n->ty = Ty::Text;
    return n;
}

// A node's depth is one more than its deepest kid's; past kMaxDepth it is refused, and otherwise
// its type and field kind come from its already typed kids.
NodeP Expr::Typed(NodeP n) {
    for (const auto& k : n->kids)
        if (k) n->depth = std::max(n->depth, k->depth + 1);
    if (n->depth > kMaxDepth) TooDeep();
    n->ty = TypeOf(*n, nullptr);
    n->num = NumOf(*n);
    return n;
}

NodeP Expr::Binary(K k, std::string op, NodeP a, NodeP b) {
    NodeP n = Make(k);
    n->op = std::move(op);
    n->kids.push_back(std::move(a));
    n->kids.push_back(std::move(b));
    return Typed(std::move(n));
}

void Expr::Expect(const char* op) {
    if (!PeekOp(op)) throw Unsupported{"símbolo esperado"};
    ++pos;
}

// Expects pos at an opening parenthesis; returns the tokens strictly inside its match and leaves
// pos just past the closing one.
Toks Expr::Inside() {
    size_t close = MatchParen(t_, pos);
    Toks in = Slice(t_, pos + 1, close - 1);
    pos = close + 1;
    return in;
}

// Empty parentheses are ORA-00936; otherwise a fresh reader over the inside, with the same scope
// and named queries, lists the values into n.
void Expr::ParenList(Node& n) {
    Toks in = Inside();
    if (in.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    Expr list(r_, in, scope_, ctes_);
    list.ListInto(n);
}

// OR chains over ANDs, left to right: a OR b AND c reads as a OR (b AND c).
NodeP Expr::Or() {
    NodeP a = And();
    while (PeekIs("OR")) { ++pos; a = Binary(K::Logic, "OR", std::move(a), And()); }
    return a;
}

NodeP Expr::And() {
    NodeP a = Not();
    while (PeekIs("AND")) { ++pos; a = Binary(K::Logic, "AND", std::move(a), Not()); }
    return a;
}

// Prefix NOT binds looser than a comparison: NOT a = b negates the comparison, and NOT NOT x nests
// two Not nodes.
NodeP Expr::Not() {
    if (PeekIs("NOT")) {
        Nest nest;
        ++pos;
        NodeP n = Make(K::Not);
        n->kids.push_back(Not());
        return Typed(std::move(n));
    }
    return Compare();
}

// Expects pos at the predicate's keyword. The right side is read at Add's level, which leaves AND,
// OR and comparisons to the callers, and each caller types the node after adding any further kids.
NodeP Expr::Predicate(K kind, bool neg, NodeP a) {
    ++pos;
    NodeP n = Make(kind);
    n->neg = neg;
    n->kids.push_back(std::move(a));
    n->kids.push_back(Add());
    return n;
}

// At most one comparison or predicate follows the first operand, so in a = b = c the second '='
// stays unread and Whole refuses it.
NodeP Expr::Compare() {
    NodeP a = Add();
    const Token* k = Peek();
    if (!k) return a;
    if (IsCompare(*k)) {
        std::string op = k->text;
        ++pos;
        NodeP n = Make(K::Compare);
        n->op = op;
        // ANY, ALL or SOME after the operator turns the comparison into a quantified one, and the
        // Compare node made here is dropped.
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
    // NOT here is the infix form, as in x NOT IN (...), and is taken only when LIKE, IN or BETWEEN
    // follows it.
    if (Is(*k, "NOT") && (PeekIs("LIKE", 1) || PeekIs("IN", 1) || PeekIs("BETWEEN", 1))) { neg = true; ++pos; }
    if (PeekIs("LIKE")) {
        NodeP n = Predicate(K::Like, neg, std::move(a));
        if (PeekIs("ESCAPE")) { ++pos; n->kids.push_back(Add()); }
        return Typed(std::move(n));
    }
    if (PeekIs("BETWEEN")) {
        NodeP n = Predicate(K::Between, neg, std::move(a));
        // The low bound was read at Add's level, so the next AND belongs to BETWEEN and is not a
        // logical one.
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
        // IN (SELECT ...) holds the subquery as its second kid; a list such as IN (1, 2) holds
        // each value as a kid after the first.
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

NodeP Expr::Quantified(const std::string& op, NodeP a) {
    // SOME is read as ANY.
    bool all = PeekIs("ALL");
    ++pos;
    if (!PeekOp("(")) throw DatabaseError("ORA-00936: missing expression", 936);
    // With a subquery, the kids are x and the comparison of a copy of x with ora_q.ora_v, typed as
    // the query's first column; a query whose columns are all known and number more than one is
    // ORA-00913.
    if (PeekIs("SELECT", 1) || PeekIs("WITH", 1)) {
        Toks in = Inside();
        QueryText q = r_.Query(in, scope_, ctes_);
        if (q.complete && q.cols.size() > 1) throw DatabaseError("ORA-00913: too many values", 913);
        NodeP v = Make(K::Column);
        v->toks = {Id("ora_q"), Tk(TokKind::Op, ".", false), Tk(TokKind::Ident, "ora_v", false)};
        v->ty = q.cols.empty() ? Ty::Unknown : q.cols[0].ty;
        NodeP cmp = Binary(K::Compare, op, Clone(*a), std::move(v));
        NodeP n = Make(K::Quantified);
        n->op = all ? "ALL" : "ANY";
        n->toks = std::move(in);  // as written, for comparing expressions
        n->query = std::move(q.query);
        n->kids.push_back(std::move(a));
        n->kids.push_back(std::move(cmp));
        n->ty = Ty::Number;
        n->depth = std::max(n->kids[0]->depth, n->kids[1]->depth) + 1;
        return n;
    }
    // With a list, the comparison is spelled out: x > ANY (1, 2, 3) becomes (x > 1 OR x > 2 OR x >
    // 3), ALL joins the parts with AND, and x is cloned into each comparison.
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

// || has the same precedence as + and -, left to right: a || b || c is one Concat of three kids,
// retyped as each one joins, while a || b + c is (a || b) + c.
NodeP Expr::Add() {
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

// * and / bind tighter than Add's operators and chain left to right.
NodeP Expr::Mul() {
    NodeP a = Unary();
    while (PeekOp("*") || PeekOp("/")) {
        std::string op = Peek()->text;
        ++pos;
        a = Binary(K::Arith, op, std::move(a), Unary());
    }
    return a;
}

// Signs nest, so - -x is two Neg nodes, each holding a Nest.
NodeP Expr::Unary() {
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

// Expects pos at the '(' before SELECT or WITH. The node keeps the text as written and takes its
// type and field kind from the query's first column, or Unknown when the query has no columns.
NodeP Expr::SubqueryAt() {
    Toks in = Inside();
    QueryText q = r_.Query(in, scope_, ctes_);
    NodeP n = Make(K::Subquery);
    n->toks = std::move(in);  // as written, for comparing expressions
    n->query = std::move(q.query);
    n->ty = q.cols.empty() ? Ty::Unknown : q.cols[0].ty;
    n->num = q.cols.empty() ? FieldType::Unknown : q.cols[0].num;
    // oneColumn is set only when all of the query's columns are known and there is exactly one.
    n->oneColumn = q.complete && q.cols.size() == 1;
    return n;
}

// Searches the innermost scope first, then each outer one. A qualified name must match a source's
// alias with its second-to-last part, the column name matches without regard to case, and the
// first match wins.
const Col* Expr::ColumnOfScope(const std::vector<std::string>& parts) const {
    for (const Scope* s = scope_; s; s = s->outer) {
        for (const auto& src : s->sources) {
            if (parts.size() >= 2 && src.alias != parts[parts.size() - 2]) continue;
            for (const auto& c : src.cols)
                if (Upper(c.name) == Upper(parts.back())) return &c;
        }
    }
    return nullptr;
}

NodeP Expr::Single(K kind, Ty ty) {
    NodeP n = Make(kind);
    n->toks = {t_[pos++]};
    n->ty = ty;
    return n;
}

NodeP Expr::Primary() {
    const Token* k = Peek();
    if (!k) throw DatabaseError("ORA-00936: missing expression", 936);
    if (k->kind == TokKind::Number) {
        // A literal too large for a double, such as 1e400, reads as infinite and is ORA-01426.
        const double v = std::strtod(k->text.c_str(), nullptr);
        if (!std::isfinite(v)) throw DatabaseError("ORA-01426: numeric overflow", 1426);
        NodeP n = Single(K::Leaf, Ty::Number);
        const bool whole = k->text.find_first_of(".eE") == std::string::npos;
        // A literal with no '.', 'e' or 'E' is whole: 12 is Integer, 3000000000 is LargeInt
        // because it is past 2147483647, and 1.5 and 1e3 are Float.
        n->num = !whole ? FieldType::Float : std::fabs(v) > 2147483647.0 ? FieldType::LargeInt : FieldType::Integer;
        return n;
    }
    if (k->kind == TokKind::String) return Single(K::Leaf, Ty::Text);
    // A bind has no type here, because TypeOf is asked with no date binds.
    if (k->kind == TokKind::Bind) {
        NodeP n = Single(K::Bind, Ty::Unknown);
        n->bind = k->bind;
        n->ty = TypeOf(*n, nullptr);
        return n;
    }
    // A parenthesis starts a subquery when SELECT or WITH follows it; otherwise it starts a Paren
    // of one or more values.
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
        n->query = std::move(q->query);
        n->ty = Ty::Number;
        return n;
    }
    if (k->fact == Fact::Sysdate || k->fact == Fact::User) {
        // the connection's clock and login user: functions of the connection the writer names,
        // called with the empty list that follows them
        const std::string fn = k->fact == Fact::Sysdate ? "ORA_SYSDATE" : "ORA_USER";
        ++pos;
        return Call(Slice(t_, pos - 1, pos - 1), fn);
    }
    if (!IsName(*k) || IsReserved(*k) || Is(*k, "PRIOR") || Is(*k, "LEVEL")) throw Unsupported{"palavra reservada ou PRIOR/LEVEL"};
    // An identifier whose second character is a quote, such as X'0A1B', is kept as one untyped
    // leaf.
    if (k->kind == TokKind::Ident && k->text.size() > 1 && k->text[1] == '\'') return Single(K::Leaf, Ty::Unknown);  // X'0A1B'

    // A dotted name: a column, or a function when '(' follows.
    size_t s = pos;
    // Each dot followed by a name adds a part, so s.t.c gives three parts, and pos ends after the
    // last name.
    std::vector<std::string> parts{NamePart(*k)};
    ++pos;
    while (PeekOp(".") && Peek(1) && IsName(*Peek(1))) {
        parts.push_back(NamePart(*Peek(1)));
        pos += 2;
    }
    // t.* stands only as an item of a select list
    if (PeekOp(".") && PeekOp("*", 1)) throw DatabaseError("ORA-00936: missing expression", 936);
    if (PeekOp(".")) throw Unsupported{"nome pontuado"};
    // The function name is upper-cased only for a single unquoted identifier; a dotted or quoted
    // name gets an empty function name.
    if (PeekOp("(")) return Call(Slice(t_, s, pos - 1), parts.size() == 1 && k->kind == TokKind::Ident ? Upper(parts[0]) : "");
    NodeP n = Make(K::Column);
    n->toks = Slice(t_, s, pos - 1);
    // ROWNUM is never looked up in the scope, so it stays of unknown type even where a source has
    // a column of that name; a name found nowhere is untyped as well.
    const Col* c = parts.size() == 1 && parts[0] == "ROWNUM" ? nullptr : ColumnOfScope(parts);
    n->ty = c ? c->ty : Ty::Unknown;
    n->num = c ? c->num : FieldType::Unknown;
    return n;
}

NodeP Expr::Case() {
    ++pos;
    NodeP n = Make(K::Case);
    // With no WHEN right after CASE, the first expression is the operand; the kids then run
    // operand, WHEN, THEN, and so on, then ELSE.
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
    // THEN results sit at every second kid, starting at index 2 with an operand and at 1 without
    // one; the loop stops before an ELSE, which is checked separately.
    for (size_t i = n->hasOperand ? 2 : 1; i < n->kids.size(); i += 2) {
        const Node& r = *n->kids[i];
        number = number || r.ty == Ty::Number;
        // The empty literal '' does not count as text here, so CASE WHEN c THEN 1 ELSE '' END
        // passes.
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

NodeP Expr::Call(Toks name, const std::string& fn) {
    Toks in = Inside();
    // For EXTRACT(field FROM x), op holds the field word in upper case and the node's one kid is
    // x.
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
        // The type starts after the last AS outside parentheses, so an AS inside the value's own
        // parentheses is not taken.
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
        // The type and field kind come from the declared type as written, so CAST(x AS
        // NUMBER(10,2)) is a Number of the kind that NumOfDecl gives.
        n->ty = TyOf(Serialize(n->toks));
        n->num = NumOfDecl(Serialize(n->toks));
        return n;
    }
    if (fn == "CONCAT") {
        NodeP n = Make(K::Concat);
        Expr args(r_, in, scope_, ctes_);
        if (!in.empty()) args.ListInto(*n);
        // CONCAT takes exactly two arguments and reads as the same Concat node as ||.
        if (n->kids.size() != 2) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
        return Typed(std::move(n));
    }
    if (fn == "TRIM") {
        // TRIM([LEADING|TRAILING|BOTH] [c] FROM s): ltrim, rtrim or trim of s by the one character c
        size_t k = 0, from = in.size();
        // The side defaults to BOTH, and `from` stays at in.size() while no FROM is found.
        std::string side = "trim";
        if (!in.empty() && (Is(in[0], "LEADING") || Is(in[0], "TRAILING") || Is(in[0], "BOTH"))) {
            side = Is(in[0], "LEADING") ? "ltrim" : Is(in[0], "TRAILING") ? "rtrim" : "trim";
            k = 1;
        }
        int depth = 0;
        // The first FROM outside parentheses separates the trim set from the source.
        for (size_t i = k; i < in.size() && from == in.size(); ++i) {
            if (IsOp(in[i], "(")) ++depth;
            if (IsOp(in[i], ")")) --depth;
            if (depth == 0 && Is(in[i], "FROM")) from = i;
        }
        // A side word with no FROM is ORA-00907; with neither, TRIM(s) falls through to an
        // ordinary call below.
        if (k == 1 && from == in.size()) throw DatabaseError("ORA-00907: missing right parenthesis", 907);
        if (from < in.size()) {
            Toks source = Slice(in, from + 1, in.size() - 1);
            if (source.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            NodeP n = Make(K::Call);
            n->op = Upper(side);
            // The call is written as ltrim, rtrim or trim, and it keeps the space that stood
            // before TRIM.
            n->toks = {Tk(TokKind::Ident, side, name.empty() ? true : name[0].space)};
            Expr src(r_, source, scope_, ctes_);
            n->kids.push_back(src.Whole());
            if (from > k) {
                Toks set = Slice(in, k, from - 1);
                // A literal of more than one character (counted in UTF-8, a doubled quote as one).
                const auto chars = [](const std::string& lit) {
                    size_t n = 0;
                    for (size_t i = 1; i + 1 < lit.size(); ++i) {
                        // Counts the characters between the quotes by their lead bytes: 'ab'
                        // counts 2, 'é' counts 1, and '''' (one quote) counts 1.
                        if ((static_cast<unsigned char>(lit[i]) & 0xC0) != 0x80) ++n;
                        if (lit[i] == '\'' && i + 2 < lit.size() && lit[i + 1] == '\'') ++i;
                    }
                    return n;
                };
                // Only a set that is a single string literal is checked for length; any other set
                // is read as an expression.
                if (set.size() == 1 && set[0].kind == TokKind::String && chars(set[0].text) > 1)
                    throw DatabaseError("ORA-30001: trim set should have only one character", 30001);
                Expr c(r_, set, scope_, ctes_);
                n->kids.push_back(c.Whole());
            } else {
                // With no set given, the character trimmed is a space.
                n->kids.push_back(TextLeaf(" "));
            }
            return Typed(std::move(n));
        }
    }
    // DECODE gets its own kind and needs at least three arguments, as checked below with
    // ORA-00938.
    NodeP n = Make(fn == "DECODE" ? K::Decode : K::Call);
    n->toks = std::move(name);
    n->op = fn;  // empty for a qualified name: a registered routine, whose type is not known here
    Expr args(r_, in, scope_, ctes_);
    // A lone '*' as the argument, as in COUNT(*), marks the call star and gives it no kids.
    if (in.size() == 1 && IsOp(in[0], "*")) {
        n->star = true;
    } else if (!in.empty()) {
        // DISTINCT or UNIQUE marks the call distinct, and ALL is skipped; the tokens after them
        // are the arguments.
        if (args.PeekIs("DISTINCT") || args.PeekIs("UNIQUE")) { n->distinct = true; ++args.pos; }
        else if (args.PeekIs("ALL")) ++args.pos;
        args.ListInto(*n);
    }
    if (n->k == K::Decode && n->kids.size() < 3) throw DatabaseError("ORA-00938: not enough arguments for function", 938);
    // The call's tail is read next: LISTAGG must have WITHIN GROUP, MEDIAN without one becomes a
    // 0.5 percentile, KEEP and WITHIN GROUP are rewritten, and OVER attaches a window.
    if (fn == "LISTAGG") return ListAgg(std::move(n));
    if (fn == "MEDIAN" && !PeekIs("WITHIN") && !PeekIs("KEEP")) return Median(std::move(n));
    if (PeekIs("KEEP")) return Keep(std::move(n));
    if (PeekIs("WITHIN")) return Within(std::move(n));
    if (PeekIs("OVER")) {
        n->over = Over();
        // an aggregate of distinct values counts them over the whole partition, never a running frame
        if (n->distinct)
            for (const auto& piece : n->over)
                for (const auto& x : piece.text)
                    if (Is(x, "ORDER")) throw DatabaseError("ORA-30487: ORDER BY not allowed here", 30487);
    }
    if (fn == "RATIO_TO_REPORT") {
        // the value over its partition's sum
        if (n->kids.size() != 1 || n->over.empty()) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
        // Because the argument goes into the division, its text is read again for the SUM, which
        // gets a copy of the window: RATIO_TO_REPORT(v) OVER (PARTITION BY g) becomes v / SUM(v)
        // OVER (PARTITION BY g).
        Expr again(r_, in, scope_, ctes_);
        NodeP sum = Make(K::Call);
        sum->op = "SUM";
        sum->toks = {Id("SUM")};
        sum->kids.push_back(again.Whole());
        sum->over = ClonePieces(n->over);
        sum = Typed(std::move(sum));
        return Binary(K::Arith, "/", std::move(n->kids[0]), std::move(sum));
    }
    return Typed(std::move(n));
}

// MIN(x) KEEP (DENSE_RANK FIRST ORDER BY k DESC) OVER (PARTITION BY g) becomes ora_keep('MIN', x,
// 'FDF', k) with the partition-only window; the order string is F or L followed by the two letters
// SortKey gives for each key.
NodeP Expr::Keep(NodeP n) {
    static const std::set<std::string> fns = {"MIN", "MAX", "SUM", "AVG", "COUNT"};
    ++pos;
    if (!PeekOp("(")) throw DatabaseError("ORA-00907: missing left parenthesis", 907);
    Toks in = Inside();
    // Only MIN, MAX, SUM, AVG and COUNT are accepted, without DISTINCT, and with either one
    // argument or COUNT(*).
    if (!fns.count(n->op) || n->distinct || (!n->star && n->kids.size() != 1)) throw Unsupported{"KEEP"};
    // The KEEP clause needs at least DENSE_RANK, FIRST or LAST, ORDER, BY and one key token.
    if (in.size() < 5 || !Is(in[0], "DENSE_RANK") || !(Is(in[1], "FIRST") || Is(in[1], "LAST")) || !Is(in[2], "ORDER") ||
        !Is(in[3], "BY"))
        throw DatabaseError("ORA-00905: missing keyword", 905);
    std::string keyOrder(1, Is(in[1], "FIRST") ? 'F' : 'L');
    std::vector<NodeP> keys;
    for (auto [a, b] : Commas(in, 4, in.size())) keys.push_back(SortKey(Slice(in, a, b - 1), keyOrder));
    Pieces over = PartitionOnly();
    NodeP k = Make(K::Call);
    k->op = "ORA_KEEP";
    k->toks = {Tk(TokKind::Ident, "ora_keep", n->toks.empty() ? true : n->toks[0].space)};
    k->kids.push_back(TextLeaf(n->op));
    k->kids.push_back(n->star ? NumberLeaf("1") : std::move(n->kids[0]));
    k->kids.push_back(TextLeaf(keyOrder));
    for (auto& x : keys) k->kids.push_back(std::move(x));
    k->over = std::move(over);
    k = Typed(std::move(k));
    // COUNT over no kept rows gives 0 rather than NULL.
    return n->op == "COUNT" ? NoRowsAs(std::move(k), "0") : std::move(k);
}

// Strips NULLS FIRST|LAST and then ASC|DESC from the end of the key, reads what is left, and adds
// two letters to `sorts`: A or D, then F or L for the nulls, which default to last for ASC and
// first for DESC.
NodeP Expr::SortKey(Toks item, std::string& sorts) {
    if (item.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    bool desc = false;
    char nulls = 0;
    // The size checks always leave at least one token for the expression.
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
    // So "x" adds AL, "x DESC" adds DF, and "x NULLS FIRST" adds AF.
    sorts += nulls ? nulls : desc ? 'F' : 'L';
    return key;
}

// With no OVER there is no window; an OVER whose words include ORDER, ROWS or RANGE is ORA-30487,
// so only PARTITION BY passes.
Pieces Expr::PartitionOnly() {
    if (!PeekIs("OVER")) return {};
    Pieces over = Over();
    for (const auto& piece : over)
        for (const auto& x : piece.text)
            if (Is(x, "ORDER") || Is(x, "ROWS") || Is(x, "RANGE")) throw DatabaseError("ORA-30487: ORDER BY not allowed here", 30487);
    return over;
}

NodeP Expr::NumberLeaf(const char* number) {
    NodeP n = Make(K::Leaf);
    n->toks = {Tk(TokKind::Number, number)};
    n->ty = Ty::Number;
    n->num = std::string(number).find('.') == std::string::npos ? FieldType::Integer : FieldType::Float;
    return n;
}

// Wraps the value as coalesce(value, number), so an aggregate over no rows gives the number
// instead of NULL.
NodeP Expr::NoRowsAs(NodeP value, const char* number) {
    NodeP c = Make(K::Call);
    c->op = "COALESCE";
    c->toks = {Id("coalesce")};
    c->kids.push_back(std::move(value));
    c->kids.push_back(NumberLeaf(number));
    return Typed(std::move(c));
}

NodeP Expr::Within(NodeP n) {
    static const std::set<std::string> fns = {"PERCENTILE_CONT", "PERCENTILE_DISC", "RANK", "DENSE_RANK", "PERCENT_RANK", "CUME_DIST"};
    // Only these functions take WITHIN GROUP, and never with DISTINCT or *.
    if (!fns.count(n->op) || n->distinct || n->star) throw Unsupported{"WITHIN GROUP"};
    // Expects pos at WITHIN; GROUP and '(' must follow, and pos moves to the parenthesis.
    if (!PeekIs("GROUP", 1) || !PeekOp("(", 2)) throw DatabaseError("ORA-00905: missing keyword", 905);
    pos += 2;
    Toks in = Inside();
    if (in.size() < 3 || !Is(in[0], "ORDER") || !Is(in[1], "BY")) throw DatabaseError("ORA-00924: missing BY keyword", 924);
    std::string sorts;
    std::vector<NodeP> keys;
    for (auto [a, b] : Commas(in, 2, in.size())) keys.push_back(SortKey(Slice(in, a, b - 1), sorts));
    bool percentile = n->op.rfind("PERCENTILE", 0) == 0;
    // A percentile takes one fraction and one key, while a hypothetical rank takes as many
    // arguments as keys: RANK(5, 'x') needs two ORDER BY keys.
    if (percentile ? n->kids.size() != 1 || keys.size() != 1 : n->kids.size() != keys.size())
        throw DatabaseError("ORA-00909: invalid number of arguments", 909);
    if (percentile) return Percentile(n->op, std::move(n->kids[0]), std::move(keys[0]), sorts, n->toks);
    // a hypothetical row's rank has no window form: OVER would be the column's alias
    if (PeekIs("OVER")) throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
    auto name = [](Ty t) { return t == Ty::Date ? std::string("DATE") : std::string("NUMBER"); };
    for (size_t i = 0; i < keys.size(); ++i) {
        Ty a = n->kids[i]->ty, k = keys[i]->ty;
        // An argument and its key must agree where both are dates or numbers, and text or Unknown
        // on either side passes: a date argument ranked among number keys is ORA-00932, expected
        // NUMBER got DATE.
        if (a != k && a != Ty::Unknown && k != Ty::Unknown && a != Ty::Text && k != Ty::Text)
            throw DatabaseError("ORA-00932: inconsistent datatypes: expected " + name(k) + " got " + name(a), 932);
    }
    NodeP w = WithinCall(n->op, sorts, n->toks);
    for (auto& x : n->kids) w->kids.push_back(std::move(x));
    for (auto& k : keys) w->kids.push_back(std::move(k));
    // among no rows at all the row would stand first
    return NoRowsAs(Typed(std::move(w)), n->op == "PERCENT_RANK" ? "0" : "1");
}

NodeP Expr::Percentile(const std::string& kind, NodeP fraction, NodeP key, const std::string& sorts, const Toks& name) {
    // PERCENTILE_CONT interpolates between values, so its key must be a number or a date, and a
    // date key uses the PERCENTILE_CONT_DATE kind.
    if (kind == "PERCENTILE_CONT" && key->ty == Ty::Text)
        throw DatabaseError("ORA-30495: The argument should be of numeric or date/datetime type.", 30495);
    if (kind == "PERCENTILE_CONT" && key->ty == Ty::Unknown) throw Unsupported{"PERCENTILE_CONT de um valor de tipo desconhecido"};
    NodeP w = WithinCall(kind == "PERCENTILE_CONT" && key->ty == Ty::Date ? "PERCENTILE_CONT_DATE" : kind, sorts, name);
    w->kids.push_back(std::move(fraction));
    w->kids.push_back(std::move(key));
    w->over = PartitionOnly();
    return Typed(std::move(w));
}

NodeP Expr::Median(NodeP n) {
    if (n->distinct) throw DatabaseError("ORA-30482: DISTINCT option not allowed for this function", 30482);
    if (n->star || n->kids.size() != 1) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
    // MEDIAN(x) reads as PERCENTILE_CONT(0.5) WITHIN GROUP (ORDER BY x), ascending with nulls
    // last.
    return Percentile("PERCENTILE_CONT", NumberLeaf("0.5"), std::move(n->kids[0]), "AL", n->toks);
}

// Builds a call of ora_within whose first two kids are the kind and the sorts as text leaves,
// keeping the space that stood before the name; the callers add the remaining kids.
NodeP Expr::WithinCall(const std::string& kind, const std::string& sorts, const Toks& name) {
    NodeP w = Make(K::Call);
    w->op = "ORA_WITHIN";
    w->toks = {Tk(TokKind::Ident, "ora_within", name.empty() ? true : name[0].space)};
    w->kids.push_back(TextLeaf(kind));
    w->kids.push_back(TextLeaf(sorts));
    return w;
}

NodeP Expr::ListAgg(NodeP n) {
    // LISTAGG takes one or two arguments and must be followed by WITHIN GROUP (ORDER BY ...).
    if (n->kids.empty() || n->kids.size() > 2) throw DatabaseError("ORA-00909: invalid number of arguments", 909);
    if (!PeekIs("WITHIN") || !PeekIs("GROUP", 1) || !PeekOp("(", 2)) throw DatabaseError("ORA-02000: missing WITHIN keyword", 2000);
    pos += 2;
    Toks in = Inside();
    if (in.size() < 3 || !Is(in[0], "ORDER") || !Is(in[1], "BY")) throw DatabaseError("ORA-00924: missing BY keyword", 924);
    // A missing separator becomes a NULL node written as NULL, so the kids always run value,
    // separator, directions, then keys.
    if (n->kids.size() == 1) n->kids.push_back(Make(K::Null));
    n->kids[1]->toks = n->kids[1]->k == K::Null ? Toks{Id("NULL")} : n->kids[1]->toks;
    std::string dirs;
    std::vector<NodeP> keys;
    for (auto [a, b] : Commas(in, 2, in.size())) {
        Toks item = Slice(in, a, b - 1);
        if (item.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        bool desc = false;
        // Only ASC or DESC is read at a key's end, one letter per key: ORDER BY a, b DESC gives
        // 'AD'.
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
        for (const auto& piece : n->over)
            for (const auto& k : piece.text)
                if (Is(k, "ORDER")) throw DatabaseError("ORA-30487: ORDER BY not allowed here", 30487);
    }
    return Typed(std::move(n));
}

// Returns the window's words as text pieces and each PARTITION BY and ORDER BY key as a value
// piece of its own. For each order key it records the index of its piece and whether a DESC
// follows it.
Pieces Expr::Over() {
    Pieces out;
    // the words go on the open text piece, each key is a piece of its own
    auto text = [&out]() -> Toks& {
        if (out.empty() || out.back().value) out.emplace_back();
        return out.back().text;
    };
    // pos is at OVER; the '(' is written anew with its original spacing, and a ')' is added at the
    // end.
    text().push_back(t_[pos]);
    ++pos;
    if (!PeekOp("(")) throw DatabaseError("ORA-00907: missing left parenthesis", 907);
    text().push_back(Tk(TokKind::Op, "(", t_[pos].space));
    Toks in = Inside();
    size_t i = 0;
    std::vector<OrderKey> order;
    auto list = [&](bool ordering) {
        while (i < in.size()) {
            size_t s = i;
            int depth = 0;
            // A key ends at a depth-0 comma, ORDER, ROWS or RANGE, and in ORDER BY also at ASC,
            // DESC or NULLS.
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
            // The raw pointer stays valid after the key moves into the piece, because moving a
            // unique_ptr leaves the node where it is.
            if (ordering) order.push_back(OrderKey{out.size(), false, key.get()});
            out.push_back(Piece{{}, std::move(key), false, {}, {}, nullptr});
            while (ordering && i < in.size() && (Is(in[i], "ASC") || Is(in[i], "DESC") || Is(in[i], "NULLS") ||
                                                 Is(in[i], "FIRST") || Is(in[i], "LAST"))) {
                // The direction and NULLS words go on the text, and a DESC among them marks the
                // key descending.
                order.back().desc = order.back().desc || Is(in[i], "DESC");
                text().push_back(in[i++]);
            }
            if (i < in.size() && IsOp(in[i], ",")) { text().push_back(in[i++]); continue; }
            break;
        }
    };
    if (i + 1 < in.size() && Is(in[i], "PARTITION") && Is(in[i + 1], "BY")) {
        text().push_back(in[i++]);
        text().push_back(in[i++]);
        list(false);
    }
    if (i + 1 < in.size() && Is(in[i], "ORDER") && Is(in[i + 1], "BY")) {
        text().push_back(in[i++]);
        text().push_back(in[i++]);
        list(true);
    }
    if (i < in.size() && !(Is(in[i], "ROWS") || Is(in[i], "RANGE"))) throw Unsupported{"janela"};
    if (i < in.size()) Frame(Slice(in, i, in.size() - 1), order, out);
    text().push_back(Op(")"));
    return out;
}

void Expr::Frame(const Toks& f, std::vector<OrderKey>& order, Pieces& out) {
    auto text = [&out]() -> Toks& {
        if (out.empty() || out.back().value) out.emplace_back();
        return out.back().text;
    };
    struct Bound {
        size_t a, b;  // the offset's tokens
        bool preceding;
    };
    std::vector<Bound> bounds;
    bool interval = false;
    // Each PRECEDING or FOLLOWING bound other than UNBOUNDED takes as its offset the tokens from
    // after BETWEEN, AND or the frame word up to the bound's word: RANGE BETWEEN 2 PRECEDING AND
    // CURRENT ROW gives one bound with tokens [2, 3).
    for (size_t k = 1, start = 1; k < f.size(); ++k) {
        interval = interval || Is(f[k], "INTERVAL");
        if (Is(f[k], "BETWEEN") || Is(f[k], "AND")) start = k + 1;
        else if ((Is(f[k], "PRECEDING") || Is(f[k], "FOLLOWING")) && !(k == start + 1 && Is(f[start], "UNBOUNDED")))
            bounds.push_back(Bound{start, k, Is(f[k], "PRECEDING")});
    }
    // ROWS frames and RANGE frames with no offset go out as written, and an INTERVAL in them is
    // refused.
    if (!Is(f[0], "RANGE") || bounds.empty()) {
        if (interval) throw Unsupported{"janela com INTERVAL"};
        Append(text(), f);
        return;
    }
    // Oracle measures a RANGE offset from one order key, of a number or a date
    if (order.empty()) throw DatabaseError("ORA-30485: missing ORDER BY expression in the window clause", 30485);
    if (order.size() != 1)
        throw DatabaseError("ORA-30486: invalid window aggregation group in the window clause", 30486);
    OrderKey& key = order[0];
    Ty ty = key.key->ty;
    // An INTERVAL offset needs a date key, and a text key cannot take an offset at all
    // (ORA-00902).
    if (interval && (ty == Ty::Number || ty == Ty::Text))
        throw DatabaseError("ORA-30081: invalid data type for datetime/interval arithmetic", 30081);
    if (ty == Ty::Text) throw DatabaseError("ORA-00902: invalid datatype", 902);
    // the bounds with these offsets, and the order key between the words `before` and `after`
    auto write = [&](const std::vector<Toks>& offsets, const Toks& before, const Toks& after) {
        size_t from = 0;
        for (size_t k = 0; k < bounds.size(); ++k) {
            // Copies the frame with each bound's offset tokens replaced by its new offset.
            Append(text(), Slice(f, from, bounds[k].a - 1));
            Append(text(), offsets[k]);
            from = bounds[k].b;
        }
        Append(text(), Slice(f, from, f.size() - 1));
        // The `after` piece is inserted first, right after the key, so key.at still indexes the
        // key when `before` is inserted in front of it.
        const auto at = out.begin() + static_cast<long>(key.at);
        out.insert(at + 1, Piece{after, nullptr, false, {}, {}, nullptr});
        out.insert(out.begin() + static_cast<long>(key.at), Piece{before, nullptr, false, {}, {}, nullptr});
    };
    auto literal = [&](const Bound& b) { return b.b == b.a + 1 && f[b.a].kind == TokKind::Number; };
    if (!interval && ty != Ty::Date) {
        // A number's literal offsets: the key and the offsets scaled to whole numbers at the
        // offsets' decimals (6 at least for a key with fractions), where the engine's subtraction is exact.
        bool literals = ty == Ty::Number && std::all_of(bounds.begin(), bounds.end(), literal);
        FieldType num = key.key->num;
        // Integer and LargeInt keys start at 0 places and any other key at 6; places then rise, up
        // to 15, until every scaled offset is whole, so an offset of 2.5 on an integer key gives
        // places 1 and the offset 25, written with ora_frame_num(key, 1).
        int places = num == FieldType::Integer || num == FieldType::LargeInt ? 0 : 6;
        auto scaled = [&places](const Token& t) { return rtl::Round15(std::strtod(t.text.c_str(), nullptr) * std::pow(10.0, places)); };
        for (const Bound& b : bounds)
            while (literals && places < 15 && scaled(f[b.a]) != std::floor(scaled(f[b.a]))) ++places;
        std::vector<Toks> offsets;
        // Offsets that are not literals, a key not typed as a number, or an offset scaled to 9e15
        // or more leave fewer offsets than bounds, and then the frame goes out as written.
        for (const Bound& b : bounds)
            if (literals && scaled(f[b.a]) < 9e15)
                offsets.push_back({Tk(TokKind::Number, std::to_string(static_cast<long long>(std::floor(scaled(f[b.a])))), f[b.a].space)});
        if (offsets.size() != bounds.size()) {  // as written
            Append(text(), f);
            return;
        }
        write(offsets, {Id("ora_frame_num"), Tk(TokKind::Op, "(", false)},
              {Op(","), Tk(TokKind::Number, std::to_string(places)), Op(")")});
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
            // A number offset on a date key counts days, held in seconds: 1.5 gives 129600.
            amount = rtl::Round15(std::strtod(f[b.a].text.c_str(), nullptr) * 86400.0);
        } else {
            throw Unsupported{"janela de datas com deslocamento que não é um literal"};
        }
        (ofMonths ? inMonths : inSeconds) = true;
        // past every date's distance from another, as Oracle's date - offset would be
        if (!(amount < 9e15)) throw DatabaseError("ORA-01841: (full) year must be between -4713 and +9999, and not be 0", 1841);
        long long whole = static_cast<long long>(std::floor(amount));
        offsets.push_back({Tk(TokKind::Number, std::to_string(ofMonths ? whole * kMonthKey : whole), f[b.a].space)});
        // months holds each month offset signed by the way it moves the key: 3 months PRECEDING is
        // -3 on an ascending key and 3 on a descending one.
        months.push_back(ofMonths ? (b.preceding != key.desc ? -whole : whole) : 0);
    }
    // A frame that mixes offsets in months with offsets in seconds is refused.
    if (inMonths && inSeconds) throw Unsupported{"janela com INTERVAL de meses e de dias"};
    // a bind as the key reads as a date
    const bool bind = BindLike(*key.key);
    // The key is written as ora_frame_key(key), wrapped in ora_date when it is a bind. For month
    // offsets it takes two more arguments, the first two bounds' signed months, with NULL where
    // there is no such bound or its count is 0.
    Toks before{Id("ora_frame_key"), Tk(TokKind::Op, "(", false)}, after;
    if (bind) Append(before, {Id("ora_date"), Tk(TokKind::Op, "(", false)});
    if (bind) after.push_back(Op(")"));
    if (inMonths)
        for (size_t k = 0; k < 2; ++k) {
            after.push_back(Op(","));
            after.push_back(k < months.size() && months[k] ? Tk(TokKind::Number, std::to_string(months[k])) : Id("NULL"));
        }
    after.push_back(Op(")"));
    write(offsets, before, after);
}

}  // namespace db::dialect::read
