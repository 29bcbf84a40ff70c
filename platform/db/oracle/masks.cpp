// Built-ins of masks and NLS: TO_DATE, TO_NUMBER and TO_CHAR with their masks, and the readings
// of text as a date and of a number or date as text under the session's NLS settings.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/db/ascii.h"
#include "platform/db/oracle/builtins.h"

namespace db::oracle {

using detail::Upper;

namespace {

void DateFn(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    ctx.ResultFloat(DayNumber(ctx, argv[0], Nls(ctx).dateFormat));
}

void ToDate(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    std::string mask = argc > 1 && !IsNull(argv[1]) ? RawText(argv[1]) : Nls(ctx).dateFormat;
    ctx.ResultFloat(DayNumber(ctx, argv[0], mask));
}

// TO_NUMBER's text read against its mask as Oracle reads it: no more digits than the mask's places
// on either side of the point, a group separator only where the mask has one, the mask's own point
// ('.', or D for the session's); "" when the text does not fit. The number as C text otherwise.
std::string MaskedNumber(std::string text, std::string mask, const NlsSettings& nls) {
    for (char& c : mask) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (mask.rfind("FM", 0) == 0) mask.erase(0, 2);
    auto ends = [&mask](const char* tail) {
        const size_t n = std::strlen(tail);
        if (mask.size() < n || mask.compare(mask.size() - n, n, tail) != 0) return false;
        mask.erase(mask.size() - n);
        return true;
    };
    const bool mi = ends("MI"), pr = !mi && ends("PR");
    const bool dollar = !mask.empty() && mask[0] == '$';
    if (dollar) mask.erase(0, 1);
    if (mask.empty() || mask.find_first_not_of("90,.GD") != std::string::npos)
        throw Failure{"ORA-01481: invalid number format model"};
    const size_t at = mask.find_first_of(".D");
    const char point = at == std::string::npos ? '\0' : mask[at] == 'D' ? nls.decimal : '.';
    const std::string whole = mask.substr(0, at), part = at == std::string::npos ? "" : mask.substr(at + 1);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    bool neg = false;
    if (pr && text.size() >= 2 && text.front() == '<' && text.back() == '>') {
        neg = true;
        text = text.substr(1, text.size() - 2);
    } else if (mi && !text.empty() && (text.back() == '-' || text.back() == '+')) {
        neg = text.back() == '-';
        text.pop_back();
    } else if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        neg = text.front() == '-';
        text.erase(0, 1);
    }
    if (dollar && !text.empty() && text.front() == '$') text.erase(0, 1);
    const size_t dot = point ? text.find(point) : std::string::npos;
    const std::string ti = text.substr(0, dot), tf = dot == std::string::npos ? "" : text.substr(dot + 1);
    std::string digits;
    size_t m = whole.size();
    for (size_t i = ti.size(); i-- > 0;) {
        const char c = ti[i];
        while (m > 0 && (whole[m - 1] == ',' || whole[m - 1] == 'G') && std::isdigit(static_cast<unsigned char>(c))) --m;
        if (m == 0) return "";
        const char e = whole[--m];
        const bool group = e == ',' || e == 'G';
        const char sep = e == ',' ? ',' : nls.group;
        if (group ? c != sep : !std::isdigit(static_cast<unsigned char>(c))) return "";
        if (!group) digits.insert(digits.begin(), c);
    }
    size_t places = 0;
    for (char e : part)
        if (e == '9' || e == '0') ++places;
    if (tf.size() > places || tf.find_first_not_of("0123456789") != std::string::npos) return "";
    if (digits.empty() && tf.empty()) return "";
    return (neg ? "-" : "") + (digits.empty() ? "0" : digits) + (tf.empty() ? "" : "." + tf);
}

void ToNumber(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    if (IsNumber(argv[0])) { ctx.Result(argv[0]); return; }
    NlsSettings s = Nls(ctx);
    std::string text = RawText(argv[0]);
    double d = 0;
    if (argc > 1 && !IsNull(argv[1])) {
        const std::string c = MaskedNumber(text, RawText(argv[1]), s);
        if (c.empty()) throw Failure{kInvalidNumber};
        d = std::strtod(c.c_str(), nullptr);
    } else if (!ParseNumber(text, s, d)) {
        throw Failure{kInvalidNumber};
    }
    ResultNumber(ctx, d);
}

// A mask is of a number when it opens (after FM) with a digit place, a separator or '$'; what
// else it holds is checked by NumberMaskValid, so 'DD9' is a date mask with a stray digit.
bool IsNumberMask(const std::string& m) {
    size_t i = 0;
    if (m.size() >= 2 && std::toupper(static_cast<unsigned char>(m[0])) == 'F' &&
        std::toupper(static_cast<unsigned char>(m[1])) == 'M')
        i = 2;
    return i < m.size() && std::strchr("90,.$", m[i]) != nullptr;
}

// Digit places, separators and the fill-mode flag, with PR only at the end.
bool NumberMaskValid(const std::string& m) {
    bool digit = false;
    for (size_t i = 0; i < m.size(); ++i) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(m[i])));
        char next = i + 1 < m.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(m[i + 1]))) : '\0';
        if (c == '9' || c == '0') digit = true;
        else if (c == 'F' && next == 'M' && i == 0) ++i;
        else if ((c == 'P' && next == 'R') || (c == 'M' && next == 'I')) {
            if (i + 2 != m.size()) return false;  // PR and MI only at the end
            ++i;
        } else if (c == 'E' && m.size() >= i + 4 && Upper(m.substr(i, 4)) == "EEEE" &&
                   (i + 4 == m.size() || (i + 6 == m.size() && (Upper(m.substr(i + 4)) == "MI" || Upper(m.substr(i + 4)) == "PR")))) {
            i += 3;  // EEEE after the digits, before PR or MI alone
        } else if (!std::strchr(",.DG$", c)) return false;
    }
    return digit;
}

void ToChar(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    if (argc < 2 || IsNull(argv[1])) { ResultText(ctx, Text(ctx, argv[0])); return; }
    std::string mask = RawText(argv[1]);
    if (IsNumberMask(mask)) {
        if (!NumberMaskValid(mask)) throw Failure{"ORA-01481: invalid number format model"};
        ResultText(ctx, FormatNumber(Number(ctx, argv[0]), mask, Nls(ctx)));
        return;
    }
    if (!IsDateMask(mask)) throw Failure{"ORA-01821: date format not recognized"};
    ResultText(ctx, FormatDate(DateValue(ctx, argv[0], Nls(ctx).dateFormat), mask));
}

// TO_CHAR of a date without a mask: the date in the session's NLS date format.
void DateChar(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    const std::string& fmt = Nls(ctx).dateFormat;
    ResultText(ctx, FormatDate(DateValue(ctx, argv[0], fmt), fmt));
}

// A number or date as text, the way Oracle writes it where text is expected (LIKE, DECODE).
void TextFn(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    ResultText(ctx, Text(ctx, argv[0]));
}

}  // namespace

void InstallNlsBuiltins(Engine& engine, Connection& c) {
    static const Builtin builtins[] = {
        {"ora_date", 1, DateFn, true},
        {"to_date", 1, ToDate, true},
        {"to_date", 2, ToDate, true},
        {"to_number", 1, ToNumber, true},
        {"to_number", 2, ToNumber, true},
        {"to_char", 1, ToChar, true},
        {"to_char", 2, ToChar, true},
        {"ora_date_char", 1, DateChar, true},
        {"ora_text", 1, TextFn, true},
    };
    InstallAll(engine, c, std::begin(builtins), std::end(builtins));
}

}  // namespace db::oracle
