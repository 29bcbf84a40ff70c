// The REGEXP_ functions on the server: Oracle's patterns (Perl's escapes and classes as the embedded
// engine reads them) written in the server's own flavour, with the match parameters, positions and
// NULLs as Oracle has them. A pattern the server would read another way, or one that could backtrack
// without end where the embedded engine stops it, is refused.
#include "platform/db/dialect/write/postgres/functions.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/db/dialect/write/postgres/words.h"
#include "platform/db/errors.h"

namespace db::dialect::write::postgres {

namespace {
namespace {


bool IsNullNode(const Node& n) { return n.k == K::Null || (n.k == K::Leaf && n.toks.size() == 1 && Is(n.toks[0], "NULL")); }

// The text of a literal, its doubled quotes undone; false for anything else.
bool Literal(const Node& n, std::string& out) {
    if (n.k != K::Leaf || n.toks.size() != 1 || n.toks[0].kind != TokKind::String) return false;
    const std::string& q = n.toks[0].text;
    out.clear();
    for (size_t i = 1; i + 1 < q.size(); ++i) {
        out += q[i];
        if (q[i] == '\'' && q[i + 1] == '\'') ++i;
    }
    return true;
}

// Oracle's match parameter as the server's flags: i and c (the last one wins), n ('.' takes a line
// break too), m (^ and $ at every line), x (blanks left out). Anything else is ORA-01760.
struct Match {
    bool caseless = false, dotAll = false, multiline = false, extended = false;
};
Match ReadMatch(const Node* n) {
    Match m;
    if (!n || IsNullNode(*n)) return m;
    std::string p;
    if (!Literal(*n, p)) Refuse("parâmetro de correspondência que não é um literal");
    for (char c : p) {
        switch (c) {
            case 'i': m.caseless = true; break;
            case 'c': m.caseless = false; break;
            case 'n': m.dotAll = true; break;
            case 'm': m.multiline = true; break;
            case 'x': m.extended = true; break;
            default: throw DatabaseError("ORA-01760: illegal argument for function", 1760);
        }
    }
    return m;
}

std::string Flags(const Match& m) {
    std::string f = m.caseless ? "i" : "c";
    if (m.multiline) f += 'w';
    if (m.extended) f += 'x';
    return f;
}

bool Quantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

// A pattern in the server's words: '.' leaves out a line break unless 'n', the escapes both flavours
// read alike pass, the rest is refused. A group that repeats what repeats inside it ((a+)+) is
// refused: the embedded engine stops it on a text it backtracks over, the server would answer.
// Where a match's extent counts (all but REGEXP_LIKE), alternatives, lazy quantifiers and repeated
// groups are refused too: the embedded engine takes the first way that matches, the server the longest.
std::string Pattern(const std::string& p, const Match& m, bool extentCounts) {
    auto extent = [&](const char* what) {
        if (extentCounts) Refuse(std::string(what) + " em expressão regular de REGEXP_SUBSTR, _INSTR, _COUNT ou _REPLACE");
    };
    std::string out;
    std::vector<bool> repeats{false};  // per open group: whether a quantifier stands inside
    bool closedRepeats = false;         // the group just closed had one
    auto escape = [&](size_t& i, bool inBracket) {
        if (i + 1 >= p.size()) Refuse("expressão regular que termina por \\");
        const char c = p[i + 1];
        const bool punct = std::ispunct(static_cast<unsigned char>(c)) != 0;
        const bool cls = c == 'd' || c == 's' || c == 'w' || (!inBracket && (c == 'D' || c == 'S' || c == 'W'));
        const bool backref = !inBracket && c >= '1' && c <= '9';
        if (!punct && !cls && !backref && c != 'n' && c != 't') Refuse(std::string("o escape \\") + c + " em expressão regular");
        out += '\\';
        out += c;
        i += 2;
    };
    if (p.rfind("***", 0) == 0) Refuse("expressão regular que começa por ***");
    bool groupClosed = false;  // the last thing read closed a group
    for (size_t i = 0; i < p.size();) {
        const char c = p[i];
        const bool afterGroup = groupClosed;
        groupClosed = false;
        if (c == '\\') {
            closedRepeats = false;
            escape(i, false);
            continue;
        }
        if (c == '[') {
            // a bracket as written, to its closing ']' (one right after '[' or '[^' is a member)
            size_t j = i + 1;
            out += '[';
            if (j < p.size() && p[j] == '^') out += p[j++];
            if (j < p.size() && p[j] == ']') out += p[j++];
            while (j < p.size() && p[j] != ']') {
                // a collating element or an equivalence class the embedded engine does not read
                if (p[j] == '[' && j + 1 < p.size() && (p[j + 1] == '.' || p[j + 1] == '='))
                    Refuse("elemento de ordenação em expressão regular");
                if (p[j] == '[' && j + 1 < p.size() && p[j + 1] == ':') {
                    const size_t end = p.find(":]", j + 2);
                    if (end == std::string::npos) break;
                    out += p.substr(j, end + 2 - j);
                    j = end + 2;
                    continue;
                }
                if (p[j] == '\\') {
                    escape(j, true);
                    continue;
                }
                out += p[j++];
            }
            if (j < p.size()) out += p[j++];  // an unclosed bracket is the server's error, as the embedded engine's
            i = j;
            closedRepeats = false;
            continue;
        }
        if (c == '(') {
            if (i + 1 < p.size() && p[i + 1] == '?') {
                if (i + 2 >= p.size() || p[i + 2] != ':') Refuse("grupo (? em expressão regular");
                out += "(?:";
                i += 3;
            } else {
                out += '(';
                ++i;
            }
            repeats.push_back(false);
            closedRepeats = false;
            continue;
        }
        if (c == ')') {
            closedRepeats = repeats.size() > 1 && repeats.back();
            if (repeats.size() > 1) repeats.pop_back();
            out += ')';
            ++i;
            groupClosed = true;
            // a group inside a repeated group repeats too
            if (closedRepeats) repeats.back() = true;
            continue;
        }
        if (Quantifier(c)) {
            const bool bound = c == '{';
            if (bound && !(i + 1 < p.size() && std::isdigit(static_cast<unsigned char>(p[i + 1])))) {
                out += "\\{";  // a brace that opens no bound is a letter
                ++i;
                closedRepeats = false;
                continue;
            }
            if (closedRepeats) Refuse("grupo repetido que repete por dentro em expressão regular");
            if (afterGroup) extent("grupo repetido");
            size_t j = i + 1;
            if (bound) {
                const size_t end = p.find('}', i);
                if (end == std::string::npos) Refuse("limite sem '}' em expressão regular");
                j = end + 1;
            }
            out += p.substr(i, j - i);
            if (j < p.size() && p[j] == '?') {
                extent("quantificador preguiçoso");
                out += p[j++];
            }
            else if (j < p.size() && p[j] == '+') Refuse("quantificador possessivo em expressão regular");
            repeats.back() = true;
            i = j;
            continue;
        }
        closedRepeats = false;
        if (c == '|') extent("alternativa");
        if (c == '.' && !m.dotAll) out += "[^\\n]";
        else out += c;
        ++i;
    }
    return out;
}

// A replacement in the server's words: \1 to \9 the subexpressions, \\ a backslash; any other
// character, a backslash before it too, stands for itself.
std::string Replacement(const std::string& r) {
    std::string out;
    for (size_t i = 0; i < r.size(); ++i) {
        if (r[i] == '\\' && i + 1 < r.size() && r[i + 1] >= '1' && r[i + 1] <= '9') {
            out += r.substr(i, 2);
            ++i;
        } else if (r[i] == '\\' && i + 1 < r.size() && r[i + 1] == '\\') {
            out += "\\\\";
            ++i;
        } else if (r[i] == '\\') {
            out += "\\\\";
        } else {
            out += r[i];
        }
    }
    return out;
}

}  // namespace
}  // namespace

Toks PgRegexp(const PgValues& v, const Node& n) {
    const std::string& f = n.op;
    if (f.rfind("REGEXP_", 0) != 0) return {};
    const size_t count = n.kids.size();
    // text, pattern, then each function's numbers and where its match parameter stands
    size_t matchAt = 0, most = 0;
    if (f == "REGEXP_LIKE") matchAt = 2, most = 3;
    else if (f == "REGEXP_COUNT") matchAt = 3, most = 4;
    else if (f == "REGEXP_SUBSTR") matchAt = 4, most = 6;
    else if (f == "REGEXP_INSTR") matchAt = 5, most = 7;
    else if (f == "REGEXP_REPLACE") matchAt = 5, most = 6;
    else return {};
    if (count < 2 || count > most) return {};
    const Match m = ReadMatch(count > matchAt ? n.kids[matchAt].get() : nullptr);
    Toks text = v.ValueAsText(*n.kids[0]);
    std::string pattern;
    if (!IsNullNode(*n.kids[1]) && !Literal(*n.kids[1], pattern)) Refuse("expressão regular que não é um literal");
    // a NULL pattern ('' is one) matches nothing: NULL, and REGEXP_REPLACE keeps the text
    if (pattern.empty()) return f == "REGEXP_REPLACE" ? text : Toks{Id("NULL")};
    // the letters of the text as Unicode has them: classes, \w and 'i' know the accented ones
    Toks source = Paren(text);
    Append(source, {Id("COLLATE"), Tk(TokKind::QIdent, "\"und-x-icu\"")});
    Toks pat{Str(Pattern(pattern, m, f != "REGEXP_LIKE"))};
    Toks flags{Str(Flags(m))};
    // a whole number from `least` to `most` (a subexpression up to 9), else ORA-01428
    auto number = [&](size_t i, const char* dflt, int least = 1, const char* most = "4000000000") -> Toks {
        if (i >= count) return {Tk(TokKind::Number, dflt)};
        return Fn("dravo.ora_regexp_arg", {CastTo(v.ValueAsNumber(*n.kids[i]), "numeric"), {Tk(TokKind::Number, std::to_string(least))},
                                           {Tk(TokKind::Number, most)}});
    };
    if (f == "REGEXP_LIKE") return Fn("regexp_like", {source, pat, flags});
    if (f == "REGEXP_COUNT") return Fn("regexp_count", {source, pat, number(2, "1"), flags});
    if (f == "REGEXP_SUBSTR") {
        Toks t = Fn("regexp_substr", {source, pat, number(2, "1"), number(3, "1"), flags, number(5, "0", 0, "9")});
        return Fn("NULLIF", {t, {Str("")}});
    }
    if (f == "REGEXP_INSTR") {
        // any return option but 0 is the position after the match (a NULL one gives NULL)
        Toks end = CastTo(Fn("sign", {number(4, "0", 0)}), "integer");
        return Fn("regexp_instr", {source, pat, number(2, "1"), number(3, "1"), end, flags, number(6, "0", 0, "9")});
    }
    // REGEXP_REPLACE: every match unless an occurrence is named; no replacement (or a NULL one)
    // takes the matches away, and a text left empty is NULL
    Toks with{Str("")};
    if (count > 2 && !IsNullNode(*n.kids[2])) {
        std::string r;
        if (!Literal(*n.kids[2], r)) Refuse("substituição de expressão regular que não é um literal");
        with = {Str(Replacement(r))};
    }
    Toks t = Fn("regexp_replace", {source, pat, with, number(3, "1"), number(4, "0", 0), flags});
    return Fn("NULLIF", {t, {Str("")}});
}

}  // namespace db::dialect::write::postgres
