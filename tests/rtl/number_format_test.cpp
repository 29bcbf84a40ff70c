// The runtime's number formatter against the plain string-building one, digit for digit: every
// mask the layouts and forms use and the table's masks, over halves at each decimal place,
// carries, signs, zeros, huge, tiny and random values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/rtl/formats.h"
#include "tests/rtl/format_float_reference.h"

namespace {

std::vector<std::string> Masks() {
    std::set<std::string> masks = {
        // the layouts' and forms' masks
        "#,0.00;-#,0.00", "#,0.000;-#,0.000", "#,0;-#,0", "##,#0.00", "#0", "##,#0.000", "#,0", "000000",
        "0.00", "#,##0.00", "R$ #,##0.00",
        // sections, literals, scientific and odd placements
        "#,##0.00;(#,##0.00);'zero'", "0.00;;'nada'", ";-0.0", "0.0;", "#.###", ".00", "#", "0", "00.##",
        "0.00E+00", "0.0E-0", "##0.0##E+000", "#E+0", "0.#####E-00", "'R$' #,##0.00 \"un\"", "000,000.0",
        "#,###,###,##0.0000000000", "0.000000000000000000", "#,##0.##;-#,##0.##;-", "x0y.0z",
    };
    // Long masks, and one whose every exponent is written: texts longer than a common figure's.
    std::string exponents = "0", literals = "#,##0.00 '";
    for (int i = 0; i < 45; ++i) {
        exponents += "E-";  // five for two
        literals += "texto ";
        if (i == 30) masks.insert(exponents);
    }
    masks.insert({exponents, literals + "'"});
    std::ifstream in(std::string(RELP_TEST_DATA) + "/format_float_cases.tsv");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line.rfind("--", 0) != 0) masks.insert(line.substr(0, line.find('\t')));
    return {masks.begin(), masks.end()};
}

std::vector<double> Values() {
    std::vector<double> v = {0.0,    -0.0,   0.5,     -0.5,   1.5,    2.5,    0.05,   0.005,   0.0005, 1.005,
                             2.675,  1.115,  0.125,   -0.125, 9.995,  99.995, 999.9995, 999999.9995,
                             0.0049, 0.0050, -0.0049, 1e15,   1e16,   123456789012345678.0, 1e21, 1e300,
                             -1e300, 1e-300, 5e-324,  1e-5,   -1e-7,  4.9999999999999996, 0.1 + 0.2,
                             1234.5, -1234.5, 1234567.891, 999.5, 0.9999999999999999, 1.7976931348623157e308,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    // Halves and near-halves at every decimal place, both signs.
    for (int places = 0; places <= 12; ++places) {
        double unit = std::pow(10.0, -places);
        for (double base : {0.0, 1.0, 7.0, 99.0, 12345.0}) {
            for (double h : {0.5, 0.49999, 0.50001, 0.95, 0.995}) {
                v.push_back(base + h * unit);
                v.push_back(-(base + h * unit));
            }
        }
    }
    // Money and weights as the listings print them, and nines that carry into a new digit.
    for (int k = -2000; k <= 2000; k += 7) v.push_back(k / 100.0), v.push_back(k / 1000.0 * 3.3);
    for (long long k : {1LL, 5LL, 99999LL, 123456789LL, 999999999999999LL, 1000000000000000LL})
        for (double scale : {1e4, 1e5})
            v.push_back(static_cast<double>(k) / scale), v.push_back(-static_cast<double>(k) / scale);
    v.insert(v.end(), {99999999999.9999, 100000000000.0, 1e11 - 1e-4, 0.0001, 0.00009999, 0.00015, 4503599627370495.5});
    for (int digits = 1; digits <= 16; ++digits) v.push_back(std::pow(10.0, digits) - 0.5), v.push_back(-std::pow(10.0, digits) + 0.0005);
    std::mt19937_64 rng(20261216);
    std::uniform_real_distribution<double> exponent(-14, 19), unit(0, 1);
    for (int i = 0; i < 3000; ++i) {
        double x = std::pow(10.0, exponent(rng)) * (unit(rng) < 0.5 ? -1 : 1);
        v.push_back(x);
        v.push_back(std::round(x * 100) / 100);  // two decimals, the usual figure
        v.push_back(std::round(x * 10000) / 10000);
    }
    for (int i = 0; i < 500; ++i) {  // any bit pattern
        uint64_t bits = rng();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        v.push_back(x);
    }
    return v;
}

}  // namespace

TEST(NumberFormat, AgreesWithThePlainFormatterOnEveryMaskAndValue) {
    rtl::FormatSettings fs;
    rtl::FormatSettings us;
    us.DecimalSeparator = '.';
    us.ThousandSeparator = ',';
    const std::vector<double> values = Values();
    int mismatches = 0;
    for (const std::string& mask : Masks()) {
        rtl::NumberFormat nf(mask);
        std::string out;
        for (double v : values) {
            for (const rtl::FormatSettings* s : {&fs, &us}) {
                const std::string expected = rtl_reference::FormatFloat(mask, v, *s);
                const std::string direct = rtl::FormatFloat(mask, v, *s);
                out.assign("[");  // text already in the buffer stays in front
                nf.AppendTo(out, v, *s);
                if (direct != expected || out != "[" + expected) {
                    if (++mismatches <= 20)
                        ADD_FAILURE() << "mask \"" << mask << "\" value " << v << " (" << std::hexfloat << v
                                      << std::defaultfloat << "): expected \"" << expected << "\", FormatFloat \""
                                      << direct << "\", NumberFormat \"" << out << "\"";
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberFormat, EmptyMaskIsTheGeneralFormat) {
    rtl::FormatSettings fs;
    std::string out;
    rtl::NumberFormat().AppendTo(out, 1234.5, fs);
    EXPECT_EQ(out, "1234,5");
    out.clear();
    rtl::NumberFormat("").AppendTo(out, -0.0, fs);
    EXPECT_EQ(out, "0");
}
