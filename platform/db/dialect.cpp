// Tokenizer and rewriter of the Oracle dialect. Names and binds are mapped on the tokens; the
// statement then goes through the typed tree (dialect_tree.cpp), and NULL ordering and ROWNUM are
// written on its text.
#include "platform/db/dialect.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/db/ascii.h"
#include "platform/db/dialect_tokens.h"
#include "platform/db/dialect_tree.h"
#include "platform/db/errors.h"

namespace db::dialect {

namespace {

using namespace detail;

// Any byte from 0x80 up counts as a letter, so a name written in UTF-8 stays one word. Digits
// can't start a word; they start a Number instead. IdentChar also allows '$' and '#' after the
// first character.
bool IdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

// Shared by every pass over one text. `params` is the translation's own list of bind names,
// numbered in order of first appearance, and `fallback` points at the translation's fallback text.
struct Ctx {
    const Catalog& cat;
    std::vector<std::string>& params;
    std::string* fallback = nullptr;  // the first statement the tree leaves to the token passes: why
    // params by name: a text of thousands of distinct binds numbers each in constant time
    std::unordered_map<std::string, size_t> at{};

    // Gives one number per distinct name, and a repeat reuses it. For example, :A, :B, :A become
    // ?1, ?2, ?1 with params {A, B}. Numbers are 1-based, one above the index in params.
    std::string Bind(const std::string& name) {
        auto [it, added] = at.try_emplace(name, params.size());
        if (added) params.push_back(name);
        return "?" + std::to_string(it->second + 1);
    }
};

// A dotted name whose first part is in this set is read as schema.table by Names. The set is built
// once, on first use.
const std::set<std::string>& Schemas() {
    static const std::set<std::string> s = {"DRAVO", "DRAVO_VEN", "DRAVO_FIN", "DRAVO_FIS",
                                            "DRAVO_MAT", "DRAVO_NFE", "DRAVO_RH", "DRAVO_GER"};
    return s;
}

// Qualified names, routines, binds, '' as NULL, DELETE x, and renamed functions.
Toks Names(const Toks& in, Ctx& c) {
    Toks out;
    // One entry per open parenthesis, starting with the outermost level. An entry is true while
    // that level is inside a FROM list, so that a name after a comma there is known to be a table
    // reference.
    std::vector<bool> fromCtx{false};
    // Holds input indices of the ')' that closed a TABLE( wrapper; the loop skips them so the
    // wrapper vanishes with its '('.
    std::set<size_t> dropClose;  // ')' of TABLE( ... ) wrappers
    // In a DELETE the first FROM belongs to the DELETE itself, so it must not open a table list;
    // this flag lets the FROM branch below consume that first FROM without marking the level.
    bool deleteFrom = !in.empty() && Is(in[0], "DELETE");
    for (size_t i = 0; i < in.size(); ++i) {
        const Token& t = in[i];
        if (dropClose.count(i)) continue;
        // The bind becomes its ?n number. `written` keeps ":NAME" as the text stood, and
        // `replaced` marks the token as not written by the user.
        if (t.kind == TokKind::Bind) {
            out.push_back(Tk(TokKind::Bind, c.Bind(t.text), t.space));
            out.back().replaced = true;
            out.back().written = ":" + t.text;
            continue;
        }
        // An empty string literal is read as NULL, so '' turns into the word NULL and keeps '' as
        // its written text.
        if (t.kind == TokKind::String && t.text == "''") {
            out.push_back(Tk(TokKind::Ident, "NULL", t.space));
            out.back().replaced = true;
            out.back().written = t.text;
            continue;
        }
        if (IsOp(t, "(")) { fromCtx.push_back(false); out.push_back(t); continue; }
        // The outermost entry is never popped, so an unmatched ')' cannot empty the stack that
        // fromCtx.back() reads.
        if (IsOp(t, ")")) { if (fromCtx.size() > 1) fromCtx.pop_back(); out.push_back(t); continue; }
        if (t.kind != TokKind::Ident && t.kind != TokKind::QIdent) { out.push_back(t); continue; }

        // U is left empty for quoted names, so a quoted word keeps its case and never matches a
        // keyword below.
        std::string U = t.kind == TokKind::Ident ? Upper(t.text) : "";
        // Only as the first token: DELETE written without FROM gets FROM inserted after it. For
        // example, DELETE t WHERE ... becomes DELETE FROM t WHERE ....
        if (i == 0 && U == "DELETE" && !(i + 1 < in.size() && Is(in[i + 1], "FROM"))) {
            out.push_back(t);
            out.push_back(Id("FROM"));
            continue;
        }
        // The DELETE's own FROM only clears deleteFrom. Any other FROM marks the current
        // parenthesis level as a table list.
        if (U == "FROM") {
            if (deleteFrom) deleteFrom = false;
            else fromCtx.back() = true;
            out.push_back(t);
            continue;
        }
        // Each of these words ends a FROM list at the current level, so later commas there
        // separate expressions, not tables.
        if (U == "WHERE" || U == "GROUP" || U == "ORDER" || U == "HAVING" || U == "UNION" ||
            U == "MINUS" || U == "INTERSECT" || U == "SELECT" || U == "CONNECT") {
            fromCtx.back() = false;
        }
        if (U == "MINUS") { out.push_back(Tk(TokKind::Ident, "EXCEPT", t.space)); continue; }
        // TABLE(pkg.fn(args)) drops TABLE and its '(' (the ++i plus continue) and the matching ')'
        // (through dropClose). The inner call is then handled as an ordinary name, so
        // TABLE(PKG.FN(:A)) leaves PKG.FN(?1) to the routine lookup.
        if (U == "TABLE" && i + 2 < in.size() && IsOp(in[i + 1], "(") && IsName(in[i + 2])) {
            // TABLE(pkg.fn(args)) is the table function itself.
            size_t close = MatchParen(in, i + 1);
            dropClose.insert(close);
            ++i;
            continue;
        }
        // A word right after a '.' already written belongs to a name handled earlier (for example
        // after a quoted name or a ')'), so it is copied as it stands.
        bool prevDot = !out.empty() && IsOp(out.back(), ".");
        if (prevDot) { out.push_back(t); continue; }

        // The whole dotted chain.
        std::vector<std::string> parts{NamePart(t)};
        // Here j advances over name '.' name pairs, so it ends on the last word of the chain; i..j
        // is the whole dotted name.
        size_t j = i;
        while (j + 2 < in.size() && IsOp(in[j + 1], ".") && IsName(in[j + 2])) {
            parts.push_back(NamePart(in[j + 2]));
            j += 2;
        }
        std::string full;
        for (const auto& p : parts) full += (full.empty() ? "" : ".") + p;
        bool called = j + 1 < in.size() && IsOp(in[j + 1], "(");
        // This is the name right after DELETE FROM, the DML target. It is kept out of table
        // context so no bare alias is appended to it.
        bool dmlTarget = out.size() >= 2 && Is(out[out.size() - 2], "DELETE");
        // A table reference is a name right after FROM or JOIN, or after a comma while the level
        // is a FROM list. Only these get the bare-name alias below.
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
        // Routines are looked up only for unquoted names, and only when the catalog has a lookup;
        // catalog.routine also fills in the engine's name for the routine.
        Catalog::Kind kind = c.cat.routine && t.kind == TokKind::Ident ? c.cat.routine(full, engineName)
                                                                       : Catalog::Kind::None;
        // A registered routine is written under its engine name. If no '(' follows, "()" is added,
        // so PKG.F becomes engname(). When arguments do follow, i = j leaves their '(' for the
        // next iteration to copy.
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
            // A name after the reference counts as an alias only when it is not a reserved word,
            // so `FROM t WHERE` yields no alias.
            if (k + 1 < in.size() && IsName(in[k + 1]) && !IsReserved(in[k + 1])) return NamePart(in[k + 1]);
            return "";
        };
        if (parts.size() >= 2 && Schemas().count(parts[0])) {
            std::string table = parts[0] + "." + parts[1];
            // Schema plus table becomes one quoted name, "SCHEMA.TABLE". In table context with no
            // alias of its own and no call, the bare table name is appended as its alias. For
            // example, FROM DRAVO_FIS.EMPRESA becomes FROM "DRAVO_FIS.EMPRESA" EMPRESA, so
            // EMPRESA.col still resolves.
            if (parts.size() == 2) {
                out.push_back(Tk(TokKind::QIdent, "\"" + table + "\"", t.space));
                wrote(out.size() - 1, j);
                // the bare table name qualifies columns
                if (tableCtx && !called && aliasAfter(j).empty()) out.push_back(Id(parts[1]));
            } else {
                // Three or more parts (schema.table.column): the schema is dropped and
                // table.column... is written. `wrote` credits the schema, the dot and the table to
                // the first token.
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
            // An ANSI literal becomes a to_date call with a fixed mask. For example, DATE
            // '2026-01-31' becomes to_date('2026-01-31', 'YYYY-MM-DD'), and TIMESTAMP gets the
            // 'YYYY-MM-DD HH24:MI:SS' mask.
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
            // SYSDATE is always mapped. USER is mapped only when not called, so USER(...) is left
            // alone. NVL, GREATEST and LEAST are mapped only when called, so NVL(a, b) becomes
            // coalesce(a, b) and GREATEST(a, b, c) becomes max(a, b, c).
            const char* engineWord = U == "SYSDATE"                ? "ora_sysdate"
                                     : U == "USER" && !called      ? "ora_user"
                                     : called && U == "NVL"        ? "coalesce"
                                     : called && U == "GREATEST"   ? "max"
                                     : called && U == "LEAST"      ? "min"
                                                                   : nullptr;
            if (engineWord) {
                size_t at = out.size();
                out.push_back(Tk(TokKind::Ident, engineWord, t.space));
                // SYSDATE and bare USER are words without arguments in the source, so they are
                // written as calls with an empty argument list.
                if (!called || U == "SYSDATE") { out.push_back(Tk(TokKind::Op, "(", false)); out.push_back(Tk(TokKind::Op, ")", false)); }
                wrote(at, i);
                continue;
            }
        }
        // Any other name, dotted or not, is copied unchanged as a whole chain; a later word of
        // that chain is not looked at again.
        for (size_t k = i; k <= j; ++k) out.push_back(in[k]);
        i = j;
    }
    return out;
}

// NULLs sort last ascending and first descending unless the text says otherwise.
Toks NullOrder(const Toks& in) {
    // These words end an ORDER BY list, so the NULLS default is placed before LIMIT, a compound, a
    // FOR clause or a window frame.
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
            // One item ends at a top-level ',' or ';', at a stop word, or at a ')' that closes an
            // enclosing parenthesis (depth below zero). An ORDER BY inside OVER(...) or a subquery
            // therefore ends at its ')'.
            while (k < in.size()) {
                if (IsOp(in[k], "(")) ++depth;
                if (IsOp(in[k], ")") && --depth < 0) break;
                if (depth == 0 && (IsOp(in[k], ",") || IsOp(in[k], ";") ||
                                   (in[k].kind == TokKind::Ident && stops.count(Upper(in[k].text)))))
                    break;
                ++k;
            }
            Toks item = Slice(in, s, k - 1);
            // The recursive call adds the NULLS default to any ORDER BY nested inside the item
            // itself, such as one in a scalar subquery.
            Append(out, NullOrder(item));
            // An item whose last two words are NULLS FIRST or NULLS LAST keeps what it says.
            bool explicitNulls = item.size() >= 2 && Is(item[item.size() - 2], "NULLS");
            if (!explicitNulls && !item.empty()) {
                // ORDER BY a DESC, b becomes ORDER BY a DESC NULLS FIRST, b NULLS LAST.
                bool desc = Is(item.back(), "DESC");
                out.push_back(Id("NULLS"));
                out.push_back(Id(desc ? "FIRST" : "LAST"));
            }
            if (k < in.size() && IsOp(in[k], ",")) { out.push_back(in[k]); ++k; continue; }
            break;
        }
        // Resumes the outer loop on the token that stopped the list, which it then copies, so a
        // closing ')' or a LIMIT is kept.
        i = k - 1;
    }
    return out;
}

