// The screening the searches start from: points of the Halton sequence
// (Halton, 1960) under a random shift modulo 1 (Cranley and Patterson,
// 1976) drawn from the seed by SplitMix64, and the bookkeeping of the
// evaluations against the allowance.
#include "calibration/evaluations.h"

#include <cmath>
#include <limits>

namespace orvalis::calibration {

namespace {

constexpr int kBases[kMaxDimensions] = {2, 3, 5, 7, 11, 13, 17, 19};

std::uint64_t splitmix64(std::uint64_t& x)
{
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double radical_inverse(int k, int base)
{
    double result = 0.0, scale = 1.0 / base;
    for (int i = k; i > 0; i /= base) {
        result += (i % base) * scale;
        scale /= base;
    }
    return result;
}

} // namespace

void screening_point(int k, int d, std::uint64_t seed, double* u)
{
    std::uint64_t state = seed;
    for (int i = 0; i < d; ++i) {
        const double shift = static_cast<double>(splitmix64(state) >> 11) * 0x1.0p-53;
        double v = radical_inverse(k + 1, kBases[i]) + shift;
        if (v >= 1.0) v -= 1.0;
        u[i] = v;
    }
}

Evaluations::Evaluations(CostFunction cost, void* context, int dimensions, int max_evaluations)
    : cost_(cost), context_(context), d_(dimensions), max_(max_evaluations)
{
    best_.cost = std::numeric_limits<double>::infinity();
    best_.evaluations = 0;
    for (double& v : best_.u) v = 0.5;
}

double Evaluations::evaluate(const double* u)
{
    double c = cost_(u, context_);
    if (std::isnan(c)) c = std::numeric_limits<double>::infinity();
    ++best_.evaluations;
    // The first point stands as the best until one costs less, so that a
    // search without any finite cost still returns a point it ran.
    if (c < best_.cost || best_.evaluations == 1) {
        best_.cost = c;
        for (int i = 0; i < d_; ++i) best_.u[i] = u[i];
    }
    return c;
}

void screen(Evaluations& e, int count, std::uint64_t seed, Screening& s)
{
    const int d = e.dimensions();
    if (count > kMaxScreening) count = kMaxScreening;
    s.count = 0;
    for (int k = 0; k < count && !e.exhausted(); ++k, ++s.count) {
        screening_point(k, d, seed, s.points[k]);
        s.costs[k] = e.evaluate(s.points[k]);
    }
    if (s.count == 0) {
        for (int i = 0; i < d; ++i) s.points[0][i] = 0.5;
        s.costs[0] = e.evaluate(s.points[0]);
        s.count = 1;
    }
    // Stable insertion sort of the indices by cost.
    for (int k = 0; k < s.count; ++k) {
        int j = k;
        for (; j > 0 && s.costs[s.order[j - 1]] > s.costs[k]; --j) s.order[j] = s.order[j - 1];
        s.order[j] = k;
    }
}

} // namespace orvalis::calibration
