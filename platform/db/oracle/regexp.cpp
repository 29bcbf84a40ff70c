// Built-ins of regular expressions: REGEXP_LIKE, REGEXP_SUBSTR, REGEXP_INSTR, REGEXP_COUNT and
// REGEXP_REPLACE over Oracle's patterns, compiled once per statement and stopped where a pattern
// backtracks without end.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>

#include "platform/db/oracle/builtins.h"
#include "platform/rtl/utf8.h"

namespace db::oracle {

namespace {

// The REGEXP_ functions: Oracle's patterns (POSIX classes, Perl's \d \w \s, lazy quantifiers,
// back references) on the text's characters. A pattern is compiled once per statement and match
// parameter; '$' ends the text only, as in Oracle, and a match that backtracks without end is
// stopped with an error instead of holding the connection.
struct Regexp {
    std::string pattern;
    uint32_t options = 0;
    pcre2_code* code = nullptr;
    ~Regexp() { pcre2_code_free(code); }
};
void FreeRegexp(void* p) { delete static_cast<Regexp*>(p); }

uint32_t MatchOptions(const Value* v) {
    uint32_t o = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY;
    if (!v || IsNull(*v)) return o;
    for (char c : RawText(*v)) {
        switch (c) {
            case 'i': o |= PCRE2_CASELESS; break;
            case 'c': o &= ~static_cast<uint32_t>(PCRE2_CASELESS); break;
            case 'n': o |= PCRE2_DOTALL; break;
            case 'm': o = (o | PCRE2_MULTILINE) & ~static_cast<uint32_t>(PCRE2_DOLLAR_ENDONLY); break;
            case 'x': o |= PCRE2_EXTENDED; break;
            default: throw Failure{"ORA-01760: illegal argument for function"};
        }
    }
    return o;
}

// The compiled pattern, held by `hold` for this call and kept for the statement's later rows.
const pcre2_code* CompiledPattern(Call& ctx, const Value& pattern, uint32_t options, std::unique_ptr<Regexp>& hold) {
    std::string text = Text(ctx, pattern);
    auto* cached = static_cast<Regexp*>(ctx.Aux(1));
    if (cached && cached->pattern == text && cached->options == options) return cached->code;
    int err = 0;
    PCRE2_SIZE at = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), options, &err, &at, nullptr);
    if (!code) {
        switch (err) {
            case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
            case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS:
                throw Failure{"ORA-12725: unmatched parentheses in regular expression"};
            case PCRE2_ERROR_MISSING_SQUARE_BRACKET: throw Failure{"ORA-12726: unmatched bracket in regular expression"};
            case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE: throw Failure{"ORA-12727: invalid back reference in regular expression"};
            case PCRE2_ERROR_CLASS_RANGE_ORDER: throw Failure{"ORA-12728: invalid range in regular expression"};
            case PCRE2_ERROR_UNKNOWN_POSIX_CLASS: throw Failure{"ORA-12729: invalid character class in regular expression"};
            case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
            case PCRE2_ERROR_QUANTIFIER_TOO_BIG: throw Failure{"ORA-12732: invalid interval value in regular expression"};
            default: {
                PCRE2_UCHAR why[160];
                pcre2_get_error_message(err, why, sizeof why);
                throw Failure{"ORA-12722: regular expression internal error (" + std::string(reinterpret_cast<char*>(why)) +
                              " at offset " + std::to_string(at) + ")"};
            }
        }
    }
    hold.reset(new Regexp{text, options, code});
    // a copy for the later rows; the engine frees it at once when the pattern is not a constant
    if (pcre2_code* copy = pcre2_code_copy(code)) ctx.SetAux(1, new Regexp{text, options, copy}, FreeRegexp);
    return code;
}