// A result column as the select list gives it: its name, whether it is a date, whether its name
// was quoted (and keeps its case).
using Col = tree::ResultColumn;

// ---- ROWNUM ----
// Oracle numbers the rows of a query block as they pass its WHERE, before GROUP BY and ORDER BY.
// A `ROWNUM op bound` conjunct of the WHERE becomes a LIMIT of the rows that pass the rest of it;
// where the block also sorts, the limited rows are taken first in a derived table and sorted
// outside it. ROWNUM in a select list numbers the rows the same way (row_number over nothing).

bool IsCompoundWord(const Token& t) { return Is(t, "UNION") || Is(t, "EXCEPT") || Is(t, "INTERSECT") || Is(t, "MINUS"); }

// Top-level ranges [a, b) of t split at the given words.
std::vector<std::pair<size_t, size_t>> TopLevel(const Toks& t, size_t a, size_t b, bool (*cut)(const Token&)) {
    // Always returns at least one range, and the cut words themselves fall in no range. CASE...END
    // counts as depth, so an AND inside a CASE is not a cut. For example, `a AND b AND c` over [0,
    // 5) gives [0,1), [2,3), [4,5).
    std::vector<std::pair<size_t, size_t>> parts;
    int depth = 0;
    size_t s = a;
    for (size_t i = a; i < b; ++i) {
        if (IsOp(t[i], "(") || Is(t[i], "CASE")) ++depth;
        if (IsOp(t[i], ")") || Is(t[i], "END")) --depth;
        if (depth == 0 && cut(t[i])) {
            parts.emplace_back(s, i);
            s = i + 1;
        }
    }
    parts.emplace_back(s, b);
    return parts;
}

