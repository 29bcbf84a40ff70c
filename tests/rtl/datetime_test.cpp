// Day numbers, calendar arithmetic and the basic conversions of the runtime.
#include <gtest/gtest.h>

#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

using namespace rtl;

// Day 0 is 1899-12-30, so 1900-01-01 is day 2 and earlier dates are negative. Each case checks the
// encoding and the round trip back through DecodeDate.
TEST(DateTime, DayNumbersAroundTheEpoch) {
    struct Case { int y, m, d; double day; } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1800, 1, 1, -36522},
        {2000, 2, 29, 36585}, {2026, 12, 15, 46371},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.day) << c.y << "-" << c.m << "-" << c.d;
        DateParts p = DecodeDate(c.day);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.m);
        EXPECT_EQ(p.day, c.d);
    }
}

// The time is taken from the magnitude of the fraction. 1899-12-29 is -1 and 06:00 is 0.25, giving
// -1.25, which decodes to day 29 at 6 o'clock.
TEST(DateTime, NegativeValuesKeepTimeOfDay) {
    TDateTime v = ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0));
    EXPECT_DOUBLE_EQ(v, -1.25);
    EXPECT_EQ(DecodeDate(v).day, 29);
    EXPECT_EQ(DecodeTime(v).hour, 6);
}

// A day past the target month's end becomes that month's last day: 31 January plus one month is 29
// February in 2024 and 28 February in 2023.
TEST(DateTime, IncMonthClampsTheDay) {
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2023, 1, 31), 1), EncodeDate(2023, 2, 28));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 15), -3), EncodeDate(2023, 12, 15));
    EXPECT_EQ(DateOf(EndOfTheMonth(EncodeDate(2024, 2, 10))), EncodeDate(2024, 2, 29));
}

// 2023 is not a leap year and April has 30 days, so both the encoder and the parser refuse these
// dates.
TEST(DateTime, InvalidDateIsAConvertError) {
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(StrToDateTime("31/04/2024"), EConvertError);
}

// Text uses a comma decimal separator and dd/mm/yyyy, so "12.75" fails to convert. A Null converts
// to an empty string but not to an integer.
TEST(Variant, TextFormsUseTheLocaleSettings) {
    EXPECT_EQ(Variant(1234.5).ToString(), "1234,5");
    EXPECT_EQ(Variant(5.0).ToString(), "5");
    EXPECT_EQ(Variant::FromDate(EncodeDate(2024, 3, 1)).ToString(), "01/03/2024");
    EXPECT_EQ(Variant::FromDate(EncodeDate(2024, 3, 1) + EncodeTime(13, 5, 0, 0)).ToString(),
              "01/03/2024 13:05:00");
    EXPECT_DOUBLE_EQ(Variant("12,75").ToDouble(), 12.75);
    EXPECT_THROW(Variant("12.75").ToDouble(), EConvertError);
    EXPECT_THROW(Variant::Null().ToInt(), EConvertError);
    EXPECT_EQ(Variant::Null().ToString(), "");
}
