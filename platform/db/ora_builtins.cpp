// The Oracle built-in functions the dialect maps onto the engine: SYSDATE and USER of the
// connection, checked division, NULL-as-'' concatenation, NLS conversions, TO_CHAR/TO_DATE/
// TO_NUMBER, TRUNC and ROUND, the text functions that read '' as NULL, and the REGEXP_ family.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/connection_impl.h"
#include "platform/rtl/decimal15.h"
#include "platform/rtl/utf8.h"

namespace db {

namespace {

Connection& Conn(sqlite3_context* ctx) { return *static_cast<Connection*>(sqlite3_user_data(ctx)); }
const NlsSettings& Nls(sqlite3_context* ctx) { return ConnectionAccess::Of(Conn(ctx)).nls; }

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }
bool IsNumber(sqlite3_value* v) {
    int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}
std::string RawText(sqlite3_value* v) {
    const unsigned char* p = sqlite3_value_text(v);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_value_bytes(v))) : "";
}

struct Failure {
    std::string message;
};

const char* kInvalidNumber = "ORA-01722: invalid number";

// A value as Oracle writes it in text.
std::string Text(sqlite3_context* ctx, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
        case SQLITE_NULL: return "";
        case SQLITE_INTEGER: return std::to_string(sqlite3_value_int64(v));
        case SQLITE_FLOAT: return nls::NumberText(sqlite3_value_double(v), Nls(ctx));
        default: return RawText(v);
    }
}

double Number(sqlite3_context* ctx, sqlite3_value* v) {
    if (IsNumber(v)) return sqlite3_value_double(v);
    double d = 0;
    if (!nls::ParseNumber(RawText(v), Nls(ctx), d)) throw Failure{kInvalidNumber};
    return d;
}

void ResultText(sqlite3_context* ctx, const std::string& s) {
    if (s.empty()) sqlite3_result_null(ctx);  // '' is NULL
    else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void ResultNumber(sqlite3_context* ctx, double d) {
    if (std::floor(d) == d && std::fabs(d) < 9e15) sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(d));
    else sqlite3_result_double(ctx, d);
}

template <void (*F)(sqlite3_context*, int, sqlite3_value**)>
void Guard(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    try {
        F(ctx, argc, argv);
    } catch (const Failure& f) {
        sqlite3_result_error(ctx, f.message.c_str(), -1);
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// An Oracle DATE holds whole seconds: SYSDATE drops the milliseconds of the clock, so two reads
// in one statement (SYSDATE - SYSDATE) agree unless a second's boundary falls between them.
void SysDate(sqlite3_context* ctx, int, sqlite3_value**) {
    const double now = Conn(ctx).SysDate();
    sqlite3_result_double(ctx, std::floor(now * 86400.0 + 1e-6) / 86400.0);
}
void UserFn(sqlite3_context* ctx, int, sqlite3_value**) { ResultText(ctx, Conn(ctx).User()); }

// NUMBER's quotient: never integer division, a zero divisor raises, and the exact decimal where it
// has up to 15 digits.
void Quot(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double a = Number(ctx, argv[0]), d = Number(ctx, argv[1]);
    if (d == 0) throw Failure{"ORA-01476: divisor is equal to zero"};
    double q = rtl::Div15(a, d);
    if (!std::isfinite(q)) throw Failure{"ORA-01426: numeric overflow"};
    sqlite3_result_double(ctx, q);
}

// ora_raise(text): fails the statement with the text (an ORA code first), where a step of the
// dialect finds one of Oracle's refusals in the rows it reads.
void Raise(sqlite3_context*, int, sqlite3_value** argv) { throw Failure{RawText(argv[0])}; }

// How many rows a `ROWNUM op bound` filter lets through (-1: all of them). Row numbers are 1, 2, ...
// handed out only to rows that pass, so "ROWNUM = 2" or "ROWNUM > 1" lets none through.
void RownumLimit(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_int64(ctx, 0); return; }
    double v = Number(ctx, argv[0]);
    std::string op = RawText(argv[1]);
    double n = 0;
    if (op == "<=") n = std::floor(v);
    else if (op == "<") n = std::ceil(v) - 1;
    else if (op == "=") n = v == 1 ? 1 : 0;
    else if (op == ">") n = v < 1 ? -1 : 0;
    else if (op == ">=") n = v <= 1 ? -1 : 0;
    else if (op == "<>" || op == "!=") n = v == 1 ? 0 : v > 1 && std::floor(v) == v ? v - 1 : -1;
    sqlite3_result_int64(ctx, n < 0 && n != -1 ? 0 : static_cast<sqlite3_int64>(std::min(n, 9e18)));
}

void Concat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    std::string s;
    for (int i = 0; i < argc; ++i) s += Text(ctx, argv[i]);
    ResultText(ctx, s);
}

void Num(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    if (IsNumber(argv[0])) { sqlite3_result_value(ctx, argv[0]); return; }
    ResultNumber(ctx, Number(ctx, argv[0]));
}

// NUMBER arithmetic is decimal: every result of + - * / is rounded to 15 significant digits.
// a + b (a - b with Sign -1): whole numbers add as integers while they fit.
template <int Sign>
void AddFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        sqlite3_int64 r = 0;
        bool over = Sign > 0 ? __builtin_add_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r)
                             : __builtin_sub_overflow(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), &r);
        if (!over) { sqlite3_result_int64(ctx, r); return; }
    }
    double d = rtl::Add15(Number(ctx, argv[0]), Sign * Number(ctx, argv[1]));
    if (!std::isfinite(d)) throw Failure{"ORA-01426: numeric overflow"};
    sqlite3_result_double(ctx, d);
}

void R15(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_FLOAT) { sqlite3_result_value(ctx, argv[0]); return; }
    double d = sqlite3_value_double(argv[0]);
    if (!std::isfinite(d)) throw Failure{"ORA-01426: numeric overflow"};
    sqlite3_result_double(ctx, rtl::Round15(d));
}

// SUM and AVG keep their running total at 15 significant digits after each row, so 0.1, 0.2 and
// -0.3 add up to 0 and not to 5.55e-17; whole numbers add as integers while they fit.
struct Total {
    sqlite3_int64 n = 0;
    sqlite3_int64 whole = 0;
    double real = 0;
    bool isReal = false;
};
void TotalAdd(sqlite3_context* ctx, sqlite3_value* v, int sign) {
    if (IsNull(v)) return;
    auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, sizeof(Total)));
    if (!t) { sqlite3_result_error_nomem(ctx); return; }
    t->n += sign;
    if (!t->isReal && sqlite3_value_type(v) == SQLITE_INTEGER) {
        sqlite3_int64 r = 0;
        if (!__builtin_add_overflow(t->whole, sign * sqlite3_value_int64(v), &r)) { t->whole = r; return; }
    }
    if (!t->isReal) { t->real = static_cast<double>(t->whole); t->isReal = true; }
    double x = sqlite3_value_type(v) == SQLITE_TEXT ? Number(ctx, v) : sqlite3_value_double(v);
    t->real = rtl::Add15(t->real, sign * x);
    if (!std::isfinite(t->real)) throw Failure{"ORA-01426: numeric overflow"};
}
// A running aggregate's step (Sign 1) or a sliding window's undoing of a row (Sign -1).
template <void (*Add)(sqlite3_context*, sqlite3_value*, int), int Sign>
void RunningStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    try {
        Add(ctx, argv[0], Sign);
    } catch (const Failure& f) {
        sqlite3_result_error(ctx, f.message.c_str(), -1);
    }
}
template <bool Avg>
void TotalValue(sqlite3_context* ctx) {
    auto* t = static_cast<Total*>(sqlite3_aggregate_context(ctx, 0));
    if (!t || t->n == 0) { sqlite3_result_null(ctx); return; }
    if (Avg) sqlite3_result_double(ctx, rtl::Div15(t->isReal ? t->real : static_cast<double>(t->whole), static_cast<double>(t->n)));
    else if (t->isReal) sqlite3_result_double(ctx, t->real);
    else sqlite3_result_int64(ctx, t->whole);
}