// Looks at every depth, nested queries included.
bool HasRownum(const Toks& t) {
    for (const auto& k : t)
        if (Is(k, "ROWNUM")) return true;
    return false;
}

Toks RownumQuery(const Toks& t);

// One SELECT block (no compound at its top level).
Toks RownumBlock(const Toks& t) {
    // Clause starts at the block's own level.
    size_t fromAt = t.size(), whereAt = t.size(), tailAt = t.size(), orderAt = t.size();
    // The block's tokens start with SELECT, so a DISTINCT or UNIQUE must be token 1.
    bool grouped = false, distinct = t.size() > 1 && (Is(t[1], "DISTINCT") || Is(t[1], "UNIQUE"));
    int depth = 0;
    // Only the block's own level counts, and only the first FROM, WHERE and ORDER are kept. tailAt
    // is the first of GROUP, HAVING, ORDER or LIMIT. A block without a WHERE has whereAt at the
    // end.
    for (size_t i = 0; i < t.size(); ++i) {
        if (IsOp(t[i], "(")) ++depth;
        if (IsOp(t[i], ")")) --depth;
        if (depth != 0) continue;
        if (Is(t[i], "FROM") && fromAt == t.size()) fromAt = i;
        else if (Is(t[i], "WHERE") && whereAt == t.size()) whereAt = i;
        else if ((Is(t[i], "GROUP") || Is(t[i], "HAVING") || Is(t[i], "ORDER") || Is(t[i], "LIMIT")) && tailAt == t.size()) {
            tailAt = i;
        }
        if (Is(t[i], "GROUP") || Is(t[i], "HAVING")) grouped = true;
        if (Is(t[i], "ORDER") && orderAt == t.size()) orderAt = i;
    }
    // The select list: ROWNUM as a row number.
    Toks items;
    // The select list from SELECT up to FROM. Each ROWNUM becomes row_number() OVER (), which
    // numbers rows in the order they come from the FROM and WHERE.
    for (size_t i = 0; i < std::min(fromAt, t.size()); ++i) {
        if (Is(t[i], "ROWNUM")) {
            items.push_back(Tk(TokKind::Ident, "row_number", t[i].space));
            for (const char* w : {"(", ")"}) items.push_back(Tk(TokKind::Op, w, false));
            items.push_back(Id("OVER"));
            for (const char* w : {"(", ")"}) items.push_back(Tk(TokKind::Op, w, false));
            // A ROWNUM that is a whole list item by itself gets AS ROWNUM, so the column keeps its
            // name. ROWNUM + 1 gets no alias.
            bool bare = (IsOp(t[i - 1], ",") || i == 1 || Is(t[i - 1], "DISTINCT")) &&
                        (i + 1 == fromAt || IsOp(t[i + 1], ","));
            if (bare) { items.push_back(Id("AS")); items.push_back(Id("ROWNUM")); }
        } else {
            items.push_back(t[i]);
        }
    }
    // The WHERE's conjuncts: one `ROWNUM op bound` (or `bound op ROWNUM`) is taken out.
    Toks limit;
    Toks where;
    if (whereAt < t.size()) {
        size_t whereEnd = tailAt;
        auto isAnd = [](const Token& k) { return Is(k, "AND"); };
        // The WHERE runs up to the tail (GROUP, HAVING, ORDER or LIMIT) and is cut at top-level
        // ANDs.
        auto conj = TopLevel(t, whereAt + 1, whereEnd, isAnd);
        // BETWEEN's AND is not a conjunction: join the pieces back.
        std::vector<std::pair<size_t, size_t>> parts;
        // If the previous piece has a top-level BETWEEN not yet closed by an AND, this piece is
        // its upper bound and is joined back. For example, the pieces [x BETWEEN 1], [5], [ROWNUM
        // <= 10] become [x BETWEEN 1 AND 5], [ROWNUM <= 10].
        for (auto p : conj) {
            bool between = false;
            if (!parts.empty()) {
                int d = 0;
                for (size_t k = parts.back().first; k < parts.back().second; ++k) {
                    if (IsOp(t[k], "(")) ++d;
                    if (IsOp(t[k], ")")) --d;
                    if (d == 0 && Is(t[k], "BETWEEN")) between = true;
                    if (d == 0 && Is(t[k], "AND")) between = false;
                }
            }
            if (between) parts.back().second = p.second;
            else parts.push_back(p);
        }
        for (auto [a, b] : parts) {
            Toks c = Slice(t, a, b - 1);
            bool taken = false;
            // Only the first ROWNUM conjunct of the right shape becomes the limit.
            if (limit.empty() && c.size() >= 3 && IsCompare(c[c.size() == 3 ? 1 : 1])) {
                auto bound = [](const Toks& v) {
                    // The bound must be a number, a bind or a signed number; a column or an
                    // expression is no bound.
                    return v.size() == 1 ? (v[0].kind == TokKind::Number || v[0].kind == TokKind::Bind)
                                         : v.size() == 2 && (IsOp(v[0], "-") || IsOp(v[0], "+")) && v[1].kind == TokKind::Number;
                };
                // Turns `bound op ROWNUM` into `ROWNUM flipped-op bound`. For example, 10 >=
                // ROWNUM is read as ROWNUM <= 10.
                static const std::map<std::string, std::string> flip = {{"<", ">"}, {">", "<"}, {"<=", ">="}, {">=", "<="},
                                                                        {"=", "="}, {"<>", "<>"}, {"!=", "!="}};
                std::string op;
                Toks value;
                if (Is(c[0], "ROWNUM") && IsCompare(c[1]) && bound(Slice(c, 2, c.size() - 1))) {
                    op = c[1].text;
                    value = Slice(c, 2, c.size() - 1);
                } else if (Is(c.back(), "ROWNUM") && c.size() >= 3 && IsCompare(c[c.size() - 2]) &&
                           bound(Slice(c, 0, c.size() - 3))) {
                    op = flip.at(c[c.size() - 2].text);
                    value = Slice(c, 0, c.size() - 3);
                }
                if (!op.empty()) {
                    // LIMIT ora_rownum_limit(bound, 'op'): the number of rows to take is left to
                    // that engine function, given the bound and the operator's text.
                    limit = {Id("LIMIT"), Id("ora_rownum_limit"), Tk(TokKind::Op, "(", false)};
                    Append(limit, value);
                    limit.push_back(Op(","));
                    limit.push_back(Tk(TokKind::String, "'" + op + "'"));
                    limit.push_back(Op(")"));
                    taken = true;
                }
            }
            if (taken) continue;
            // Any other ROWNUM left in the WHERE fails with ORA-00904. The remaining conjuncts are
            // joined again with AND.
            if (HasRownum(c)) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado nesta condição", 904);
            if (!where.empty()) where.push_back(Id("AND"));
            Append(where, c);
        }
    }
    // The FROM runs up to the WHERE, or to the tail when the block has no WHERE. Both FROM and
    // tail must be free of ROWNUM.
    Toks from = Slice(t, fromAt, std::min(whereAt, tailAt) - 1);
    Toks tail = Slice(t, tailAt, t.size() - 1);
    if (HasRownum(from) || HasRownum(tail)) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado nesta posição", 904);
    // Builds select list, FROM and the WHERE without its ROWNUM conjunct, with the LIMIT added on
    // request. The tail is appended by the caller.
    auto rebuilt = [&](bool withLimit) {
        Toks r = items;
        Append(r, from);
        if (!where.empty()) { r.push_back(Id("WHERE")); Append(r, where); }
        if (withLimit) Append(r, limit);
        return r;
    };
    // With no ROWNUM condition, only the select list's ROWNUM was changed.
    if (limit.empty()) {
        Toks r = rebuilt(false);
        Append(r, tail);
        return r;
    }
    bool aggregate = false;
    // A select list counts as an aggregate when SUM, COUNT, AVG, MIN or MAX is followed by '('.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if ((Is(items[i], "SUM") || Is(items[i], "COUNT") || Is(items[i], "AVG") || Is(items[i], "MIN") || Is(items[i], "MAX")) &&
            IsOp(items[i + 1], "("))
            aggregate = true;
    // With no grouping, aggregate, DISTINCT or tail, LIMIT already applies to the rows that pass
    // the WHERE, as ROWNUM does. For example, WHERE x = 1 AND ROWNUM <= 5 becomes WHERE x = 1
    // LIMIT ora_rownum_limit(5, '<=').
    if (!grouped && !aggregate && !distinct && tail.empty()) return rebuilt(true);
    // One row source: its rows are limited in a derived table under the same name, so the rest of
    // the block reads it unchanged.
    {
        // Tokens after FROM. A single source is a parenthesized query, or a plain (not dotted, not
        // called) name, each with at most one alias with or without AS.
        Toks src = Slice(from, 1, from.size() - 1);
        Toks alias;
        bool single = false;
        if (!src.empty() && IsOp(src[0], "(")) {
            size_t close = MatchParen(src, 0);
            if (close + 1 == src.size()) single = true;
            else if (close + 2 == src.size() && IsName(src.back()) && !IsReserved(src.back())) { single = true; alias = {src.back()}; }
            else if (close + 3 == src.size() && Is(src[close + 1], "AS") && IsName(src.back())) { single = true; alias = {src.back()}; }
        } else if (!src.empty() && IsName(src[0]) && !(src.size() > 1 && (IsOp(src[1], "(") || IsOp(src[1], ".")))) {
            if (src.size() == 1) { single = true; alias = {src[0]}; }
            else if (src.size() == 2 && IsName(src[1]) && !IsReserved(src[1])) { single = true; alias = {src[1]}; }
            else if (src.size() == 3 && Is(src[1], "AS") && IsName(src[2])) { single = true; alias = {src[2]}; }
            // a schema table's name is quoted; the alias that stands for it is its bare name
            if (single && alias[0].kind == TokKind::QIdent && src.size() == 1) single = false;
        }
        // The rows are limited before grouping, DISTINCT and sorting: SELECT items FROM (SELECT *
        // FROM src WHERE rest LIMIT ...) alias tail. The rest of the block reads the derived table
        // under the source's name.
        if (single) {
            Toks r = items;
            r.push_back(Id("FROM"));
            r.push_back(Op("("));
            r.push_back(Id("SELECT"));
            r.push_back(Op("*"));
            Append(r, from);
            if (!where.empty()) { r.push_back(Id("WHERE")); Append(r, where); }
            Append(r, limit);
            r.push_back(Op(")"));
            Append(r, alias);
            Append(r, tail);
            return r;
        }
    }
    // Past here there are several sources, so grouping, an aggregate, or a tail that starts with
    // something other than ORDER fails.
    if (grouped || aggregate || tailAt != orderAt) {
        throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado com GROUP BY ou funções de grupo sobre junções", 904);
    }
    // Sorted (or a branch of a compound): limit first in a derived table, then sort outside.
    size_t first = distinct ? 2 : 1;
    Toks listOnly = Slice(items, first, items.size() - 1);
    std::vector<Toks> cols;
    for (auto [a, b] : TopLevel(listOnly, 0, listOnly.size(), [](const Token& k) { return IsOp(k, ","); }))
        cols.push_back(Slice(listOnly, a, b - 1));
    Toks inner{Id("SELECT")};
    Toks outer{Id("SELECT")};
    if (distinct) outer.push_back(Id("DISTINCT"));
    std::vector<std::string> names;
    for (size_t k = 0; k < cols.size(); ++k) {
        Toks col = cols[k];
        // Each column must be named one by one, so `*` or `t.*` is rejected.
        if (col.empty() || IsOp(col.back(), "*")) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado com * e ORDER BY", 904);
        // Finds the column's name: the AS alias, a trailing bare alias not preceded by '.', the
        // last word of a plain name, or else the expression's own text. For example, `a.x AS y`
        // gives y, `a.x y` gives y, `a.x` gives x and `a+1` gives "a+1".
        std::string name;
        size_t n = col.size();
        if (n >= 3 && Is(col[n - 2], "AS") && IsName(col[n - 1])) { name = col[n - 1].text; col.resize(n - 2); }
        else if (n >= 2 && IsName(col[n - 1]) && !IsReserved(col[n - 1]) && !IsOp(col[n - 2], ".")) { name = col[n - 1].text; col.resize(n - 1); }
        else if (IsName(col.back())) name = col.back().text;
        else { Toks c2 = col; c2[0].space = false; name = Serialize(c2); }
        if (name.size() >= 2 && name.front() == '"') name = name.substr(1, name.size() - 2);
        names.push_back(name);
        // The inner query selects each expression AS ora_cN. The outer one selects ora_cN AS
        // "name", with any '"' in the name doubled, so the result keeps the column's name and
        // case.
        if (k) { inner.push_back(Op(",")); outer.push_back(Op(",")); }
        Append(inner, col);
        inner.push_back(Id("AS"));
        inner.push_back(Id("ora_c" + std::to_string(k + 1)));
        outer.push_back(Id("ora_c" + std::to_string(k + 1)));
        outer.push_back(Id("AS"));
        std::string q;
        for (char ch : name) q += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        outer.push_back(Tk(TokKind::QIdent, "\"" + q + "\""));
    }
    // ORDER BY items: a position or a column's name stays a column; anything else is carried out.
    Toks order;
    // A number or a column's name refers to an inner ora_cN. Any other expression is added to the
    // inner query as ora_oN and sorted on outside. ASC, DESC and NULLS words are peeled off and
    // carried over; NullOrder has already run, so they are present.
    if (orderAt < t.size()) {
        size_t s = orderAt + 2;  // ORDER BY
        int extra = 0;
        for (auto [a, b] : TopLevel(t, s, t.size(), [](const Token& k) { return IsOp(k, ","); })) {
            Toks item = Slice(t, a, b - 1);
            Toks suffix;
            while (!item.empty() && (Is(item.back(), "ASC") || Is(item.back(), "DESC") || Is(item.back(), "FIRST") ||
                                     Is(item.back(), "LAST") || Is(item.back(), "NULLS"))) {
                suffix.insert(suffix.begin(), item.back());
                item.pop_back();
            }
            if (item.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
            if (!order.empty()) order.push_back(Op(","));
            std::string ref;
            if (item.size() == 1 && item[0].kind == TokKind::Number) {
                // The position must be 1 through the number of list columns. For example, ORDER BY
                // 2 becomes ORDER BY ora_c2.
                size_t pos = static_cast<size_t>(std::atoi(item[0].text.c_str()));
                if (pos < 1 || pos > cols.size()) throw DatabaseError("ORA-01785: ORDER BY item must be the number of a SELECT-list expression", 1785);
                ref = "ora_c" + std::to_string(pos);
            } else if (item.size() == 1 && IsName(item[0])) {
                // An unquoted item matches a column name regardless of case; a quoted item must
                // match the name exactly.
                for (size_t k = 0; k < names.size() && ref.empty(); ++k)
                    if (Upper(names[k]) == Upper(NamePart(item[0])) && (item[0].kind == TokKind::Ident || names[k] == NamePart(item[0])))
                        ref = "ora_c" + std::to_string(k + 1);
            }
            if (ref.empty()) {
                ref = "ora_o" + std::to_string(++extra);
                inner.push_back(Op(","));
                Append(inner, item);
                inner.push_back(Id("AS"));
                inner.push_back(Id(ref));
            }
            order.push_back(Id(ref));
            Append(order, suffix);
        }
    }
    // The inner query limits rows and the outer one sorts them. WHERE ROWNUM <= 3 ORDER BY x
    // therefore takes three rows and then sorts them, not the three smallest x.
    Append(inner, from);
    if (!where.empty()) { inner.push_back(Id("WHERE")); Append(inner, where); }
    Append(inner, limit);
    outer.push_back(Id("FROM"));
    outer.push_back(Op("("));
    Append(outer, inner);
    outer.push_back(Op(")"));
    if (!order.empty()) {
        outer.push_back(Id("ORDER"));
        outer.push_back(Id("BY"));
        Append(outer, order);
    }
    return outer;
}

