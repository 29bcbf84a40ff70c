// Rounding to 15 significant digits: a scaled round on the fast path, and the shortest decimal
// text of the value rounded digit by digit where the scaled value lies near a half.
#include "platform/rtl/decimal15.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace rtl {

namespace {

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The shortest text that reads back as x, rounded at the 15th digit as a decimal.
double ByText(double x) {
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    size_t e = s.find('e');
    std::string mant = s.substr(0, e);
    int exp = std::atoi(s.c_str() + e + 1);
    bool neg = mant[0] == '-';
    std::string digits;
    for (char c : mant)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() <= 15) return x;
    bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
        int i = 14;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exp;
        } else {
            ++digits[static_cast<size_t>(i)];
        }
    }
    std::string out = (neg ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exp);
    double r = x;
    std::from_chars(out.data(), out.data() + out.size(), r);
    return r;
}

}  // namespace

double Round15(double x) {
    if (x == 0 || !std::isfinite(x)) return x;
    double a = std::fabs(x);
    if (a < 1e15 && a == std::floor(a)) return x;
    int e = static_cast<int>(std::floor(std::log10(a)));
    int digits = 14 - e;
    if (digits > 22) return ByText(x);
    if (digits >= 0) {
        double s = kPow10[digits];
        double y = a * s;
        double f = y - std::floor(y);
        if (std::fabs(f - 0.5) < 1e-3) return ByText(x);
        double r = std::floor(y + 0.5) / s;
        return x < 0 ? -r : r;
    }
    if (-digits > 22) return ByText(x);
    double s = kPow10[-digits];
    double y = a / s;
    double f = y - std::floor(y);
    if (std::fabs(f - 0.5) < 1e-3) return ByText(x);
    double r = std::floor(y + 0.5) * s;
    return x < 0 ? -r : r;
}

}  // namespace rtl
