// Token helpers the dialect's rewriter and its typed expression tree share: keyword and operator
// tests, bracket matching, argument splitting, the declared-type families and the text writer.
#pragma once

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/db/ascii.h"
#include "platform/db/dialect/dialect.h"
#include "platform/db/errors.h"

namespace db::dialect::detail {

using Toks = std::vector<Token>;
using db::detail::Upper;

inline bool Is(const Token& t, const char* word) {
    if (t.kind != TokKind::Ident) return false;
    const std::string& s = t.text;
    size_t n = std::char_traits<char>::length(word);
    if (s.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != word[i]) return false;
    return true;
}
inline bool IsOp(const Token& t, const char* op) { return t.kind == TokKind::Op && t.text == op; }
inline bool IsName(const Token& t) { return t.kind == TokKind::Ident || t.kind == TokKind::QIdent; }

inline Token Tk(TokKind k, std::string text, bool space = true) { return Token{k, std::move(text), space, false, {}, Fact::None, -1}; }
inline Token Id(std::string text) { return Tk(TokKind::Ident, std::move(text)); }
inline Token Op(std::string text) { return Tk(TokKind::Op, std::move(text)); }

// The neutral tokens a reader or a lowering puts where an engine's words go; the writer spells them.
inline Token FactToken(Fact fact, TokKind kind, std::string text, bool space = true) {
    Token t = Tk(kind, std::move(text), space);
    t.fact = fact;
    return t;
}
// A work table of the connection's own, by its bare name.
inline Token ScratchTable(const std::string& name, bool space = true) { return FactToken(Fact::Scratch, TokKind::Ident, name, space); }
// The row id of the table under `alias` ("" the one table of the statement).
inline Token RowIdOf(const std::string& alias, bool space = true) { return FactToken(Fact::RowId, TokKind::Ident, alias, space); }
// The WITH of named queries of which one reads itself.
inline Token RecursiveWith(bool space = true) { return FactToken(Fact::RecursiveWith, TokKind::Ident, "WITH", space); }
// A LIMIT's row count that takes every row.
inline Token NoLimit() { return FactToken(Fact::NoLimit, TokKind::Number, "ALL"); }

// Words that end a table reference or an expression and are never an alias.
inline const std::set<std::string>& Reserved() {
    static const std::set<std::string> s = {
        "FROM", "WHERE", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "NATURAL", "ON",
        "USING", "GROUP", "ORDER", "HAVING", "UNION", "MINUS", "INTERSECT", "EXCEPT", "CONNECT",
        "START", "WINDOW", "LIMIT", "SET", "VALUES", "SELECT", "AND", "OR", "NOT", "WHEN", "THEN",
        "ELSE", "END", "FOR", "RETURNING", "AS", "IS", "IN", "LIKE", "BETWEEN", "CASE", "BY", "ALL",
        "DISTINCT", "INTO", "EXISTS", "NULL", "OVER", "PARTITION", "ASC", "DESC", "NULLS", "ESCAPE",
        "COLLATE", "WITH", "OFFSET", "FETCH", "ROWS", "RANGE"};
    return s;
}
inline bool IsReserved(const Token& t) { return t.kind == TokKind::Ident && Reserved().count(Upper(t.text)) > 0; }

inline size_t MatchParen(const Toks& t, size_t open) {
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        if (IsOp(t[i], "(")) ++depth;
        else if (IsOp(t[i], ")") && --depth == 0) return i;
    }
    throw DatabaseError("ORA-00907: missing right parenthesis", 907);
}

// Ranges of the arguments between '(' at open and its ')' at close, split on top-level commas.
inline std::vector<Toks> SplitArgs(const Toks& t, size_t open, size_t close) {
    std::vector<Toks> args;
    Toks cur;
    int depth = 0;
    for (size_t i = open + 1; i < close; ++i) {
        if (IsOp(t[i], "(")) ++depth;
        if (IsOp(t[i], ")")) --depth;
        if (depth == 0 && IsOp(t[i], ",")) {
            args.push_back(std::move(cur));
            cur.clear();
            continue;
        }
        cur.push_back(t[i]);
    }
    if (!cur.empty() || !args.empty()) args.push_back(std::move(cur));
    return args;
}

// A name as the catalog knows it: quoted names keep their case, bare ones are upper case.
inline std::string NamePart(const Token& t) {
    if (t.kind == TokKind::QIdent) return t.text.substr(1, t.text.size() - 2);
    return Upper(t.text);
}

inline void Append(Toks& out, const Toks& more) { out.insert(out.end(), more.begin(), more.end()); }
inline Toks Slice(const Toks& t, size_t a, size_t b) {
    if (a > b || a >= t.size()) return {};
    b = std::min(b, t.size() - 1);
    return Toks(t.begin() + static_cast<long>(a), t.begin() + static_cast<long>(b) + 1);
}

enum class Affinity { Unknown, Number, Date, Text };
inline Affinity AffinityOf(const std::string& declType) {
    if (declType.empty()) return Affinity::Unknown;
    std::string u = Upper(declType);
    if (u.find("DATE") != std::string::npos || u.find("TIMESTAMP") != std::string::npos) return Affinity::Date;
    for (const char* n : {"NUMBER", "INT", "FLOAT", "REAL", "DOUB", "NUMERIC", "DECIMAL"})
        if (u.find(n) != std::string::npos) return Affinity::Number;
    return Affinity::Text;
}

inline bool IsCompare(const Token& t) {
    return t.kind == TokKind::Op && (t.text == "=" || t.text == "<>" || t.text == "!=" || t.text == "<" ||
                                     t.text == ">" || t.text == "<=" || t.text == ">=");
}

// Tokens as one text, each written by `spell` (its text as it stands when none is given).
template <class Spell>
std::string Serialize(const Toks& t, Spell spell) {
    std::string s;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        if (i > 0) {
            bool word = k.kind != TokKind::Op;
            bool prevWord = t[i - 1].kind != TokKind::Op;
            // a space after a literal colon keeps the engine from reading ":name" as a parameter
            if (k.space || (word && prevWord) || IsOp(t[i - 1], ":")) s += ' ';
        }
        spell(k, s);
    }
    return s;
}
inline std::string Serialize(const Toks& t) {
    return Serialize(t, [](const Token& k, std::string& s) { s += k.text; });
}

}  // namespace db::dialect::detail
