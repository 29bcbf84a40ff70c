// Rounding to 15 significant digits: a scaled round on the fast path, and the shortest decimal
// text of the value rounded digit by digit where the scaled value lies near a half; the exact
// check of a quotient, and the running total that keeps decimals and other values apart.
#include "platform/rtl/decimal15.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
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

// The shortest decimal that reads back as |x|: m x 10^e, m without trailing zeros.
struct Shortest {
    int64_t m = 0;
    int e = 0;
    explicit Shortest(double x) {
        char buf[40];
        auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
        int digits = 0;
        const char* p = buf;
        for (; p < r.ptr && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') {
                m = m * 10 + (*p - '0');
                ++digits;
            }
        int exp = 0;  // to_chars writes no terminating zero
        std::from_chars(p + 1 + (p + 1 < r.ptr && p[1] == '+'), r.ptr, exp);
        e = exp - (digits - 1);
        while (m != 0 && m % 10 == 0) {
            m /= 10;
            ++e;
        }
    }
};

// Whether x times y is z exactly, each read as its shortest decimal (17 digits at most, so the
// product fits 128 bits).
bool ExactProduct(double x, double y, double z) {
    if (((x < 0) != (y < 0)) != (z < 0)) return false;
    const Shortest a(x), b(y), c(z);
    __int128 p = static_cast<__int128>(a.m) * b.m;
    int e = a.e + b.e;
    while (p != 0 && p % 10 == 0) {
        p /= 10;
        ++e;
    }
    return p == c.m && (p == 0 || e == c.e);
}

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

bool Is15(double x) { return Round15(x) == x; }

// The 15-digit neighbour is the quotient only when it times the divisor is the dividend exactly:
// 172 / 3 is not 57.3333333333333, whose triple is a tenth of a trillionth short.
double Div15(double a, double b) {
    double q = a / b;
    if (q == 0 || !std::isfinite(q)) return q;
    double q15 = Round15(q);
    if (q15 == q) return q;
    return ExactProduct(q15, b, a) ? q15 : q;
}

double Add15(double a, double b) {
    double s = a + b;
    if (s == 0 || !std::isfinite(s)) return s;
    double ref = std::max(std::fabs(a), std::fabs(b));
    double r = RoundPlaces(s, 14 - Magnitude(ref));
    // the rounding takes off a binary residue of decimals, never digits of a value that has more
    return r == s || (Is15(a) && Is15(b)) ? r : s;
}

void Sum15::Add(double x) {
    if (Is15(x)) {
        decimal_ = Add15(decimal_, x);
        return;
    }
    // Neumaier's compensated sum: the part of each addition the double could not hold is kept
    double t = other_ + x;
    carry_ += std::fabs(other_) >= std::fabs(x) ? (other_ - t) + x : (x - t) + other_;
    other_ = t;
}

double Sum15::Value() const { return Add15(decimal_, other_ + carry_); }

}  // namespace rtl
