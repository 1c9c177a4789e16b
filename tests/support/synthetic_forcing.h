// Synthetic forcing for the tests and the benchmarks: uniform numbers from a
// fixed linear congruential sequence, showers of exponential depth on a
// share of the steps, and PE on a yearly cycle. Every series is the same on
// every machine (its logarithm and sine are those of the routines, from
// numerics/deterministic_math.h), so results computed from it can be
// compared to the bit.
#ifndef ORVALIS_TESTS_SYNTHETIC_FORCING_H
#define ORVALIS_TESTS_SYNTHETIC_FORCING_H

#include "numerics/deterministic_math.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace synthetic_forcing {

// The sequence x -> 1664525 x + 1013904223 (mod 2^32) (Knuth; Press et al.,
// Numerical Recipes), read as uniform numbers in [0, 1) from its top 24 bits.
class Uniforms {
public:
    explicit Uniforms(std::uint32_t seed) : x_(seed) {}
    // The next term of the sequence.
    std::uint32_t next_bits()
    {
        x_ = x_ * 1664525u + 1013904223u;
        return x_;
    }
    // The next term as a number in [0, 1).
    double next() { return to_unit(next_bits()); }
    // A term as a number in [0, 1).
    static double to_unit(std::uint32_t bits) { return (bits >> 8) / 16777216.0; }

private:
    std::uint32_t x_;
};

// n numbers of the sequence from seed.
inline std::vector<double> uniforms(int n, std::uint32_t seed)
{
    Uniforms u(seed);
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(u.next());
    return v;
}

// The shape of a shower series.
struct Showers {
    double dry = 0.55;        // a first number below it: a dry step
    double depth = 12.0;      // mean depth of a shower (exponential law)
    double step = 24.0;       // hours: PE cycles once in 365.25 x 24 / step steps
    bool pe_per_step = false; // PE scaled to the step length (x step / 24)
};

struct Forcing {
    std::vector<double> P, E; // rainfall and PE, one value per step
};

// n steps drawn from numbers, which goes on from there: each step draws a
// number, dry below shape.dry, else a second number for a depth of the
// exponential law; PE 2.5 + 2 sin(2 pi t / steps a year), peaking in spring.
inline Forcing showers(int n, Uniforms& u, const Showers& shape)
{
    Forcing f;
    const double per_year = 365.25 * 24.0 / shape.step;
    for (int t = 0; t < n; ++t) {
        const double first = u.next();
        f.P.push_back(first < shape.dry ? 0.0 : shape.depth * -orvalis::math::log(1.0 - u.next()));
        const double pe = 2.5 + 2.0 * orvalis::math::sin(2.0 * M_PI * t / per_year);
        f.E.push_back(shape.pe_per_step ? pe * shape.step / 24.0 : pe);
    }
    return f;
}

// n steps drawn from the sequence of seed.
inline Forcing showers(int n, std::uint32_t seed, const Showers& shape)
{
    Uniforms u(seed);
    return showers(n, u, shape);
}

} // namespace synthetic_forcing

#endif
