// NUMBER's decimal operations on doubles: results that have an exact decimal of up to 15 digits
// are that decimal; a quotient without one keeps the double's precision.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/rtl/decimal15.h"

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
    EXPECT_EQ(rtl::Div15(1, 3), 1.0 / 3.0);
    EXPECT_EQ(rtl::Round15(rtl::Div15(2, 3)), 0.666666666666667);
    EXPECT_TRUE(std::isinf(rtl::Div15(1, 0)));
    EXPECT_EQ(rtl::Div15(0, 5), 0);
}

}  // namespace