// VARIANCE, STDDEV and their _POP and _SAMP forms: a running mean and sum of squared deviations
// (Welford's, in extended precision, undone row by row for a sliding window), rounded to 15 digits
// at the end. VARIANCE and STDDEV are 0 for one row where the _SAMP forms are NULL.
struct Spread {
    sqlite3_int64 n = 0;
    long double mean = 0, m2 = 0;
};
// The engine's aggregate memory is aligned for doubles only: the state is copied in and out.
bool SpreadLoad(sqlite3_context* ctx, Spread& s, bool make) {
    void* p = sqlite3_aggregate_context(ctx, make ? sizeof(Spread) : 0);
    if (!p) return false;
    std::memcpy(&s, p, sizeof s);
    return true;
}
void SpreadKeep(sqlite3_context* ctx, const Spread& s) { std::memcpy(sqlite3_aggregate_context(ctx, sizeof(Spread)), &s, sizeof s); }
void SpreadAdd(sqlite3_context* ctx, sqlite3_value* v, int sign) {
    if (IsNull(v)) return;
    Spread state;
    if (!SpreadLoad(ctx, state, true)) { sqlite3_result_error_nomem(ctx); return; }
    Spread* s = &state;
    long double x = Number(ctx, v);
    if (sign > 0) {
        ++s->n;
        long double d = x - s->mean;
        s->mean += d / static_cast<long double>(s->n);
        s->m2 += d * (x - s->mean);
    } else if (s->n <= 1) {
        *s = Spread{};
    } else {
        long double d = x - s->mean;
        s->mean -= d / static_cast<long double>(s->n - 1);
        s->m2 -= d * (x - s->mean);
        --s->n;
        if (s->m2 < 0) s->m2 = 0;
    }
    SpreadKeep(ctx, state);
}
enum class SpreadKind { Oracle, Pop, Samp };
template <SpreadKind Kind, bool Root>
void SpreadValue(sqlite3_context* ctx) {
    Spread state;
    const Spread* s = SpreadLoad(ctx, state, false) ? &state : nullptr;
    if (!s || s->n == 0 || (Kind == SpreadKind::Samp && s->n == 1)) { sqlite3_result_null(ctx); return; }
    long double var = Kind == SpreadKind::Pop ? s->m2 / static_cast<long double>(s->n)
                      : s->n == 1             ? 0.0L
                                              : s->m2 / static_cast<long double>(s->n - 1);
    ResultNumber(ctx, rtl::Round15(static_cast<double>(Root ? std::sqrt(var) : var)));
}

rtl::TDateTime DateValue(sqlite3_context* ctx, sqlite3_value* v, const std::string& mask) {
    if (IsNumber(v)) return sqlite3_value_double(v);
    rtl::TDateTime d = 0;
    if (!nls::ParseDate(RawText(v), mask, d)) throw Failure{"ORA-01861: literal does not match format string"};
    return d;
}

void DateFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    sqlite3_result_double(ctx, DateValue(ctx, argv[0], Nls(ctx).dateFormat));
}

void ToDate(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    std::string mask = argc > 1 && !IsNull(argv[1]) ? RawText(argv[1]) : Nls(ctx).dateFormat;
    sqlite3_result_double(ctx, DateValue(ctx, argv[0], mask));
}

void ToNumber(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    if (IsNumber(argv[0])) { sqlite3_result_value(ctx, argv[0]); return; }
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
    if (!nls::ParseNumber(text, s, d)) throw Failure{kInvalidNumber};
    ResultNumber(ctx, d);
}

// Masks of numbers hold only digit places, separators and the fill-mode flag.
bool IsNumberMask(const std::string& m) {
    bool digit = false;
    for (size_t i = 0; i < m.size(); ++i) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(m[i])));
        if (c == '9' || c == '0') digit = true;
        else if (c == 'F' && i + 1 < m.size() && std::toupper(static_cast<unsigned char>(m[i + 1])) == 'M') ++i;
        else if (!std::strchr(",.DGS$", c)) return false;
    }
    return digit;
}

void ToChar(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    if (argc < 2 || IsNull(argv[1])) { ResultText(ctx, Text(ctx, argv[0])); return; }
    std::string mask = RawText(argv[1]);
    if (IsNumberMask(mask)) { ResultText(ctx, nls::FormatNumber(Number(ctx, argv[0]), mask, Nls(ctx))); return; }
    ResultText(ctx, nls::FormatDate(DateValue(ctx, argv[0], Nls(ctx).dateFormat), mask));
}

// TO_CHAR of a date without a mask: the date in the session's NLS date format.
void DateChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    const std::string& fmt = Nls(ctx).dateFormat;
    ResultText(ctx, nls::FormatDate(DateValue(ctx, argv[0], fmt), fmt));
}

rtl::TDateTime TruncDate(rtl::TDateTime d, const std::string& fmtIn) {
    std::string f;
    for (char c : fmtIn) f += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rtl::DateParts p = rtl::DecodeDate(d);
    if (f == "MM" || f == "MON" || f == "MONTH" || f == "RM") return rtl::EncodeDate(p.year, p.month, 1);
    if (f == "YYYY" || f == "YYY" || f == "YY" || f == "Y" || f == "YEAR" || f == "SYYYY") return rtl::EncodeDate(p.year, 1, 1);
    if (f == "Q") return rtl::EncodeDate(p.year, (p.month - 1) / 3 * 3 + 1, 1);
    if (f == "D" || f == "DY" || f == "DAY") return rtl::DateOf(d) - (rtl::DayOfWeek(d) - 1);
    if (f == "IW") return rtl::DateOf(d) - (rtl::DayOfWeek(d) + 5) % 7;  // the ISO week's Monday
    if (f == "WW") return rtl::DateOf(d) - static_cast<int>(rtl::DateOf(d) - rtl::EncodeDate(p.year, 1, 1)) % 7;
    if (f == "W") return rtl::DateOf(d) - (p.day - 1) % 7;
    rtl::TimeParts t = rtl::DecodeTime(d);
    if (f == "HH" || f == "HH24" || f == "HH12") return rtl::ComposeDateTime(rtl::DateOf(d), t.hour / 24.0);
    if (f == "MI") return rtl::ComposeDateTime(rtl::DateOf(d), (t.hour * 60 + t.minute) / 1440.0);
    if (f == "DD" || f == "DDD" || f == "J") return rtl::DateOf(d);
    throw Failure{"ORA-01898: too many precision specifiers"};
}

// ROUND of a date: the unit's start when the date lies in its first half, else the next unit's.
rtl::TDateTime RoundDate(rtl::TDateTime d, const std::string& fmtIn) {
    std::string f;
    for (char c : fmtIn) f += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rtl::TDateTime start = TruncDate(d, f);
    rtl::DateParts p = rtl::DecodeDate(d);
    if (f == "MM" || f == "MON" || f == "MONTH" || f == "RM")
        return p.day >= 16 ? rtl::IncMonth(start, 1) : start;
    if (f == "YYYY" || f == "YYY" || f == "YY" || f == "Y" || f == "YEAR" || f == "SYYYY")
        return p.month >= 7 ? rtl::EncodeDate(p.year + 1, 1, 1) : start;
    if (f == "Q") {
        int inQuarter = (p.month - 1) % 3;
        return inQuarter == 2 || (inQuarter == 1 && p.day >= 16) ? rtl::IncMonth(start, 3) : start;
    }
    if (f == "D" || f == "DY" || f == "DAY" || f == "IW" || f == "WW" || f == "W") return TruncDate(d + 3.5, f);
    if (f == "HH" || f == "HH24" || f == "HH12") return TruncDate(d + 0.5 / 24, f);
    if (f == "MI") return TruncDate(d + 0.5 / 1440, f);
    if (f == "DD" || f == "DDD" || f == "J") return std::floor(d + 0.5);
    return start;
}

void Trunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        sqlite3_result_double(ctx, TruncDate(DateValue(ctx, argv[0], Nls(ctx).dateFormat), RawText(argv[1])));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc < 2 || sqlite3_value_int(argv[1]) >= 0)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    double v = rtl::Round15(Number(ctx, argv[0]));
    double placesIn = argc > 1 ? Number(ctx, argv[1]) : 0;
    // past the 15 digits a double holds, truncating changes nothing
    if (placesIn > 30) { sqlite3_result_double(ctx, v); return; }
    int places = placesIn < -330 ? -330 : static_cast<int>(placesIn);
    double p = places == 0 ? 1.0 : std::pow(10.0, places);
    if (p == 0) { sqlite3_result_int64(ctx, 0); return; }
    double x = v * p;
    // Snapping to 9 decimals first keeps 2.9999999999 at 3; a value clear of the next whole
    // number truncates the same without it.
    double a = std::fabs(x), frac = a - std::floor(a);
    double r = a < 1e6 && frac < 1 - 1e-8 ? std::trunc(x) / p : std::trunc(nls::RoundHalfAway(x, 9)) / p;
    if (argc < 2) ResultNumber(ctx, r);
    else sqlite3_result_double(ctx, r);
}

void Round(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
        sqlite3_result_double(ctx, RoundDate(d, RawText(argv[1])));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && (argc < 2 || sqlite3_value_int(argv[1]) >= 0)) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    double v = rtl::Round15(Number(ctx, argv[0]));
    double placesIn = argc > 1 ? Number(ctx, argv[1]) : 0;
    // past the 15 digits a double holds, rounding changes nothing
    if (placesIn > 30) { sqlite3_result_double(ctx, v); return; }
    int places = placesIn < -330 ? -330 : static_cast<int>(placesIn);
    double r = std::pow(10.0, -places) == HUGE_VAL ? 0 : nls::RoundHalfAway(v, places);
    if (argc < 2) ResultNumber(ctx, r);
    else sqlite3_result_double(ctx, r);
}

// UTF-8 code points of a text.
std::vector<std::string> Chars(const std::string& s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

void Substr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) { sqlite3_result_null(ctx); return; }
    auto ch = Chars(Text(ctx, argv[0]));
    long n = static_cast<long>(ch.size());
    long pos = static_cast<long>(std::trunc(Number(ctx, argv[1])));
    if (pos == 0) pos = 1;
    if (pos < 0) pos = n + pos + 1;
    if (pos < 1 || pos > n) { sqlite3_result_null(ctx); return; }
    long len = argc > 2 ? static_cast<long>(std::trunc(Number(ctx, argv[2]))) : n;
    if (len < 1) { sqlite3_result_null(ctx); return; }
    std::string r;
    for (long i = pos - 1; i < n && i < pos - 1 + len; ++i) r += ch[static_cast<size_t>(i)];
    ResultText(ctx, r);
}

template <int Side>  // 1 leading, 2 trailing, 3 both
void TrimFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { sqlite3_result_null(ctx); return; }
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
void CaseFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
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
void Initcap(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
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

// A DATE ends with 31/12/9999 23:59:59 and starts at 01/01/4712 BC.
double InDateRange(double d) {
    static const double last = rtl::EncodeDate(9999, 12, 31) + 1;
    static const double first = -2415019.0;
    if (!(d < last) || d < first) throw Failure{"ORA-01841: (full) year must be between -4713 and +9999, and not be 0"};
    return d;
}

void AddMonths(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
    double monthsIn = std::trunc(Number(ctx, argv[1]));
    if (std::fabs(monthsIn) > 12 * 15000) throw Failure{"ORA-01841: (full) year must be between -4713 and +9999, and not be 0"};
    int months = static_cast<int>(monthsIn);
    rtl::DateParts p = rtl::DecodeDate(d);
    int total = p.year * 12 + (p.month - 1) + months;
    if (total >= 10000 * 12 || total < 1 * 12) InDateRange(total >= 12 ? 1e300 : -1e300);
    rtl::TDateTime r = rtl::IncMonth(d, months);
    if (p.day == rtl::DaysInMonth(p.year, p.month)) {  // the last day stays the last day
        rtl::DateParts q = rtl::DecodeDate(r);
        r = rtl::ComposeDateTime(rtl::EncodeDate(q.year, q.month, rtl::DaysInMonth(q.year, q.month)), rtl::TimeOf(d));
    }
    sqlite3_result_double(ctx, InDateRange(r));
}

void LastDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
    rtl::DateParts p = rtl::DecodeDate(d);
    sqlite3_result_double(ctx, rtl::ComposeDateTime(rtl::EncodeDate(p.year, p.month, rtl::DaysInMonth(p.year, p.month)), rtl::TimeOf(d)));
}

void Mod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && sqlite3_value_type(argv[1]) == SQLITE_INTEGER) {
        sqlite3_int64 a = sqlite3_value_int64(argv[0]), b = sqlite3_value_int64(argv[1]);
        sqlite3_result_int64(ctx, b == 0 ? a : (b == -1 ? 0 : a % b));
        return;
    }
    double a = Number(ctx, argv[0]), b = Number(ctx, argv[1]);
    sqlite3_result_double(ctx, b == 0 ? a : a - b * std::trunc(a / b));
}

template <double (*F)(double)>
void Math1(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    ResultNumber(ctx, F(rtl::Round15(Number(ctx, argv[0]))));
}
double Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

void Power(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    ResultNumber(ctx, std::pow(Number(ctx, argv[0]), Number(ctx, argv[1])));
}

template <bool Left>
void Pad(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || (argc > 2 && IsNull(argv[2]))) { sqlite3_result_null(ctx); return; }
    auto ch = Chars(Text(ctx, argv[0]));
    long n = static_cast<long>(std::trunc(Number(ctx, argv[1])));
    if (n <= 0 || n > 32767) { sqlite3_result_null(ctx); return; }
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

void Nvl2(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_value(ctx, IsNull(argv[0]) ? argv[2] : argv[1]);
}

// INSTR(text, sub [, start [, occurrence]]): 1-based character position, 0 when absent; a negative
// start searches backwards from that many characters before the end.
void Instr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i)
        if (IsNull(argv[i])) { sqlite3_result_null(ctx); return; }
    auto hay = Chars(Text(ctx, argv[0]));
    auto needle = Chars(Text(ctx, argv[1]));
    long start = argc > 2 ? static_cast<long>(std::trunc(Number(ctx, argv[2]))) : 1;
    long occurrence = argc > 3 ? static_cast<long>(std::trunc(Number(ctx, argv[3]))) : 1;
    if (start == 0 || occurrence < 1) { sqlite3_result_int(ctx, 0); return; }
    long n = static_cast<long>(hay.size()), m = static_cast<long>(needle.size());
    auto at = [&](long p) {
        for (long k = 0; k < m; ++k)
            if (hay[static_cast<size_t>(p + k)] != needle[static_cast<size_t>(k)]) return false;
        return true;
    };
    long found = 0;
    if (start > 0) {
        for (long p = start - 1; p + m <= n; ++p)
            if (at(p) && ++found == occurrence) { sqlite3_result_int64(ctx, p + 1); return; }
    } else {
        for (long p = n + start - m + 1; p >= 0; --p)
            if (p + m <= n && at(p) && ++found == occurrence) { sqlite3_result_int64(ctx, p + 1); return; }
    }
    sqlite3_result_int(ctx, 0);
}

// REPLACE(text, search [, replacement]): a missing or NULL replacement removes the text.
void Replace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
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

// A number or date as text, the way Oracle writes it where text is expected (LIKE, DECODE).
void TextFn(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, Text(ctx, argv[0]));
}

// Day numbers count days before 1899-12-30 negatively but keep the time of day positive
// (-1.25 is 29/12/1899 06:00), so date arithmetic goes through a continuous scale.
double Continuous(rtl::TDateTime d) { return d < 0 ? std::trunc(d) + rtl::TimeOf(d) : d; }
rtl::TDateTime FromContinuous(double x) {
    double day = std::floor(x);
    double time = x - day;
    // whole seconds, as a DATE holds them
    time = std::round(time * 86400.0) / 86400.0;
    if (time >= 1) { day += 1; time = 0; }
    return rtl::ComposeDateTime(day, time);
}

void DateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
    double n = Number(ctx, argv[1]);
    if (d >= 0 && d + n >= 0) { sqlite3_result_double(ctx, InDateRange(d + n)); return; }
    sqlite3_result_double(ctx, FromContinuous(InDateRange(Continuous(d) + n)));
}

void DateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    const std::string& f = Nls(ctx).dateFormat;
    // dates hold whole seconds: the difference is a count of seconds, read as a decimal of days
    double seconds = std::round((Continuous(DateValue(ctx, argv[0], f)) - Continuous(DateValue(ctx, argv[1], f))) * 86400.0);
    ResultNumber(ctx, rtl::Round15(seconds / 86400.0));
}

// EXTRACT(YEAR|MONTH|DAY FROM date): a DATE has no time zone fields, and its time of day is
// extracted only from timestamps.
void Extract(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string field = RawText(argv[0]);
    if (field != "YEAR" && field != "MONTH" && field != "DAY")
        throw Failure{"ORA-30076: invalid extract field for extract source"};
    if (IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    rtl::DateParts p = rtl::DecodeDate(DateValue(ctx, argv[1], Nls(ctx).dateFormat));
    sqlite3_result_int(ctx, field == "YEAR" ? p.year : field == "MONTH" ? p.month : p.day);
}

// MONTHS_BETWEEN(d1, d2): whole months when the days of the month agree or both are the last
// day; otherwise the rest counts in 31-day months, time of day included.
void MonthsBetween(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    const std::string& f = Nls(ctx).dateFormat;
    rtl::TDateTime a = DateValue(ctx, argv[0], f), b = DateValue(ctx, argv[1], f);
    rtl::DateParts p = rtl::DecodeDate(a), q = rtl::DecodeDate(b);
    double months = (p.year - q.year) * 12.0 + (p.month - q.month);
    bool lastA = p.day == rtl::DaysInMonth(p.year, p.month), lastB = q.day == rtl::DaysInMonth(q.year, q.month);
    if (p.day != q.day && !(lastA && lastB))
        months += ((p.day + rtl::TimeOf(a)) - (q.day + rtl::TimeOf(b))) / 31.0;
    ResultNumber(ctx, months);
}

// Declared type of a written column, as ora_fit reads it: "VARCHAR2(40)", "NUMBER(15,2)", "DATE".
struct Declared {
    enum { Other, Text, Number, Date } kind = Other;
    int size = -1, scale = 0;
};
Declared ParseDeclared(const std::string& u) {
    Declared d;
    size_t open = u.find('(');
    std::string base = u.substr(0, open);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    if (base.find("CHAR") != std::string::npos) d.kind = Declared::Text;
    else if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") d.kind = Declared::Number;
    else if (base == "INTEGER" || base == "INT" || base == "SMALLINT") { d.kind = Declared::Number; d.size = 38; }
    else if (base == "DATE" || base.rfind("TIMESTAMP", 0) == 0) d.kind = Declared::Date;
    if (open != std::string::npos && d.kind != Declared::Date) {
        d.size = std::atoi(u.c_str() + open + 1);
        size_t comma = u.find(',', open);
        if (comma != std::string::npos) d.scale = std::atoi(u.c_str() + comma + 1);
    }
    return d;
}

std::string QuotedColumn(const std::string& qualified) {
    std::string out = "\"";
    for (char c : qualified) out += c == '.' ? std::string("\".\"") : std::string(1, c);
    return out + "\"";
}

// ora_fit(value, declared type, table.column): converts a written value to its column's type and
// holds it to the declared size (ORA-12899) and precision (ORA-01438), rounding to the scale.
void Fit(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    Declared d = ParseDeclared(RawText(argv[1]));
    switch (d.kind) {
        case Declared::Text: {
            std::string s = Text(ctx, argv[0]);
            size_t n = Chars(s).size();
            if (d.size > 0 && n > static_cast<size_t>(d.size))
                throw Failure{"ORA-12899: value too large for column " + QuotedColumn(RawText(argv[2])) + " (actual: " +
                              std::to_string(n) + ", maximum: " + std::to_string(d.size) + ")"};
            if (IsNumber(argv[0])) ResultText(ctx, s);
            else sqlite3_result_value(ctx, argv[0]);
            return;
        }
        case Declared::Number: {
            if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER && d.scale >= 0 &&
                (d.size < 0 || d.size - d.scale >= 19)) {
                sqlite3_result_value(ctx, argv[0]);
                return;
            }
            double v = Number(ctx, argv[0]);
            if (d.size > 0) {
                v = nls::RoundHalfAway(v, d.scale);
                if (std::fabs(v) >= std::pow(10.0, d.size - d.scale))
                    throw Failure{"ORA-01438: value larger than specified precision allowed for this column"};
            }
            if (d.scale > 0 || d.size < 0) {
                if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) sqlite3_result_value(ctx, argv[0]);
                else sqlite3_result_double(ctx, v);
            } else {
                ResultNumber(ctx, v);
            }
            return;
        }
        case Declared::Date:
            sqlite3_result_double(ctx, DateValue(ctx, argv[0], Nls(ctx).dateFormat));
            return;
        default:
            sqlite3_result_value(ctx, argv[0]);
    }
}

// REMAINDER(m, n): m - n * N, N the integer nearest m / n (the even one at a half).
void Remainder(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double m = Number(ctx, argv[0]), n = Number(ctx, argv[1]);
    if (n == 0) throw Failure{"ORA-01476: divisor is equal to zero"};
    double q = rtl::Round15(m / n);
    ResultNumber(ctx, rtl::Round15(m - n * std::nearbyint(q)));
}

// CHR(n) and ASCII(c) read codes 0 to 255 as the Latin-1 letters of the ERP's character set (ASCII(
// 'ç') is 231, CHR(10) a line break); ASCII of a letter beyond them is its code point.
void Chr(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    double d = Number(ctx, argv[0]);
    if (!(d >= 0 && d < 0x110000)) throw Failure{kInvalidNumber};
    std::string out = rtl::utf8::Encode(static_cast<char32_t>(d));
    // CHR(0) is a character of its own, not the end of the text
    sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}
void Ascii(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    std::string s = Text(ctx, argv[0]);
    if (s.empty()) { sqlite3_result_null(ctx); return; }
    size_t at = 0;
    sqlite3_result_int64(ctx, rtl::utf8::DecodeAt(s, at));
}

// BITAND(a, b): the bits both whole numbers have, negatives in two's complement.
void BitAnd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    double a = std::trunc(Number(ctx, argv[0])), b = std::trunc(Number(ctx, argv[1]));
    if (std::fabs(a) >= 9.2e18 || std::fabs(b) >= 9.2e18) throw Failure{"ORA-01426: numeric overflow"};
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(a) & static_cast<sqlite3_int64>(b));
}

// TRANSLATE(text, from, to): each character of `from` becomes the one at its place in `to`, or
// goes away where `to` is shorter.
void Translate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1]) || IsNull(argv[2])) { sqlite3_result_null(ctx); return; }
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

// NEXT_DAY(date, day name): the first later date on that day of the week, time of day kept.
void NextDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
    int want = nls::DayOfWeekNamed(RawText(argv[1]));
    if (!want) throw Failure{"ORA-01846: not a valid day of the week"};
    int ahead = (want - rtl::DayOfWeek(d) + 7) % 7;
    sqlite3_result_double(ctx, d + (ahead == 0 ? 7 : ahead));
}

// ora_one(v): the one row of a scalar subquery; a second row is ORA-01427.
struct One {
    sqlite3_int64 rows;
    sqlite3_value* value;
};
void OneStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* o = static_cast<One*>(sqlite3_aggregate_context(ctx, sizeof(One)));
    if (!o) { sqlite3_result_error_nomem(ctx); return; }
    if (++o->rows > 1) {
        sqlite3_result_error(ctx, "ORA-01427: single-row subquery returns more than one row", -1);
        return;
    }
    o->value = sqlite3_value_dup(argv[0]);
}
void OneFinal(sqlite3_context* ctx) {
    auto* o = static_cast<One*>(sqlite3_aggregate_context(ctx, 0));
    if (!o || !o->value) { sqlite3_result_null(ctx); return; }
    sqlite3_result_value(ctx, o->value);
    sqlite3_value_free(o->value);
    o->value = nullptr;
}

