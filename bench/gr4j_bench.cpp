// GR4J cost per time step, active-ordinates convolution (what c_GR4J runs)
// against the full 495/990-ordinate sweep, on 10 years of daily data and 2
// years of hourly data; against the same steps computed with the C
// library's tanh and pow; and against its floor, its steps without the
// unit hydrograph sweep.
#include "gr4j_baseline_steps.h"
#include "internal/gr4j_steps.h"
#include "models/sweep.h"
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
// stands above its floor.
//
// The baseline is the former time stepping (bench/gr4j_baseline_steps.cpp):
// the C library's tanh and pow, the unit hydrographs shifted by one
// position a step. The floor of a series is its steps without the unit
// hydrograph sweep (nothing carried from step to step): the elementary
// functions and store arithmetic of every step, what no sweep can bring a
// step below; the C library's floor is the same with its tanh and pow.
namespace {

enum class Steps { libm, floor, libm_floor };

void run_baseline(benchmark::State& state, const Series& s, Steps which)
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
        if (which == Steps::libm)
            gr4j_libm_steps(setup, stores, n, s.P.data(), s.E.data(), R.data(), S.data(), Q.data(), F.data(),
                            Pr.data());
        else
            gr4j_floor_steps(which == Steps::floor ? Gr4jFunctions::deterministic : Gr4jFunctions::libm, setup,
                             stores, n, s.P.data(), s.E.data(), R.data(), S.data(), Q.data(), F.data(),
                             Pr.data());
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    state.counters["per_step"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Daily10y_LibmSteps(benchmark::State& st) { run_baseline(st, daily(), Steps::libm); }
void BM_Hourly2y_LibmSteps(benchmark::State& st) { run_baseline(st, hourly(), Steps::libm); }
void BM_Daily10y_Floor(benchmark::State& st) { run_baseline(st, daily(), Steps::floor); }
void BM_Hourly2y_Floor(benchmark::State& st) { run_baseline(st, hourly(), Steps::floor); }
void BM_Daily10y_LibmFloor(benchmark::State& st) { run_baseline(st, daily(), Steps::libm_floor); }
void BM_Hourly2y_LibmFloor(benchmark::State& st) { run_baseline(st, hourly(), Steps::libm_floor); }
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
