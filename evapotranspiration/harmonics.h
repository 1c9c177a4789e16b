// The annual harmonics of the evapotranspiration curves.
#ifndef ORVALIS_EVAPOTRANSPIRATION_HARMONICS_H
#define ORVALIS_EVAPOTRANSPIRATION_HARMONICS_H

// Angular frequencies of harmonics 1 to 4, radians per day: omega and the
// double products 2 omega, 3 omega, 4 omega. omega is this toolbox's year
// frequency, slightly above 2 pi / 365.
constexpr double kHarmonicFrequency[4] = {
    0.017214206388763503, 0.03442841277752701, 0.05164261916629051, 0.06885682555505401};

// Integral from a to b (days) of the curve whose integral-form coefficients
// c[0..8] come from FOUR.
double annual_integral(const double* c, double a, double b);

#endif