// Matches of one text, walked as Oracle counts them: from a character position, one occurrence
// after the other, an empty match stepping one character on.
class Matches {
public:
    Matches(const pcre2_code* code, const std::string& text) : code_(code), text_(text) {
        data_ = pcre2_match_data_create_from_pattern(code, nullptr);
        mctx_ = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(mctx_, 10'000'000);
        if (!data_ || !mctx_) throw Failure{"ORA-04030: out of process memory"};
    }
    ~Matches() {
        pcre2_match_data_free(data_);
        pcre2_match_context_free(mctx_);
    }
    Matches(const Matches&) = delete;
    Matches& operator=(const Matches&) = delete;
    // the byte offset of character `pos` (1-based); past the end when the text is shorter
    size_t ByteOf(int64_t pos) const {
        size_t b = 0;
        for (int64_t c = 1; c < pos && b < text_.size(); ++c) b = rtl::utf8::NextBoundary(text_, b);
        return pos > 1 && b >= text_.size() ? text_.size() + 1 : b;
    }
    // the next match at or after `from`; false at the end
    bool Next(size_t& from) {
        if (from > text_.size()) return false;
        int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text_.data()), text_.size(), from, 0, data_, mctx_);
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT)
            throw Failure{"ORA-12722: regular expression internal error (the pattern backtracks past its limit on this text)"};
        if (rc < 0) throw Failure{"ORA-12722: regular expression internal error"};
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data_);
        start_ = v[0];
        end_ = v[1];
        from = end_;
        if (end_ == start_)  // an empty match: the next search starts a character on
            from = from < text_.size() ? rtl::utf8::NextBoundary(text_, from) : from + 1;
        return true;
    }
    size_t Start() const { return start_; }
    size_t End() const { return end_; }
    // subexpression k (0 the whole match); false when it did not take part
    bool Group(uint32_t k, size_t& a, size_t& b) const {
        if (k >= pcre2_get_ovector_count(data_)) return false;
        const PCRE2_SIZE* v = pcre2_get_ovector_pointer(data_);
        if (v[2 * k] == PCRE2_UNSET) return false;
        a = v[2 * k];
        b = v[2 * k + 1];
        return true;
    }

private:
    const pcre2_code* code_;
    const std::string& text_;
    pcre2_match_data* data_ = nullptr;
    pcre2_match_context* mctx_ = nullptr;
    size_t start_ = 0, end_ = 0;
};

int64_t WholeArg(Call& ctx, const Value* argv, int argc, int i, int64_t dflt, int64_t least) {
    if (i >= argc) return dflt;
    if (IsNull(argv[i])) return -1;  // the caller answers NULL
    double d = std::trunc(Number(ctx, argv[i]));
    if (d < static_cast<double>(least) || d > 4e9) throw Failure{"ORA-01428: argument '" + Text(ctx, argv[i]) + "' is out of range"};
    return static_cast<int64_t>(d);
}

// REGEXP_LIKE(text, pattern [, match]) as a condition: 1 or 0, NULL for a NULL text or pattern.
void RegexpLike(Call& ctx, const Value* argv, int argc) {
    uint32_t o = MatchOptions(argc > 2 ? &argv[2] : nullptr);
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    std::string text = Text(ctx, argv[0]);
    std::unique_ptr<Regexp> hold;
    Matches m(CompiledPattern(ctx, argv[1], o, hold), text);
    size_t from = 0;
    ctx.ResultInt(m.Next(from) ? 1 : 0);
}

// The bytes [a, b) of subexpression `sub` (0: the whole match) of the occ-th match from character
// `pos`; false when there is no such match or the subexpression took no part in it.
bool NthMatch(Call& ctx, const Value& pattern, uint32_t options, const std::string& text, int64_t pos,
              int64_t occ, int64_t sub, size_t& a, size_t& b) {
    if (sub > 9) throw Failure{"ORA-01428: argument '" + std::to_string(sub) + "' is out of range"};
    std::unique_ptr<Regexp> hold;
    Matches m(CompiledPattern(ctx, pattern, options, hold), text);
    size_t from = m.ByteOf(pos);
    for (int64_t k = 0; k < occ; ++k)
        if (!m.Next(from)) return false;
    return m.Group(static_cast<uint32_t>(sub), a, b);
}

// REGEXP_SUBSTR(text, pattern [, position [, occurrence [, match [, subexpression]]]])
void RegexpSubstr(Call& ctx, const Value* argv, int argc) {
    uint32_t o = MatchOptions(argc > 4 ? &argv[4] : nullptr);
    int64_t pos = WholeArg(ctx, argv, argc, 2, 1, 1), occ = WholeArg(ctx, argv, argc, 3, 1, 1),
            sub = WholeArg(ctx, argv, argc, 5, 0, 0);
    if (IsNull(argv[0]) || IsNull(argv[1]) || pos < 0 || occ < 0 || sub < 0) { ctx.ResultNull(); return; }
    std::string text = Text(ctx, argv[0]);
    size_t a = 0, b = 0;
    if (!NthMatch(ctx, argv[1], o, text, pos, occ, sub, a, b)) { ctx.ResultNull(); return; }
    ResultText(ctx, text.substr(a, b - a));
}

