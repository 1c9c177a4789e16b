// Series with observed flows for the tests of the judging and fitting
// subcommands: the example forcing with flows made by GR4J from known
// parameters and perturbed, a monthly GR2M series, CSV text of them, the
// shared catchment series when it is there, and the expected criteria
// computed by the core routines directly.
#ifndef ORVALIS_TESTS_CLI_OBSERVED_DATA_H
#define ORVALIS_TESTS_CLI_OBSERVED_DATA_H

#include "io/series_io.h"
#include "orvalis.h"
#include "tests/support/cli_fixture.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace observed_data {

using cli_fixture::bits;
using orvalis::io::format_number;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Series {
    std::vector<std::string> dates;
    std::vector<double> P, E, Q; // Q NaN where missing
};

// GR4J flows of a series from params and the fill 0.6,0.7.
inline std::vector<double> gr4j_flows(const Series& s, std::vector<double> params, double step = 24.0)
{
    const int n = static_cast<int>(s.P.size());
    std::vector<double> fill = {0.6, 0.7}, R(n), S(n), Q(n), F(n), Pr(n);
    c_GR4J(n, &step, params.data(), s.P.data(), s.E.data(), R.data(), S.data(), Q.data(), fill.data(), F.data(),
           Pr.data());
    return Q;
}

// The example's forcing, first rows rows, with observed flows: GR4J of
// known parameters, perturbed by a few percent, every 37th day missing.
inline Series example_series(std::size_t rows, double perturbation = 0.08, double phase = 0.0)
{
    const std::vector<std::string> lines = cli_fixture::split(cli_fixture::read_file(EXAMPLE_CSV), '\n');
    Series s;
    for (std::size_t i = 1; i <= rows && i < lines.size(); ++i) {
        const std::vector<std::string> f = cli_fixture::split(lines[i], ',');
        s.dates.push_back(f.at(0));
        s.P.push_back(std::stod(f.at(1)));
        s.E.push_back(std::stod(f.at(2)));
    }
    s.Q = gr4j_flows(s, {320, -0.8, 75, 2.1});
    for (std::size_t i = 0; i < s.Q.size(); ++i) {
        s.Q[i] *= 1.0 + perturbation * std::sin(0.7 * static_cast<double>(i) + phase);
        if (i % 37 == 5)
            s.Q[i] = kNaN;
    }
    return s;
}

// Three years of monthly forcing and GR2M flows of X1 = 380, X2 = 0.85.
inline Series monthly_series(int months = 48)
{
    Series s;
    for (int m = 0; m < months; ++m) {
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-01", 2001 + m / 12, m % 12 + 1);
        s.dates.emplace_back(date);
        s.P.push_back(70.0 + 45.0 * std::sin(m * 0.52) + 20.0 * std::sin(m * 1.9));
        s.E.push_back(60.0 - 50.0 * std::cos(m * 0.52));
    }
    const int n = months;
    std::vector<double> params = {380, 0.85}, fill = {0.6, 0.7}, R(n), S(n), Q(n), F(n), Pr(n);
    double step = 720.0;
    c_GR2M(n, &step, params.data(), s.P.data(), s.E.data(), R.data(), S.data(), Q.data(), fill.data(), F.data(),
           Pr.data());
    s.Q = Q;
    s.Q[20] = kNaN;
    return s;
}

// Thirty years of annual forcing (mm per year) and GR1A flows of X = 0.7,
// perturbed, one flow missing.
inline Series annual_series(int years = 30)
{
    Series s;
    for (int y = 0; y < years; ++y) {
        s.dates.push_back(std::to_string(1971 + y) + "-01-01");
        s.P.push_back(900.0 + 250.0 * std::sin(y * 1.3) + 90.0 * std::sin(y * 0.4));
        s.E.push_back(700.0 + 60.0 * std::cos(y * 0.9));
    }
    std::vector<double> state(ORVALIS_GR1A_STATE_LENGTH);
    const double X = 0.7;
    orvalis_gr1a_initial_state(&X, nullptr, state.data());
    s.Q.resize(s.P.size());
    orvalis_gr1a_run(years, 8760.0, &X, s.P.data(), s.E.data(), state.data(), s.Q.data());
    for (int y = 0; y < years; ++y) s.Q[y] *= 1.0 + 0.1 * std::sin(2.1 * y);
    s.Q[7] = kNaN;
    return s;
}

// 'date,rainfall,PE,observed' (with_pe) or 'date,rainfall,observed'; a
// missing flow is written missing (NA unless the caller's choice).
inline std::string csv(const Series& s, bool with_pe = true, const std::string& missing = "NA")
{
    std::string text = with_pe ? "date,rainfall,pe,observed\n" : "date,rainfall,observed\n";
    for (std::size_t i = 0; i < s.dates.size(); ++i) {
        text += s.dates[i] + "," + format_number(s.P[i]) + ",";
        if (with_pe)
            text += format_number(s.E[i]) + ",";
        text += std::isnan(s.Q[i]) ? missing : format_number(s.Q[i]);
        text += "\n";
    }
    return text;
}

// The shared catchment's first days days (P, E, Qmm), or an empty series
// when the data set is not on this machine.
inline Series catchment_series(std::size_t days)
{
    Series s;
    std::ifstream in(std::string(ORVALIS_SHARED_DATA) + "/catchment-L0123001/daily.csv");
    if (!in)
        return s;
    std::string line;
    std::getline(in, line); // Date,P,T,E,Qls,Qmm
    while (s.dates.size() < days && std::getline(in, line)) {
        const std::vector<std::string> f = cli_fixture::split(line, ',');
        s.dates.push_back(f.at(0));
        s.P.push_back(std::stod(f.at(1)));
        s.E.push_back(std::stod(f.at(3)));
        s.Q.push_back(f.at(5) == "NA" ? kNaN : std::stod(f.at(5)));
    }
    return s;
}

// A number of the JSON output, NaN for null.
inline double number(const nlohmann::ordered_json& j)
{
    return j.is_null() ? kNaN : j.get<double>();
}

// The same double, or both NaN (written null).
inline bool same(double a, double b) { return std::isnan(a) ? std::isnan(b) : bits(a) == bits(b); }

} // namespace observed_data

#endif
