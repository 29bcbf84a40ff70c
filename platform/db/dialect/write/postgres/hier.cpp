// The server writer's part for hierarchical queries: the CONNECT BY lowering's path and path element
// as the server's routines (dravo.ora_hier_path, dravo.ora_path_element), each PRIOR value given to
// the path by its kind; the lowering's join test, a CASE of conditions, as the server's truth; and the
// first branch of a recursive named query typed as the whole query's columns, which the server
// requires where the embedded engine takes any value.
#include "platform/db/dialect/write/postgres/hier.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/dialect/write/postgres/words.h"

namespace db::dialect::write::postgres {

namespace {


// Inside a CASE of conditions, the lowering's join test of a hierarchy's step: the path test there
// runs once per row built, which the stop past a million rows counts; a test read elsewhere (whether
// a built row has a child among its ancestors) is not a row built.
thread_local int t_joinTest = 0;
struct InJoinTest {
    InJoinTest() { ++t_joinTest; }
    ~InJoinTest() { --t_joinTest; }
    InJoinTest(const InJoinTest&) = delete;
    InJoinTest& operator=(const InJoinTest&) = delete;
};

// The server's general type of a value of Oracle's type `ty` (nullptr: none to give).
const char* General(Ty ty) {
    switch (ty) {
        case Ty::Number: return "numeric";
        case Ty::Date: return "timestamp";
        case Ty::Text: return "text";
        default: return nullptr;
    }
}

// One PRIOR value in a path, by its kind as the embedded engine tells it (a number, a date's day
// number, a text); a value of no known type goes as the server has it, whose type then picks.
Toks PathKey(const Node& k, const PgAs& as) {
    const char* type = General(k.ty);
    return Fn("dravo.ora_hier_key", {type ? CastTo(as(k, k.ty), type) : as(k, Ty::Unknown)});
}

SelectBlock::Clause CloneClause(const SelectBlock::Clause& c) {
    SelectBlock::Clause out;
    out.words = c.words;
    out.before = c.before;
    out.after = c.after;
    for (const auto& v : c.values) out.values.push_back(Clone(*v));
    return out;
}

// A copy of the block whose typed values are given in the server's general types.
SelectBlock InGeneralTypes(const SelectBlock& b, const PgAs& as) {
    SelectBlock out;
    out.head = b.head;
    for (const auto& item : b.items) {
        SelectBlock::Item x;
        x.before = item.before;
        x.star = item.star;
        x.alias = item.alias;
        x.space = item.space;
        x.fitted = item.fitted;
        x.decl = item.decl;
        x.column = item.column;
        if (item.value) {
            const char* type = item.fitted || b.nestedAggregates ? nullptr : General(item.value->ty);
            if (type) {
                // the value written, held as a leaf of the same type
                auto leaf = std::make_unique<Node>();
                leaf->k = K::Leaf;
                leaf->ty = item.value->ty;
                leaf->num = item.value->num;
                leaf->toks = CastTo(as(*item.value, item.value->ty), type);
                x.value = std::move(leaf);
            } else {
                x.value = Clone(*item.value);
            }
        }
        out.items.push_back(std::move(x));
    }
    out.from = ClonePieces(b.from);
    out.where = CloneClause(b.where);
    out.group = CloneClause(b.group);
    out.having = CloneClause(b.having);
    out.order = CloneClause(b.order);
    out.limit = CloneClause(b.limit);
    out.offset = CloneClause(b.offset);
    out.nestedAggregates = b.nestedAggregates;
    out.lock = b.lock;
    return out;
}

bool Compound(const QueryTree& q) {
    for (const auto& part : q.parts)
        for (const Token& k : part.text)
            if (Is(k, "UNION")) return true;
    return false;
}

}  // namespace

Toks PgHierCall(const Node& n, const PgAs& as) {
    if (n.op == "ORA_PATH_ELEMENT" && n.kids.size() == 2)
        return Fn("dravo.ora_path_element", {as(*n.kids[0], Ty::Text), as(*n.kids[1], Ty::Text)});
    if (n.op != "ORA_HIER_PATH" || n.kids.size() < 2) return {};
    // the parent's path (NULL for a root), the mode, and the row's PRIOR values joined as one key
    Toks keys;
    for (size_t i = 2; i < n.kids.size(); ++i) {
        if (i > 2) Append(keys, {Op("||"), Tk(TokKind::String, "','"), Op("||")});
        Append(keys, PathKey(*n.kids[i], as));
    }
    if (keys.empty()) keys = {Tk(TokKind::String, "''")};
    const Node& path = *n.kids[0];
    const Node& mode = *n.kids[1];
    // NOCYCLE's loop test out of the step (CONNECT_BY_ISCYCLE) is mode 4, which counts no row
    const bool uncounted = t_joinTest == 0 && mode.k == K::Leaf && mode.toks.size() == 1 && mode.toks[0].text == "2";
    return Fn("dravo.ora_hier_path", {path.k == K::Null ? CastTo({Id("NULL")}, "text") : as(path, Ty::Text),
                                        uncounted ? Toks{Tk(TokKind::Number, "4")} : CastTo(as(mode, Ty::Unknown), "integer"), keys});
}

Toks PgTruthCase(const Node& n, const std::function<Toks(const Node&)>& emit) {
    if (n.hasOperand) return {};
    auto condition = [](const Node& x) {
        switch (x.k) {
            case K::Compare: case K::Logic: case K::Not: case K::IsNull: case K::Like: case K::In: case K::Between:
            case K::Exists: case K::Quantified: return true;
            default: return false;
        }
    };
    auto truth = [](const Node& x) {
        return x.k == K::Leaf && x.toks.size() == 1 && x.toks[0].kind == TokKind::Number && (x.toks[0].text == "0" || x.toks[0].text == "1");
    };
    std::vector<const Node*> results;
    const size_t end = n.kids.size() - (n.hasElse ? 1 : 0);
    for (size_t i = 0; i + 1 < end; i += 2) results.push_back(n.kids[i + 1].get());
    if (n.hasElse) results.push_back(n.kids.back().get());
    bool any = false;
    for (const Node* r : results) {
        if (condition(*r)) any = true;
        else if (!truth(*r)) return {};
    }
    if (!any) return {};
    InJoinTest inside;
    auto result = [&](const Node& r) {
        if (condition(r)) return emit(r);
        return Toks{Id(r.toks[0].text == "1" ? "TRUE" : "FALSE")};
    };
    Toks t{Id("CASE")};
    for (size_t i = 0; i + 1 < end; i += 2) {
        t.push_back(Id("WHEN"));
        Append(t, emit(*n.kids[i]));
        t.push_back(Id("THEN"));
        Append(t, result(*n.kids[i + 1]));
    }
    if (n.hasElse) {
        t.push_back(Id("ELSE"));
        Append(t, result(*n.kids.back()));
    }
    t.push_back(Id("END"));
    return t;
}

Toks PgRecursiveQuery(const QueryTree& q, const std::function<Toks(const QueryTree&)>& query,
                      const std::function<Toks(const SelectBlock&)>& select, const PgAs& as) {
    const bool recursive = !q.parts.empty() && !q.parts.front().text.empty() && q.parts.front().text.front().fact == Fact::RecursiveWith;
    if (!recursive) return {};
    Toks t;
    for (size_t i = 0; i < q.parts.size(); ++i) {
        const auto& part = q.parts[i];
        // a named query's body follows its head "name [(columns)] AS ("
        const bool body = part.query && i > 0 && !q.parts[i - 1].text.empty() && IsOp(q.parts[i - 1].text.back(), "(");
        if (body && Compound(*part.query) && !part.query->parts.empty() && part.query->parts.front().block) {
            QueryTree typed = *part.query;
            typed.parts.front().block = std::make_shared<const SelectBlock>(InGeneralTypes(*part.query->parts.front().block, as));
            Append(t, query(typed));
        } else if (part.block) {
            Append(t, select(*part.block));
        } else if (part.query) {
            Append(t, query(*part.query));
        } else {
            Append(t, part.text);
        }
    }
    return t;
}

}  // namespace db::dialect::write::postgres
