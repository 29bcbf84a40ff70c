// Built-ins of text that read '' as NULL and count characters, not bytes: SUBSTR, TRIM, UPPER and
// LOWER of the Portuguese letters, INITCAP, LPAD and RPAD, INSTR, REPLACE, TRANSLATE, CHR and ASCII.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "platform/rtl/utf8.h"

#include "platform/db/oracle/builtins.h"

namespace db::oracle {

namespace {

void Substr(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) { ctx.ResultNull(); return; }
    auto ch = Chars(Text(ctx, argv[0]));
    long n = static_cast<long>(ch.size());
    long pos = static_cast<long>(std::trunc(Number(ctx, argv[1])));
    if (pos == 0) pos = 1;
    if (pos < 0) pos = n + pos + 1;
    if (pos < 1 || pos > n) { ctx.ResultNull(); return; }
    long len = argc > 2 ? static_cast<long>(std::trunc(Number(ctx, argv[2]))) : n;
    if (len < 1) { ctx.ResultNull(); return; }
    std::string r;
    for (long i = pos - 1; i < n && i < pos - 1 + len; ++i) r += ch[static_cast<size_t>(i)];
    ResultText(ctx, r);
}

template <int Side>  // 1 leading, 2 trailing, 3 both
void TrimFn(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { ctx.ResultNull(); return; }
    auto ch = Chars(Text(ctx, argv[0]));
    auto set = argc > 1 ? Chars(Text(ctx, argv[1])) : std::vector<std::string>{" "};
    auto in = [&](const std::string& c) { return std::find(set.begin(), set.end(), c) != set.end(); };
    size_t a = 0, b = ch.size();
    if (Side & 1) while (a < b && in(ch[a])) ++a;
    if (Side & 2) while (b > a && in(ch[b - 1])) --b;
    std::string r;
    for (size_t i = a; i < b; ++i) r += ch[i];
    ResultText(ctx, r);
}

// Upper and lower case of ASCII and the Latin-1 letters Portuguese uses (two-byte UTF-8).
template <bool ToUpper>
void CaseFn(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    std::string s = Text(ctx, argv[0]);
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            s[i] = static_cast<char>(ToUpper ? std::toupper(c) : std::tolower(c));
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (ToUpper && d >= 0xA0 && d <= 0xBE && d != 0xB7) s[i + 1] = static_cast<char>(d - 0x20);
            if (!ToUpper && d >= 0x80 && d <= 0x9E && d != 0x97) s[i + 1] = static_cast<char>(d + 0x20);
            ++i;
        }
    }
    ResultText(ctx, s);
}

// INITCAP: the first letter of each word upper case, the others lower; words are runs of letters
// and digits.
void Initcap(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    std::string s = Text(ctx, argv[0]);
    bool start = true;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            bool word = std::isalnum(c) != 0;
            if (word) s[i] = static_cast<char>(start ? std::toupper(c) : std::tolower(c));
            start = !word;
        } else if (c == 0xC3 && i + 1 < s.size()) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if (start && d >= 0xA0 && d <= 0xBE && d != 0xB7) s[i + 1] = static_cast<char>(d - 0x20);
            if (!start && d >= 0x80 && d <= 0x9E && d != 0x97) s[i + 1] = static_cast<char>(d + 0x20);
            start = false;
            ++i;
        } else {
            start = false;
        }
    }
    ResultText(ctx, s);
}

template <bool Left>
void Pad(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) { ctx.ResultNull(); return; }
    auto ch = Chars(Text(ctx, argv[0]));
    long n = static_cast<long>(std::trunc(Number(ctx, argv[1])));
    if (n <= 0 || n > 32767) { ctx.ResultNull(); return; }
    auto pad = argc > 2 ? Chars(Text(ctx, argv[2])) : std::vector<std::string>{" "};
    std::vector<std::string> r;
    size_t un = static_cast<size_t>(n);
    if (ch.size() >= un) {
        r.assign(ch.begin(), ch.begin() + static_cast<long>(un));
    } else {
        std::vector<std::string> fill;
        for (size_t i = 0; fill.size() < un - ch.size(); ++i) fill.push_back(pad[i % pad.size()]);
        r = Left ? fill : ch;
        auto& tail = Left ? ch : fill;
        r.insert(r.end(), tail.begin(), tail.end());
    }
    std::string s;
    for (auto& c : r) s += c;
    ResultText(ctx, s);
}