// The heap state of an aggregate, kept behind the engine's aggregate context: made on the group's
// first row (and set up by `init` from it), looked at for a window's value, taken at the end.
template <class State, class Init>
State* MadeState(sqlite3_context* ctx, Init init) {
    auto** slot = static_cast<State**>(sqlite3_aggregate_context(ctx, sizeof(State*)));
    if (!slot) { sqlite3_result_error_nomem(ctx); return nullptr; }
    if (!*slot) {
        *slot = new State;
        init(**slot);
    }
    return *slot;
}
template <class State>
State* PeekState(sqlite3_context* ctx) {
    auto** slot = static_cast<State**>(sqlite3_aggregate_context(ctx, 0));
    return slot ? *slot : nullptr;
}
// No rows at all give NULL; otherwise Result(ctx, state) gives the value.
template <class State, auto Result>
void StateFinal(sqlite3_context* ctx) {
    auto** slot = static_cast<State**>(sqlite3_aggregate_context(ctx, 0));
    std::unique_ptr<State> st(slot ? *slot : nullptr);
    if (slot) *slot = nullptr;
    if (!st) { sqlite3_result_null(ctx); return; }
    Result(ctx, *st);
}
template <class State, auto Result>
void StateValue(sqlite3_context* ctx) {
    State* st = PeekState<State>(ctx);
    if (!st) { sqlite3_result_null(ctx); return; }
    Result(ctx, *st);
}

// ora_listagg(value, separator, directions, keys...): LISTAGG ... WITHIN GROUP (ORDER BY keys),
// directions one 'A' or 'D' per key; NULL values are left out, NULL keys sort last ascending.
struct ListAggRow {
    std::string value;
    std::vector<sqlite3_value*> keys;
};
struct ListAggState {
    std::vector<ListAggRow> rows;
    std::string separator, dirs;
    ~ListAggState() {
        for (auto& r : rows)
            for (auto* k : r.keys) sqlite3_value_free(k);
    }
};
int CompareKeys(sqlite3_value* a, sqlite3_value* b) {
    bool na = IsNull(a), nb = IsNull(b);
    if (na || nb) return na == nb ? 0 : na ? 1 : -1;
    if (IsNumber(a) && IsNumber(b)) {
        double x = sqlite3_value_double(a), y = sqlite3_value_double(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    std::string x = RawText(a), y = RawText(b);
    return x.compare(y);
}
void ListAggStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    ListAggState* st = MadeState<ListAggState>(ctx, [argv](ListAggState& s) {
        s.separator = RawText(argv[1]);
        s.dirs = RawText(argv[2]);
    });
    if (!st) return;
    if (IsNull(argv[0])) return;
    ListAggRow row;
    row.value = Text(ctx, argv[0]);
    for (int i = 3; i < argc; ++i) row.keys.push_back(sqlite3_value_dup(argv[i]));
    st->rows.push_back(std::move(row));
}
// The list of the rows so far, sorted by their keys; the rows stay as they came (a window's
// frame drops its oldest row first).
void ListAggResult(sqlite3_context* ctx, const ListAggState& st) {
    std::vector<const ListAggRow*> rows;
    for (const auto& r : st.rows) rows.push_back(&r);
    const std::string& dirs = st.dirs;
    std::stable_sort(rows.begin(), rows.end(), [&dirs](const ListAggRow* a, const ListAggRow* b) {
        for (size_t k = 0; k < a->keys.size() && k < b->keys.size(); ++k) {
            int c = CompareKeys(a->keys[k], b->keys[k]);
            if (k < dirs.size() && dirs[k] == 'D') c = -c;
            if (c) return c < 0;
        }
        return false;
    });
    if (rows.empty()) { sqlite3_result_null(ctx); return; }
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) out += (i ? st.separator : "") + rows[i]->value;
    ResultText(ctx, out);
}
void ListAggInverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
    ListAggState* st = PeekState<ListAggState>(ctx);
    if (!st || IsNull(argv[0]) || st->rows.empty()) return;
    auto& rows = st->rows;
    for (auto* k : rows.front().keys) sqlite3_value_free(k);
    rows.erase(rows.begin());
}

// ora_keep(function, value, keyOrder, keys...): MIN, MAX, SUM, AVG or COUNT of the values of the rows
// that sort first ('F') or last ('L') by the keys: AGG(value) KEEP (DENSE_RANK FIRST|LAST ORDER BY
// keys). keyOrder is that letter, then per key 'A' or 'D' and where its NULLs sort, 'F' or 'L'.
struct KeepState {
    std::vector<sqlite3_value*> best, values;
    std::string fn, keyOrder;
    ~KeepState() {
        for (auto* v : best) sqlite3_value_free(v);
        for (auto* v : values) sqlite3_value_free(v);
    }
};
// Two rows' keys in a sort order: sorts[at + 2k] is key k's direction ('A' or 'D'), the next letter
// where its NULLs sort ('F' or 'L').
int CompareOrdered(sqlite3_value* const* a, sqlite3_value* const* b, size_t n, const std::string& sorts, size_t at) {
    for (size_t k = 0; k < n; ++k) {
        bool desc = at + 2 * k < sorts.size() && sorts[at + 2 * k] == 'D';
        bool nullsFirst = at + 2 * k + 1 < sorts.size() && sorts[at + 2 * k + 1] == 'F';
        bool na = IsNull(a[k]), nb = IsNull(b[k]);
        int c;
        if (na || nb) c = na == nb ? 0 : (na == nullsFirst ? -1 : 1);
        else c = desc ? -CompareKeys(a[k], b[k]) : CompareKeys(a[k], b[k]);
        if (c) return c;
    }
    return 0;
}
int CompareKeep(sqlite3_value** keys, const std::vector<sqlite3_value*>& best, const std::string& keyOrder) {
    return CompareOrdered(keys, best.data(), best.size(), keyOrder, 1);
}
void KeepStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    KeepState* made = MadeState<KeepState>(ctx, [argv](KeepState& s) {
        s.fn = RawText(argv[0]);
        s.keyOrder = RawText(argv[2]);
    });
    if (!made) return;
    KeepState& st = *made;
    int c = st.best.empty() && st.values.empty() ? -2 : CompareKeep(argv + 3, st.best, st.keyOrder);
    if (c != -2 && !st.keyOrder.empty() && st.keyOrder[0] == 'L') c = -c;
    if (c > 0) return;
    if (c != 0) {
        for (auto* v : st.best) sqlite3_value_free(v);
        for (auto* v : st.values) sqlite3_value_free(v);
        st.best.clear();
        st.values.clear();
        for (int i = 3; i < argc; ++i) st.best.push_back(sqlite3_value_dup(argv[i]));
    }
    st.values.push_back(sqlite3_value_dup(argv[1]));
}
// No rows at all give NULL (the text writes COUNT's 0 around it).
void KeepResult(sqlite3_context* ctx, const KeepState& st) {
    const std::string& fn = st.fn;
    sqlite3_value* pick = nullptr;
    sqlite3_int64 n = 0, whole = 0;
    double real = 0;
    bool isReal = false;
    try {
        for (auto* v : st.values) {
            if (IsNull(v)) continue;
            ++n;
            if (fn == "MIN" || fn == "MAX") {
                int c = pick ? CompareKeys(v, pick) : 0;
                if (!pick || (fn == "MIN" ? c < 0 : c > 0)) pick = v;
                continue;
            }
            if (fn == "COUNT") continue;
            if (!isReal && sqlite3_value_type(v) == SQLITE_INTEGER) {
                sqlite3_int64 r = 0;
                if (!__builtin_add_overflow(whole, sqlite3_value_int64(v), &r)) { whole = r; continue; }
            }
            if (!isReal) { real = static_cast<double>(whole); isReal = true; }
            real = rtl::Add15(real, sqlite3_value_type(v) == SQLITE_TEXT ? Number(ctx, v) : sqlite3_value_double(v));
        }
    } catch (const Failure& f) {
        sqlite3_result_error(ctx, f.message.c_str(), -1);
        return;
    }
    if (fn == "COUNT") { sqlite3_result_int64(ctx, n); return; }
    if (n == 0) { sqlite3_result_null(ctx); return; }
    if (fn == "MIN" || fn == "MAX") { sqlite3_result_value(ctx, pick); return; }
    if (fn == "AVG") sqlite3_result_double(ctx, rtl::Round15((isReal ? real : static_cast<double>(whole)) / static_cast<double>(n)));
    else if (isReal) sqlite3_result_double(ctx, real);
    else sqlite3_result_int64(ctx, whole);
}
// KEEP ... OVER takes only a partition (the dialect refuses an order or a frame there), so the
// frame is the whole partition and no row ever leaves it.
void KeepInverse(sqlite3_context*, int, sqlite3_value**) {}

