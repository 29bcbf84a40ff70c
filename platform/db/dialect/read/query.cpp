// A query block and a compound query: the select list, WHERE, GROUP BY, HAVING and ORDER BY read
// with Oracle's grouping rules, named queries, and the columns a query gives with their types.
#include "platform/db/dialect/read/expr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace db::dialect::read {

bool IsClauseWord(const Token& k) {
    static const std::set<std::string> ends = {"FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "EXCEPT", "INTERSECT",
                                               "MINUS", "LIMIT", "CONNECT", "START", "WINDOW", "FOR", "OFFSET", "FETCH"};
    return k.kind == TokKind::Ident && ends.count(Upper(k.text)) > 0;
}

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
    c.null = n.k == K::Null;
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
        else if (c.num == FieldType::Unknown && NumOf(n, dates) == FieldType::Float) c.floatMasks.push_back(mask);
    }
    if (!c.dateMasks.empty() || !c.floatMasks.empty()) c.dateIfParams = binds;
    return c;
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

namespace {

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

// How many aggregates stand one inside the other: two is a group of groups, three has no meaning.
int AggregateDepth(const Node& n) {
    int deepest = 0;
    for (const auto& k : n.kids)
        if (k) deepest = std::max(deepest, AggregateDepth(*k));
    return deepest + (IsAggregate(n) ? 1 : 0);
}

}  // namespace

// Where the clause that starts at `at` ends: at the next clause start, or the block's end.
size_t ClauseEnd(const std::vector<size_t>& starts, size_t at, size_t end) {
    for (size_t s : starts)
        if (s > at && s < end) end = s;
    return end;
}

bool NamesColumn(const Token& k, const Col& c) {
    return k.kind == TokKind::QIdent ? NamePart(k) == c.name : Upper(k.text) == Upper(c.name);
}

