// Built-ins of aggregates and windows: SUM and AVG at 15 significant digits, the spread
// aggregates, the one row of a scalar subquery, LISTAGG, KEEP (DENSE_RANK FIRST|LAST), the
// WITHIN GROUP aggregates, and the order keys of RANGE frames over decimals and dates.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "platform/db/oracle/builtins.h"
#include "platform/rtl/decimal15.h"

namespace db::oracle {

namespace {

// SUM and AVG keep their running total at 15 significant digits after each row, so 0.1, 0.2 and
// -0.3 add up to 0 and not to 5.55e-17; whole numbers add as integers while they fit.
struct Total {
    int64_t n = 0;
    int64_t whole = 0;
    double real = 0;
    bool isReal = false;
};
// A row's value added (Sign 1), or taken away again as it leaves a sliding window (Sign -1).
template <int Sign>
void TotalAdd(Call& ctx, Total& t, const Value* argv, int) {
    const Value& v = argv[0];
    if (IsNull(v)) return;
    t.n += Sign;
    if (!t.isReal && v.kind == StorageKind::Integer) {
        int64_t r = 0;
        if (!__builtin_add_overflow(t.whole, Sign * v.i, &r)) { t.whole = r; return; }
    }
    if (!t.isReal) { t.real = static_cast<double>(t.whole); t.isReal = true; }
    double x = v.kind == StorageKind::Text ? Number(ctx, v) : v.AsDouble();
    t.real = rtl::Add15(t.real, Sign * x);
    if (!std::isfinite(t.real)) throw Failure{"ORA-01426: numeric overflow"};
}
template <bool Avg>
void TotalValue(Call& ctx, const Total* t) {
    if (!t || t->n == 0) { ctx.ResultNull(); return; }
    if (Avg) ctx.ResultFloat(rtl::Div15(t->isReal ? t->real : static_cast<double>(t->whole), static_cast<double>(t->n)));
    else if (t->isReal) ctx.ResultFloat(t->real);
    else ctx.ResultInt(t->whole);
}

// VARIANCE, STDDEV and their _POP and _SAMP forms: a running mean and sum of squared deviations
// (Welford's, in extended precision, undone row by row for a sliding window), rounded to 15 digits
// at the end. VARIANCE and STDDEV are 0 for one row where the _SAMP forms are NULL.
struct Spread {
    int64_t n = 0;
    long double mean = 0, m2 = 0;
};
template <int Sign>
void SpreadAdd(Call& ctx, Spread& state, const Value* argv, int) {
    const Value& v = argv[0];
    if (IsNull(v)) return;
    Spread* s = &state;
    long double x = Number(ctx, v);
    if (Sign > 0) {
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
}
enum class SpreadKind { Oracle, Pop, Samp };
template <SpreadKind Kind, bool Root>
void SpreadValue(Call& ctx, const Spread* s) {
    if (!s || s->n == 0 || (Kind == SpreadKind::Samp && s->n == 1)) { ctx.ResultNull(); return; }
    long double var = Kind == SpreadKind::Pop ? s->m2 / static_cast<long double>(s->n)
                      : s->n == 1             ? 0.0L
                                              : s->m2 / static_cast<long double>(s->n - 1);
    ResultNumber(ctx, rtl::Round15(static_cast<double>(Root ? std::sqrt(var) : var)));
}

// ora_one(v): the one row of a scalar subquery; a second row is ORA-01427.
struct One {
    int64_t rows = 0;
    OwnedValue value;
};
void OneStep(Call&, One& o, const Value* argv, int) {
    if (++o.rows > 1) throw Failure{"ORA-01427: single-row subquery returns more than one row"};
    o.value = OwnedValue(argv[0]);
}
void OneValue(Call& ctx, const One* o) {
    if (!o || o->rows == 0) { ctx.ResultNull(); return; }
    ctx.Result(*o->value);
}

// Keys compared as the engine orders them: NULL after everything, numbers by value, else as text.
int CompareKeys(const Value& a, const Value& b) {
    bool na = IsNull(a), nb = IsNull(b);
    if (na || nb) return na == nb ? 0 : na ? 1 : -1;
    if (IsNumber(a) && IsNumber(b)) {
        double x = a.AsDouble(), y = b.AsDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    std::string x = RawText(a), y = RawText(b);
    return x.compare(y);
}
const Value& At(const Value* keys, size_t k) { return keys[k]; }
const Value& At(const OwnedValue* keys, size_t k) { return *keys[k]; }

// ora_listagg(value, separator, directions, keys...): LISTAGG ... WITHIN GROUP (ORDER BY keys),
// directions one 'A' or 'D' per key; NULL values are left out, NULL keys sort last ascending.
struct ListAggRow {
    std::string value;
    std::vector<OwnedValue> keys;
};
struct ListAggState {
    bool made = false;  // the separator and directions read from the group's first row
    std::vector<ListAggRow> rows;
    std::string separator, dirs;
};
void ListAggStep(Call& ctx, ListAggState& st, const Value* argv, int argc) {
    if (!st.made) {
        st.separator = RawText(argv[1]);
        st.dirs = RawText(argv[2]);
        st.made = true;
    }
    if (IsNull(argv[0])) return;
    ListAggRow row;
    row.value = Text(ctx, argv[0]);
    for (int i = 3; i < argc; ++i) row.keys.emplace_back(argv[i]);
    st.rows.push_back(std::move(row));
}
// The list of the rows so far, sorted by their keys; the rows stay as they came (a window's
// frame drops its oldest row first). No rows at all give NULL.
void ListAggResult(Call& ctx, const ListAggState* state) {
    if (!state) { ctx.ResultNull(); return; }
    const ListAggState& st = *state;
    std::vector<const ListAggRow*> rows;
    for (const auto& r : st.rows) rows.push_back(&r);
    const std::string& dirs = st.dirs;
    std::stable_sort(rows.begin(), rows.end(), [&dirs](const ListAggRow* a, const ListAggRow* b) {
        for (size_t k = 0; k < a->keys.size() && k < b->keys.size(); ++k) {
            int c = CompareKeys(*a->keys[k], *b->keys[k]);
            if (k < dirs.size() && dirs[k] == 'D') c = -c;
            if (c) return c < 0;
        }
        return false;
    });
    if (rows.empty()) { ctx.ResultNull(); return; }
    std::string out;
    for (size_t i = 0; i < rows.size(); ++i) out += (i ? st.separator : "") + rows[i]->value;
    ResultText(ctx, out);
}
void ListAggInverse(Call&, ListAggState& st, const Value* argv, int) {
    if (IsNull(argv[0]) || st.rows.empty()) return;
    st.rows.erase(st.rows.begin());
}

// Two rows' keys in a sort order: sorts[at + 2k] is key k's direction ('A' or 'D'), the next letter
// where its NULLs sort ('F' or 'L').
template <class A, class B>
int CompareOrdered(const A* a, const B* b, size_t n, const std::string& sorts, size_t at) {
    for (size_t k = 0; k < n; ++k) {
        bool desc = at + 2 * k < sorts.size() && sorts[at + 2 * k] == 'D';
        bool nullsFirst = at + 2 * k + 1 < sorts.size() && sorts[at + 2 * k + 1] == 'F';
        const Value& x = At(a, k);
        const Value& y = At(b, k);
        bool na = IsNull(x), nb = IsNull(y);
        int c;
        if (na || nb) c = na == nb ? 0 : (na == nullsFirst ? -1 : 1);
        else c = desc ? -CompareKeys(x, y) : CompareKeys(x, y);
        if (c) return c;
    }
    return 0;
}

// ora_keep(function, value, keyOrder, keys...): MIN, MAX, SUM, AVG or COUNT of the values of the rows
// that sort first ('F') or last ('L') by the keys: AGG(value) KEEP (DENSE_RANK FIRST|LAST ORDER BY
// keys). keyOrder is that letter, then per key 'A' or 'D' and where its NULLs sort, 'F' or 'L'.
struct KeepState {
    bool made = false;
    std::vector<OwnedValue> best, values;
    std::string fn, keyOrder;
};
void KeepStep(Call&, KeepState& st, const Value* argv, int argc) {
    if (!st.made) {
        st.fn = RawText(argv[0]);
        st.keyOrder = RawText(argv[2]);
        st.made = true;
    }
    int c = st.best.empty() && st.values.empty() ? -2 : CompareOrdered(argv + 3, st.best.data(), st.best.size(), st.keyOrder, 1);
    if (c != -2 && !st.keyOrder.empty() && st.keyOrder[0] == 'L') c = -c;
    if (c > 0) return;
    if (c != 0) {
        st.best.clear();
        st.values.clear();
        for (int i = 3; i < argc; ++i) st.best.emplace_back(argv[i]);
    }
    st.values.emplace_back(argv[1]);
}
// No rows at all give NULL (the text writes COUNT's 0 around it).
void KeepResult(Call& ctx, const KeepState* state) {
    if (!state) { ctx.ResultNull(); return; }
    const KeepState& st = *state;
    const std::string& fn = st.fn;
    const Value* pick = nullptr;
    int64_t n = 0, whole = 0;
    double real = 0;
    bool isReal = false;
    for (const auto& owned : st.values) {
        const Value& v = *owned;
        if (IsNull(v)) continue;
        ++n;
        if (fn == "MIN" || fn == "MAX") {
            int c = pick ? CompareKeys(v, *pick) : 0;
            if (!pick || (fn == "MIN" ? c < 0 : c > 0)) pick = &v;
            continue;
        }
        if (fn == "COUNT") continue;
        if (!isReal && v.kind == StorageKind::Integer) {
            int64_t r = 0;
            if (!__builtin_add_overflow(whole, v.i, &r)) { whole = r; continue; }
        }
        if (!isReal) { real = static_cast<double>(whole); isReal = true; }
        real = rtl::Add15(real, v.kind == StorageKind::Text ? Number(ctx, v) : v.AsDouble());
    }
    if (fn == "COUNT") { ctx.ResultInt(n); return; }
    if (n == 0) { ctx.ResultNull(); return; }
    if (fn == "MIN" || fn == "MAX") { ctx.Result(*pick); return; }
    if (fn == "AVG") ctx.ResultFloat(rtl::Round15((isReal ? real : static_cast<double>(whole)) / static_cast<double>(n)));
    else if (isReal) ctx.ResultFloat(real);
    else ctx.ResultInt(whole);
}
// KEEP ... OVER takes only a partition (the dialect refuses an order or a frame there), so the
// frame is the whole partition and no row ever leaves it.
void KeepInverse(Call&, KeepState&, const Value*, int) {}

// ora_within(kind, sorts, arguments..., keys...): the aggregates read WITHIN GROUP (ORDER BY keys),
// `sorts` two letters per key as in CompareOrdered. PERCENTILE_CONT (PERCENTILE_CONT_DATE over dates)
// and PERCENTILE_DISC of the one fraction over the one key, NULL keys left out; or where a row with
// the arguments as its keys would stand among the group's rows: RANK, DENSE_RANK, PERCENT_RANK,
// CUME_DIST. No rows at all give NULL: the text writes a hypothetical rank's value for an empty group.
struct WithinState {
    bool made = false;
    std::string kind, sorts;
    bool percentile = false, sorted = false;
    std::vector<OwnedValue> arguments;
    std::vector<std::vector<OwnedValue>> rows;
};
void WithinStep(Call&, WithinState& st, const Value* argv, int argc) {
    size_t keys = argc > 1 ? RawText(argv[1]).size() / 2 : 0;
    if (keys == 0 || static_cast<size_t>(argc) < 2 + 2 * keys) throw Failure{"ORA-00909: invalid number of arguments"};
    size_t at = static_cast<size_t>(argc) - keys;
    if (!st.made) {
        st.kind = RawText(argv[0]);
        st.sorts = RawText(argv[1]);
        st.percentile = st.kind.rfind("PERCENTILE", 0) == 0;
        for (size_t i = 2; i < at; ++i) st.arguments.emplace_back(argv[i]);
        st.made = true;
    }
    if (st.percentile && IsNull(argv[at])) return;  // a percentile skips NULL keys
    std::vector<OwnedValue> row;
    for (size_t i = at; i < static_cast<size_t>(argc); ++i) row.emplace_back(argv[i]);
    st.rows.push_back(std::move(row));
    st.sorted = false;
}
void WithinResult(Call& ctx, const WithinState* state) {
    if (!state) { ctx.ResultNull(); return; }
    WithinState& st = const_cast<WithinState&>(*state);  // sorted once, on the first value asked
    const std::string& sorts = st.sorts;
    size_t keys = sorts.size() / 2;
    if (!st.sorted) {
        std::stable_sort(st.rows.begin(), st.rows.end(), [&sorts, keys](const auto& a, const auto& b) {
            return CompareOrdered(a.data(), b.data(), keys, sorts, 0) < 0;
        });
        st.sorted = true;
    }
    const double n = static_cast<double>(st.rows.size());
    {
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
            if (st.kind == "RANK") ctx.ResultInt(static_cast<int64_t>(before) + 1);
            else if (st.kind == "DENSE_RANK") ctx.ResultInt(static_cast<int64_t>(distinct) + 1);
            else if (st.kind == "PERCENT_RANK") ResultNumber(ctx, n == 0 ? 0 : rtl::Round15(static_cast<double>(before) / n));
            else ResultNumber(ctx, rtl::Round15(static_cast<double>(before + level + 1) / (n + 1)));
            return;
        }
        if (IsNull(*st.arguments[0])) { ctx.ResultNull(); return; }
        double p = Number(ctx, *st.arguments[0]);
        if (p < 0 || p > 1) throw Failure{"ORA-30493: The percentile value should be a number between 0 and 1."};
        size_t count = st.rows.size();
        if (count == 0) { ctx.ResultNull(); return; }
        auto key = [&st](size_t i) -> const Value& { return *st.rows[i][0]; };
        if (st.kind == "PERCENTILE_DISC") {
            // the first value whose cumulative share reaches the fraction
            double at = std::ceil(rtl::Round15(p * n));
            size_t i = at < 1 ? 0 : static_cast<size_t>(at) - 1;
            ctx.Result(key(std::min(i, count - 1)));
            return;
        }
        // PERCENTILE_CONT: between the rows around 1 + p * (n - 1), in proportion; dates on their
        // continuous scale, to the whole second
        bool date = st.kind == "PERCENTILE_CONT_DATE";
        auto value = [&](size_t i) { return date ? DayNumber(ctx, key(i), Nls(ctx).dateFormat) : Number(ctx, key(i)); };
        double row = rtl::Add15(1, rtl::Mul15(p, n - 1));
        double below = std::floor(row), above = std::ceil(row);
        double lo = value(static_cast<size_t>(below) - 1);
        double hi = below == above ? lo : value(static_cast<size_t>(above) - 1);
        double r = below == above ? lo
                   : date        ? lo + (row - below) * (hi - lo)
                                 : rtl::Add15(rtl::Mul15(rtl::Sub15(above, row), lo), rtl::Mul15(rtl::Sub15(row, below), hi));
        if (date) ctx.ResultFloat(WholeSeconds(r));
        else ResultNumber(ctx, r);
    }
}
// A percentile's OVER takes only a partition (as KEEP's): no row ever leaves the frame.
void WithinInverse(Call&, WithinState&, const Value*, int) {}

// ora_frame_num(x, places): a number as a whole count of 10^-places, the order key of a RANGE
// frame whose offsets the text scaled alike: 0.8 - 0.1 meets 0.7 exactly.
void FrameNum(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    ResultNumber(ctx, rtl::Round15(Number(ctx, argv[0]) * std::pow(10.0, static_cast<int>(argv[1].AsInt()))));
}

// ora_frame_key(date): the date as whole seconds on the continuous scale, where a RANGE frame's
// DAY TO SECOND offsets are exact whole numbers. ora_frame_key(date, months, months): the date as
// (month, second in the month), where n months are n * kMonthKey; a date whose day the frame's
// bound month lacks is ORA-01839, as Oracle's date - INTERVAL 'n' MONTH.
void FrameKey(Call& ctx, const Value* argv, int argc) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    double day = DayNumber(ctx, argv[0], Nls(ctx).dateFormat);
    int64_t seconds = std::llround(day * 86400.0);
    if (argc == 1) { ctx.ResultInt(seconds); return; }
    rtl::DateParts p = rtl::DecodeDate(DateFromEngine(day));
    int64_t inDay = seconds - std::llround(std::floor(day) * 86400.0);
    for (int i = 1; i < argc; ++i) {
        if (IsNull(argv[i])) continue;
        int64_t total = p.year * 12LL + (p.month - 1) + argv[i].AsInt();
        int year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
        if (year > 9999 || year < -4712) InDateRange(year > 0 ? 1e300 : -1e300);
        if (p.day > rtl::DaysInMonth(year, static_cast<int>(total - year * 12LL) + 1))
            throw Failure{"ORA-01839: date not valid for month specified"};
    }
    ctx.ResultInt((p.year * 12LL + (p.month - 1)) * dialect::kMonthKey + (p.day - 1) * 86400LL + inDay);
}

}  // namespace

void InstallAggregateBuiltins(Engine& engine, Connection& c) {
    static const Builtin builtins[] = {
        {"ora_frame_key", 1, FrameKey, true},
        {"ora_frame_num", 2, FrameNum, true},
        {"ora_frame_key", 3, FrameKey, true},
    };
    InstallAll(engine, c, std::begin(builtins), std::end(builtins));
    std::vector<AggregateSpec> aggregates = {
        AggregateOf<Total, TotalAdd<1>, TotalAdd<-1>, TotalValue<false>>("ora_sum", 1, &c),
        AggregateOf<Total, TotalAdd<1>, TotalAdd<-1>, TotalValue<true>>("ora_avg", 1, &c),
        AggregateOf<Spread, SpreadAdd<1>, SpreadAdd<-1>, SpreadValue<SpreadKind::Oracle, false>>("variance", 1, &c),
        AggregateOf<Spread, SpreadAdd<1>, SpreadAdd<-1>, SpreadValue<SpreadKind::Oracle, true>>("stddev", 1, &c),
        AggregateOf<Spread, SpreadAdd<1>, SpreadAdd<-1>, SpreadValue<SpreadKind::Pop, false>>("var_pop", 1, &c),
        AggregateOf<Spread, SpreadAdd<1>, SpreadAdd<-1>, SpreadValue<SpreadKind::Pop, true>>("stddev_pop", 1, &c),
        AggregateOf<Spread, SpreadAdd<1>, SpreadAdd<-1>, SpreadValue<SpreadKind::Samp, false>>("var_samp", 1, &c),
        AggregateOf<Spread, SpreadAdd<1>, SpreadAdd<-1>, SpreadValue<SpreadKind::Samp, true>>("stddev_samp", 1, &c),
        AggregateOf<ListAggState, ListAggStep, ListAggInverse, ListAggResult>("ora_listagg", -1, &c),
        AggregateOf<KeepState, KeepStep, KeepInverse, KeepResult>("ora_keep", -1, &c),
        AggregateOf<WithinState, WithinStep, WithinInverse, WithinResult>("ora_within", -1, &c),
        AggregateOf<One, OneStep, nullptr, OneValue>("ora_one", 1, &c),
    };
    for (const auto& a : aggregates) engine.CreateAggregate(a);
}

}  // namespace db::oracle
