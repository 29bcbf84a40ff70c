// MERGE and multi-table INSERT: the rows read once into a snapshot before anything is written,
// then one engine statement per clause over that snapshot, all or none.
#include "platform/db/dialect/read/expr.h"

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace db::dialect::read {

namespace {

using Steps = std::vector<StepTree>;

}  // namespace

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

namespace {

std::string Stored(size_t i) { return "ora_c" + std::to_string(i + 1); }

Toks Joined(std::initializer_list<Toks> parts) {
    Toks out;
    for (const auto& p : parts) Append(out, p);
    return out;
}

// A name of the lowering's text. An engine whose quoted names keep their case (typed work tables)
// has Oracle's unquoted names, the ones in capitals, in small letters, as its tables were made.
std::string NameOf(const std::string& name, bool typed) {
    if (!typed || name.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos) return Quoted(name);
    std::string lower = name;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return Quoted(lower);
}

// The source's columns as the clauses read them from the snapshot: a typed one keeps a value of no
// known type (a bind alone, a NULL) as its text, converted where it is read as Oracle converts a text.
std::vector<Col> StoredCols(std::vector<Col> cols, bool typed) {
    if (typed)
        for (Col& c : cols)
            if (c.ty == Ty::Unknown) c.ty = Ty::Text;
    return cols;
}

std::string BareOf(const std::string& table) {
    size_t dot = table.rfind('.');
    return Upper(dot == std::string::npos ? table : table.substr(dot + 1));
}

// The rows read once before anything is written: a TEMP table of the connection, emptied before
// and after the statement (a failed one rolls back to its savepoint), with the target's row id and
// the clauses' choices per row. Widths are powers of four so that few shapes exist: each is created
// once per connection, since creating one changes the schema and drops the cached translations.
// An engine of typed columns (`typed`) makes the table from the rows that fill it, with their types,
// and drops it at the end.
struct Snapshot {
    std::string name;  // ora_rows_N, the connection's own: the writer says where such a table lives
    Steps& steps;
    bool typed;
    Snapshot(size_t columns, Steps& s, bool typedTable) : steps(s), typed(typedTable) {
        size_t width = 16;
        while (width < columns) width *= 4;
        if (width > 1024) throw Unsupported{"fonte de mais de 1024 colunas"};
        name = "ora_rows_" + std::to_string(width);
        if (typed) {
            Add(Joined({Tokenize("DROP TABLE IF EXISTS"), {Table()}}));
            return;
        }
        std::string cols = "ora_tid INTEGER, ora_upd INTEGER, ora_ins INTEGER";
        for (size_t i = 0; i < width; ++i) cols += ", " + Stored(i);
        Add(Tokenize("CREATE TEMP TABLE IF NOT EXISTS " + name + " (" + cols + ")"));
        Add(Joined({Tokenize("CREATE INDEX IF NOT EXISTS"), {ScratchTable(name + "_tid")}, Tokenize(" ON " + name + " (ora_tid)")}));
        Add(Emptying());
    }
    void Add(Toks toks) {
        StepTree st;
        Append(st.pieces.Text(), toks);
        steps.push_back(std::move(st));
    }
    void Close() { Add(typed ? Joined({Tokenize("DROP TABLE"), {Table()}}) : Emptying()); }
    // row by row: a DELETE without WHERE truncates the table past the engine's update hook, which
    // would make every cache watching any table look again
    Toks Emptying() const { return Joined({Tokenize("DELETE FROM"), {Table(), Id("WHERE"), RowIdOf("")}, Tokenize(" IS NOT NULL")}); }
    Token Table() const { return ScratchTable(name); }
    // The rows of `from` under the source's own column names (and its stored names too, with
    // `stored`), so the clauses' expressions read them as written; `lead` and `where` as given.
    Toks Named(const std::vector<Col>& cols, const Token& from, const std::string& lead, bool stored,
               const std::string& where) const {
        std::string s = "(SELECT " + lead;
        bool any = !lead.empty();
        std::set<std::string> seen;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (cols[i].name.empty() || !seen.insert(Upper(cols[i].name)).second) continue;
            s += (any ? ", " : "") + Stored(i) + " AS " + NameOf(cols[i].name, typed);
            any = true;
        }
        if (stored)
            for (size_t i = 0; i < cols.size(); ++i) {
                s += (any ? ", " : "") + Stored(i);
                any = true;
            }
        if (!any) s += "NULL";
        return Joined({Tokenize(s + " FROM"), {from}, Tokenize((where.empty() ? "" : " WHERE " + where) + ")")});
    }
    // WITH ora_src (ora_c1, ...) AS (query) INSERT INTO snapshot (lead..., ora_c1, ...): the source
    // query's rows by position, whatever its columns are named.
    void Fill(const QueryText& q, const std::string& lead, size_t extra, PieceList& out) const {
        std::string list;
        for (size_t i = 0; i < q.cols.size(); ++i) list += (i ? ", " : "") + Stored(i);
        std::string into = lead;
        for (size_t i = 0; i < q.cols.size() + extra; ++i) into += (into.empty() ? "" : ", ") + Stored(i);
        if (typed) Append(out.Text(), Joined({Tokenize("CREATE TEMP TABLE"), {Table()}, Tokenize(" (" + into + ") AS")}));
        Append(out.Text(), Tokenize("WITH ora_src (" + list + ") AS ("));
        out.Query(q.query);
        if (typed) Append(out.Text(), Tokenize(") SELECT"));
        else Append(out.Text(), Joined({Tokenize(") INSERT INTO"), {Table()}, Tokenize(" (" + into + ") SELECT")}));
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

}  // namespace

// The query whose rows a MERGE or a multi-table INSERT reads once.
QueryText Reader::ReadRows(const Toks& query, const std::string& what) {
    QueryText q = Query(query, nullptr, {});
    if (!q.complete || q.cols.empty()) throw Unsupported{what + ": colunas da consulta desconhecidas"};
    return q;
}

NodeP Reader::Read(const Toks& t, const Scope& scope) {
    if (t.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
    Ctes none;
    Expr e(*this, t, &scope, none);
    return e.Whole();
}

void Reader::Written(NodeP value, const std::string& table, const std::string& column, PieceList& out) {
    out.Written(std::move(value), cat_.declType ? cat_.declType(table, column) : "", table + "." + column);
}

void Reader::Written(const Toks& t, const Scope& scope, const std::string& table, const std::string& column, PieceList& out) {
    Ctes none;
    Expr e(*this, t, &scope, none);
    Written(e.Whole(), table, column, out);
}

// MERGE INTO target [alias] USING source [alias] ON (condition) WHEN MATCHED THEN UPDATE SET ...
// [WHERE ...] [DELETE WHERE ...] / WHEN NOT MATCHED THEN INSERT [(cols)] VALUES (...) [WHERE ...].
// Every source row is joined to the target once, before any write, and the joined rows are kept:
// the update, the delete and the insert then read that snapshot, so a row inserted is never
// updated, and a row the delete removes never makes its source row "not matched".
void Reader::Merge(const Toks& t, Steps& steps, bool typed) {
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
    StepTree fill;
    QueryText q = ReadRows(sourceQuery, "MERGE");
    q.cols = StoredCols(std::move(q.cols), typed);
    source.cols = q.cols;
    source.known = true;
    Scope both;
    both.sources = {target, source};
    const std::string sa = NameOf(source.alias.empty() ? "ORA_USING" : source.alias, typed), ta = NameOf(target.alias, typed);
    Snapshot snap(q.cols.size(), steps, typed);
    {
        snap.Fill(q, "ora_tid, ora_upd, ora_ins", 0, fill.pieces);
        Append(fill.pieces.Text(), {RowIdOf(ta, false), Tk(TokKind::Op, ",", false)});
        auto choice = [&](const char* matchedTest, bool present, const Toks& where) {
            if (!present) {
                Append(fill.pieces.Text(), Tokenize("NULL"));
                return;
            }
            Append(fill.pieces.Text(), Joined({Tokenize("CASE WHEN"), {RowIdOf(ta)}, Tokenize(std::string(" ") + matchedTest)}));
            if (!where.empty()) {
                Append(fill.pieces.Text(), Tokenize("AND ("));
                fill.pieces.Value(Read(where, both));
                fill.pieces.Text().push_back(Op(")"));
            }
            Append(fill.pieces.Text(), Tokenize("THEN 1 END"));
        };
        choice("IS NOT NULL", update, updateWhere);
        fill.pieces.Text().push_back(Op(","));
        choice("IS NULL", insert, insertWhere);
        for (size_t i = 0; i < q.cols.size(); ++i) Append(fill.pieces.Text(), Tokenize(", " + sa + "." + Stored(i)));
        fill.pieces.Text().push_back(Id("FROM"));
        Append(fill.pieces.Text(), snap.Named(q.cols, Id("ora_src"), "", true, ""));
        Append(fill.pieces.Text(), Tokenize("AS " + sa + " LEFT JOIN"));
        fill.pieces.Text().push_back(targetName);
        Append(fill.pieces.Text(), Tokenize("AS " + ta + " ON ("));
        fill.pieces.Value(Read(on, both));
        fill.pieces.Text().push_back(Op(")"));
    }
    steps.push_back(std::move(fill));

    const Toks updated = snap.Named(q.cols, snap.Table(), "ora_tid", false, "ora_upd = 1");
    if (update) {
        // a target row that two source rows would update has no one value
        snap.Add(Joined({Tokenize("SELECT ora_raise('ORA-30926: unable to get a stable set of rows in the source tables') FROM"),
                         {snap.Table()}, Tokenize(" WHERE ora_upd = 1 GROUP BY ora_tid HAVING COUNT(*) > 1 LIMIT 1")}));
        StepTree st;
        st.counts = true;
        {
            // where an update moves a row's id, the snapshot learns the new one for the DELETE WHERE
            if (typed) Append(st.pieces.Text(), Tokenize("WITH ora_moved AS ("));
            Append(st.pieces.Text(), {Id("UPDATE"), targetName});
            Append(st.pieces.Text(), Tokenize("AS " + ta + " SET"));
            for (size_t i = 0; i < sets.size(); ++i) {
                Append(st.pieces.Text(), Tokenize((i ? ", " : "") + NameOf(sets[i].first, typed) + " ="));
                Written(sets[i].second, both, table, sets[i].first, st.pieces);
            }
            st.pieces.Text().push_back(Id("FROM"));
            Append(st.pieces.Text(), updated);
            Append(st.pieces.Text(), Joined({Tokenize("AS " + sa + " WHERE"), {RowIdOf(ta)}, Tokenize(" = " + sa + ".ora_tid")}));
            if (typed) {
                Append(st.pieces.Text(), Joined({Tokenize("RETURNING " + sa + ".ora_tid AS ora_old,"), {RowIdOf(ta)},
                                                 Tokenize(" AS ora_new) UPDATE"), {snap.Table()},
                                                 Tokenize(" AS ora_s SET ora_tid = ora_moved.ora_new FROM ora_moved "
                                                          "WHERE ora_s.ora_tid = ora_moved.ora_old AND ora_s.ora_upd = 1")}));
            }
        }
        steps.push_back(std::move(st));
    }
    if (!deleteWhere.empty()) {
        // only the rows this MERGE updated, with their new values
        StepTree st;
        {
            // the target and the source side by side, as in the other steps (a bare name both have is ambiguous)
            Append(st.pieces.Text(), {Id("DELETE"), Id("FROM"), targetName});
            Append(st.pieces.Text(), Joined({{Id("WHERE"), RowIdOf("")}, Tokenize(" IN (SELECT"), {RowIdOf(ta), Id("FROM")}}));
            st.pieces.Text().push_back(targetName);
            Append(st.pieces.Text(), Tokenize("AS " + ta + " JOIN"));
            Append(st.pieces.Text(), updated);
            Append(st.pieces.Text(), Joined({Tokenize("AS " + sa + " ON " + sa + ".ora_tid ="), {RowIdOf(ta)}, Tokenize(" WHERE (")}));
            st.pieces.Value(Read(deleteWhere, both));
            Append(st.pieces.Text(), Tokenize("))"));
        }
        steps.push_back(std::move(st));
    }
    if (insert) {
        StepTree st;
        st.counts = true;
        {
            Scope sourceOnly;
            sourceOnly.sources = {source};
            Append(st.pieces.Text(), {Id("INSERT"), Id("INTO"), targetName, Op("(")});
            for (size_t i = 0; i < insertCols.size(); ++i) Append(st.pieces.Text(), Tokenize((i ? ", " : "") + NameOf(insertCols[i], typed)));
            Append(st.pieces.Text(), Tokenize(") SELECT"));
            for (size_t i = 0; i < values.size(); ++i) {
                if (i) st.pieces.Text().push_back(Op(","));
                Written(values[i], sourceOnly, table, insertCols[i], st.pieces);
            }
            st.pieces.Text().push_back(Id("FROM"));
            Append(st.pieces.Text(), snap.Named(q.cols, snap.Table(), "", false, "ora_ins = 1"));
            Append(st.pieces.Text(), Tokenize("AS " + sa));
        }
        steps.push_back(std::move(st));
    }
    snap.Close();
}

// INSERT ALL INTO t [(cols)] [VALUES (...)] ... query, and the conditional INSERT ALL | FIRST
// WHEN c THEN INTO ... [ELSE INTO ...] query. The query is read once, before any row is written,
// with the conditions' outcome per row; each INTO then inserts from those rows.
void Reader::MultiInsert(const Toks& t, Steps& steps, bool typed) {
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
    StepTree fill;
    QueryText q = ReadRows(query, "INSERT ALL");
    q.cols = StoredCols(std::move(q.cols), typed);
    Scope scope;
    scope.sources = {Source{"", q.cols, true}};
    const size_t n = q.cols.size();
    const size_t flags = !conditional ? 0 : first ? 1 : whens.size() + 1;
    for (const auto& in : intos)
        if (in.values.empty() && in.cols.size() != n)
            throw DatabaseError(in.cols.size() < n ? "ORA-00913: too many values" : "ORA-00947: not enough values",
                                in.cols.size() < n ? 913 : 947);
    Snapshot snap(n + flags, steps, typed);
    {
        snap.Fill(q, "", flags, fill.pieces);
        for (size_t i = 0; i < n; ++i) Append(fill.pieces.Text(), Tokenize((i ? ", " : "") + Stored(i)));
        auto holds = [&](size_t w) {
            Append(fill.pieces.Text(), Tokenize("WHEN ("));
            fill.pieces.Value(Read(whens[w], scope));
            fill.pieces.Text().push_back(Op(")"));
        };
        if (first) {
            fill.pieces.Text().push_back(Op(","));
            fill.pieces.Text().push_back(Id("CASE"));
            for (size_t w = 0; w < whens.size(); ++w) {
                holds(w);
                Append(fill.pieces.Text(), Tokenize("THEN " + std::to_string(w)));
            }
            Append(fill.pieces.Text(), Tokenize("ELSE -1 END"));
        } else if (conditional) {
            for (size_t w = 0; w < whens.size(); ++w) {
                Append(fill.pieces.Text(), Tokenize(", CASE"));
                holds(w);
                Append(fill.pieces.Text(), Tokenize("THEN 1 ELSE 0 END"));
            }
            Append(fill.pieces.Text(), Tokenize(", CASE"));
            for (size_t w = 0; w < whens.size(); ++w) {
                holds(w);
                Append(fill.pieces.Text(), Tokenize("THEN 0"));
            }
            Append(fill.pieces.Text(), Tokenize("ELSE 1 END"));
        }
        fill.pieces.Text().push_back(Id("FROM"));
        Append(fill.pieces.Text(), snap.Named(q.cols, Id("ora_src"), "", true, ""));
        Append(fill.pieces.Text(), Tokenize("AS ora_using"));
    }
    steps.push_back(std::move(fill));

    for (const auto& in : intos) {
        std::string where;
        if (first) where = Stored(n) + " = " + std::to_string(in.branch == -2 ? -1 : in.branch);
        else if (conditional) where = Stored(n + (in.branch == -2 ? whens.size() : static_cast<size_t>(in.branch))) + " = 1";
        StepTree st;
        st.counts = true;
        {
            Append(st.pieces.Text(), {Id("INSERT"), Id("INTO"), in.name, Op("(")});
            for (size_t i = 0; i < in.cols.size(); ++i) Append(st.pieces.Text(), Tokenize((i ? ", " : "") + NameOf(in.cols[i], typed)));
            Append(st.pieces.Text(), Tokenize(") SELECT"));
            for (size_t i = 0; i < in.cols.size(); ++i) {
                if (i) st.pieces.Text().push_back(Op(","));
                if (!in.values.empty()) {
                    Written(in.values[i], scope, in.table, in.cols[i], st.pieces);
                } else {
                    // the query's i-th column, as it was stored
                    auto column = std::make_unique<Node>();
                    column->k = K::Column;
                    column->toks = {Id(Stored(i))};
                    column->ty = q.cols[i].ty;
                    column->num = q.cols[i].num;
                    Written(std::move(column), in.table, in.cols[i], st.pieces);
                }
            }
            st.pieces.Text().push_back(Id("FROM"));
            Append(st.pieces.Text(), snap.Named(q.cols, snap.Table(), "", true, where));
            Append(st.pieces.Text(), Tokenize("AS ora_using"));
        }
        steps.push_back(std::move(st));
    }
    snap.Close();
}

}  // namespace db::dialect::read
