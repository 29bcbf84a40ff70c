// Hierarchical queries: START WITH ... CONNECT BY over one source or over a join, built by a
// recursive named query with LEVEL, PRIOR, paths, loop checks and the order Oracle returns.
#include "platform/db/dialect/read/expr.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace db::dialect::read {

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
    From(source, outer, ctes, probe);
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
    // the source's columns (its text is read again below, into the query that is written)
    Scope probe;
    From(source, outer, ctes, probe);
    if (probe.sources.size() == 1 && !probe.sources[0].known && bare.size() == 1 && Is(bare[0], "DUAL")) {
        // an engine whose catalog has no DUAL (a server) reads its one row as a query, whose column is known
        bare = {Op("("), Id("SELECT"), Tk(TokKind::String, "'X'"), Id("DUMMY"), Id("FROM"), bare[0], Op(")")};
        source = bare;
        source.push_back(Id(alias));
        probe = Scope{};
        From(source, outer, ctes, probe);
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

    Append(q, {Id("FROM"), Op("("), RecursiveWith(), Id("ora_h"), Id("AS"), Op("(")});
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

}  // namespace db::dialect::read