// A query expression: nested queries first, then each block of its compound.
Toks RownumQuery(const Toks& in) {
    // Text without ROWNUM is returned untouched.
    if (!HasRownum(in)) return in;
    Toks t;
    for (size_t i = 0; i < in.size(); ++i) {
        // Parenthesized queries, whether in FROM, WHERE, a select list or a WITH body, are
        // rewritten first by recursion, so the block below only handles its own level.
        if (IsOp(in[i], "(") && i + 1 < in.size() && (Is(in[i + 1], "SELECT") || Is(in[i + 1], "WITH"))) {
            size_t close = MatchParen(in, i);
            t.push_back(in[i]);
            Append(t, RownumQuery(Slice(in, i + 1, close - 1)));
            t.push_back(in[close]);
            i = close;
            continue;
        }
        t.push_back(in[i]);
    }
    // The nested rewrites may have removed every ROWNUM.
    if (!HasRownum(t)) return t;
    size_t start = 0;
    // Skips the WITH list at depth 0 to find the main query's SELECT.
    if (Is(t[0], "WITH")) {  // the named queries were done above; the main one starts after them
        int depth = 0;
        for (start = 1; start < t.size(); ++start) {
            if (IsOp(t[start], "(")) ++depth;
            if (IsOp(t[start], ")")) --depth;
            if (depth == 0 && Is(t[start], "SELECT")) break;
        }
    }
    // A ROWNUM outside any query (for example in a top-level UPDATE or DELETE) has no SELECT to go
    // to and fails.
    if (start >= t.size() || !Is(t[start], "SELECT")) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado neste comando", 904);
    // Keeps the WITH prefix. When the query starts at token 0 there is none, so the slice is
    // cleared.
    Toks out = Slice(t, 0, start - 1);
    if (start == 0) out.clear();
    // Branches are split at top-level UNION, EXCEPT, INTERSECT and MINUS, and each branch is
    // handled on its own.
    auto branches = TopLevel(t, start, t.size(), IsCompoundWord);
    bool alone = branches.size() == 1;
    for (size_t k = 0; k < branches.size(); ++k) {
        auto [a, b] = branches[k];
        // The compound word before each later branch is copied back, along with an ALL after it.
        if (k) out.push_back(t[a - 1]);  // the compound's word
        size_t s = a;
        if (k && s < b && Is(t[s], "ALL")) out.push_back(t[s++]);
        Toks block = Slice(t, s, b - 1);
        // The last branch's ORDER BY sorts the whole compound.
        Toks compoundOrder;
        // In a compound, the last branch's top-level ORDER BY sorts the whole compound. It is
        // taken off before the branch is rewritten and written back after the branch's derived
        // table.
        if (!alone && k + 1 == branches.size()) {
            int d = 0;
            for (size_t i = 0; i < block.size(); ++i) {
                if (IsOp(block[i], "(")) ++d;
                if (IsOp(block[i], ")")) --d;
                if (d == 0 && Is(block[i], "ORDER")) {
                    compoundOrder = Slice(block, i, block.size() - 1);
                    block.resize(i);
                    break;
                }
            }
        }
        if (!HasRownum(block)) { Append(out, block); Append(out, compoundOrder); continue; }
        if (block.empty() || !Is(block[0], "SELECT")) throw DatabaseError("ORA-00904: \"ROWNUM\": uso não suportado nesta posição", 904);
        // A lone block is rewritten in place. A branch of a compound is wrapped as SELECT * FROM
        // (...) so its LIMIT stays inside that branch.
        if (alone) { Append(out, RownumBlock(block)); continue; }
        // a branch of a compound takes its LIMIT inside a derived table of its own
        out.push_back(Id("SELECT"));
        out.push_back(Op("*"));
        out.push_back(Id("FROM"));
        out.push_back(Op("("));
        Append(out, RownumBlock(block));
        out.push_back(Op(")"));
        Append(out, compoundOrder);
    }
    return out;
}

