// The typed statement tree's entry: a statement whose names and binds are neutral tokens is read by the
// reader (dialect/read/reader.h) into typed expressions and written as the engine's text, or left to the
// token passes with the reason when it has a shape the tree does not read.
#include "platform/db/dialect/tree.h"

#include <algorithm>
#include <set>

#include "platform/db/dialect/read/expr.h"
#include "platform/db/dialect/write/writer.h"

namespace db::dialect {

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

bool Rewrite(const Toks& in, const Catalog& cat, const write::Writer& w, Output& out, int paramCount) {
    if (in.empty()) return false;
    // the reader builds the statement's tree, then the writer turns it into the engine's text
    read::Reader r(cat, paramCount >= 0);
    struct Scoped {
        explicit Scoped(write::TextBinds b) { write::g_textBinds = b; }
        ~Scoped() { write::g_textBinds = {}; }
    } scoped{paramCount >= 0 ? write::TextBinds{paramCount, &out.textBinds} : write::TextBinds{}};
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
                out.toks = w.Text(r.Insert(ins));
                return true;
            }
        }
        size_t lead = 0;  // a query may stand in parentheses
        while (lead < in.size() && IsOp(in[lead], "(")) ++lead;
        if (lead < in.size() && (Is(in[lead], "SELECT") || Is(in[lead], "WITH"))) {
            read::QueryText q = r.Query(in, nullptr, {});
            out.toks = w.Query(*q.query);
            out.complete = q.complete;
            for (auto& c : q.cols)
                out.cols.push_back(ResultColumn{c.name, c.ty == Ty::Date, c.quoted, c.dateIfParams, c.dateMasks, c.floatMasks,
                                                c.ty == Ty::Number ? c.num : FieldType::Unknown});
            return true;
        }
        if (Is(in[0], "MERGE") || (Is(in[0], "INSERT") && in.size() > 1 && (Is(in[1], "ALL") || Is(in[1], "FIRST")))) {
            // several engine statements, each with its own binds read as text: not inside a block
            if (paramCount < 0) throw Unsupported{Upper(in[0].text) + " num bloco"};
            std::vector<read::StepTree> steps;
            if (Is(in[0], "MERGE")) r.Merge(in, steps, w.TypedScratch());
            else r.MultiInsert(in, steps, w.TypedScratch());
            // each step is written with its own binds read as text
            for (auto& st : steps) {
                Output::Step& step = out.steps.emplace_back();
                step.counts = st.counts;
                write::g_textBinds.list = &step.textBinds;
                step.toks = w.Text(st.pieces.Take());
            }
            write::g_textBinds.list = &out.textBinds;
            return true;
        }
        if (Is(in[0], "INSERT")) { out.toks = w.Text(r.Insert(in)); return true; }
        if (Is(in[0], "CREATE")) {
            // CREATE [OR REPLACE] VIEW v AS query, CREATE TABLE t AS query: the query is read as any other
            for (size_t k = 1; k + 1 < in.size(); ++k) {
                if (IsOp(in[k], "(")) break;  // a column list: a plain table
                if (Is(in[k], "AS") && (Is(in[k + 1], "SELECT") || Is(in[k + 1], "WITH"))) {
                    out.toks = Slice(in, 0, k);
                    auto read = r.Query(Slice(in, k + 1, in.size() - 1), nullptr, {});
                    Toks query = w.Query(*read.query);
                    bool view = std::any_of(in.begin() + 1, in.begin() + static_cast<long>(k), [](const Token& x) { return Is(x, "VIEW"); });
                    if (view) {
                        std::vector<size_t> dates;
                        for (size_t c = 0; c < read.cols.size(); ++c)
                            if (read.cols[c].ty == Ty::Date) dates.push_back(c + 1);
                        query = w.StoredView(std::move(query), dates);
                    }
                    Append(out.toks, query);
                    return true;
                }
            }
        }
        if (Is(in[0], "UPDATE") || Is(in[0], "DELETE")) { out.toks = w.Text(r.UpdateOrDelete(in)); return true; }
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

}  // namespace db::dialect