// ora_within(kind, sorts, arguments..., keys...): the aggregates read WITHIN GROUP (ORDER BY keys),
// `sorts` two letters per key as in CompareOrdered. PERCENTILE_CONT (PERCENTILE_CONT_DATE over dates)
// and PERCENTILE_DISC of the one fraction over the one key, NULL keys left out; or where a row with
// the arguments as its keys would stand among the group's rows: RANK, DENSE_RANK, PERCENT_RANK,
// CUME_DIST. No rows at all give NULL: the text writes a hypothetical rank's value for an empty group.
struct WithinState {
    std::string kind, sorts;
    bool percentile = false, sorted = false;
    std::vector<sqlite3_value*> arguments;
    std::vector<std::vector<sqlite3_value*>> rows;
    ~WithinState() {
        for (auto* v : arguments) sqlite3_value_free(v);
        for (auto& r : rows)
            for (auto* v : r) sqlite3_value_free(v);
    }
};
void WithinStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    size_t keys = argc > 1 ? static_cast<size_t>(sqlite3_value_bytes(argv[1])) / 2 : 0;
    if (keys == 0 || static_cast<size_t>(argc) < 2 + 2 * keys) {
        sqlite3_result_error(ctx, "ORA-00909: invalid number of arguments", -1);
        return;
    }
    size_t at = static_cast<size_t>(argc) - keys;
    WithinState* made = MadeState<WithinState>(ctx, [argv, at](WithinState& s) {
        s.kind = RawText(argv[0]);
        s.sorts = RawText(argv[1]);
        s.percentile = s.kind.rfind("PERCENTILE", 0) == 0;
        for (size_t i = 2; i < at; ++i) s.arguments.push_back(sqlite3_value_dup(argv[i]));
    });
    if (!made) return;
    WithinState& st = *made;
    if (st.percentile && IsNull(argv[at])) return;  // a percentile skips NULL keys
    std::vector<sqlite3_value*> row;
    for (size_t i = at; i < static_cast<size_t>(argc); ++i) row.push_back(sqlite3_value_dup(argv[i]));
    st.rows.push_back(std::move(row));
    st.sorted = false;
}
void WithinResult(sqlite3_context* ctx, WithinState& st) {
    const std::string& sorts = st.sorts;
    size_t keys = sorts.size() / 2;
    if (!st.sorted) {
        std::stable_sort(st.rows.begin(), st.rows.end(), [&sorts, keys](const auto& a, const auto& b) {
            return CompareOrdered(a.data(), b.data(), keys, sorts, 0) < 0;
        });
        st.sorted = true;
    }
    const double n = static_cast<double>(st.rows.size());
    try {
        if (!st.percentile) {
            // the rows before the hypothetical one, and those level with it
            size_t before = 0, level = 0, distinct = 0;
            for (size_t i = 0; i < st.rows.size(); ++i) {
                int c = CompareOrdered(st.rows[i].data(), st.arguments.data(), keys, sorts, 0);
                if (c > 0) break;
                if (c == 0) { ++level; continue; }
                if (i == 0 || CompareOrdered(st.rows[i].data(), st.rows[i - 1].data(), keys, sorts, 0) != 0) ++distinct;
                ++before;
            }
            if (st.kind == "RANK") sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(before) + 1);
            else if (st.kind == "DENSE_RANK") sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(distinct) + 1);
            else if (st.kind == "PERCENT_RANK") ResultNumber(ctx, n == 0 ? 0 : rtl::Round15(static_cast<double>(before) / n));
            else ResultNumber(ctx, rtl::Round15(static_cast<double>(before + level + 1) / (n + 1)));
            return;
        }
        if (IsNull(st.arguments[0])) { sqlite3_result_null(ctx); return; }
        double p = Number(ctx, st.arguments[0]);
        if (p < 0 || p > 1) throw Failure{"ORA-30493: The percentile value should be a number between 0 and 1."};
        size_t count = st.rows.size();
        if (count == 0) { sqlite3_result_null(ctx); return; }
        auto key = [&st](size_t i) { return st.rows[i][0]; };
        if (st.kind == "PERCENTILE_DISC") {
            // the first value whose cumulative share reaches the fraction
            double at = std::ceil(rtl::Round15(p * n));
            size_t i = at < 1 ? 0 : static_cast<size_t>(at) - 1;
            sqlite3_result_value(ctx, key(std::min(i, count - 1)));
            return;
        }
        // PERCENTILE_CONT: between the rows around 1 + p * (n - 1), in proportion; dates on their
        // continuous scale, to the whole second
        bool date = st.kind == "PERCENTILE_CONT_DATE";
        auto value = [&](size_t i) { return date ? Continuous(DateValue(ctx, key(i), Nls(ctx).dateFormat)) : Number(ctx, key(i)); };
        double row = rtl::Add15(1, rtl::Mul15(p, n - 1));
        double below = std::floor(row), above = std::ceil(row);
        double lo = value(static_cast<size_t>(below) - 1);
        double hi = below == above ? lo : value(static_cast<size_t>(above) - 1);
        double r = below == above ? lo
                   : date        ? lo + (row - below) * (hi - lo)
                                 : rtl::Add15(rtl::Mul15(rtl::Sub15(above, row), lo), rtl::Mul15(rtl::Sub15(row, below), hi));
        if (date) sqlite3_result_double(ctx, FromContinuous(r));
        else ResultNumber(ctx, r);
    } catch (const Failure& f) {
        sqlite3_result_error(ctx, f.message.c_str(), -1);
    }
}
// A percentile's OVER takes only a partition (as KEEP's): no row ever leaves the frame.
void WithinInverse(sqlite3_context*, int, sqlite3_value**) {}

// ora_frame_num(x, places): a number as a whole count of 10^-places, the order key of a RANGE
// frame whose offsets the text scaled alike: 0.8 - 0.1 meets 0.7 exactly.
void FrameNum(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    ResultNumber(ctx, rtl::Round15(Number(ctx, argv[0]) * std::pow(10.0, sqlite3_value_int(argv[1]))));
}

// ora_frame_key(date): the date as whole seconds on the continuous scale, where a RANGE frame's
// DAY TO SECOND offsets are exact whole numbers. ora_frame_key(date, months, months): the date as
// (month, second in the month), where n months are n * kMonthKey; a date whose day the frame's
// bound month lacks is ORA-01839, as Oracle's date - INTERVAL 'n' MONTH.
void FrameKey(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
    sqlite3_int64 seconds = std::llround(Continuous(d) * 86400.0);
    if (argc == 1) { sqlite3_result_int64(ctx, seconds); return; }
    rtl::DateParts p = rtl::DecodeDate(d);
    sqlite3_int64 inDay = seconds - std::llround(std::floor(Continuous(d)) * 86400.0);
    for (int i = 1; i < argc; ++i) {
        if (IsNull(argv[i])) continue;
        sqlite3_int64 total = p.year * 12LL + (p.month - 1) + sqlite3_value_int64(argv[i]);
        int year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
        if (year > 9999 || year < -4712) InDateRange(year > 0 ? 1e300 : -1e300);
        if (p.day > rtl::DaysInMonth(year, static_cast<int>(total - year * 12LL) + 1))
            throw Failure{"ORA-01839: date not valid for month specified"};
    }
    sqlite3_result_int64(ctx, (p.year * 12LL + (p.month - 1)) * dialect::kMonthKey + (p.day - 1) * 86400LL + inDay);
}

// Rows one hierarchical query may build past its roots: a CONNECT BY that never turns false
// (no PRIOR, so no loop to find) stops here with ORA-30009 instead of filling the machine.
constexpr long long kMaxHierRows = 1000000;

