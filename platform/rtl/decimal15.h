// Decimal arithmetic on doubles: a result rounded to 15 significant digits (half away from zero)
// is the double nearest the exact decimal result of operands of up to 15 digits, so 0.1 + 0.2
// equals 0.3 and a sum's residue of 5.55e-17 becomes 0. A sum or difference is rounded at its
// larger operand's 15th digit, so 1.00000000000002 - 1 is 2e-14 and not 1.9984e-14. The database
// layer and the reports' print-time arithmetic round every result this way.
#pragma once

namespace rtl {

// x rounded to 15 significant digits; infinities, NaN and 0 unchanged.
double Round15(double x);
// x rounded at `places` decimals (negative: tens, hundreds...), half away from zero, reading x as
// its shortest decimal text.
double RoundPlaces(double x, int places);

// The four operations of NUMBER.
double Add15(double a, double b);
inline double Sub15(double a, double b) { return Add15(a, -b); }
inline double Mul15(double a, double b) { return Round15(a * b); }
// A quotient whose exact decimal has up to 15 digits is that decimal (0.3 / 0.1 is 3); any other
// keeps the double's full precision, so 10 / 3 * 3 comes back to 10 as NUMBER's 38 digits do.
double Div15(double a, double b);

}  // namespace rtl