// A statement with its names mapped, through the typed tree. `cols` receives a query's result columns.
// `textBinds` (a statement's, not a block's) receives the binds read as text, and `steps` the
// engine statements of one that runs as several.
Toks Rewrite(const Toks& in, Ctx& c, std::vector<Col>* cols = nullptr, std::vector<int>* textBinds = nullptr,
             std::vector<tree::Output::Step>* steps = nullptr) {
    // Names are mapped first, then the typed tree reads the tokens. The tree is given the count of
    // binds numbered so far only when the caller wants the text binds, and -1 otherwise.
    Toks t = Names(in, c);
    tree::Output o;
    if (tree::Rewrite(t, c.cat, o, textBinds ? static_cast<int>(c.params.size()) : -1)) {
        // When the tree reads the statement, its columns, text binds and steps go to the caller,
        // and its tokens get the NULLS defaults.
        if (cols) *cols = std::move(o.cols);
        if (textBinds) *textBinds = std::move(o.textBinds);
        if (steps) *steps = std::move(o.steps);
        return NullOrder(o.toks);
    }
    // Plain DDL, and the shapes the tree does not read (named in the translation), go on as written.
    if (c.fallback && c.fallback->empty()) *c.fallback = o.fallback;
    return NullOrder(t);
}

// The engine statements of a MERGE or a multi-table INSERT as steps of a block.
void AppendSteps(Translation& tr, std::vector<tree::Output::Step>& steps) {
    for (auto& s : steps) {
        Translation::Step step;
        // Each step gets the NULLS defaults and the ROWNUM rewrite and is serialized as its own
        // statement; its text binds and counts move over.
        step.sql = Serialize(RownumQuery(NullOrder(s.toks)));
        step.textBinds = std::move(s.textBinds);
        step.counts = s.counts;
        tr.steps.push_back(std::move(step));
    }
}