// ora_hier_path(path, mode, keys...): the path of a hierarchical query's row, its parent's path
// (NULL for a root) and the row's PRIOR values, each path element ending in '|'. Mode 1: a row whose
// values its path already holds is a loop (ORA-01436); mode 2 (NOCYCLE): such a row is NULL;
// mode 0 builds the path without the test; mode 3 (no PRIOR) returns the path as it is. Modes 1 to
// 3 run once per built row, which each call site counts for the statement's run.
void HierPath(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    int mode = sqlite3_value_int(argv[1]);
    if (mode != 0) {
        // the count lives on the constant mode argument, which the engine keeps for one run
        auto* built = static_cast<long long*>(sqlite3_get_auxdata(ctx, 1));
        long long n = built ? *built + 1 : 1;
        if (n > kMaxHierRows)
            throw Failure{"ORA-30009: Not enough memory for CONNECT BY operation (more than " + std::to_string(kMaxHierRows) +
                          " rows)"};
        if (built) {
            *built = n;
        } else {
            sqlite3_set_auxdata(ctx, 1, new long long(n), [](void* p) { delete static_cast<long long*>(p); });
        }
        if (mode == 3) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
    }
    std::string key;
    for (int i = 2; i < argc; ++i) {
        if (i > 2) key += ',';
        int type = sqlite3_value_type(argv[i]);
        key += type == SQLITE_NULL ? 'n' : IsNumber(argv[i]) ? 'd' : 't';
        std::string v;
        if (type == SQLITE_INTEGER) v = std::to_string(sqlite3_value_int64(argv[i]));
        else if (type == SQLITE_FLOAT) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "%.17g", sqlite3_value_double(argv[i]));
            v = buf;
        } else if (type != SQLITE_NULL) v = RawText(argv[i]);
        for (char c : v) key += c == '|' ? std::string("\\p") : c == ',' ? std::string("\\c") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    std::string path = IsNull(argv[0]) ? "|" : RawText(argv[0]);
    if (mode != 0 && path.find("|" + key + "|") != std::string::npos) {
        if (mode == 2) { sqlite3_result_null(ctx); return; }
        throw Failure{"ORA-01436: CONNECT BY loop in user data"};
    }
    ResultText(ctx, path + key + "|");
}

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

