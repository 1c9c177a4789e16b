// Daily extraterrestrial radiation term, scaled by 15.2 for the daily PE
// formula: declination, sunset hour angle and relative Earth-Sun distance of
// the day of the year.
#include "numerics/deterministic_math.h"
#include "orvalis.h"

#include <cmath>

extern "C" double RAYONEXT(double J, double phi)
{
    const double X = J * 0.01721170395869191;
    const double decl = 0.4093 * orvalis::math::sin(X - 1.405);
    const double c_phi = orvalis::math::cos(phi);
    const double c_decl = orvalis::math::cos(decl);

    double E = orvalis::math::cos(phi - decl);
    if (!(E > 0.001)) E = 0.001;

    double W;
    if (c_phi == 0.0 || c_decl == 0.0) {
        W = 1.0;
    } else {
        W = 1.0 - ((1.0 / c_phi) / c_decl) * E;
        if (W > 1.0) W = 1.0;
        else if (W < -1.0) W = -1.0;
    }
    // W^2 as a product: what an optimising build makes of the square, so
    // that every build gives the same bits.
    const double W2 = W * W;
    const double S = W2 < 1.0 ? std::sqrt(1.0 - W2) : 0.0;
    const double H = orvalis::math::acos(W);
    if (H == 0.0) return 0.0;

    double P = ((S / H - 1.0) * c_decl) * c_phi + E;
    if (P < 0.001) P = 0.001;
    const double F = 1.0 + orvalis::math::cos(X) * 0.03333333333333333;
    return (H * (F * P)) * 15.2;
}