// INSTR(text, sub [, start [, occurrence]]): 1-based character position, 0 when absent; a negative
// start searches backwards from that many characters before the end.
void Instr(Call& ctx, const Value* argv, int argc) {
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) { ctx.ResultNull(); return; }
    auto hay = Chars(Text(ctx, argv[0]));
    auto needle = Chars(Text(ctx, argv[1]));
    long start = argc > 2 ? static_cast<long>(std::trunc(Number(ctx, argv[2]))) : 1;
    long occurrence = argc > 3 ? static_cast<long>(std::trunc(Number(ctx, argv[3]))) : 1;
    if (start == 0 || occurrence < 1) { ctx.ResultInt(0); return; }
    long n = static_cast<long>(hay.size()), m = static_cast<long>(needle.size());
    auto at = [&](long p) {
        for (long k = 0; k < m; ++k)
            if (hay[static_cast<size_t>(p + k)] != needle[static_cast<size_t>(k)]) return false;
        return true;
    };
    long found = 0;
    if (start > 0) {
        for (long p = start - 1; p + m <= n; ++p)
            if (at(p) && ++found == occurrence) { ctx.ResultInt(p + 1); return; }
    } else {
        for (long p = n + start - m + 1; p >= 0; --p)
            if (p + m <= n && at(p) && ++found == occurrence) { ctx.ResultInt(p + 1); return; }
    }
    ctx.ResultInt(0);
}

// REPLACE(text, search [, replacement]): a missing or NULL replacement removes the text.
void Replace(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    std::string s = Text(ctx, argv[0]);
    std::string from = Text(ctx, argv[1]);
    std::string to = argc > 2 ? Text(ctx, argv[2]) : "";
    if (from.empty()) { ResultText(ctx, s); return; }
    std::string r;
    for (size_t i = 0; i < s.size();) {
        if (s.compare(i, from.size(), from) == 0) { r += to; i += from.size(); }
        else r += s[i++];
    }
    ResultText(ctx, r);
}

// CHR(n) and ASCII(c) read codes 0 to 255 as the Latin-1 letters of the ERP's character set (ASCII(
// 'ç') is 231, CHR(10) a line break); ASCII of a letter beyond them is its code point.
void Chr(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    double d = Number(ctx, argv[0]);
    if (!(d >= 0 && d < 0x110000)) throw Failure{kInvalidNumber};
    std::string out = rtl::utf8::Encode(static_cast<char32_t>(d));
    // CHR(0) is a character of its own, not the end of the text
    ctx.ResultText(out);
}
void Ascii(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    std::string s = Text(ctx, argv[0]);
    if (s.empty()) { ctx.ResultNull(); return; }
    size_t at = 0;
    ctx.ResultInt(rtl::utf8::DecodeAt(s, at));
}

// TRANSLATE(text, from, to): each character of `from` becomes the one at its place in `to`, or
// goes away where `to` is shorter.
void Translate(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) { ctx.ResultNull(); return; }
    auto from = Chars(Text(ctx, argv[1])), to = Chars(Text(ctx, argv[2]));
    std::string out;
    for (const auto& c : Chars(Text(ctx, argv[0]))) {
        auto it = std::find(from.begin(), from.end(), c);
        if (it == from.end()) { out += c; continue; }
        size_t k = static_cast<size_t>(it - from.begin());
        if (k < to.size()) out += to[k];
    }
    ResultText(ctx, out);
}

}  // namespace

void InstallTextBuiltins(Engine& engine, Connection& c) {
    static const Builtin builtins[] = {
        {"substr", 2, Substr, true},
        {"substr", 3, Substr, true},
        {"trim", 1, TrimFn<3>, true},
        {"trim", 2, TrimFn<3>, true},
        {"ltrim", 1, TrimFn<1>, true},
        {"ltrim", 2, TrimFn<1>, true},
        {"rtrim", 1, TrimFn<2>, true},
        {"rtrim", 2, TrimFn<2>, true},
        {"upper", 1, CaseFn<true>, true},
        {"lower", 1, CaseFn<false>, true},
        {"lpad", 2, Pad<true>, true},
        {"lpad", 3, Pad<true>, true},
        {"rpad", 2, Pad<false>, true},
        {"rpad", 3, Pad<false>, true},
        {"instr", 2, Instr, true},
        {"instr", 3, Instr, true},
        {"instr", 4, Instr, true},
        {"replace", 2, Replace, true},
        {"replace", 3, Replace, true},
        {"initcap", 1, Initcap, true},
        {"translate", 3, Translate, true},
        {"chr", 1, Chr, true},
        {"ascii", 1, Ascii, true},
    };
    InstallAll(engine, c, std::begin(builtins), std::end(builtins));
}

}  // namespace db::oracle
