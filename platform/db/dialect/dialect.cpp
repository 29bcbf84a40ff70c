// Tokenizer and rewriter of the Oracle dialect. The token pass (Names) reads names and binds into
// neutral tokens: a bind keeps its name and gets its position, an ERP table stays one qualified name,
// SYSDATE and USER become calls of the connection's functions (Fact, dialect/dialect.h). The statement then
// goes through the typed tree (dialect/tree.cpp) and ROWNUM is lowered (dialect/lower/rownum.cpp); the
// writer (dialect/write/writer.h) orders NULLs as Oracle does and gives every neutral token the engine's
// spelling in the final text.
#include "platform/db/dialect/dialect.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/db/ascii.h"
#include "platform/db/dialect/lower/rownum.h"
#include "platform/db/dialect/tokens.h"
#include "platform/db/dialect/tree.h"
#include "platform/db/dialect/write/sqlite/writer.h"
#include "platform/db/dialect/write/writer.h"
#include "platform/db/errors.h"

namespace db::dialect {

namespace {

using namespace detail;

bool IdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

struct Ctx {
    const Catalog& cat;
    const write::Writer& w;
    std::vector<std::string>& params;
    std::string* fallback = nullptr;  // the first statement the tree leaves to the token passes: why
    // params by name: a text of thousands of distinct binds numbers each in constant time
    std::unordered_map<std::string, int> at{};