// REGEXP_INSTR(text, pattern [, position [, occurrence [, return_option [, match [, subexpression]]]]])
void RegexpInstr(Call& ctx, const Value* argv, int argc) {
    uint32_t o = MatchOptions(argc > 5 ? &argv[5] : nullptr);
    int64_t pos = WholeArg(ctx, argv, argc, 2, 1, 1), occ = WholeArg(ctx, argv, argc, 3, 1, 1),
            ret = WholeArg(ctx, argv, argc, 4, 0, 0), sub = WholeArg(ctx, argv, argc, 6, 0, 0);
    if (IsNull(argv[0]) || IsNull(argv[1]) || pos < 0 || occ < 0 || ret < 0 || sub < 0) { ctx.ResultNull(); return; }
    std::string text = Text(ctx, argv[0]);
    size_t a = 0, b = 0;
    if (!NthMatch(ctx, argv[1], o, text, pos, occ, sub, a, b)) { ctx.ResultInt(0); return; }
    ctx.ResultInt(static_cast<int64_t>(rtl::utf8::Length(text.substr(0, ret ? b : a))) + 1);
}

// REGEXP_COUNT(text, pattern [, position [, match]])
void RegexpCount(Call& ctx, const Value* argv, int argc) {
    uint32_t o = MatchOptions(argc > 3 ? &argv[3] : nullptr);
    int64_t pos = WholeArg(ctx, argv, argc, 2, 1, 1);
    if (IsNull(argv[0]) || IsNull(argv[1]) || pos < 0) { ctx.ResultNull(); return; }
    std::string text = Text(ctx, argv[0]);
    std::unique_ptr<Regexp> hold;
    Matches m(CompiledPattern(ctx, argv[1], o, hold), text);
    size_t from = m.ByteOf(pos);
    int64_t n = 0;
    while (m.Next(from)) ++n;
    ctx.ResultInt(n);
}

// REGEXP_REPLACE(text, pattern [, replacement [, position [, occurrence [, match]]]]): occurrence 0
// replaces every match; \1 to \9 in the replacement are the subexpressions, \\ a backslash.
void RegexpReplace(Call& ctx, const Value* argv, int argc) {
    uint32_t o = MatchOptions(argc > 5 ? &argv[5] : nullptr);
    int64_t pos = WholeArg(ctx, argv, argc, 3, 1, 1), occ = WholeArg(ctx, argv, argc, 4, 0, 0);
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    std::string text = Text(ctx, argv[0]);
    if (IsNull(argv[1])) { ResultText(ctx, text); return; }
    if (pos < 0 || occ < 0) { ctx.ResultNull(); return; }
    std::string rep = argc > 2 && !IsNull(argv[2]) ? Text(ctx, argv[2]) : "";
    std::unique_ptr<Regexp> hold;
    Matches m(CompiledPattern(ctx, argv[1], o, hold), text);
    size_t from = m.ByteOf(pos), copied = 0;
    std::string out;
    for (int64_t k = 1; m.Next(from); ++k) {
        if (occ != 0 && k < occ) continue;
        out.append(text, copied, m.Start() - copied);
        for (size_t i = 0; i < rep.size(); ++i) {
            if (rep[i] == '\\' && i + 1 < rep.size() && rep[i + 1] >= '1' && rep[i + 1] <= '9') {
                size_t a = 0, b = 0;
                if (m.Group(static_cast<uint32_t>(rep[i + 1] - '0'), a, b)) out.append(text, a, b - a);
                ++i;
            } else if (rep[i] == '\\' && i + 1 < rep.size() && rep[i + 1] == '\\') {
                out += '\\';
                ++i;
            } else {
                out += rep[i];
            }
        }
        copied = m.End();
        if (occ != 0) break;
    }
    out.append(text, std::min(copied, text.size()), std::string::npos);
    ResultText(ctx, out);
}

}  // namespace

void InstallRegexpBuiltins(Engine& engine, Connection& c) {
    static const Builtin builtins[] = {
        {"regexp_like", 2, RegexpLike, true},
        {"regexp_like", 3, RegexpLike, true},
        {"regexp_substr", -1, RegexpSubstr, true},
        {"regexp_instr", -1, RegexpInstr, true},
        {"regexp_count", -1, RegexpCount, true},
        {"regexp_replace", -1, RegexpReplace, true},
    };
    InstallAll(engine, c, std::begin(builtins), std::end(builtins));
}

}  // namespace db::oracle