uint32_t MatchOptions(sqlite3_context* ctx, sqlite3_value* v) {
    uint32_t o = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY;
    if (!v || IsNull(v)) return o;
    for (char c : RawText(v)) {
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
const pcre2_code* CompiledPattern(sqlite3_context* ctx, sqlite3_value* pattern, uint32_t options, std::unique_ptr<Regexp>& hold) {
    std::string text = Text(ctx, pattern);
    auto* cached = static_cast<Regexp*>(sqlite3_get_auxdata(ctx, 1));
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
    if (pcre2_code* copy = pcre2_code_copy(code)) sqlite3_set_auxdata(ctx, 1, new Regexp{text, options, copy}, FreeRegexp);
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

int64_t WholeArg(sqlite3_context* ctx, int argc, sqlite3_value** argv, int i, int64_t dflt, int64_t least) {
    if (i >= argc) return dflt;
    if (IsNull(argv[i])) return -1;  // the caller answers NULL
    double d = std::trunc(Number(ctx, argv[i]));
    if (d < static_cast<double>(least) || d > 4e9) throw Failure{"ORA-01428: argument '" + Text(ctx, argv[i]) + "' is out of range"};
    return static_cast<int64_t>(d);
}

// REGEXP_LIKE(text, pattern [, match]) as a condition: 1 or 0, NULL for a NULL text or pattern.
void RegexpLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    uint32_t o = MatchOptions(ctx, argc > 2 ? argv[2] : nullptr);
    if (IsNull(argv[0]) || IsNull(argv[1])) { sqlite3_result_null(ctx); return; }
    std::string text = Text(ctx, argv[0]);
    std::unique_ptr<Regexp> hold;
    Matches m(CompiledPattern(ctx, argv[1], o, hold), text);
    size_t from = 0;
    sqlite3_result_int(ctx, m.Next(from) ? 1 : 0);
}

// The bytes [a, b) of subexpression `sub` (0: the whole match) of the occ-th match from character
// `pos`; false when there is no such match or the subexpression took no part in it.
bool NthMatch(sqlite3_context* ctx, sqlite3_value* pattern, uint32_t options, const std::string& text, int64_t pos,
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
void RegexpSubstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    uint32_t o = MatchOptions(ctx, argc > 4 ? argv[4] : nullptr);
    int64_t pos = WholeArg(ctx, argc, argv, 2, 1, 1), occ = WholeArg(ctx, argc, argv, 3, 1, 1),
            sub = WholeArg(ctx, argc, argv, 5, 0, 0);
    if (IsNull(argv[0]) || IsNull(argv[1]) || pos < 0 || occ < 0 || sub < 0) { sqlite3_result_null(ctx); return; }
    std::string text = Text(ctx, argv[0]);
    size_t a = 0, b = 0;
    if (!NthMatch(ctx, argv[1], o, text, pos, occ, sub, a, b)) { sqlite3_result_null(ctx); return; }
    ResultText(ctx, text.substr(a, b - a));
}

// REGEXP_INSTR(text, pattern [, position [, occurrence [, return_option [, match [, subexpression]]]]])
void RegexpInstr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    uint32_t o = MatchOptions(ctx, argc > 5 ? argv[5] : nullptr);
    int64_t pos = WholeArg(ctx, argc, argv, 2, 1, 1), occ = WholeArg(ctx, argc, argv, 3, 1, 1),
            ret = WholeArg(ctx, argc, argv, 4, 0, 0), sub = WholeArg(ctx, argc, argv, 6, 0, 0);
    if (IsNull(argv[0]) || IsNull(argv[1]) || pos < 0 || occ < 0 || ret < 0 || sub < 0) { sqlite3_result_null(ctx); return; }
    std::string text = Text(ctx, argv[0]);
    size_t a = 0, b = 0;
    if (!NthMatch(ctx, argv[1], o, text, pos, occ, sub, a, b)) { sqlite3_result_int(ctx, 0); return; }
    sqlite3_result_int64(ctx, static_cast<int64_t>(rtl::utf8::Length(text.substr(0, ret ? b : a))) + 1);
}

// REGEXP_COUNT(text, pattern [, position [, match]])
void RegexpCount(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    uint32_t o = MatchOptions(ctx, argc > 3 ? argv[3] : nullptr);
    int64_t pos = WholeArg(ctx, argc, argv, 2, 1, 1);
    if (IsNull(argv[0]) || IsNull(argv[1]) || pos < 0) { sqlite3_result_null(ctx); return; }
    std::string text = Text(ctx, argv[0]);
    std::unique_ptr<Regexp> hold;
    Matches m(CompiledPattern(ctx, argv[1], o, hold), text);
    size_t from = m.ByteOf(pos);
    int64_t n = 0;
    while (m.Next(from)) ++n;
    sqlite3_result_int64(ctx, n);
}

// REGEXP_REPLACE(text, pattern [, replacement [, position [, occurrence [, match]]]]): occurrence 0
// replaces every match; \1 to \9 in the replacement are the subexpressions, \\ a backslash.
void RegexpReplace(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    uint32_t o = MatchOptions(ctx, argc > 5 ? argv[5] : nullptr);
    int64_t pos = WholeArg(ctx, argc, argv, 3, 1, 1), occ = WholeArg(ctx, argc, argv, 4, 0, 0);
    if (IsNull(argv[0])) { sqlite3_result_null(ctx); return; }
    std::string text = Text(ctx, argv[0]);
    if (IsNull(argv[1])) { ResultText(ctx, text); return; }
    if (pos < 0 || occ < 0) { sqlite3_result_null(ctx); return; }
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

// ora_path_element(element, separator): one element of SYS_CONNECT_BY_PATH, the separator and then
// the value's text; a value that holds the separator would make the path ambiguous (ORA-30004).
void PathElement(sqlite3_context* ctx, int, sqlite3_value** argv) {
    std::string element = Text(ctx, argv[0]), sep = Text(ctx, argv[1]);
    if (!sep.empty() && element.size() > sep.size() && element.find(sep, sep.size()) != std::string::npos)
        throw Failure{"ORA-30004: when using SYS_CONNECT_BY_PATH function, cannot have separator as part of column value"};
    ResultText(ctx, element);
}

struct Builtin {
    const char* name;
    int args;
    void (*fn)(sqlite3_context*, int, sqlite3_value**);
    bool deterministic;
};

}  // namespace

void InstallBuiltins(Connection& c, sqlite3* db) {
    static const Builtin builtins[] = {
        {"ora_sysdate", 0, Guard<SysDate>, false},
        {"ora_user", 0, Guard<UserFn>, false},
        {"ora_quot", 2, Guard<Quot>, true},
        {"ora_concat", -1, Guard<Concat>, true},
        {"ora_rownum_limit", 2, Guard<RownumLimit>, true},
        {"ora_num", 1, Guard<Num>, true},
        {"ora_date", 1, Guard<DateFn>, true},
        {"to_date", 1, Guard<ToDate>, true},
        {"to_date", 2, Guard<ToDate>, true},
        {"to_number", 1, Guard<ToNumber>, true},
        {"to_number", 2, Guard<ToNumber>, true},
        {"to_char", 1, Guard<ToChar>, true},
        {"to_char", 2, Guard<ToChar>, true},
        {"ora_date_char", 1, Guard<DateChar>, true},
        {"trunc", 1, Guard<Trunc>, true},
        {"trunc", 2, Guard<Trunc>, true},
        {"round", 1, Guard<Round>, true},
        {"round", 2, Guard<Round>, true},
        {"substr", 2, Guard<Substr>, true},
        {"substr", 3, Guard<Substr>, true},
        {"trim", 1, Guard<TrimFn<3>>, true},
        {"trim", 2, Guard<TrimFn<3>>, true},
        {"ltrim", 1, Guard<TrimFn<1>>, true},
        {"ltrim", 2, Guard<TrimFn<1>>, true},
        {"rtrim", 1, Guard<TrimFn<2>>, true},
        {"rtrim", 2, Guard<TrimFn<2>>, true},
        {"upper", 1, Guard<CaseFn<true>>, true},
        {"lower", 1, Guard<CaseFn<false>>, true},
        {"add_months", 2, Guard<AddMonths>, true},
        {"last_day", 1, Guard<LastDay>, true},
        {"mod", 2, Guard<Mod>, true},
        {"floor", 1, Guard<Math1<std::floor>>, true},
        {"ceil", 1, Guard<Math1<std::ceil>>, true},
        {"sign", 1, Guard<Math1<Sign>>, true},
        {"power", 2, Guard<Power>, true},
        {"lpad", 2, Guard<Pad<true>>, true},
        {"lpad", 3, Guard<Pad<true>>, true},
        {"rpad", 2, Guard<Pad<false>>, true},
        {"rpad", 3, Guard<Pad<false>>, true},
        {"nvl2", 3, Guard<Nvl2>, true},
        {"instr", 2, Guard<Instr>, true},
        {"instr", 3, Guard<Instr>, true},
        {"instr", 4, Guard<Instr>, true},
        {"replace", 2, Guard<Replace>, true},
        {"replace", 3, Guard<Replace>, true},
        {"initcap", 1, Guard<Initcap>, true},
        {"ora_text", 1, Guard<TextFn>, true},
        {"ora_date_add", 2, Guard<DateAdd>, true},
        {"ora_date_diff", 2, Guard<DateDiff>, true},
        {"ora_extract", 2, Guard<Extract>, true},
        {"months_between", 2, Guard<MonthsBetween>, true},
        {"ora_fit", 3, Guard<Fit>, true},
        {"ora_r15", 1, Guard<R15>, true},
        {"ora_add", 2, Guard<AddFn<1>>, true},
        {"ora_sub", 2, Guard<AddFn<-1>>, true},
        {"remainder", 2, Guard<Remainder>, true},
        {"translate", 3, Guard<Translate>, true},
        {"next_day", 2, Guard<NextDay>, true},
        {"ora_hier_path", -1, Guard<HierPath>, true},
        {"chr", 1, Guard<Chr>, true},
        {"ascii", 1, Guard<Ascii>, true},
        {"bitand", 2, Guard<BitAnd>, true},
        {"regexp_like", 2, Guard<RegexpLike>, true},
        {"regexp_like", 3, Guard<RegexpLike>, true},
        {"regexp_substr", -1, Guard<RegexpSubstr>, true},
        {"regexp_instr", -1, Guard<RegexpInstr>, true},
        {"regexp_count", -1, Guard<RegexpCount>, true},
        {"regexp_replace", -1, Guard<RegexpReplace>, true},
        {"ora_raise", 1, Guard<Raise>, false},
        {"ora_frame_key", 1, Guard<FrameKey>, true},
        {"ora_frame_num", 2, Guard<FrameNum>, true},
        {"ora_frame_key", 3, Guard<FrameKey>, true},
        {"ora_path_element", 2, Guard<PathElement>, true},
    };
    for (const auto& b : builtins) {
        int flags = SQLITE_UTF8 | (b.deterministic ? SQLITE_DETERMINISTIC : 0);
        if (sqlite3_create_function_v2(db, b.name, b.args, flags, &c, b.fn, nullptr, nullptr, nullptr) != SQLITE_OK)
            ThrowEngineError(sqlite3_errmsg(db));
    }
    for (const char* name : {"ora_sum", "ora_avg"}) {
        bool avg = name[4] == 'a';
        if (sqlite3_create_window_function(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, RunningStep<TotalAdd, 1>,
                                           avg ? TotalValue<true> : TotalValue<false>,
                                           avg ? TotalValue<true> : TotalValue<false>, RunningStep<TotalAdd, -1>, nullptr) != SQLITE_OK)
            ThrowEngineError(sqlite3_errmsg(db));
    }
    struct SpreadFn {
        const char* name;
        void (*value)(sqlite3_context*);
    };
    static const SpreadFn spreads[] = {
        {"variance", SpreadValue<SpreadKind::Oracle, false>}, {"stddev", SpreadValue<SpreadKind::Oracle, true>},
        {"var_pop", SpreadValue<SpreadKind::Pop, false>},     {"stddev_pop", SpreadValue<SpreadKind::Pop, true>},
        {"var_samp", SpreadValue<SpreadKind::Samp, false>},   {"stddev_samp", SpreadValue<SpreadKind::Samp, true>},
    };
    for (const auto& f : spreads)
        if (sqlite3_create_window_function(db, f.name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, RunningStep<SpreadAdd, 1>, f.value, f.value,
                                           RunningStep<SpreadAdd, -1>, nullptr) != SQLITE_OK)
            ThrowEngineError(sqlite3_errmsg(db));
    if (sqlite3_create_window_function(db, "ora_listagg", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, ListAggStep,
                                       StateFinal<ListAggState, ListAggResult>, StateValue<ListAggState, ListAggResult>, ListAggInverse, nullptr) != SQLITE_OK)
        ThrowEngineError(sqlite3_errmsg(db));
    if (sqlite3_create_window_function(db, "ora_keep", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, KeepStep,
                                       StateFinal<KeepState, KeepResult>, StateValue<KeepState, KeepResult>, KeepInverse, nullptr) != SQLITE_OK)
        ThrowEngineError(sqlite3_errmsg(db));
    if (sqlite3_create_window_function(db, "ora_within", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, WithinStep,
                                       StateFinal<WithinState, WithinResult>, StateValue<WithinState, WithinResult>, WithinInverse, nullptr) != SQLITE_OK)
        ThrowEngineError(sqlite3_errmsg(db));
    if (sqlite3_create_function_v2(db, "ora_one", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &c, nullptr, OneStep, OneFinal, nullptr) !=
        SQLITE_OK)
        ThrowEngineError(sqlite3_errmsg(db));
    auto& engine = *ConnectionAccess::Of(c).engine;
    engine.Exec("PRAGMA case_sensitive_like = ON");
    engine.Exec("CREATE TEMP VIEW IF NOT EXISTS DUAL AS SELECT 'X' AS DUMMY");
}

}  // namespace db
