// NUMBER's decimal operations on doubles: results that have an exact decimal of up to 15 digits
// are that decimal; a quotient without one keeps the double's precision.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/decimal15.h"
#include "platform/rtl/formats.h"

namespace {

TEST(Decimal15, ExactDecimalsComeOutExact) {
    struct Case { double got, want; const char* what; };
    const Case cases[] = {
        {rtl::Add15(0.1, 0.2), 0.3, "0.1 + 0.2"},
        {rtl::Add15(rtl::Add15(0.1, 0.2), -0.3), 0, "0.1 + 0.2 - 0.3"},
        {rtl::Mul15(3, 1.1), 3.3, "3 * 1.1"},
        {rtl::Div15(0.3, 0.1), 3, "0.3 / 0.1"},
        {rtl::Div15(2.01, 2), 1.005, "2.01 / 2"},
        {rtl::Div15(-7.5, 2.5), -3, "-7.5 / 2.5"},
        {rtl::Mul15(rtl::Div15(10, 3), 3), 10, "10 / 3 * 3"},
        {rtl::Mul15(rtl::Div15(1, 3), 3), 1, "1 / 3 * 3"},
        {rtl::Mul15(rtl::Div15(12.5, 37.5), 100), 33.3333333333333, "a percentage of a third"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(Decimal15, AQuotientWithoutAnExactDecimalKeepsItsPrecision) {
    EXPECT_NE(rtl::Div15(1, 3), 0.333333333333333);
    // its 15-digit neighbour times the divisor is within 15 digits of the dividend, yet not it
    EXPECT_EQ(rtl::Div15(172, 3), 172.0 / 3.0);
    EXPECT_EQ(rtl::Div15(-0.2, 3), -0.2 / 3.0);
    EXPECT_EQ(rtl::Div15(1, 3), 1.0 / 3.0);
    EXPECT_EQ(rtl::Round15(rtl::Div15(2, 3)), 0.666666666666667);
    EXPECT_TRUE(std::isinf(rtl::Div15(1, 0)));
    EXPECT_EQ(rtl::Div15(0, 5), 0);
}

// Sums of thirds: neither a sum nor a running total cuts them to 15 digits, so terms whose exact
// average is a half print rounded away from zero, and a long run of cents beside them stays exact.
TEST(Decimal15, ThirdsSumWithoutLosingTheirDigits) {
    EXPECT_EQ(rtl::Add15(rtl::Div15(1, 3), rtl::Div15(1, 3)), 1.0 / 3.0 + 1.0 / 3.0);
    EXPECT_EQ(rtl::Add15(0.1, 0.2), 0.3);
    const double terms[] = {43.5, 28, 43, 42, rtl::Div15(172, 3), 42.5, rtl::Div15(172, 3), rtl::Div15(175, 3)};
    double chained = 0;
    rtl::Sum15 total;
    for (double t : terms) {
        chained = rtl::Add15(chained, t);
        total.Add(t);
    }
    EXPECT_EQ(rtl::FormatFloat("#,0", rtl::Div15(chained, 8)), "47");
    EXPECT_EQ(rtl::FormatFloat("#,0", rtl::Div15(total.Value(), 8)), "47");
    rtl::Sum15 cents;
    cents.Add(rtl::Div15(1, 3));
    for (int i = 0; i < 100000; ++i) cents.Add(0.01);
    cents.Add(rtl::Div15(2, 3));
    cents.Add(-1);
    EXPECT_EQ(cents.Value(), 1000.0);
}

}  // namespace
