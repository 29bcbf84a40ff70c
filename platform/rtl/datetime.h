// TDateTime: a day number counted from 1899-12-30, the fraction being the time of day.
// Negative values keep the sign on the day part only: -1.25 is 1899-12-29 06:00.
#pragma once

#include <cstdint>
#include <functional>

namespace rtl {

using TDateTime = double;

struct DateParts {
    int year = 1899, month = 12, day = 30;
};
struct TimeParts {
    int hour = 0, minute = 0, second = 0, msec = 0;
};

bool IsValidDate(int year, int month, int day);
// Throws EConvertError for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);

// Whole-day part and time-of-day part as the runtime reads them (sign-aware).
TDateTime DateOf(TDateTime value);
double TimeOf(TDateTime value);
// Joins a date and a time of day back into one value (the inverse of DateOf/TimeOf).
TDateTime ComposeDateTime(TDateTime date, double time);

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// Adds months, clamping the day to the target month's length (31/01 + 1 = 28/02 or 29/02).
TDateTime IncMonth(TDateTime value, int months);
TDateTime StartOfTheMonth(TDateTime value);
TDateTime EndOfTheMonth(TDateTime value);  // last day of the month at 23:59:59.999
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

// The local computer's clock; tests may replace it.
TDateTime Now();
using ClockFn = std::function<TDateTime()>;
void SetLocalClock(ClockFn clock);  // an empty function restores the system clock
// A year typed with one or two digits, placed in the hundred years from the local clock's year
// minus 50 to its year plus 49 (in 2026, 99 is 1999 and 75 is 2075); other years stay as they are.
int FullYear(int year);

}  // namespace rtl
