// The SQLite writer: a typed expression or query block as the engine's text, with the conversions
// Oracle applies where text meets a number or a date, decimal arithmetic through the registered
// built-ins, and the sizes of written columns; then Oracle's NULL order and the engine's words for
// binds, ERP tables, the clock, work tables and row ids in the final text.
#include "platform/db/dialect_writer.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace db::dialect::tree {

namespace {

Toks Emit(const Node& n);
Toks Fit(const Node& n, const std::string& decl, const std::string& column);
Toks WholeQuery(const QueryTree& q);
Toks PiecesText(const Pieces& pieces);

// A bind in a place that reads text: a position of its own, bound to a date's NLS text.
bool TextBind(const Node& n, Toks& out) {
    const Node* b = &n;
    while (b->k == K::Paren && b->kids.size() == 1) b = b->kids[0].get();
    if (b->k != K::Bind || b->bind < 0 || !g_textBinds.list) return false;
    auto& list = *g_textBinds.list;
    list.push_back(b->bind);
    out = {Tk(TokKind::Bind, b->toks[0].text, b->toks[0].space)};
    out[0].bind = g_textBinds.paramCount + static_cast<int>(list.size()) - 1;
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

// Arguments a text function reads as text: a number there is its NLS text, so LENGTH(-0.5) is 3.
bool TextPosition(const std::string& f, size_t i) {
    if (i == 0) return TextArgFns().count(f) > 0;
    if (f == "REPLACE" || f == "TRANSLATE") return i <= 2;
    if (f == "INSTR") return i == 1;
    if (f == "LPAD" || f == "RPAD") return i == 2;
    return false;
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
                Append(t, WholeQuery(*n.query));
                Append(t, {Op(")"), Id("SELECT"), Id("ora_one"), Op("("), Id("v"), Op(")"), Id("FROM"), Id("ora_s")});
            } else {
                Append(t, WholeQuery(*n.query));
            }
            t.push_back(Op(")"));
            return t;
        case K::Exists:
            if (n.neg) t.push_back(Id("NOT"));
            t.push_back(Id("EXISTS"));
            t.push_back(Op("("));
            Append(t, WholeQuery(*n.query));
            t.push_back(Op(")"));
            return t;
        case K::Quantified: {
            // x op ANY|ALL (query): true, false or unknown as Oracle compares x with every row
            const bool all = n.op == "ALL";
            const Toks query = WholeQuery(*n.query), cmp = Emit(*n.kids[1]);
            auto exists = [&](bool unknown) {
                Toks e{Id("EXISTS"), Op("("), Id("WITH"), Id("ora_q"), Op("("), Id("ora_v"), Op(")"), Id("AS"), Op("(")};
                Append(e, query);
                Append(e, {Op(")"), Id("SELECT"), Tk(TokKind::Number, "1"), Id("FROM"), Id("ora_q"), Id("WHERE")});
                if (unknown) e.push_back(Op("("));
                else if (all) Append(e, {Id("NOT"), Op("(")});
                Append(e, cmp);
                if (unknown) Append(e, {Op(")"), Id("IS"), Id("NULL")});
                else if (all) e.push_back(Op(")"));
                e.push_back(Op(")"));
                return e;
            };
            t = {Tk(TokKind::Ident, "CASE", n.kids[0]->toks.empty() ? true : n.kids[0]->toks[0].space), Id("WHEN")};
            Append(t, exists(false));
            Append(t, {Id("THEN"), Tk(TokKind::Number, all ? "0" : "1"), Id("WHEN")});
            Append(t, exists(true));
            Append(t, {Id("THEN"), Id("NULL"), Id("ELSE"), Tk(TokKind::Number, all ? "1" : "0"), Id("END")});
            return t;
        }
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
                Append(t, WholeQuery(*n.kids[1]->query));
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
                    if (TextPosition(f, i) && a.ty == Ty::Number) Append(args, AsText(a));
                    else if (i == 0 && (TextArgFns().count(f) || (f == "TO_CHAR" && n.kids.size() == 1))) Append(args, DateText(a));
                    else if ((f == "SUM" || f == "AVG") && a.ty == Ty::Text) Append(args, AsNumber(a));
                    else if (i >= 2 && i < 2 + hypothetical) Append(args, ToType(a, n.kids[i + hypothetical]->ty));
                    else if (i > 0 && same && first != Ty::Unknown) Append(args, ToType(a, first));
                    else if (f == "NVL2" && i == 2 && n.kids[1]->ty != Ty::Unknown)
                        Append(args, ToType(a, n.kids[1]->ty));
                    else Append(args, Emit(a));
                }
                // TRUNC and ROUND of a date without a format go by the day, on the engine's scale of dates
                if ((f == "TRUNC" || f == "ROUND") && n.kids.size() == 1 && first == Ty::Date) {
                    args.push_back(Op(","));
                    args.push_back(Str("DD"));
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
            Append(t, PiecesText(n.over));
            return t;
        }
    }
    return t;
}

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

Toks PiecesText(const Pieces& pieces) {
    Toks t;
    for (const auto& piece : pieces) {
        if (piece.query) Append(t, WholeQuery(*piece.query));
        else if (!piece.value) Append(t, piece.text);
        else if (piece.fitted) Append(t, Fit(*piece.value, piece.decl, piece.column));
        else Append(t, Emit(*piece.value));
    }
    return t;
}

