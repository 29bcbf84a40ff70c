// Decimal arithmetic on doubles: a result rounded to 15 significant digits (half away from zero)
// is the double nearest the exact decimal result of operands of up to 15 digits, so 0.1 + 0.2
// equals 0.3 and a sum's residue of 5.55e-17 becomes 0. A sum or difference is rounded at its
// larger operand's 15th digit, so 1.00000000000002 - 1 is 2e-14 and not 1.9984e-14. A value with
// no such decimal (a third) is never cut to 15 digits by a sum: three of them add up to a whole
// again, and an average of them that is a half stays one.
#pragma once

namespace rtl {

// x rounded to 15 significant digits; infinities, NaN and 0 unchanged.
double Round15(double x);
// x rounded at `places` decimals (negative: tens, hundreds...), half away from zero, reading x as
// its shortest decimal text.
double RoundPlaces(double x, int places);

// Whether x is the double of a decimal of up to 15 significant digits.
bool Is15(double x);

// The four operations of NUMBER. A sum with an operand that is not a 15-digit decimal keeps the
// double's precision.
double Add15(double a, double b);
inline double Sub15(double a, double b) { return Add15(a, -b); }
inline double Mul15(double a, double b) { return Round15(a * b); }
// A quotient whose exact decimal has up to 15 digits is that decimal (0.3 / 0.1 is 3); any other
// keeps the double's full precision, so 10 / 3 * 3 comes back to 10 as NUMBER's 38 digits do.
double Div15(double a, double b);

// A running total of NUMBER values (SUM, AVG, a report's sums): the 15-digit decimals add as
// decimals, the others apart at the double's precision with each addition's error carried, so a
// long run of cents is never blurred by a third among them, nor a third cut to 15 digits.
class Sum15 {
public:
    void Add(double x);
    double Value() const;

private:
    double decimal_ = 0, other_ = 0, carry_ = 0;
};

}  // namespace rtl
