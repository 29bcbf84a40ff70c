// Built-ins of dates: a DATE's range, the continuous scale its arithmetic goes through, date plus
// days and date minus date, TRUNC and ROUND by a format, ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN,
// NEXT_DAY and EXTRACT.
#include <cctype>
#include <cmath>
#include <iterator>

#include "platform/rtl/decimal15.h"

#include "platform/db/oracle/builtins.h"

namespace db::oracle {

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
    // half a unit later, counted on the engine's scale, where a day's hours run upwards
    auto later = [d](double days) { return DateFromEngine(DateToEngine(d) + days); };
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
    if (f == "D" || f == "DY" || f == "DAY" || f == "IW" || f == "WW" || f == "W") return TruncDate(later(3.5), f);
    if (f == "HH" || f == "HH24" || f == "HH12") return TruncDate(later(0.5 / 24), f);
    if (f == "MI") return TruncDate(later(0.5 / 1440), f);
    if (f == "DD" || f == "DDD" || f == "J") return std::floor(DateToEngine(d) + 0.5);
    return start;
}

// A DATE ends with 31/12/9999 23:59:59 and starts at 01/01/4712 BC (both whole days, so the same
// on the engine's scale and a TDateTime's).
double InDateRange(double dayNumber) {
    static const double last = rtl::EncodeDate(9999, 12, 31) + 1;
    static const double first = -2415019.0;
    if (!(dayNumber < last) || dayNumber < first) throw Failure{"ORA-01841: (full) year must be between -4713 and +9999, and not be 0"};
    return dayNumber;
}

void AddMonths(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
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
    ResultDate(ctx, InDateRange(r));
}

void LastDay(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0])) { ctx.ResultNull(); return; }
    rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
    rtl::DateParts p = rtl::DecodeDate(d);
    ResultDate(ctx, rtl::ComposeDateTime(rtl::EncodeDate(p.year, p.month, rtl::DaysInMonth(p.year, p.month)), rtl::TimeOf(d)));
}

double WholeSeconds(double dayNumber) {
    double day = std::floor(dayNumber);
    double time = std::round((dayNumber - day) * 86400.0) / 86400.0;
    return day + time;
}

void DateAdd(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    double d = DayNumber(ctx, argv[0], Nls(ctx).dateFormat);
    double n = Number(ctx, argv[1]);
    // a residue of the sum is visible in the hours of a day before 30/12/1899 only
    double r = d + n;
    ctx.ResultFloat(InDateRange(d >= 0 && r >= 0 ? r : WholeSeconds(r)));
}

void DateDiff(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    const std::string& f = Nls(ctx).dateFormat;
    // dates hold whole seconds: the difference is a count of seconds, read as a decimal of days
    double seconds = std::round((DayNumber(ctx, argv[0], f) - DayNumber(ctx, argv[1], f)) * 86400.0);
    ResultNumber(ctx, rtl::Round15(seconds / 86400.0));
}

// EXTRACT(YEAR|MONTH|DAY FROM date): a DATE has no time zone fields, and its time of day is
// extracted only from timestamps.
void Extract(Call& ctx, const Value* argv, int) {
    std::string field = RawText(argv[0]);
    if (field != "YEAR" && field != "MONTH" && field != "DAY")
        throw Failure{"ORA-30076: invalid extract field for extract source"};
    if (IsNull(argv[1])) { ctx.ResultNull(); return; }
    rtl::DateParts p = rtl::DecodeDate(DateValue(ctx, argv[1], Nls(ctx).dateFormat));
    ctx.ResultInt(field == "YEAR" ? p.year : field == "MONTH" ? p.month : p.day);
}

// MONTHS_BETWEEN(d1, d2): whole months when the days of the month agree or both are the last
// day; otherwise the rest counts in 31-day months, time of day included.
void MonthsBetween(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    const std::string& f = Nls(ctx).dateFormat;
    rtl::TDateTime a = DateValue(ctx, argv[0], f), b = DateValue(ctx, argv[1], f);
    rtl::DateParts p = rtl::DecodeDate(a), q = rtl::DecodeDate(b);
    double months = (p.year - q.year) * 12.0 + (p.month - q.month);
    bool lastA = p.day == rtl::DaysInMonth(p.year, p.month), lastB = q.day == rtl::DaysInMonth(q.year, q.month);
    if (p.day != q.day && !(lastA && lastB))
        months += ((p.day + rtl::TimeOf(a)) - (q.day + rtl::TimeOf(b))) / 31.0;
    ResultNumber(ctx, months);
}

// NEXT_DAY(date, day name): the first later date on that day of the week, time of day kept.
void NextDay(Call& ctx, const Value* argv, int) {
    if (IsNull(argv[0]) || IsNull(argv[1])) { ctx.ResultNull(); return; }
    rtl::TDateTime d = DateValue(ctx, argv[0], Nls(ctx).dateFormat);
    int want = DayOfWeekNamed(RawText(argv[1]));
    if (!want) throw Failure{"ORA-01846: not a valid day of the week"};
    int ahead = (want - rtl::DayOfWeek(d) + 7) % 7;
    ctx.ResultFloat(InDateRange(DateToEngine(d) + (ahead == 0 ? 7 : ahead)));
}

void InstallDateBuiltins(Engine& engine, Connection& c) {
    static const Builtin builtins[] = {
        {"add_months", 2, AddMonths, true},
        {"last_day", 1, LastDay, true},
        {"ora_date_add", 2, DateAdd, true},
        {"ora_date_diff", 2, DateDiff, true},
        {"ora_extract", 2, Extract, true},
        {"months_between", 2, MonthsBetween, true},
        {"next_day", 2, NextDay, true},
    };
    InstallAll(engine, c, std::begin(builtins), std::end(builtins));
}

}  // namespace db::oracle
