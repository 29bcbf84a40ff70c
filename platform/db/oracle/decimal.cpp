// Built-ins of NUMBER's decimal arithmetic: + - and / rounded to 15 significant digits, division
// that is never integral and raises on zero, TRUNC and ROUND (of dates too, by their format), MOD,
// REMAINDER, POWER, FLOOR, CEIL, SIGN and BITAND.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "platform/rtl/decimal15.h"

#include "platform/db/oracle/builtins.h"

namespace db::oracle {

namespace {

// NUMBER's quotient: never integer division, a zero divisor raises, and the exact decimal where it
// has up to 15 digits.
void Quot(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    double a = Number(ctx, argv[0]), d = Number(ctx, argv[1]);
    if (d == 0) throw Failure{"ORA-01476: divisor is equal to zero"};
    double q = rtl::Div15(a, d);
    if (!std::isfinite(q)) throw Failure{"ORA-01426: numeric overflow"};
    ctx.ResultFloat(q);
}

void Num(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    if (IsNumber(argv[0])) { ctx.Result(argv[0]); return; }
    ResultNumber(ctx, Number(ctx, argv[0]));
}

// NUMBER arithmetic is decimal: every result of + - * / is rounded to 15 significant digits.
// a + b (a - b with Sign -1): whole numbers add as integers while they fit.
template <int Sign>
void AddFn(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    if (argv[0].kind == StorageKind::Integer && argv[1].kind == StorageKind::Integer) {
        int64_t r = 0;
        bool over = Sign > 0 ? __builtin_add_overflow(argv[0].AsInt(), argv[1].AsInt(), &r)
                             : __builtin_sub_overflow(argv[0].AsInt(), argv[1].AsInt(), &r);
        if (!over) { ctx.ResultInt(r); return; }
    }
    double d = rtl::Add15(Number(ctx, argv[0]), Sign * Number(ctx, argv[1]));
    if (!std::isfinite(d)) throw Failure{"ORA-01426: numeric overflow"};
    ctx.ResultFloat(d);
}

void R15(Call& ctx, const Value* argv, int) {
    if (argv[0].kind != StorageKind::Float) { ctx.Result(argv[0]); return; }
    double d = argv[0].AsDouble();
    if (!std::isfinite(d)) throw Failure{"ORA-01426: numeric overflow"};
    ctx.ResultFloat(rtl::Round15(d));
}

// A format of TRUNC that keeps the day alone ("DD", "DDD", "J", any case).
bool ByDay(std::string_view f) {
    auto is = [f](std::string_view w) {
        return f.size() == w.size() &&
               std::equal(f.begin(), f.end(), w.begin(), [](char a, char b) { return (a & ~0x20) == b; });
    };
    return is("DD") || is("DDD") || is("J");
}

void Trunc(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { ctx.ResultNull(); return; }
    if (argc > 1 && argv[1].kind == StorageKind::Text) {
        // A report groups by the day row by row: the day's start without taking the date apart.
        if (IsNumber(argv[0]) && ByDay(argv[1].s)) {
            ResultDate(ctx, rtl::DateOf(DateFromEngine(argv[0].AsDouble())));
            return;
        }
        ResultDate(ctx, TruncDate(DateValue(ctx, argv[0], Nls(ctx).dateFormat), RawText(argv[1])));
        return;
    }
    if (argv[0].kind == StorageKind::Integer && (argc < 2 || static_cast<int>(argv[1].AsInt()) >= 0)) {
        ctx.Result(argv[0]);
        return;
    }
    double v = rtl::Round15(Number(ctx, argv[0]));
    double placesIn = argc > 1 ? Number(ctx, argv[1]) : 0;
    // past the 15 digits a double holds, truncating changes nothing
    if (placesIn > 30) { ctx.ResultFloat(v); return; }
    int places = placesIn < -330 ? -330 : static_cast<int>(placesIn);
    double p = places == 0 ? 1.0 : std::pow(10.0, places);
    if (p == 0) { ctx.ResultInt(0); return; }
    double x = v * p;
    // Snapping to 9 decimals first keeps 2.9999999999 at 3; a value clear of the next whole
    // number truncates the same without it.
    double a = std::fabs(x), frac = a - std::floor(a);
    double r = a < 1e6 && frac < 1 - 1e-8 ? std::trunc(x) / p : std::trunc(RoundHalfAway(x, 9)) / p;
    if (argc < 2) ResultNumber(ctx, r);
    else ctx.ResultFloat(r);
}

void Round(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0]) || (argc > 1 && IsNull(argv[1]))) { ctx.ResultNull(); return; }
    if (argc > 1 && argv[1].kind == StorageKind::Text) {
        rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
        ResultDate(ctx, RoundDate(d, RawText(argv[1])));
        return;
    }
    if (argv[0].kind == StorageKind::Integer && (argc < 2 || static_cast<int>(argv[1].AsInt()) >= 0)) {
        ctx.Result(argv[0]);
        return;
    }
    double v = rtl::Round15(Number(ctx, argv[0]));
    double placesIn = argc > 1 ? Number(ctx, argv[1]) : 0;
    // past the 15 digits a double holds, rounding changes nothing
    if (placesIn > 30) { ctx.ResultFloat(v); return; }
    int places = placesIn < -330 ? -330 : static_cast<int>(placesIn);
    double r = std::pow(10.0, -places) == HUGE_VAL ? 0 : RoundHalfAway(v, places);
    if (argc < 2) ResultNumber(ctx, r);
    else ctx.ResultFloat(r);
}