// Cuts at ';' outside parentheses; only parentheses count as depth. Empty statements are dropped,
// so `a; ; b` gives [a], [b].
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
    // Records whether whitespace or a comment came before the next token; the value is kept on
    // that token.
    bool space = false;
    while (i < n) {
        unsigned char ch = static_cast<unsigned char>(sql[i]);
        if (std::isspace(ch)) { space = true; ++i; continue; }
        // A line comment runs to the newline, and the newline itself is then read as space.
        if (ch == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
            space = true;
            continue;
        }
        // An unterminated block comment fails with ORA-01742.
        if (ch == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t e = sql.find("*/", i + 2);
            if (e == std::string::npos) throw DatabaseError("ORA-01742: comment not terminated properly", 1742);
            i = e + 2;
            space = true;
            continue;
        }
        Token t{TokKind::Op, "", space, false, {}};
        space = false;
        // A blob literal X'...' is one Ident token with its quotes. No doubled quote is read
        // inside it, so the literal ends at the first '.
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
            // The two-character operators are tried first; any other character is an operator of
            // its own.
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

// Each distinct bind name once, in order of first appearance.
std::vector<std::string> ParamNames(const std::string& sql) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const auto& t : Tokenize(sql))
        if (t.kind == TokKind::Bind && seen.insert(t.text).second) names.push_back(t.text);
    return names;
}

