// Well-formed calls of the toolbox functions for the stand-in host, with
// small deterministic data, and the numbers of the gateway table.
#ifndef ORVALIS_TESTS_GATEWAY_FUNCTION_CALLS_H
#define ORVALIS_TESTS_GATEWAY_FUNCTION_CALLS_H

#include "classichost/stand_in_host.h"
#include "tests/gateway/gr4j_call.h"
#include "tests/gateway/host_checks.h"
#include "tests/support/synthetic_forcing.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace function_calls {

using classichost::HostMatrix;
using Inputs = std::vector<HostMatrix>;

enum Number { kAreg = 1, kAvrg, kConvdate, kGr4j, kGr2m, kEtp, kPropag, kGenepar, kGenepluie, kCorrige };

using synthetic_forcing::uniforms;

// A daily rainfall series: about half the days dry, exponential amounts.
inline std::vector<double> daily_rain(int n)
{
    return gr4j_call::forcing(n).rain;
}

// A wandering series for the forecast table.
inline std::vector<double> levels(int n)
{
    std::vector<double> x;
    double v = 10.0;
    for (double u : uniforms(n, 77u)) {
        v += u - 0.45;
        x.push_back(v);
    }
    return x;
}

// AREG: coefficients phi, theta1, theta2, lead times, series.
inline Inputs areg(double leads = 3.0, int n = 40)
{
    return {HostMatrix::column({0.5, 0.3, -0.2}), HostMatrix::scalar(leads), HostMatrix::column(levels(n))};
}

// AVRG: missing-value code and a 6 x 4 matrix with coded entries.
inline Inputs avrg()
{
    std::vector<double> m = uniforms(24, 5u);
    for (double& x : m) x = 20.0 * x - 5.0;
    m[1] = m[7] = m[13] = m[19] = -999.0; // row 2 entirely coded
    m[4] = -999.0;
    return {HostMatrix::scalar(-999.0), HostMatrix::reals(6, 4, m)};
}

// CONVDATE: mode (a real, as a script gives it) and a column of values.
inline Inputs convdate(double mode = 0.0)
{
    return {HostMatrix::scalar(mode), HostMatrix::column({200601011230.0, 190001010000.0, 200613010000.0})};
}

// GR2M: monthly step, X1 and X2, rainfall, PE, fill fractions.
inline Inputs gr2m(double step = 720.0, int n = 60, std::vector<double> fill = {0.4, 0.5},
                   std::vector<double> params = {320.0, 0.85})
{
    const gr4j_call::Forcing f = gr4j_call::forcing(n);
    std::vector<double> rain = f.rain, pe = f.pe;
    for (double& x : rain) x *= 6.0;
    for (double& x : pe) x *= 12.0;
    return {HostMatrix::scalar(step), HostMatrix::column(params), HostMatrix::column(rain),
            HostMatrix::column(pe), HostMatrix::column(fill)};
}

inline std::vector<double> monthly_temperatures()
{
    return {2, 3, 6, 9, 13, 16, 19, 19, 16, 12, 6, 3};
}

// ETP: number of values, step in hours, latitude, temperatures, start code.
inline Inputs etp(double nval = 48.0, double step = 6.0, double lat = 0.8, double start = 200601010000.0)
{
    return {HostMatrix::scalar(nval), HostMatrix::scalar(step), HostMatrix::scalar(lat),
            HostMatrix::column(monthly_temperatures()), HostMatrix::scalar(start)};
}

// PROPAG: mode code, lag and store constant, inflow with a missing value.
inline Inputs propag(double mode = 21.0, std::vector<double> params = {2.5, 3.0}, int n = 80)
{
    std::vector<double> q = daily_rain(n);
    if (n > 5) q[5] = -2.0;
    return {HostMatrix::scalar(mode), HostMatrix::column(params), HostMatrix::column(q)};
}

// GENEPAR: start date code and a daily series.
inline Inputs genepar(double start = 200101310000.0, int n = 1200)
{
    return {HostMatrix::scalar(start), HostMatrix::column(daily_rain(n))};
}

// A parameter table without markers: every class of every group counts
// well over 5 days in four years of the daily series.
inline std::vector<double> parameter_table()
{
    std::vector<double> series = daily_rain(4 * 365);
    std::vector<double> table(56);
    const double start = 200101010000.0;
    TOOLBOX_ROUTINE(c_GENEPAR)(static_cast<int>(series.size()), &start, series.data(), table.data());
    return table;
}

// GENEPLUIE: start code, m x 2 random numbers, table, first amount.
inline Inputs genepluie(int m = 200, double start = 200102280000.0, double first = 0.0)
{
    return {HostMatrix::scalar(start), HostMatrix::reals(m, 2, uniforms(2 * m, 31u)),
            HostMatrix::reals(7, 8, parameter_table()), HostMatrix::scalar(first)};
}

// CORRIGE: a series with leading, inner and trailing gaps, and the mode.
inline Inputs corrige(double mode = 2.0)
{
    return {HostMatrix::column({-1.0, -1.0, 4.0, 0.0, -5.0, -5.0, 10.0, 3.5, -1.0, 2.0, -0.5, -7.0}),
            HostMatrix::scalar(mode)};
}

} // namespace function_calls

#endif
