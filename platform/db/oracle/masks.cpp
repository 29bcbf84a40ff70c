// Built-ins of masks and NLS: TO_DATE, TO_NUMBER and TO_CHAR with their masks, and the readings
// of text as a date and of a number or date as text under the session's NLS settings.
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/db/oracle/builtins.h"

namespace db::oracle {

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

void ToNumber(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    if (IsNumber(argv[0])) { ctx.Result(argv[0]); return; }
    NlsSettings s = Nls(ctx);
    std::string text = RawText(argv[0]);
    if (argc > 1 && !IsNull(argv[1])) {
        std::string mask = RawText(argv[1]);
        if (mask.find('.') != std::string::npos) { s.decimal = '.'; s.group = ','; }
        else if (mask.find(',') != std::string::npos) { s.group = ','; }
        std::string t;
        for (char c : text)
            if (c != s.group) t += c;
        text = t;
    }
    double d = 0;
    if (!ParseNumber(text, s, d)) throw Failure{kInvalidNumber};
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
        else if (c == 'P' && next == 'R' && i + 2 == m.size()) ++i;
        else if (!std::strchr(",.DG$", c)) return false;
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