Toks SelectText(const SelectBlock& b) {
    Toks head = b.head;
    for (const auto& item : b.items) {
        Append(head, item.before);
        if (!item.value) {
            Append(head, item.star);
            continue;
        }
        Toks value = item.fitted ? Fit(*item.value, item.decl, item.column) : Emit(*item.value);
        if (!value.empty()) value[0].space = item.space;
        Append(head, value);
        Append(head, item.alias);
    }
    Toks q = head;
    Append(q, PiecesText(b.from));
    auto one = [&q](const SelectBlock::Clause& c) {
        if (!c.present()) return;
        Append(q, c.words);
        Append(q, Emit(*c.values[0]));
    };
    auto list = [&q](const SelectBlock::Clause& c, bool group) {
        if (!c.present()) return;
        Append(q, c.words);
        for (size_t k = 0; k < c.values.size(); ++k) {
            Append(q, c.before[k]);
            const Node& n = *c.values[k];
            // a number in GROUP BY is a constant, not a column's position
            if (group && n.k == K::Leaf && n.ty == Ty::Number) Append(q, Wrap("ora_r15", n.toks));
            else Append(q, Emit(n));
            Append(q, c.after[k]);
        }
    };
    one(b.where);
    list(b.group, true);
    one(b.having);
    list(b.order, false);
    one(b.limit);
    one(b.offset);
    if (!b.nestedAggregates) return q;
    // the lifted items are copies: a block read once may be written more than once
    Toks inner{Id("SELECT")};
    int count = 0;
    std::vector<NodeP> outerItems;
    for (const auto& item : b.items) {
        outerItems.push_back(Clone(*item.value));
        LiftInner(*outerItems.back(), inner, count, false);
    }
    Toks out{b.head[0]};
    for (size_t k = 0; k < b.items.size(); ++k) {
        if (k) out.push_back(Op(","));
        Append(out, Emit(*outerItems[k]));
        Append(out, b.items[k].alias);
    }
    Append(out, {Id("FROM"), Op("(")});
    Append(out, inner);
    Append(out, Slice(q, head.size(), q.size() - 1));
    out.push_back(Op(")"));
    return out;
}

Toks WholeQuery(const QueryTree& q) {
    Toks t;
    for (const auto& part : q.parts) {
        if (part.block) Append(t, SelectText(*part.block));
        else if (part.query) Append(t, WholeQuery(*part.query));
        else Append(t, part.text);
    }
    return t;
}

// The engine sorts NULLs first ascending: each ORDER BY item says Oracle's order (last ascending,
// first descending) unless the text says its own.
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

// The engine declares a view's column only where it is a table's column: the view's text names its
// date columns for the engine's catalog. DUAL is each connection's own, and a stored view cannot
// read a connection's objects: a view that reads DUAL carries a DUAL of its own.
Toks StoredView(Toks query, const std::vector<size_t>& dateColumns) {
    Toks out;
    std::string dates;
    for (size_t c : dateColumns) dates += " " + std::to_string(c);
    if (!dates.empty()) out.push_back(Tk(TokKind::Op, "/*ora_dates" + dates + "*/"));
    if (std::any_of(query.begin(), query.end(), [](const Token& x) { return Is(x, "DUAL"); })) {
        Toks dual{Id("DUAL"), Id("AS"), Op("("), Id("SELECT"), Tk(TokKind::String, "'X'"), Id("AS"), Id("DUMMY"), Op(")")};
        size_t at = 0;
        if (Is(query[0], "WITH")) {
            at = 1;
            dual.push_back(Op(","));
        } else {
            dual.insert(dual.begin(), Id("WITH"));
        }
        query.insert(query.begin() + static_cast<long>(at), dual.begin(), dual.end());
    }
    Append(out, query);
    return out;
}

// The engine's words for the neutral facts: binds by position, an ERP table as one quoted name of
// the file's catalog, the ERP's clock and user as built-ins, work tables in the connection's temp
// schema, the row id column, and a recursive WITH without a word of its own.
void Spell(const Token& t, std::string& out) {
    if (t.kind == TokKind::Bind && t.bind >= 0) {
        out += '?';
        out += std::to_string(t.bind + 1);
        return;
    }
    switch (t.fact) {
        case Fact::Sysdate: out += "ora_sysdate"; return;
        case Fact::User: out += "ora_user"; return;
        case Fact::Scratch: out += "temp." + t.text; return;
        case Fact::RowId: out += t.text.empty() ? "rowid" : t.text + ".rowid"; return;
        case Fact::RecursiveWith: out += "WITH"; return;
        case Fact::NoLimit: out += "-1"; return;
        case Fact::None: case Fact::Table: case Fact::Greatest: case Fact::Least: break;
    }
    out += t.text;
}

class Sqlite final : public Writer {
public:
    Toks Value(const Node& n) const override { return Emit(n); }
    Toks Written(const Node& n, const std::string& decl, const std::string& column) const override {
        return Fit(n, decl, column);
    }
    Toks Select(const SelectBlock& block) const override { return SelectText(block); }
    Toks Query(const QueryTree& query) const override { return WholeQuery(query); }
    Toks Text(const Pieces& pieces) const override { return PiecesText(pieces); }
    Toks StoredView(Toks query, const std::vector<size_t>& dateColumns) const override {
        return tree::StoredView(std::move(query), dateColumns);
    }
    Toks Ordered(const Toks& t) const override { return NullOrder(t); }
    void Spell(const Token& t, std::string& out) const override { tree::Spell(t, out); }
};

}  // namespace

const Writer& SqliteWriter() {
    static const Sqlite writer{};
    return writer;
}

}  // namespace db::dialect::tree
