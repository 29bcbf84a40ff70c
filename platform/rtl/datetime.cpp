// Calendar arithmetic on day numbers from 1899-12-30 (proleptic Gregorian, any sign).
#include "platform/rtl/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/rtl/exception.h"

namespace rtl {
namespace {

// Days from 1970-01-01 for a civil date (H. Hinnant's algorithm), any year.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is shifted to start in March, so January and February count with the year before
    // and the leap day falls last.
    y -= m <= 2;
    // This is floor division for negative years: y = -1 gives era -1 and yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The result is the day of the shifted year: March 1 gives (153*0+2)/5+0 = 0, and January 1
    // gives (153*10+2)/5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // yoe/4 - yoe/100 adds the leap days so far in this 400-year era of 146097 days.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateParts CivilFromDays(int64_t z) {
    z += 719468;
    // This floors the era for negative day counts, as DaysFromCivil does.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap-day corrections are removed before dividing by 365, giving the year of the era, 0
    // to 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March (0), so it is mapped back to months numbered from January.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February move forward to the next civil year, undoing the shift in
    // DaysFromCivil.
    return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 as a day number from 1899-12-30

// Stays empty until SetLocalClock installs one; while empty, Now reads the system clock.
ClockFn& LocalClock() {
    static ClockFn clock;
    return clock;
}

}  // namespace

// Gregorian rule: 1900 is not a leap year, 2000 is.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gives 0, so IsValidDate rejects any day in it.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

TDateTime EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) throw EConvertError("Data inválida");
    // For example, EncodeDate(1970, 1, 1) gives DaysFromCivil 0 + 25569 = 25569.
    return static_cast<TDateTime>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                                  kEpochOffset);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        throw EConvertError("Hora inválida");
    // This is the fraction of a day: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    return (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / 86400000.0;
}

TDateTime DateOf(TDateTime value) { return std::trunc(value); }

// fabs keeps the time positive for negative values: -1.25 gives -1.25 - (-1) = -0.25, read as
// 0.25.
double TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

TDateTime ComposeDateTime(TDateTime date, double time) {
    const double d = std::trunc(date);
    // For a negative date the time is subtracted: date -1 with time 0.25 gives -1.25.
    return d < 0 ? d - time : d + time;
}

namespace {
// Day numbers beyond any calendar the runtime prints (and NaN) decode as the zero date: their
// conversion to an integer would be undefined.
bool Decodable(TDateTime value) { return std::isfinite(value) && std::fabs(value) < 1e12; }
}  // namespace

DateParts DecodeDate(TDateTime value) {
    // Values that cannot be decoded return the default parts, 1899-12-30.
    if (!Decodable(value)) return DateParts{};
    // A time just below midnight that rounds up to the next millisecond belongs to the next day.
    int64_t ms = std::llround(TimeOf(value) * 86400000.0);
    int64_t day = static_cast<int64_t>(std::trunc(value));
    // For example, 0.99999999999 rounds to 86400000 ms, so the day becomes 1 instead of 0.
    if (ms >= 86400000) day += value < 0 ? -1 : 1;
    return CivilFromDays(day - kEpochOffset);
}

TimeParts DecodeTime(TDateTime value) {
    if (!Decodable(value)) return TimeParts{};
    int64_t ms = std::llround(TimeOf(value) * 86400000.0);
    // Matching DecodeDate's move to the next day, such a time reads as 00:00:00.000.
    if (ms >= 86400000) ms = 0;
    TimeParts t;
    t.msec = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.second = static_cast<int>(ms % 60);
    ms /= 60;
    t.minute = static_cast<int>(ms % 60);
    t.hour = static_cast<int>(ms / 60);
    return t;
}

TDateTime IncMonth(TDateTime value, int months) {
    DateParts d = DecodeDate(value);
    // Months are counted from year 0: 2024-01-31 plus 1 gives 24289, which is year 2024, month 2,
    // with the day clamped to 29.
    int total = d.year * 12 + (d.month - 1) + months;
    int year = total / 12;
    int month = total % 12 + 1;
    int day = d.day > DaysInMonth(year, month) ? DaysInMonth(year, month) : d.day;
    // The time of day is carried over unchanged.
    return ComposeDateTime(EncodeDate(year, month, day), TimeOf(value));
}

TDateTime StartOfTheMonth(TDateTime value) {
    DateParts d = DecodeDate(value);
    // The time is dropped, so the result is midnight.
    return EncodeDate(d.year, d.month, 1);
}

TDateTime EndOfTheMonth(TDateTime value) {
    DateParts d = DecodeDate(value);
    return ComposeDateTime(EncodeDate(d.year, d.month, DaysInMonth(d.year, d.month)),
                           EncodeTime(23, 59, 59, 999));
}

int DayOfWeek(TDateTime value) {
    // 1899-12-30 was a Saturday (7).
    if (!Decodable(value)) return 7;
    int64_t day = static_cast<int64_t>(std::floor(DateOf(value)));
    // C++ % keeps the dividend's sign, so adding 7 brings it into 0..6. Day 1 gives 1 (Sunday),
    // and day -1 gives 6 (Friday).
    int64_t r = ((day % 7) + 7) % 7;  // 0 = Saturday
    return static_cast<int>(r == 0 ? 7 : r);
}

void SetLocalClock(ClockFn clock) { LocalClock() = std::move(clock); }

TDateTime Now() {
    // An installed test clock takes the place of the system clock entirely.
    if (LocalClock()) return LocalClock()();
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm_year counts from 1900 and tm_mon from 0, hence the corrections.
    return ComposeDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                           EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(ms)));
}

int FullYear(int year) {
    // Negative years and years of three or more digits are returned unchanged.
    if (year < 0 || year >= 100) return year;
    const int now = DecodeDate(Now()).year, first = now - 50;
    int full = first - first % 100 + year;
    // In 2026 the window starts at 1976: 99 gives 1999 and stays, 75 gives 1975, which is below
    // 1976, so it becomes 2075.
    if (full < first) full += 100;
    return full;
}

}  // namespace rtl
