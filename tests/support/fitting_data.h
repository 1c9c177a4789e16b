// Series for the tests of run states, criteria and calibration: a
// deterministic daily-like forcing, and the observed catchment series of
// the shared data (empty when it is not there).
#ifndef ORVALIS_TESTS_FITTING_DATA_H
#define ORVALIS_TESTS_FITTING_DATA_H

#include "tests/support/synthetic_forcing.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fitting_data {

struct Catchment {
    std::vector<double> P, E, Q; // rainfall, PE, observed flow (NaN when missing), mm per step
};

// Showers on about 45 % of the steps, PE on a yearly cycle, scaled to the
// step length (hours).
inline Catchment synthetic(int n, double step = 24.0, std::uint32_t seed = 12345u)
{
    synthetic_forcing::Forcing f = synthetic_forcing::showers(n, seed, {0.55, 12.0 * step / 24.0, step, true});
    Catchment c;
    c.P = std::move(f.P);
    c.E = std::move(f.E);
    return c;
}

// Columns Date,P,T,E,Qls,Qmm of the shared daily series, 1984-01-01 on;
// an empty or NA flow is missing.
inline Catchment observed_daily()
{
    Catchment c;
    std::ifstream in(ORVALIS_SHARED_DATA "/catchment-L0123001/daily.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string field[6];
        for (std::string& f : field) std::getline(row, f, ',');
        c.P.push_back(std::stod(field[1]));
        c.E.push_back(std::stod(field[3]));
        const bool missing = field[5].empty() || field[5] == "NA" || field[5] == "\r";
        c.Q.push_back(missing ? std::numeric_limits<double>::quiet_NaN() : std::stod(field[5]));
    }
    return c;
}

} // namespace fitting_data

#endif
