// The shared walk of the writers: every node kind in one switch, the comparisons, IN lists, CASE
// and DECODE with their values met at one type, query blocks with their clauses, and the lifting of
// nested aggregates into an inner block. What an engine spells its own way is asked of its writer.
#include "platform/db/dialect/write/walk.h"

#include <memory>
#include <string>
#include <vector>

namespace db::dialect::write {

// Callers pass the type a comparison, IN list, CASE or DECODE settled on. Number, date and text go
// through this writer's AsNumber, AsDate and AsText. Unknown, or any other type, leaves the value
// as Emit writes it.
Toks WriterWalk::ToType(const Node& n, Ty t) const {
    switch (t) {
        case Ty::Number: return AsNumber(n);
        case Ty::Date: return AsDate(n);
        case Ty::Text: return AsText(n);
        default: return Emit(n);
    }
}

// Text, or anything BindLike, is a side that may be converted toward the other side's type.
// Numbers and dates are never loose.
bool WriterWalk::Loose(const Node& x) const { return x.ty == Ty::Text || BindLike(x); }

// Both sides are written plainly first, and at most one side is then rewritten. A number or date
// on the left wins over a loose right, and this is checked before the mirror case. For example, a
// number column compared with '5' sends '5' through AsNumber and keeps the column as it is. When
// neither rule applies, the writer's MeetUntyped decides.
void WriterWalk::Meet(const Node& a, const Node& b, Toks& ea, Toks& eb) const {
    ea = Emit(a);
    eb = Emit(b);
    if ((a.ty == Ty::Number || a.ty == Ty::Date) && Loose(b)) eb = ToType(b, a.ty);
    else if ((b.ty == Ty::Number || b.ty == Ty::Date) && Loose(a)) ea = ToType(a, b.ty);
    else MeetUntyped(a, b, ea, eb);
}

// Gives the first number or date met, in list order, so text never decides the type. For example,
// [text, date, number] gives Date. An empty list, or one with no number or date, gives Unknown.
Ty WriterWalk::MeetingType(const std::vector<const Node*>& nodes) {
    for (const Node* x : nodes)
        if (x->ty == Ty::Number || x->ty == Ty::Date) return x->ty;
    return Ty::Unknown;
}

// Writes the query in parentheses with nothing added around it. A writer that must enforce a row
// count overrides this.
Toks WriterWalk::ScalarSubquery(const Node& n) const {
    Toks t{Op("(")};
    Append(t, Query(*n.query));
    t.push_back(Op(")"));
    return t;
}

// Date arithmetic goes to DateAdd or DateDiff, and everything else to NumberArith. Text counts as
// a number beside a date. An untyped bind counts only in addition, because after a minus it could
// be a date itself. So d - :b skips every date branch here and reaches NumberArith.
Toks WriterWalk::Arith(const Node& n) const {
    const Node& a = *n.kids[0];
    const Node& b = *n.kids[1];
    // a date's other side is surely a number: an untyped value may be a date itself, except where
    // it is added
    auto number = [](const Node& x, bool bindToo) {
        return x.ty == Ty::Number || x.ty == Ty::Text || (bindToo && BindLike(x));
    };
    // Addition is written with the date first, so both 5 + d and d + 5 become DateAdd(d, 5).
    if (n.op == "+" && a.ty == Ty::Date && number(b, true)) return DateAdd(a, b, false);
    if (n.op == "+" && b.ty == Ty::Date && number(a, true)) return DateAdd(b, a, false);
    // Date minus date is tested before date minus number, so two dates give their difference
    // rather than a subtraction of days.
    if (n.op == "-" && a.ty == Ty::Date && b.ty == Ty::Date) return DateDiff(a, b);
    if (n.op == "-" && a.ty == Ty::Date && number(b, false)) return DateAdd(a, b, true);
    return NumberArith(n);
}

// Writes CAST(value AS type) with the type tokens exactly as given. The "(" token carries no
// leading space, so nothing separates it from CAST.
Toks WriterWalk::CastAs(Toks value, const Toks& type) {
    Toks t{Id("CAST"), Tk(TokKind::Op, "(", false)};
    Append(t, value);
    t.push_back(Id("AS"));
    Append(t, type);
    t.push_back(Op(")"));
    return t;
}

// Looks through parentheses that hold a single child to reach a bind. It acts only when a
// collector list is set and the bind has a position. Each use records the bind's own index and
// gets a fresh position after paramCount. For example, with paramCount 3 and an empty list, the
// new bind is 3+1-1 = 3, which SQLite spells ?4. Otherwise it returns false and leaves out
// unchanged.
bool WriterWalk::TextBind(const Node& n, Toks& out) {
    const Node* b = &n;
    while (b->k == K::Paren && b->kids.size() == 1) b = b->kids[0].get();
    if (b->k != K::Bind || b->bind < 0 || !g_textBinds.list) return false;
    auto& list = *g_textBinds.list;
    list.push_back(b->bind);
    out = {Tk(TokKind::Bind, b->toks[0].text, b->toks[0].space)};
    out[0].bind = g_textBinds.paramCount + static_cast<int>(list.size()) - 1;
    return true;
}

// A node kind that no case handles gives an empty token list at the end of the switch.
Toks WriterWalk::Emit(const Node& n) const {
    Toks t;
    switch (n.k) {
        // Leaves, NULL and columns are written as the tokens they were parsed from.
        case K::Leaf: case K::Null: case K::Column: return n.toks;
        case K::Bind: return BindValue(n);
        case K::Subquery: return ScalarSubquery(n);
        case K::Exists:
            if (n.neg) t.push_back(Id("NOT"));
            t.push_back(Id("EXISTS"));
            t.push_back(Op("("));
            Append(t, Query(*n.query));
            t.push_back(Op(")"));
            return t;
        // The query is written once and reused in both EXISTS tests. The comparison sits in the
        // WHERE over ora_q(ora_v), so it is read against each row. The order matters: a definite
        // answer beats unknown. For ANY, a matching row gives true, otherwise a row whose
        // comparison is NULL gives NULL, otherwise false. For ALL, a failing row gives false.
        // Example: x=2 = ANY over rows (1, NULL) gives NULL, and an empty subquery gives false for
        // ANY and true for ALL.
        case K::Quantified: {
            // x op ANY|ALL (query): true, false or unknown as Oracle compares x with every row
            const bool all = n.op == "ALL";
            const Toks query = Query(*n.query), cmp = Emit(*n.kids[1]);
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
            // CASE takes the leading space of the first token of the left operand, so the text
            // keeps its spacing.
            t = {Tk(TokKind::Ident, "CASE", n.kids[0]->toks.empty() ? true : n.kids[0]->toks[0].space), Id("WHEN")};
            Append(t, exists(false));
            Append(t, {Id("THEN"), Truth(!all), Id("WHEN")});
            Append(t, exists(true));
            Append(t, {Id("THEN"), Id("NULL"), Id("ELSE"), Truth(all), Id("END")});
            return t;
        }
        case K::Paren:
            t.push_back(Op("("));
            for (size_t i = 0; i < n.kids.size(); ++i) {
                if (i) t.push_back(Op(","));
                Append(t, Emit(*n.kids[i]));
            }
            t.push_back(Op(")"));
            return t;
        // Unary minus forces a numeric reading of its operand; any other sign is written as it
        // stands.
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
        case K::Arith: return Arith(n);
        case K::Concat: return Concat(n);
        // Both literals are rtrimmed only when both are text literals, so 'A ' = 'A' holds.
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
            Append(t, Tested(*n.kids[0]));
            t.push_back(Id("IS"));
            if (n.neg) t.push_back(Id("NOT"));
            t.push_back(Id("NULL"));
            return t;
        // Both sides of LIKE are read as text. Without an ESCAPE clause, the writer's NoEscape
        // tokens are appended.
        case K::Like:
            Append(t, AsText(*n.kids[0]));
            if (n.neg) t.push_back(Id("NOT"));
            t.push_back(Id("LIKE"));
            Append(t, AsText(*n.kids[1]));
            if (n.kids.size() > 2) {
                t.push_back(Id("ESCAPE"));
                Append(t, Emit(*n.kids[2]));
            } else {
                Append(t, NoEscape());
            }
            return t;
        // A number or date on the left decides the type. Otherwise the first number or date among
        // all the kids decides it, and failing that the writer's UntypedMeeting. For example,
        // text_col IN (1, '2') meets at Number, and every item goes through AsNumber. An IN with a
        // subquery is written with no conversion of its rows.
        case K::In: case K::Between: {
            std::vector<const Node*> all;
            for (const auto& k : n.kids) all.push_back(k.get());
            Ty meet = n.kids[0]->ty == Ty::Number || n.kids[0]->ty == Ty::Date ? n.kids[0]->ty : MeetingType(all);
            if (meet == Ty::Unknown) meet = UntypedMeeting();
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
            t.push_back(Op("("));
            if (n.kids.size() == 2 && n.kids[1]->k == K::Subquery) {
                Append(t, Query(*n.kids[1]->query));
            } else {
                for (size_t i = 1; i < n.kids.size(); ++i) {
                    if (i > 1) t.push_back(Op(","));
                    Append(t, ToType(*n.kids[i], meet));
                }
            }
            t.push_back(Op(")"));
            return t;
        }
        case K::Case: {
            // An empty result from OwnCase means the writer leaves this CASE to the generic form
            // below.
            if (Toks own = OwnCase(n); !own.empty()) return own;
            t.push_back(Id("CASE"));
            size_t i = 0;
            // The kids are laid out as an optional operand, then WHEN/THEN pairs, then an optional
            // ELSE, which end excludes.
            size_t end = n.kids.size() - (n.hasElse ? 1 : 0);
            // CASE x WHEN v ...: x and the values meet as in a comparison
            Ty meet = Ty::Unknown;
            if (n.hasOperand) {
                std::vector<const Node*> values{n.kids[0].get()};
                // The values are the operand and every WHEN value. For example, CASE x WHEN 1 THEN
                // 'a' WHEN 2 THEN 'b' END has 5 kids, and the values are kids 0, 1 and 3.
                for (size_t w = 1; w + 1 < end; w += 2) values.push_back(n.kids[w].get());
                meet = MeetingType(values);
                if (meet == Ty::Unknown) meet = UntypedMeeting();
                Append(t, ToType(*n.kids[i++], meet));
            }
            for (; i + 1 < end; i += 2) {
                t.push_back(Id("WHEN"));
                Append(t, n.hasOperand ? ToType(*n.kids[i], meet) : Emit(*n.kids[i]));
                t.push_back(Id("THEN"));
                Append(t, CaseResult(*n.kids[i + 1], n.ty));
            }
            if (n.hasElse) {
                t.push_back(Id("ELSE"));
                Append(t, CaseResult(*n.kids.back(), n.ty));
            }
            t.push_back(Id("END"));
            return t;
        }
        // An even kid count means a default is present. For example, DECODE(x,1,'a',2,'b','z') has
        // 6 kids, so the pairs start at 1 and 3 and the default is 'z'. The expression is written
        // again for every pair. Each value is parenthesised so its operators bind inside it, not
        // against the equality.
        case K::Decode: {
            // The expression and the search values compare as the first search value's type
            // (NULL matches NULL); the results take the first result's type. Evaluated lazily.
            Ty search = n.kids[1]->ty != Ty::Unknown ? n.kids[1]->ty : n.kids[0]->ty;
            if (search == Ty::Unknown) search = UntypedMeeting();
            Ty result = n.ty;
            bool def = n.kids.size() % 2 == 0;
            size_t pairsEnd = def ? n.kids.size() - 1 : n.kids.size();
            t.push_back(Id("CASE"));
            auto parenthesised = [&t](Toks v) {
                t.push_back(Op("("));
                Append(t, v);
                t.push_back(Op(")"));
            };
            for (size_t i = 1; i + 1 < pairsEnd; i += 2) {
                t.push_back(Id("WHEN"));
                parenthesised(ToType(*n.kids[0], search));
                Append(t, NullSafeEqual());
                parenthesised(ToType(*n.kids[i], search));
                t.push_back(Id("THEN"));
                parenthesised(ToType(*n.kids[i + 1], result));
            }
            if (def) {
                t.push_back(Id("ELSE"));
                parenthesised(ToType(*n.kids.back(), result));
            }
            t.push_back(Id("END"));
            return t;
        }
        case K::Extract: return Extract(n);
        case K::Cast: return Cast(n);
        case K::Call: return Call(n);
    }
    return t;
}

// The arguments flag carries across pieces. Each text piece lets RoutineArguments decide whether
// the values after it are written as routine arguments.
Toks WriterWalk::Text(const Pieces& pieces) const {
    Toks t;
    bool arguments = false;
    for (const auto& piece : pieces) {
        if (piece.query) {
            Append(t, Query(*piece.query));
        } else if (!piece.value) {
            Append(t, piece.text);
            arguments = RoutineArguments(piece.text, arguments);
        } else if (piece.fitted) {
            Append(t, Written(*piece.value, piece.decl, piece.column));
        } else {
            Append(t, arguments ? RoutineArgument(*piece.value) : Emit(*piece.value));
        }
    }
    return t;
}

// Moves the aggregates inside an outer aggregate into the inner select list as ora_gN, leaving a
// column of that name in their place.
void WriterWalk::LiftInner(Node& n, Toks& inner, int& count, bool insideAggregate) const {
    // Once the walk is inside an aggregate, a nested aggregate is replaced whole, and its own kids
    // are not visited.
    insideAggregate = insideAggregate || IsAggregate(n);
    for (auto& k : n.kids) {
        if (!k) continue;
        if (insideAggregate && IsAggregate(*k)) {
            // count is shared across the whole select list, so the names run ora_g1, ora_g2 and so
            // on without repeats.
            std::string name = "ora_g" + std::to_string(++count);
            if (count > 1) inner.push_back(Op(","));
            Append(inner, Emit(*k));
            inner.push_back(Id(name.c_str()));
            NodeP c = std::make_unique<Node>();
            c->k = K::Column;
            c->toks = {Id(name.c_str())};
            c->ty = k->ty;
            // Assigning through the reference swaps the column node into the tree being walked.
            k = std::move(c);
            continue;
        }
        LiftInner(*k, inner, count, insideAggregate);
    }
}

Toks WriterWalk::Select(const SelectBlock& b) const {
    Toks head = b.head;
    for (const auto& item : b.items) {
        Append(head, item.before);
        if (!item.value) {
            Append(head, item.star);
            continue;
        }
        // a value written into a column (INSERT ... SELECT) takes the type its place gives it
        Toks value = item.fitted ? Written(*item.value, item.decl, item.column) : Emit(*item.value);
        // The written value takes the spacing recorded for the item, in place of its own first
        // token's spacing.
        if (!value.empty()) value[0].space = item.space;
        Append(head, value);
        Append(head, item.alias);
    }
    Toks q = head;
    Append(q, Text(b.from));
    auto one = [&](const SelectBlock::Clause& c) {
        if (!c.present()) return;
        Append(q, c.words);
        Append(q, Emit(*c.values[0]));
    };
    auto list = [&](const SelectBlock::Clause& c, bool group) {
        if (!c.present()) return;
        Append(q, c.words);
        for (size_t k = 0; k < c.values.size(); ++k) {
            Append(q, c.before[k]);
            const Node& n = *c.values[k];
            // A number literal in GROUP BY goes through the writer's GroupConstant. ORDER BY keys
            // are written by OrderKey, which also sees the block.
            if (group && n.k == K::Leaf && n.ty == Ty::Number) Append(q, GroupConstant(n.toks));
            else if (!group && &c == &b.order) Append(q, OrderKey(n, b));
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
    Append(q, RowLock(b.lock));
    // Without nested aggregates, the plain block is the result.
    if (!b.nestedAggregates) return q;
    // the lifted items are copies: a block read once may be written more than once
    Toks inner{Id("SELECT")};
    int count = 0;
    std::vector<NodeP> outerItems;
    for (const auto& item : b.items) {
        outerItems.push_back(Clone(*item.value));
        LiftInner(*outerItems.back(), inner, count, false);
    }
    // For example, SELECT MAX(COUNT(*)) FROM t GROUP BY a becomes SELECT MAX(ora_g1) FROM (SELECT
    // COUNT(*) ora_g1 FROM t GROUP BY a).
    Toks out{b.head[0]};
    for (size_t k = 0; k < b.items.size(); ++k) {
        if (k) out.push_back(Op(","));
        Append(out, Emit(*outerItems[k]));
        Append(out, b.items[k].alias);
    }
    Append(out, {Id("FROM"), Op("(")});
    Append(out, inner);
    // Everything written after the select list, from FROM onward, moves inside the inner block.
    Append(out, Slice(q, head.size(), q.size() - 1));
    out.push_back(Op(")"));
    return out;
}

// The parts are concatenated in order: select blocks, nested queries, and raw text such as the set
// operators between them.
Toks WriterWalk::Query(const QueryTree& q) const {
    Toks t;
    for (const auto& part : q.parts) {
        if (part.block) Append(t, Select(*part.block));
        else if (part.query) Append(t, Query(*part.query));
        else Append(t, part.text);
    }
    return t;
}

}  // namespace db::dialect::write
