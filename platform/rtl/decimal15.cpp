// Rounding to 15 significant digits: a scaled round on the fast path, and the shortest decimal
// text of the value rounded digit by digit where the scaled value lies near a half.
#include "platform/rtl/decimal15.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace rtl {

namespace {

const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The shortest text that reads back as x, rounded at `places` decimals as a decimal.
double ByText(double x, int places) {
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    std::string s(buf, res.ptr);
    size_t e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    bool neg = s[0] == '-';
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] >= '0' && s[i] <= '9') digits += s[i];
    long keep = static_cast<long>(exp) + 1 + places;  // digits before the rounding place
    if (keep >= static_cast<long>(digits.size())) return x;
    if (keep < 0) return neg ? -0.0 : 0.0;
    bool up = digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++exp;
        } else {
            ++digits[static_cast<size_t>(i)];
        }
    }
    if (digits.empty()) return neg ? -0.0 : 0.0;
    std::string out = (neg ? "-" : "") + digits.substr(0, 1) + "." + digits.substr(1) + "0e" + std::to_string(exp);
    double r = x;
    std::from_chars(out.data(), out.data() + out.size(), r);
    return r;
}

int Magnitude(double a) { return static_cast<int>(std::floor(std::log10(a))); }

}  // namespace

double RoundPlaces(double x, int places) {
    if (x == 0 || !std::isfinite(x)) return x;
    double a = std::fabs(x);
    if (places >= 0 && a < 1e15 && a == std::floor(a)) return x;
    if (places > 22 || places < -22) return ByText(x, places);
    double y = places >= 0 ? a * kPow10[places] : a / kPow10[-places];
    if (y >= 9e15) return x;  // no digits left past the place
    double f = y - std::floor(y);
    if (std::fabs(f - 0.5) < 1e-3) return ByText(x, places);
    double r = std::floor(y + 0.5);
    r = places >= 0 ? r / kPow10[places] : r * kPow10[-places];
    return x < 0 ? -r : r;
}

double Round15(double x) {
    if (x == 0 || !std::isfinite(x)) return x;
    double a = std::fabs(x);
    if (a < 1e15 && a == std::floor(a)) return x;
    return RoundPlaces(x, 14 - Magnitude(a));
}

double Div15(double a, double b) {
    double q = a / b;
    if (q == 0 || !std::isfinite(q)) return q;
    double q15 = Round15(q);
    return Round15(q15 * b) == a ? q15 : q;
}

double Add15(double a, double b) {
    double s = a + b;
    if (s == 0 || !std::isfinite(s)) return s;
    double ref = std::max(std::fabs(a), std::fabs(b));
    return RoundPlaces(s, 14 - Magnitude(ref));
}

}  // namespace rtl
