// The elementary functions every result of the toolbox is computed with,
// chosen so that the same inputs give the same bits on every x86-64 CPU.
//
// The C library picks, when a program starts, among variants of exp, log,
// pow, sin, tanh ... written for the instructions the CPU offers (fused
// multiply-add, AVX2): the same call rounds differently from one machine to
// the next. Here each transcendental function is SLEEF's portable C scalar
// version, named explicitly (never through a dispatcher), built without
// fused multiply-add and accurate to 1 ulp, which gives the same bits
// wherever it runs. The powers of the model equations are written with the
// four operations and the square root, which IEEE 754 rounds exactly the
// same everywhere.
//
// The routines call these wrappers, never std::exp, std::pow ... (the test
// tests/layers/check_math.py sees to it); the exact functions (sqrt, fabs,
// floor, fmod ...) are used directly.
#ifndef ORVALIS_NUMERICS_DETERMINISTIC_MATH_H
#define ORVALIS_NUMERICS_DETERMINISTIC_MATH_H

#include <sleef.h>

#include <cmath>

namespace orvalis::math {

// Transcendental functions (SLEEF, portable C, 1 ulp).
inline double exp(double x) { return Sleef_expd1_u10purec(x); }
inline double log(double x) { return Sleef_logd1_u10purec(x); }
// log(1 + x), without the loss of 1 + x for small x.
inline double log1p(double x) { return Sleef_log1pd1_u10purec(x); }
inline double sin(double x) { return Sleef_sind1_u10purec(x); }
inline double cos(double x) { return Sleef_cosd1_u10purec(x); }
inline double acos(double x) { return Sleef_acosd1_u10purec(x); }
inline double tanh(double x) { return Sleef_tanhd1_u10purec(x); }
inline double sinh(double x) { return Sleef_sinhd1_u10purec(x); }
// SLEEF's asinh overflows to an infinity beyond |x| = 1.34e154, where it
// squares x; from 2^500 on, sqrt(x^2 + 1) rounds to |x| and
// asinh x = sign(x) (log |x| + log 2) (the form of the classic C libraries
// for large arguments), which holds to the largest double.
inline double asinh(double x)
{
    const double a = std::fabs(x);
    if (a > 0x1p500) {
        const double r = Sleef_logd1_u10purec(a) + 0.69314718055994530942;
        return x < 0.0 ? -r : r;
    }
    return Sleef_asinhd1_u10purec(x);
}
inline double cube_root(double x) { return Sleef_cbrtd1_u10purec(x); }
// x to a power y that is not one of the model equations' own (a step's share
// of a daily weight, for example).
inline double power(double x, double y) { return Sleef_powd1_u10purec(x, y); }

// The powers of the model equations, from exact operations only.

// x^3 = (x x) x.
inline double cube(double x) { return (x * x) * x; }

// x^4 = (x x) (x x).
inline double fourth_power(double x)
{
    const double x2 = x * x;
    return x2 * x2;
}

// x^(1/4) = sqrt(sqrt(x)), for x >= 0.
inline double fourth_root(double x) { return std::sqrt(std::sqrt(x)); }

// x^2.5 = (x x) sqrt(x), for x >= 0 (not a number below 0, as pow).
inline double power_2_5(double x) { return (x * x) * std::sqrt(x); }

// x^3.5 = ((x x) x) sqrt(x), for x >= 0 (not a number below 0, as pow).
inline double power_3_5(double x) { return ((x * x) * x) * std::sqrt(x); }

} // namespace orvalis::math

#endif
