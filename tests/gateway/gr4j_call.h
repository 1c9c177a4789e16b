// A well-formed GR4J call for the stand-in host: time step, parameters,
// rainfall, PE and initial fill fractions, with a deterministic forcing.
#ifndef ORVALIS_TESTS_GATEWAY_GR4J_CALL_H
#define ORVALIS_TESTS_GATEWAY_GR4J_CALL_H

#include "classichost/stand_in_host.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace gr4j_call {

constexpr int kFunctionNumber = 4;
enum Input { kStep, kParams, kRain, kPe, kFill };

struct Forcing {
    std::vector<double> rain, pe;
};

// Showers on about half of the steps, a seasonal PE, a few missing values.
inline Forcing forcing(int n)
{
    Forcing f;
    std::uint32_t x = 2024u;
    auto next = [&x]() {
        x = x * 1664525u + 1013904223u;
        return (x >> 8) / 16777216.0;
    };
    for (int t = 0; t < n; ++t) {
        const double u = next();
        f.rain.push_back(u < 0.5 ? 0.0 : 15.0 * -std::log(1.0 - next()));
        f.pe.push_back(2.5 + 2.0 * std::sin(2.0 * M_PI * t / 365.25));
    }
    if (n > 40) {
        f.rain[17] = -1.0;
        f.pe[33] = -99.0;
    }
    return f;
}

inline std::vector<classichost::HostMatrix> inputs(double step, const Forcing& f,
                                                   std::vector<double> fill = {0.6, 0.7})
{
    using classichost::HostMatrix;
    return {HostMatrix::scalar(step), HostMatrix::column({350.0, 0.5, 90.0, 1.7}),
            HostMatrix::column(f.rain), HostMatrix::column(f.pe), HostMatrix::column(fill)};
}

} // namespace gr4j_call

#endif
