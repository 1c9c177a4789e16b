// GR4J cost per time step, active-ordinates convolution (what c_GR4J runs)
// against the full 495/990-ordinate sweep, on 10 years of daily data and 2
// years of hourly data; against the same steps computed with the C
// library's tanh and pow; and against its floor, the elementary functions
// of its steps alone.
#include "gr4j_libm_steps.h"
#include "internal/gr4j_steps.h"
#include "models/sweep.h"
#include "numerics/deterministic_math.h"
#include "orvalis.h"
#include "ratios.h"
#include "tests/support/synthetic_forcing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

struct Series {
    double step;
    double x4;
    std::vector<double> P, E;
};

Series make_series(int n, double step, double x4, double rain_scale)
{
    synthetic_forcing::Forcing f = synthetic_forcing::showers(n, 2024u, {0.6, rain_scale, step, true});
    return Series{step, x4, std::move(f.P), std::move(f.E)};
}

const Series& daily() { static const Series s = make_series(3653, 24.0, 1.7, 10.0); return s; }
const Series& hourly() { static const Series s = make_series(17544, 1.0, 40.0, 1.2); return s; }

void run(benchmark::State& state, const Series& s, UnitHydrographSweep sweep)
{
    const int n = static_cast<int>(s.P.size());
    const double params[4] = {350.0, 0.5, 90.0, s.x4};
    std::vector<double> Q(n), S(n), R(n), F(n), Pr(n);
    for (auto _ : state) {
        double fill[2] = {0.6, 0.7};
        gr4j_simulate(n, &s.step, params, s.P.data(), s.E.data(), R.data(), S.data(), Q.data(), fill,
                      F.data(), Pr.data(), sweep);
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    // Seconds per time step.
    state.counters["per_step"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Daily10y_Active(benchmark::State& st) { run(st, daily(), UnitHydrographSweep::active_ordinates); }
void BM_Daily10y_Full(benchmark::State& st) { run(st, daily(), UnitHydrographSweep::full_length); }
void BM_Hourly2y_Active(benchmark::State& st) { run(st, hourly(), UnitHydrographSweep::active_ordinates); }
void BM_Hourly2y_Full(benchmark::State& st) { run(st, hourly(), UnitHydrographSweep::full_length); }
BENCHMARK(BM_Daily10y_Active);
BENCHMARK(BM_Daily10y_Full);
BENCHMARK(BM_Hourly2y_Active);
BENCHMARK(BM_Hourly2y_Full);

ORVALIS_BENCH_RATIO(daily, "GR4J 10 years daily, per step: active / full sweep", "BM_Daily10y_Active",
                    "BM_Daily10y_Full");
ORVALIS_BENCH_RATIO(hourly, "GR4J 2 years hourly, per step: active / full sweep", "BM_Hourly2y_Active",
                    "BM_Hourly2y_Full");

} // namespace

// The cost of the deterministic elementary functions, and how far GR4J
// stands above the functions its steps call.
//
// The baseline is the former time stepping (bench/gr4j_libm_steps.cpp):
// the C library's tanh and pow, the unit hydrographs shifted by one
// position a step. The floor of a series is the elementary functions of
// each step alone, on the arguments of the run (tanh of the net rainfall
// or PE over X1, the percolation root, the exchange power, the routing
// root), called one after the other, each waiting for the one before: the
// cost of the functions with nothing else to do beside them. The C
// library's floor is the same with its tanh and pow.
namespace {

void run_libm(benchmark::State& state, const Series& s)
{
    const int n = static_cast<int>(s.P.size());
    const double params[4] = {350.0, 0.5, 90.0, s.x4};
    std::vector<double> Q(n), S(n), R(n), F(n), Pr(n);
    for (auto _ : state) {
        Gr4jSetup setup;
        gr4j_setup(s.step, params, setup);
        Gr4jStores stores;
        gr4j_empty_stores(setup, UnitHydrographSweep::active_ordinates, setup.X1() * 0.6, setup.X3() * 0.7,
                          stores);
        gr4j_libm_steps(setup, stores, n, s.P.data(), s.E.data(), R.data(), S.data(), Q.data(), F.data(),
                        Pr.data());
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_step"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The arguments of the elementary functions of each step of a run: W (net
// rainfall or PE over X1, at most 13), S / (c X1) and R / X3 at the start
// of the step.
struct FloorArguments {
    std::vector<double> W, s, r;
};

FloorArguments floor_arguments(const Series& s)
{
    const int n = static_cast<int>(s.P.size());
    const double params[4] = {350.0, 0.5, 90.0, s.x4};
    std::vector<double> Q(n), S(n), R(n), F(n), Pr(n);
    double fill[2] = {0.6, 0.7};
    gr4j_simulate(n, &s.step, params, s.P.data(), s.E.data(), R.data(), S.data(), Q.data(), fill, F.data(),
                  Pr.data(), UnitHydrographSweep::active_ordinates);
    const double c = s.step >= 12.0 ? 2.25 : 4.0;
    FloorArguments a;
    for (int t = 0; t < n; ++t) {
        const double w = std::fabs(s.P[t] - s.E[t]) / params[0];
        a.W.push_back(w < 13.0 ? w : 13.0);
        a.s.push_back((t > 0 ? S[t - 1] : 0.6 * params[0]) / (c * params[0]));
        a.r.push_back((t > 0 ? R[t - 1] : 0.7 * params[2]) / params[2]);
    }
    return a;
}

const FloorArguments& daily_arguments() { static const FloorArguments a = floor_arguments(daily()); return a; }
const FloorArguments& hourly_arguments() { static const FloorArguments a = floor_arguments(hourly()); return a; }

void run_floor(benchmark::State& state, const FloorArguments& a, bool libm)
{
    const int n = static_cast<int>(a.W.size());
    for (auto _ : state) {
        // Each argument takes the result before it through a product by 0,
        // which no compiler may drop (0 x inf is not 0).
        double last = 0.0;
        if (libm) {
            for (int t = 0; t < n; ++t) {
                const double T = std::tanh(a.W[t] + 0.0 * last);
                const double D = std::pow(1.0 + std::pow(a.s[t] + 0.0 * T, 4.0), 0.25);
                const double F = std::pow(a.r[t] + 0.0 * D, 3.5);
                last = std::pow(1.0 + std::pow(a.r[t] + 0.0 * F, 4.0), 0.25);
            }
        } else {
            namespace m = orvalis::math;
            for (int t = 0; t < n; ++t) {
                const double T = m::tanh(a.W[t] + 0.0 * last);
                const double D = m::fourth_root(1.0 + m::fourth_power(a.s[t] + 0.0 * T));
                const double F = m::power_3_5(a.r[t] + 0.0 * D);
                last = m::fourth_root(1.0 + m::fourth_power(a.r[t] + 0.0 * F));
            }
        }
        benchmark::DoNotOptimize(last);
    }
    state.counters["per_step"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Daily10y_LibmSteps(benchmark::State& st) { run_libm(st, daily()); }
void BM_Hourly2y_LibmSteps(benchmark::State& st) { run_libm(st, hourly()); }
void BM_Daily10y_Floor(benchmark::State& st) { run_floor(st, daily_arguments(), false); }
void BM_Hourly2y_Floor(benchmark::State& st) { run_floor(st, hourly_arguments(), false); }
void BM_Daily10y_LibmFloor(benchmark::State& st) { run_floor(st, daily_arguments(), true); }
void BM_Hourly2y_LibmFloor(benchmark::State& st) { run_floor(st, hourly_arguments(), true); }
BENCHMARK(BM_Daily10y_LibmSteps);
BENCHMARK(BM_Hourly2y_LibmSteps);
BENCHMARK(BM_Daily10y_Floor);
BENCHMARK(BM_Hourly2y_Floor);
BENCHMARK(BM_Daily10y_LibmFloor);
BENCHMARK(BM_Hourly2y_LibmFloor);

ORVALIS_BENCH_RATIO(daily_libm, "GR4J daily, per step: deterministic functions / C library's", "BM_Daily10y_Active",
                    "BM_Daily10y_LibmSteps");
ORVALIS_BENCH_RATIO(hourly_libm, "GR4J hourly, per step: deterministic functions / C library's",
                    "BM_Hourly2y_Active", "BM_Hourly2y_LibmSteps");
ORVALIS_BENCH_RATIO(daily_floor, "GR4J daily, per step: model / floor of its functions", "BM_Daily10y_Active",
                    "BM_Daily10y_Floor");
ORVALIS_BENCH_RATIO(hourly_floor, "GR4J hourly, per step: model / floor of its functions", "BM_Hourly2y_Active",
                    "BM_Hourly2y_Floor");
ORVALIS_BENCH_RATIO(hourly_daily, "GR4J per step: hourly (X4 40) / daily (X4 1.7)", "BM_Hourly2y_Active",
                    "BM_Daily10y_Active");
ORVALIS_BENCH_RATIO(daily_libm_floor, "GR4J daily, C library's: steps / floor of its functions",
                    "BM_Daily10y_LibmSteps", "BM_Daily10y_LibmFloor");
ORVALIS_BENCH_RATIO(hourly_libm_floor, "GR4J hourly, C library's: steps / floor of its functions",
                    "BM_Hourly2y_LibmSteps", "BM_Hourly2y_LibmFloor");

} // namespace

// Per-call cost of a short run (30 days, as a calibration on short periods
// makes many of): c_GR4J builds the ordinates that can be non-zero and
// empties the contents its sweep reads; the former setup built every
// ordinate position, emptied every content and scanned both to find the
// active ones before the same steps.
namespace {

void short_run(benchmark::State& state, bool former_setup)
{
    const Series& s = daily();
    const int n = 30;
    const double params[4] = {350.0, 0.5, 90.0, s.x4};
    std::vector<double> Q(n), S(n), R(n), F(n), Pr(n);
    for (auto _ : state) {
        double fill[2] = {0.6, 0.7};
        if (!former_setup) {
            c_GR4J(n, &s.step, params, s.P.data(), s.E.data(), R.data(), S.data(), Q.data(), fill, F.data(),
                   Pr.data());
        } else {
            Gr4jSetup setup;
            gr4j_setup(s.step, params, setup, OrdinateBuild::every_position);
            Gr4jStores stores;
            stores.S = setup.X1() * fill[0];
            stores.R = setup.X3() * fill[1];
            stores.missing = 0;
            for (double& v : stores.s1) v = 0.0;
            for (double& v : stores.s2) v = 0.0;
            const int c1 = active_ordinates(stores.s1, kGr4jOrdinates);
            const int c2 = active_ordinates(stores.s2, 2 * kGr4jOrdinates);
            gr4j_steps(setup, UnitHydrographSweep::active_ordinates, stores, c1, c2, n, s.P.data(), s.E.data(),
                       R.data(), S.data(), Q.data(), F.data(), Pr.data());
        }
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
}

void BM_Gr4j30Days(benchmark::State& st) { short_run(st, false); }
void BM_Gr4j30DaysFormerSetup(benchmark::State& st) { short_run(st, true); }
BENCHMARK(BM_Gr4j30Days);
BENCHMARK(BM_Gr4j30DaysFormerSetup);

// The setup alone: ordinates and empty contents.
void setup_only(benchmark::State& state, bool former_setup)
{
    const double params[4] = {350.0, 0.5, 90.0, 1.7};
    for (auto _ : state) {
        Gr4jSetup setup;
        Gr4jStores stores;
        if (!former_setup) {
            gr4j_setup(24.0, params, setup, OrdinateBuild::active);
            gr4j_empty_stores(setup, UnitHydrographSweep::active_ordinates, 1.0, 1.0, stores);
        } else {
            gr4j_setup(24.0, params, setup, OrdinateBuild::every_position);
            for (double& v : stores.s1) v = 0.0;
            for (double& v : stores.s2) v = 0.0;
            benchmark::DoNotOptimize(active_ordinates(stores.s1, kGr4jOrdinates));
            benchmark::DoNotOptimize(active_ordinates(stores.s2, 2 * kGr4jOrdinates));
        }
        benchmark::DoNotOptimize(setup.work);
        benchmark::DoNotOptimize(stores.s1);
        benchmark::ClobberMemory();
    }
}

void BM_Gr4jSetup(benchmark::State& st) { setup_only(st, false); }
void BM_Gr4jSetupFormer(benchmark::State& st) { setup_only(st, true); }
BENCHMARK(BM_Gr4jSetup);
BENCHMARK(BM_Gr4jSetupFormer);

ORVALIS_BENCH_RATIO(short_run, "GR4J 30 days, per call: c_GR4J / former setup", "BM_Gr4j30Days",
                    "BM_Gr4j30DaysFormerSetup");
ORVALIS_BENCH_RATIO(setup, "GR4J setup, X4 1.7: ordinates that can be non-zero / every position", "BM_Gr4jSetup",
                    "BM_Gr4jSetupFormer");

} // namespace