// True when any token is IDENTIFIED, as in SET ROLE ... IDENTIFIED BY. A text that fails to
// tokenize (an unclosed quote, for example) is searched for IDENTIFIED as plain text, regardless
// of case, so it is still flagged.
bool CarriesSecret(const std::string& sql) {
    try {
        for (const auto& t : Tokenize(sql))
            if (Is(t, "IDENTIFIED")) return true;
        return false;
    } catch (const std::exception&) {
        return Upper(sql).find("IDENTIFIED") != std::string::npos;
    }
}

Translation Translate(const std::string& sql, const Catalog& catalog) {
    Translation tr;
    Toks t = Tokenize(sql);
    // A trailing '/' is removed, then a trailing ';', so "BEGIN ... END;" followed by "/" ends at
    // END.
    if (!t.empty() && IsOp(t.back(), "/")) t.pop_back();
    if (!t.empty() && IsOp(t.back(), ";")) t.pop_back();
    if (t.empty()) throw DatabaseError("ORA-00900: invalid SQL statement", 900);
    // One statement per text: whatever follows a ';' would otherwise be dropped unseen.
    if (!Is(t[0], "BEGIN") && !Is(t[0], "DECLARE"))
        for (const auto& k : t)
            if (IsOp(k, ";")) throw DatabaseError("ORA-00911: invalid character", 911);
    tree::CheckNesting(t);

    // Either SET ROLE r or SET ROLE r IDENTIFIED BY pw, and nothing else. A quoted password loses
    // its quotes through NamePart; an unquoted one is kept as written.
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
    // A block with a DECLARE section is rejected.
    if (Is(t[0], "DECLARE")) throw DatabaseError("ORA-06550: PL/SQL block with declarations is not supported", 6550);

    // Binds are numbered straight into tr.params, and the first fallback goes to tr.fallback.
    Ctx c{catalog, tr.params, &tr.fallback};
    if (Is(t[0], "BEGIN")) {
        tr.kind = Translation::Kind::Block;
        // The block's body runs up to its last END, and a block without END fails.
        size_t end = t.size() - 1;
        while (end > 0 && !Is(t[end], "END")) --end;
        if (end == 0) throw DatabaseError("ORA-06550: PLS-00103: Encountered the symbol \"end-of-file\"", 6550);
        // every bind of the block numbered first, in the order they are written: a statement's
        // binds read as text then follow all of them
        for (size_t i = 1; i < end; ++i)
            if (t[i].kind == TokKind::Bind) c.Bind(t[i].text);
        for (auto& st : SplitStatements(t, 1, end)) {
            // A bare NULL statement produces no step.
            if (st.size() == 1 && Is(st[0], "NULL")) continue;
            Translation::Step step;
            // `:x := expr` runs SELECT expr, and assignTo is x's index, 0-based from its ?n. For
            // example, with :A numbered ?1, `:A := 1 + 2` gives assignTo 0.
            if (st.size() >= 3 && st[0].kind == TokKind::Bind && IsOp(st[1], ":=")) {
                step.assignTo = static_cast<int>(std::stoi(c.Bind(st[0].text).substr(1))) - 1;
                Toks sel{Id("SELECT")};
                sel.insert(sel.end(), st.begin() + 2, st.end());
                step.sql = Serialize(Rewrite(sel, c));
                tr.steps.push_back(std::move(step));
                continue;
            }
            // A procedure call: a dotted name, optionally with arguments, and nothing else.
            size_t j = 0;
            std::string full = NamePart(st[0]);
            while (j + 2 < st.size() && IsOp(st[j + 1], ".") && IsName(st[j + 2])) { j += 2; full += "." + NamePart(st[j]); }
            std::string engineName;
            // A procedure call is an unquoted dotted name that the catalog knows as a procedure.
            // It must stand alone or take one parenthesized argument list that reaches the end of
            // the statement.
            bool isCall = st[0].kind == TokKind::Ident && catalog.routine &&
                          catalog.routine(full, engineName) == Catalog::Kind::Procedure &&
                          (j + 1 == st.size() || (IsOp(st[j + 1], "(") && MatchParen(st, j + 1) == st.size() - 1));
            if (isCall) {
                step.call.name = full;
                if (j + 1 < st.size()) {
                    // Each argument is run as SELECT arg. A single bind records its index in
                    // outParam so an OUT value can be written back to it; any other argument
                    // records -1.
                    for (auto& a : SplitArgs(st, j + 1, st.size() - 1)) {
                        if (a.empty()) throw DatabaseError("ORA-00936: missing expression", 936);
                        step.call.outParam.push_back(a.size() == 1 && a[0].kind == TokKind::Bind
                                                         ? std::stoi(c.Bind(a[0].text).substr(1)) - 1 : -1);
                        Toks sel{Id("SELECT")};
                        Append(sel, a);
                        step.call.argSql.push_back(Serialize(Rewrite(sel, c)));
                    }
                }
            } else {
                // A dotted name the catalog doesn't know, used as a call statement, fails with
                // PLS-00201. Single words such as UPDATE have j == 0 and are not checked.
                if (st[0].kind == TokKind::Ident && catalog.routine && catalog.routine(full, engineName) == Catalog::Kind::None &&
                    j > 0 && (j + 1 == st.size() || IsOp(st[j + 1], "(")))
                    throw DatabaseError("ORA-06550: PLS-00201: identifier '" + full + "' must be declared", 6550);
                std::vector<tree::Output::Step> parts;
                step.sql = Serialize(Rewrite(st, c, nullptr, &step.textBinds, &parts));
                // A MERGE or INSERT ALL in the block is replaced by its own steps, in place; the
                // step for the statement itself is not added.
                if (!parts.empty()) {  // MERGE and INSERT ALL: their own steps, in the block's order
                    AppendSteps(tr, parts);
                    continue;
                }
            }
            tr.steps.push_back(std::move(step));
        }
        return tr;
    }

    std::string first = Upper(t[0].text);
    // DDL is marked by its first word.
    tr.ddl = first == "CREATE" || first == "DROP" || first == "ALTER";
    std::vector<Col> cols;
    std::vector<tree::Output::Step> steps;
    Toks out = Rewrite(t, c, &cols, &tr.textBinds, &steps);
    // A MERGE or INSERT ALL outside a block runs as a block of its steps. It gets no column
    // metadata and no sql of its own.
    if (!steps.empty()) {
        // MERGE and INSERT ALL: engine statements run in order, all or none
        tr.kind = Translation::Kind::Block;
        AppendSteps(tr, steps);
        return tr;
    }
    // The five column lists stay parallel, one entry per result column in select-list order.
    for (const auto& col : cols) {
        tr.dateColumns.push_back(col.date);
        tr.quotedNames.push_back(col.quoted);
        tr.dateIfParams.push_back(col.dateIfParams);
        tr.dateIfMasks.push_back(col.dateMasks);
        tr.fieldTypes.push_back(col.field);
    }
    // The ROWNUM rewrite runs after the NULLS defaults, so the ORDER BY items it moves outside
    // already carry them.
    tr.sql = Serialize(RownumQuery(out));
    return tr;
}

}  // namespace db::dialect
