// A well-formed GR4J call for the stand-in host: time step, parameters,
// rainfall, PE and initial fill fractions, with a deterministic forcing.
#ifndef ORVALIS_TESTS_GATEWAY_GR4J_CALL_H
#define ORVALIS_TESTS_GATEWAY_GR4J_CALL_H

#include "classichost/stand_in_host.h"
#include "tests/support/synthetic_forcing.h"

#include <cmath>
#include <cstdint>
#include <utility>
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
    synthetic_forcing::Forcing s = synthetic_forcing::showers(n, 2024u, {0.5, 15.0});
    Forcing f{std::move(s.P), std::move(s.E)};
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