void Mod(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    if (argv[0].kind == StorageKind::Integer && argv[1].kind == StorageKind::Integer) {
        int64_t a = argv[0].AsInt(), b = argv[1].AsInt();
        ctx.ResultInt(b == 0 ? a : (b == -1 ? 0 : a % b));
        return;
    }
    double a = Number(ctx, argv[0]), b = Number(ctx, argv[1]);
    ctx.ResultFloat(b == 0 ? a : a - b * std::trunc(a / b));
}

template <double (*F)(double)>
void Math1(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    ResultNumber(ctx, F(rtl::Round15(Number(ctx, argv[0]))));
}
double Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// A negative has no real root: Oracle refuses it rather than giving NULL or NaN.
void Power(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    double base = Number(ctx, argv[0]), exponent = Number(ctx, argv[1]);
    if (base < 0 && std::trunc(exponent) != exponent)
        throw Failure{"ORA-01428: argument '" + Text(ctx, argv[0]) + "' is out of range"};
    if (base == 0 && exponent < 0) throw Failure{"ORA-01428: argument '" + Text(ctx, argv[0]) + "' is out of range"};
    ResultNumber(ctx, std::pow(base, exponent));
}

void Sqrt(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    double v = Number(ctx, argv[0]);
    if (v < 0) throw Failure{"ORA-01428: argument '" + Text(ctx, argv[0]) + "' is out of range"};
    ResultNumber(ctx, rtl::Round15(std::sqrt(v)));
}

// REMAINDER(m, n): m - n * N, N the integer nearest m / n (the even one at a half).
void Remainder(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    double m = Number(ctx, argv[0]), n = Number(ctx, argv[1]);
    if (n == 0) throw Failure{"ORA-01476: divisor is equal to zero"};
    double q = rtl::Round15(m / n);
    ResultNumber(ctx, rtl::Round15(m - n * std::nearbyint(q)));
}

// BITAND(a, b): the bits both whole numbers have, negatives in two's complement.
void BitAnd(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    double a = std::trunc(Number(ctx, argv[0])), b = std::trunc(Number(ctx, argv[1]));
    if (std::fabs(a) >= 9.2e18 || std::fabs(b) >= 9.2e18) throw Failure{"ORA-01426: numeric overflow"};
    ctx.ResultInt(static_cast<int64_t>(a) & static_cast<int64_t>(b));
}

}  // namespace

void InstallDecimalBuiltins(Engine& engine, Connection& c) {
    static const Builtin builtins[] = {
        {"ora_quot", 2, Quot, true},
        {"ora_num", 1, Num, true},
        {"trunc", 1, Trunc, true},
        {"trunc", 2, Trunc, true},
        {"round", 1, Round, true},
        {"round", 2, Round, true},
        {"mod", 2, Mod, true},
        {"floor", 1, Math1<std::floor>, true},
        {"ceil", 1, Math1<std::ceil>, true},
        {"sign", 1, Math1<Sign>, true},
        {"power", 2, Power, true},
        {"sqrt", 1, Sqrt, true},
        {"ora_r15", 1, R15, true},
        {"ora_add", 2, AddFn<1>, true},
        {"ora_sub", 2, AddFn<-1>, true},
        {"remainder", 2, Remainder, true},
        {"bitand", 2, BitAnd, true},
    };
    InstallAll(engine, c, std::begin(builtins), std::end(builtins));
}

}  // namespace db::oracle