    // The parameter's position (from 0), numbered in the order the names first appear.
    int Bind(const std::string& name) {
        auto [it, added] = at.try_emplace(name, static_cast<int>(params.size()));
        if (added) params.push_back(name);
        return it->second;
    }
};

const std::set<std::string>& Schemas() {
    static const std::set<std::string> s = {"DRAVO", "DRAVO_VEN", "DRAVO_FIN", "DRAVO_FIS",
                                            "DRAVO_MAT", "DRAVO_NFE", "DRAVO_RH", "DRAVO_GER"};
    return s;
}

// Qualified names, routines, binds, '' as NULL, DELETE x, and renamed functions. What each engine
// spells its own way (a bind, an ERP table, SYSDATE, USER, GREATEST and LEAST) is left as a neutral
// token with its Fact, for the writer.
Toks Names(const Toks& in, Ctx& c) {
    Toks out;
    std::vector<bool> fromCtx{false};
    std::set<size_t> dropClose;  // ')' of TABLE( ... ) wrappers
    bool deleteFrom = !in.empty() && Is(in[0], "DELETE");
    for (size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (dropClose.count(i)) continue;
        if (t.kind == TokKind::Bind) {
            out.push_back(Tk(TokKind::Bind, t.text, t.space));
            out.back().bind = c.Bind(t.text);
            out.back().replaced = true;
            out.back().written = ":" + t.text;
            continue;
        }
        if (t.kind == TokKind::String && t.text == "''") {
            out.push_back(Tk(TokKind::Ident, "NULL", t.space));
            out.back().replaced = true;
            out.back().written = t.text;
            continue;
        }
        if (IsOp(t, "(")) { fromCtx.push_back(false); out.push_back(t); continue; }
        if (IsOp(t, ")")) { if (fromCtx.size() > 1) fromCtx.pop_back(); out.push_back(t); continue; }
        if (t.kind != TokKind::Ident && t.kind != TokKind::QIdent) { out.push_back(t); continue; }

        std::string U = t.kind == TokKind::Ident ? Upper(t.text) : "";
        if (i == 0 && U == "DELETE" && !(i + 1 < in.size() && Is(in[i + 1], "FROM"))) {
            out.push_back(t);
            out.push_back(Id("FROM"));
            continue;
        }
        if (U == "FROM") {
            if (deleteFrom) deleteFrom = false;
            else fromCtx.back() = true;
            out.push_back(t);
            continue;
        }
        if (U == "WHERE" || U == "GROUP" || U == "ORDER" || U == "HAVING" || U == "UNION" ||
            U == "MINUS" || U == "INTERSECT" || U == "SELECT" || U == "CONNECT") {
            fromCtx.back() = false;
        }
        if (U == "MINUS") { out.push_back(Tk(TokKind::Ident, "EXCEPT", t.space)); continue; }
        if (U == "TABLE" && i + 2 < in.size() && IsOp(in[i + 1], "(") && IsName(in[i + 2])) {
            // TABLE(pkg.fn(args)) is the table function itself.
            size_t close = MatchParen(in, i + 1);
            dropClose.insert(close);
            ++i;
            continue;
        }
        bool prevDot = !out.empty() && IsOp(out.back(), ".");
        if (prevDot) { out.push_back(t); continue; }

        // The whole dotted chain.
        std::vector<std::string> parts{NamePart(t)};
        size_t j = i;
        while (j + 2 < in.size() && IsOp(in[j + 1], ".") && IsName(in[j + 2])) {
            parts.push_back(NamePart(in[j + 2]));
            j += 2;
        }
        std::string full;
        for (const auto& p : parts) full += (full.empty() ? "" : ".") + p;
        bool called = j + 1 < in.size() && IsOp(in[j + 1], "(");
        bool dmlTarget = out.size() >= 2 && Is(out[out.size() - 2], "DELETE");
        bool tableCtx = !out.empty() && !dmlTarget &&
                        (Is(out.back(), "FROM") || Is(out.back(), "JOIN") || (IsOp(out.back(), ",") && fromCtx.back()));

        // what the tokens pushed from `at` on stand for: the words in[i..last] as written
        auto wrote = [&](size_t at, size_t last) {
            std::string w;
            for (size_t k = i; k <= last; ++k) w += in[k].text;
            for (size_t k = at; k < out.size(); ++k) {
                out[k].replaced = true;
                out[k].written = k == at ? w : "";
            }
        };
        std::string engineName;
        Catalog::Kind kind = c.cat.routine && t.kind == TokKind::Ident ? c.cat.routine(full, engineName)
                                                                       : Catalog::Kind::None;
        if (kind != Catalog::Kind::None) {
            size_t at = out.size();
            out.push_back(Tk(TokKind::Ident, engineName, t.space));
            if (!called) { out.push_back(Tk(TokKind::Op, "(", false)); out.push_back(Tk(TokKind::Op, ")", false)); }
            wrote(at, j);
            i = j;
            continue;
        }
        auto aliasAfter = [&](size_t k) -> std::string {
            // alias written after the table reference ending at k, or "" when none
            if (k + 1 < in.size() && Is(in[k + 1], "AS") && k + 2 < in.size() && IsName(in[k + 2]))
                return NamePart(in[k + 2]);
            if (k + 1 < in.size() && IsName(in[k + 1]) && !IsReserved(in[k + 1])) return NamePart(in[k + 1]);
            return "";
        };
        if (parts.size() >= 2 && Schemas().count(parts[0])) {
            std::string table = parts[0] + "." + parts[1];
            if (parts.size() == 2) {
                out.push_back(FactToken(Fact::Table, TokKind::QIdent, "\"" + table + "\"", t.space));
                wrote(out.size() - 1, j);
                // the bare table name qualifies columns
                if (tableCtx && !called && aliasAfter(j).empty()) out.push_back(Id(parts[1]));
            } else {
                out.push_back(Tk(TokKind::Ident, parts[1], t.space));
                wrote(out.size() - 1, i + 2);
                for (size_t k = 2; k < parts.size(); ++k) {
                    out.push_back(Tk(TokKind::Op, ".", false));
                    out.push_back(Tk(TokKind::Ident, parts[k], false));
                }
            }
            i = j;
            continue;
        }
        if (parts.size() == 1 && t.kind == TokKind::Ident) {
            if ((U == "DATE" || U == "TIMESTAMP") && i + 1 < in.size() && in[i + 1].kind == TokKind::String) {
                // ANSI literal DATE '2026-01-31'
                size_t at = out.size();
                out.push_back(Tk(TokKind::Ident, "to_date", t.space));
                out.push_back(Tk(TokKind::Op, "(", false));
                out.push_back(in[i + 1]);
                out.push_back(Op(","));
                out.push_back(Tk(TokKind::String, U == "DATE" ? "'YYYY-MM-DD'" : "'YYYY-MM-DD HH24:MI:SS'"));
                out.push_back(Op(")"));
                wrote(at, i + 1);
                ++i;
                continue;
            }
            if (U == "SYSDATE" || (U == "USER" && !called)) {
                // a call of the connection's clock or user function, whose name the writer gives
                size_t at = out.size();
                out.push_back(FactToken(U == "SYSDATE" ? Fact::Sysdate : Fact::User, TokKind::Ident, U, t.space));
                out.push_back(Tk(TokKind::Op, "(", false));
                out.push_back(Tk(TokKind::Op, ")", false));
                wrote(at, i);
                continue;
            }
            // the tree reads these as the functions they are; GREATEST and LEAST keep their words for the writer
            const char* word = !called                ? nullptr
                               : U == "NVL"           ? "coalesce"
                               : U == "GREATEST"      ? "max"
                               : U == "LEAST"         ? "min"
                                                      : nullptr;
            if (word) {
                const Fact fact = U == "GREATEST" ? Fact::Greatest : U == "LEAST" ? Fact::Least : Fact::None;
                out.push_back(FactToken(fact, TokKind::Ident, word, t.space));
                wrote(out.size() - 1, i);
                continue;
            }
        }
        for (size_t k = i; k <= j; ++k) out.push_back(in[k]);
        i = j;
    }
    return out;
}

// A statement with its names mapped, through the typed tree. `cols` receives a query's result columns.
// `textBinds` (a statement's, not a block's) receives the binds read as text, and `steps` the
// engine statements of one that runs as several.
Toks ThroughTree(const Toks& in, Ctx& c, std::vector<ResultColumn>* cols = nullptr, std::vector<int>* textBinds = nullptr,
                 std::vector<Output::Step>* steps = nullptr) {
    Toks t = Names(in, c);
    Output o;
    if (Rewrite(t, c.cat, c.w, o, textBinds ? static_cast<int>(c.params.size()) : -1)) {
        if (cols) *cols = std::move(o.cols);
        if (textBinds) *textBinds = std::move(o.textBinds);
        if (steps) *steps = std::move(o.steps);
        return c.w.Ordered(o.toks);
    }
    // Plain DDL, and the shapes the tree does not read (named in the translation), go on as written.
    if (c.fallback && c.fallback->empty()) *c.fallback = o.fallback;
    return c.w.Ordered(t);
}

// The engine statements of a MERGE or a multi-table INSERT as steps of a block.
void AppendSteps(Translation& tr, const write::Writer& w, std::vector<Output::Step>& steps) {
    for (auto& s : steps) {
        Translation::Step step;
        step.sql = w.Spelled(lower::RownumQuery(w.Ordered(s.toks)));
        step.textBinds = std::move(s.textBinds);
        step.counts = s.counts;
        tr.steps.push_back(std::move(step));
    }
}

std::vector<Toks> SplitStatements(const Toks& t, size_t a, size_t b) {
    std::vector<Toks> out;
    Toks cur;
    int depth = 0;
    for (size_t i = a; i < b; ++i) {
        if (IsOp(t[i], "(")) ++depth;
        if (IsOp(t[i], ")")) --depth;
        if (depth == 0 && IsOp(t[i], ";")) {
            if (!cur.empty()) out.push_back(std::move(cur));
            cur.clear();
            continue;
        }
        cur.push_back(t[i]);
    }
    if (!cur.empty()) out.push_back(std::move(cur));
    return out;
}

}  // namespace

std::vector<Token> Tokenize(const std::string& sql) {
    std::vector<Token> out;
    size_t i = 0, n = sql.size();
    bool space = false;
    while (i < n) {
        unsigned char ch = static_cast<unsigned char>(sql[i]);
        if (std::isspace(ch)) { space = true; ++i; continue; }
        if (ch == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            space = true;
            continue;
        }
        if (ch == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t e = sql.find("*/", i + 2);
            if (e == std::string::npos) throw DatabaseError("ORA-01742: comment not terminated properly", 1742);
            i = e + 2;
            space = true;
            continue;
        }
        Token t = Tk(TokKind::Op, "", space);
        space = false;
        if ((ch == 'x' || ch == 'X') && i + 1 < n && sql[i + 1] == '\'') {
            // a blob literal X'0A1B'
            size_t e = sql.find('\'', i + 2);
            if (e == std::string::npos) throw DatabaseError("ORA-01756: quoted string not properly terminated", 1756);
            t.kind = TokKind::Ident;
            t.text = sql.substr(i, e + 1 - i);
            i = e + 1;
        } else if (ch == '\'' || ch == '"') {
            size_t j = i + 1;
            while (true) {
                if (j >= n) {
                    if (ch == '\'') throw DatabaseError("ORA-01756: quoted string not properly terminated", 1756);
                    throw DatabaseError("ORA-01740: missing double quote in identifier", 1740);
                }
                if (static_cast<unsigned char>(sql[j]) == ch) {
                    if (j + 1 < n && static_cast<unsigned char>(sql[j + 1]) == ch) { j += 2; continue; }
                    break;
                }
                ++j;
            }
            t.kind = ch == '\'' ? TokKind::String : TokKind::QIdent;
            t.text = sql.substr(i, j + 1 - i);
            i = j + 1;
        } else if (std::isdigit(ch) || (ch == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            size_t j = i;
            while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
            if (j < n && sql[j] == '.') { ++j; while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j; }
            if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
                size_t k = j + 1;
                if (k < n && (sql[k] == '+' || sql[k] == '-')) ++k;
                if (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) {
                    j = k;
                    while (j < n && std::isdigit(static_cast<unsigned char>(sql[j]))) ++j;
                }
            }
            t.kind = TokKind::Number;
            t.text = sql.substr(i, j - i);
            i = j;
        } else if (IdentStart(ch)) {
            size_t j = i;
            while (j < n && IdentChar(static_cast<unsigned char>(sql[j]))) ++j;
            t.kind = TokKind::Ident;
            t.text = sql.substr(i, j - i);
            i = j;
        } else if (ch == ':') {
            // "::" is an escaped colon: one literal ':' for the engine, never the start of a bind
            if (i + 1 < n && sql[i + 1] == ':') { t.text = ":"; i += 2; }
            else if (i + 1 < n && sql[i + 1] == '=') { t.text = ":="; i += 2; }
            else if (i + 1 < n && IdentChar(static_cast<unsigned char>(sql[i + 1]))) {
                size_t j = i + 1;
                while (j < n && IdentChar(static_cast<unsigned char>(sql[j]))) ++j;
                t.kind = TokKind::Bind;
                t.text = Upper(sql.substr(i + 1, j - i - 1));
                i = j;
            } else if (i + 1 < n && sql[i + 1] == '"') {
                size_t e = sql.find('"', i + 2);
                if (e == std::string::npos) throw DatabaseError("ORA-01740: missing double quote in identifier", 1740);
                t.kind = TokKind::Bind;
                t.text = sql.substr(i + 2, e - i - 2);
                i = e + 1;
            } else { t.text = ":"; ++i; }
        } else {
            static const char* two[] = {"||", "<=", ">=", "<>", "!=", "=>"};
            t.text = std::string(1, static_cast<char>(ch));
            for (const char* op : two)
                if (sql.compare(i, 2, op) == 0) { t.text = op; break; }
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
    return out;
}

std::vector<std::string> ParamNames(const std::string& sql) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& t : Tokenize(sql))
        if (t.kind == TokKind::Bind && seen.insert(t.text).second) names.push_back(t.text);
    return names;
}

bool CarriesSecret(const std::string& sql) {
    try {
        for (const auto& t : Tokenize(sql))
            if (Is(t, "IDENTIFIED")) return true;
        return false;
    } catch (const std::exception&) {
        return Upper(sql).find("IDENTIFIED") != std::string::npos;
    }
}

Translation Translate(const std::string& sql, const Catalog& catalog) { return Translate(sql, catalog, write::sqlite::SqliteWriter()); }

Translation Translate(const std::string& sql, const Catalog& catalog, const write::Writer& writer) {
    Translation tr;
    Toks t = Tokenize(sql);
    if (!t.empty() && IsOp(t.back(), "/")) t.pop_back();
    if (!t.empty() && IsOp(t.back(), ";")) t.pop_back();
    if (t.empty()) throw DatabaseError("ORA-00900: invalid SQL statement", 900);
    // One statement per text: whatever follows a ';' would otherwise be dropped unseen.
    if (!Is(t[0], "BEGIN") && !Is(t[0], "DECLARE"))
        for (const auto& k : t)
            if (IsOp(k, ";")) throw DatabaseError("ORA-00911: invalid character", 911);
    CheckNesting(t);

    if (Is(t[0], "SET") && t.size() >= 3 && Is(t[1], "ROLE")) {
        tr.kind = Translation::Kind::SetRole;
        tr.role = NamePart(t[2]);
        // One role, with or without its password, and nothing after: a word past them would be
        // read as nothing at all.
        const bool withPassword = t.size() == 6 && Is(t[3], "IDENTIFIED") && Is(t[4], "BY");
        if (t.size() != 3 && !withPassword) throw DatabaseError("ORA-00933: SQL command not properly ended", 933);
        if (withPassword) tr.password = t[5].kind == TokKind::QIdent ? NamePart(t[5]) : t[5].text;
        return tr;
    }
    if (Is(t[0], "DECLARE")) throw DatabaseError("ORA-06550: PL/SQL block with declarations is not supported", 6550);

    Ctx c{catalog, writer, tr.params, &tr.fallback};
    if (Is(t[0], "BEGIN")) {
        tr.kind = Translation::Kind::Block;
        size_t end = t.size() - 1;
        while (end > 0 && !Is(t[end], "END")) --end;
        if (end == 0) throw DatabaseError("ORA-06550: PLS-00103: Encountered the symbol \"end-of-file\"", 6550);
        // every bind of the block numbered first, in the order they are written: a statement's
        // binds read as text then follow all of them
        for (size_t i = 1; i < end; ++i)
            if (t[i].kind == TokKind::Bind) c.Bind(t[i].text);
        for (auto& st : SplitStatements(t, 1, end)) {
            if (st.size() == 1 && Is(st[0], "NULL")) continue;
            Translation::Step step;
            if (st.size() >= 3 && st[0].kind == TokKind::Bind && IsOp(st[1], ":=")) {
                step.assignTo = c.Bind(st[0].text);
                Toks sel{Id("SELECT")};
                sel.insert(sel.end(), st.begin() + 2, st.end());
                step.sql = writer.Spelled(ThroughTree(sel, c));
                tr.steps.push_back(std::move(step));
                continue;
            }
            // A procedure call: a dotted name, optionally with arguments, and nothing else.
            size_t j = 0;
            std::string full = NamePart(st[0]);
            while (j + 2 < st.size() && IsOp(st[j + 1], ".") && IsName(st[j + 2])) { j += 2; full += "." + NamePart(st[j]); }
            std::string engineName;
            bool isCall = st[0].kind == TokKind::Ident && catalog.routine &&
                          catalog.routine(full, engineName) == Catalog::Kind::Procedure &&
                          (j + 1 == st.size() || (IsOp(st[j + 1], "(") && MatchParen(st, j + 1) == st.size() - 1));
            if (isCall) {
                step.call.name = full;
                if (j + 1 < st.size()) {
                    for (auto& a : SplitArgs(st, j + 1, st.size() - 1)) {
                        if (a.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                        step.call.outParam.push_back(a.size() == 1 && a[0].kind == TokKind::Bind
                                                         ? c.Bind(a[0].text) : -1);
                        Toks sel{Id("SELECT")};
                        Append(sel, a);
                        step.call.argSql.push_back(writer.Spelled(ThroughTree(sel, c)));
                    }
                }
            } else {
                if (st[0].kind == TokKind::Ident && catalog.routine && catalog.routine(full, engineName) == Catalog::Kind::None &&
                    j > 0 && (j + 1 == st.size() || IsOp(st[j + 1], "(")))
                    throw DatabaseError("ORA-06550: PLS-00201: identifier '" + full + "' must be declared", 6550);
                std::vector<Output::Step> parts;
                step.sql = writer.Spelled(ThroughTree(st, c, nullptr, &step.textBinds, &parts));
                if (!parts.empty()) {  // MERGE and INSERT ALL: their own steps, in the block's order
                    AppendSteps(tr, writer, parts);
                    continue;
                }
            }
            tr.steps.push_back(std::move(step));
        }
        return tr;
    }

    std::string first = Upper(t[0].text);
    tr.ddl = first == "CREATE" || first == "DROP" || first == "ALTER";
    std::vector<ResultColumn> cols;
    std::vector<Output::Step> steps;
    Toks out = ThroughTree(t, c, &cols, &tr.textBinds, &steps);
    if (!steps.empty()) {
        // MERGE and INSERT ALL: engine statements run in order, all or none
        tr.kind = Translation::Kind::Block;
        AppendSteps(tr, writer, steps);
        return tr;
    }
    for (const auto& col : cols) {
        tr.dateColumns.push_back(col.date);
        tr.quotedNames.push_back(col.quoted);
        tr.dateIfParams.push_back(col.dateIfParams);
        tr.dateIfMasks.push_back(col.dateMasks);
        tr.floatIfMasks.push_back(col.floatMasks);
        tr.fieldTypes.push_back(col.field);
    }
    tr.sql = writer.Spelled(lower::RownumQuery(out));
    return tr;
}

}  // namespace db::dialect