std::string Quoted(const std::string& name) {
    std::string q = "\"";
    for (char c : name) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

QueryText Reader::Block(const Toks& t, const Scope* outer, const Ctes& ctes,
                        const std::vector<std::pair<std::string, std::string>>* fit) {
    if (t.empty() || !Is(t[0], "SELECT")) throw Unsupported{"bloco que não é SELECT"};
    const SelectBlock::RowLock lock = std::exchange(lock_, SelectBlock::RowLock::None);
    if (std::any_of(t.begin(), t.end(), [](const Token& k) { return IsOp(k, "+"); })) {
        if (auto joins = OuterJoinMarks(t, outer, ctes)) {
            lock_ = lock;
            return Block(*joins, outer, ctes, fit);
        }
    }
    RowLimit special;
    if (auto limited = RowLimits(t, special)) {
        if (special.ties || special.percent) return RankedRows(*limited, special, outer, ctes, fit);
        lock_ = special.lock;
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
    SelectBlock block;
    block.lock = lock;
    if (fromAt < t.size()) {
        block.from = From(Slice(t, fromAt + 1, endOf(fromAt) - 1), outer, ctes, scope);
        block.from.insert(block.from.begin(), Piece{{t[fromAt]}, nullptr, false, {}, {}, nullptr});
    }
    // The select list.
    size_t s = 1;
    block.head = {t[0]};
    if (s < t.size() && (Is(t[s], "DISTINCT") || Is(t[s], "ALL"))) block.head.push_back(t[s++]);
    else if (s < t.size() && Is(t[s], "UNIQUE")) { block.head.push_back(Tk(TokKind::Ident, "DISTINCT", t[s].space)); ++s; }
    const bool distinct = block.head.size() > 1 && Is(block.head[1], "DISTINCT");
    size_t listEnd = std::min({fromAt, whereAt, groupAt, havingAt, orderAt, limitAt, offsetAt});
    auto items = Commas(t, s, listEnd);
    if (items.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    size_t index = 0;
    bool aggregated = false;
    bool stars = false;
    // A star's columns cannot be fitted one by one: the engine's own affinity stores them.
    for (auto [a, b] : items)
        if (b > a && IsOp(t[b - 1], "*")) fit = nullptr;
    for (auto [a, b] : items) {
        SelectBlock::Item& out = block.items.emplace_back();
        if (a > s) out.before.push_back(t[a - 1]);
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
            out.star = std::move(item);
            index = q.cols.size();
            stars = true;
            continue;
        }
        Expr e(*this, item, &scope, ctes);
        NodeP n = e.Parse();
        std::string name;
        if (HasAggregate(*n)) aggregated = true;
        bool quoted = false;
        Toks& alias = out.alias;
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
        if (fit) {
            if (index >= fit->size()) throw DatabaseError("ORA-00913: too many values", 913);
            out.fitted = true;
            out.column = (*fit)[index].first;
            out.decl = (*fit)[index].second;
        }
        out.space = item[0].space;
        if (q.complete) q.cols.push_back(ColumnOf(*n, name, quoted));
        out.value = std::move(n);
        ++index;
    }
    // a statement's query reads FROM something (the value steps of a block are ours, and have none)
    if (fromAt == t.size() && statement_) throw DatabaseError("ORA-00923: FROM keyword not found where expected", 923);
    std::vector<const Node*> orders;  // ORDER BY items that are neither a position nor a select-list name
    auto exprClause = [&](size_t at, SelectBlock::Clause& clause) {
        if (at >= t.size()) return;
        clause.words = {t[at]};
        Toks part = Slice(t, at + 1, endOf(at) - 1);
        if (part.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        Expr e(*this, part, &scope, ctes);
        NodeP n = e.Whole();
        if (at == whereAt && q.complete && AllKnown(&scope)) NoAliases(*n, scope, q.cols);
        clause.values.push_back(std::move(n));
    };
    exprClause(whereAt, block.where);
    auto listClause = [&](size_t at, SelectBlock::Clause& clause) {
        if (at >= t.size()) return;
        const bool order = &clause == &block.order;
        clause.words = {t[at], t[at + 1]};
        size_t end = endOf(at);
        // ORDER BY may name the select list's columns.
        Scope withNames;
        withNames.outer = &scope;
        withNames.sources.push_back(Source{"", q.cols, true});
        auto parts = Commas(t, at + 2, end);
        if (parts.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
        for (auto [a, b] : parts) {
            clause.before.push_back(a > at + 2 ? Toks{t[a - 1]} : Toks{});
            clause.after.emplace_back();
            Toks item = Slice(t, a, b - 1);
            Expr e(*this, item, order ? &withNames : &scope, ctes);
            NodeP n = e.Parse();
            if (!order && q.complete && AllKnown(&scope)) NoAliases(*n, scope, q.cols);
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
            if (order && !named) orders.push_back(n.get());
            // a number in GROUP BY is a constant, not a column's position (the writer says it so)
            const bool constant = !order && n->k == K::Leaf && n->ty == Ty::Number;
            clause.values.push_back(std::move(n));
            if (constant) continue;
            while (order && !e.AtEnd() && (e.PeekIs("ASC") || e.PeekIs("DESC") || e.PeekIs("NULLS") || e.PeekIs("FIRST") ||
                                           e.PeekIs("LAST")))
                clause.after.back().push_back(item[e.pos++]);
            if (!e.AtEnd()) throw Unsupported{"ORDER BY"};
        }
    };
    listClause(groupAt, block.group);
    const std::vector<NodeP>& groups = block.group.values;
    // Oracle's grouping rule: with GROUP BY or an aggregate, every column of the select list lies
    // inside an aggregate or a GROUP BY expression.
    // HAVING without GROUP BY groups the whole result as one group.
    if ((aggregated || groupAt < t.size() || havingAt < t.size()) && AllKnown(&scope)) {
        for (const auto& item : block.items)
            if (const Node* u = item.value ? Ungrouped(*item.value, groups, scope) : nullptr) {
                if (groupAt < t.size() || havingAt < t.size()) throw DatabaseError("ORA-00979: not a GROUP BY expression", 979);
                throw DatabaseError("ORA-00937: not a single-group group function (" + LastName(*u) + ")", 937);
            }
    }
    exprClause(havingAt, block.having);
    listClause(orderAt, block.order);
    // HAVING and ORDER BY of a grouped query read the groups as the select list does.
    bool grouped = aggregated || groupAt < t.size() || havingAt < t.size();
    if (compound) orders.clear();
    if (grouped && q.complete && AllKnown(&scope)) {
        if (block.having.present() && Ungrouped(*block.having.values[0], groups, scope))
            throw DatabaseError("ORA-00979: not a GROUP BY expression", 979);
        for (const Node* n : orders)
            if (const Node* u = Ungrouped(*n, groups, scope)) {
                if (groupAt < t.size() || havingAt < t.size()) throw DatabaseError("ORA-00979: not a GROUP BY expression", 979);
                throw DatabaseError("ORA-00937: not a single-group group function (" + LastName(*u) + ")", 937);
            }
    }
    // DISTINCT sorts by what it selects: an ORDER BY item that reads a column is one of the select
    // list's expressions as written (a + b of selected a and b is not)
    if (distinct && !stars && !compound && q.complete && AllKnown(&scope))
        for (const Node* n : orders) {
            bool selectedItem = std::any_of(block.items.begin(), block.items.end(),
                                            [&](const SelectBlock::Item& x) { return Same(*n, *x.value); });
            if (!selectedItem && Ungrouped(*n, {}, scope)) throw DatabaseError("ORA-01791: not a SELECTed expression", 1791);
        }
    exprClause(limitAt, block.limit);
    exprClause(offsetAt, block.offset);
    for (const auto& item : block.items)
        if (item.value && AggregateDepth(*item.value) > 2) throw DatabaseError("ORA-00935: group function is nested too deeply", 935);
    if (groupAt < t.size() && !stars)
        for (const auto& item : block.items) block.nestedAggregates = block.nestedAggregates || NestedAggregate(*item.value);
    auto tree = std::make_shared<QueryTree>();
    tree->Block(std::move(block));
    q.query = std::move(tree);
    return q;
}

// A recursive named query whose rows never stop coming is ended as a CONNECT BY is: each branch
// that reads the query itself counts its rows (ora_rec_rows(1), ORA-32044 past the cap) and each
// other branch starts the count afresh (ora_rec_rows(0)), where an engine keeps it per session.
static Toks Guarded(const Toks& body, const std::string& name) {
    std::vector<std::pair<size_t, size_t>> branches;
    size_t from = 0;
    int d = 0;
    for (size_t k = 0; k <= body.size(); ++k) {
        if (k < body.size() && IsOp(body[k], "(")) ++d;
        if (k < body.size() && IsOp(body[k], ")")) --d;
        if (k == body.size() || (d == 0 && Is(body[k], "UNION"))) {
            branches.push_back({from, k});
            from = k + 1;
            if (k < body.size() && k + 1 < body.size() && Is(body[k + 1], "ALL")) ++from;
        }
    }
    auto part = [&](size_t x, size_t y) { return Toks(body.begin() + static_cast<long>(x), body.begin() + static_cast<long>(y)); };
    Toks out;
    size_t last = 0;
    for (auto [b0, b1] : branches) {
        bool reads = false;
        for (size_t k = b0; k < b1; ++k) reads = reads || (IsName(body[k]) && NamePart(body[k]) == name);
        size_t where = b1, end = b1;
        d = 0;
        for (size_t k = b0; k < b1; ++k) {
            if (IsOp(body[k], "(")) ++d;
            if (IsOp(body[k], ")")) --d;
            if (d != 0) continue;
            if (Is(body[k], "WHERE") && where == b1) where = k;
            if ((Is(body[k], "GROUP") || Is(body[k], "ORDER") || Is(body[k], "HAVING")) && end == b1) end = k;
        }
        Toks guard{Id("ora_rec_rows"), Tk(TokKind::Op, "(", false), Tk(TokKind::Number, reads ? "1" : "0", false),
                   Tk(TokKind::Op, ")", false), Op("="), Tk(TokKind::Number, "1")};
        if (where < end) {
            Append(out, part(last, where + 1));
            out.push_back(Op("("));
            Append(out, part(where + 1, end));
            Append(out, {Op(")"), Id("AND")});
        } else {
            Append(out, part(last, end));
            out.push_back(Id("WHERE"));
        }
        Append(out, guard);
        last = end;
    }
    Append(out, part(last, body.size()));
    return out;
}

QueryText Reader::Query(const Toks& t, const Scope* outer, Ctes ctes,
                        const std::vector<std::pair<std::string, std::string>>* fit) {
    Nest nest;
    if (t.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    QueryText q;
    auto tree = std::make_shared<QueryTree>();
    q.query = tree;
    size_t i = 0;
    if (Is(t[0], "WITH")) {
        tree->Text({t[0]});
        i = 1;
        // the word RECURSIVE is the engine's own (its texts, e.g. a test's rows, run as written)
        if (i < t.size() && Is(t[i], "RECURSIVE")) throw Unsupported{"WITH RECURSIVE"};
        while (true) {
            if (i + 2 >= t.size() || !IsName(t[i])) throw Unsupported{"WITH"};
            std::string name = NamePart(t[i]);
            Toks head{t[i]};
            ++i;
            // name (a, b) AS (...): the list names the query's columns
            std::vector<std::string> names;
            if (IsOp(t[i], "(")) {
                size_t close = MatchParen(t, i);
                for (auto& a : SplitArgs(t, i, close)) {
                    if (a.size() != 1 || !IsName(a[0])) throw DatabaseError("ORA-00904: invalid identifier", 904);
                    names.push_back(NamePart(a[0]));
                }
                Append(head, Slice(t, i, close));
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
            // a named query that reads itself needs the recursive WITH in some engines' words
            bool recursive = false;
            for (size_t k = i + 2; k < close; ++k)
                if (IsName(t[k]) && NamePart(t[k]) == name) recursive = true;
            if (recursive) tree->parts.front().text.front().fact = Fact::RecursiveWith;
            Toks body = Slice(t, i + 2, close - 1);
            // the lowerings' own recursive queries (ora_h of a CONNECT BY) carry their own stop
            const bool own = Upper(name).rfind("ORA_", 0) == 0;
            QueryText sub = Query(recursive && !own ? Guarded(body, name) : body, outer, ctes);
            Append(head, Slice(t, i, i + 1));
            tree->Text(std::move(head));
            tree->Query(std::move(sub.query));
            tree->Text({t[close]});
            for (size_t k = 0; k < names.size() && k < sub.cols.size(); ++k) sub.cols[k].name = names[k];
            ctes[name] = std::move(sub.cols);
            i = close + 1;
            if (i < t.size() && IsOp(t[i], ",")) { tree->Text({t[i++]}); continue; }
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
            tree->Append(*one.query);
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
        tree->Append(*one.query);
        if (first) {
            q.cols = std::move(one.cols);
            q.complete = one.complete;
        } else if (q.complete && one.complete) {
            // a compound query's branches agree on each column's type
            for (size_t c = 0; c < q.cols.size() && c < one.cols.size(); ++c) {
                Ty x = q.cols[c].ty, y = one.cols[c].ty;
                if (x != Ty::Unknown && y != Ty::Unknown && x != y)
                    throw DatabaseError("ORA-01790: expression must have same datatype as corresponding expression", 1790);
                // a branch's bare NULL widens nothing, and takes the type of the branches that
                // follow: SELECT NULL ... UNION ALL SELECT DATA is a column of dates
                if (q.cols[c].null) {
                    q.cols[c].ty = y;
                    q.cols[c].num = one.cols[c].num;
                    q.cols[c].null = one.cols[c].null;
                } else if (!one.cols[c].null) {
                    q.cols[c].num = Wider(q.cols[c].num, one.cols[c].num);
                }
            }
        }
        first = false;
    };
    for (size_t k = i; k < t.size(); ++k) {
        if (IsOp(t[k], "(")) ++depth;
        if (IsOp(t[k], ")")) --depth;
        if (depth == 0 && (Is(t[k], "UNION") || Is(t[k], "EXCEPT") || Is(t[k], "INTERSECT"))) {
            branch(s, k);
            Toks op{t[k]};
            s = k + 1;
            if (s < t.size() && Is(t[s], "ALL")) op.push_back(t[s++]);
            tree->Text(std::move(op));
        }
    }
    branch(s, t.size());
    return q;
}

}  // namespace db::dialect::read
