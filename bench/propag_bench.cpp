// Flow routing cost per step: what c_PROPAG runs (a ring of contents for a
// pure lag, the active-ordinates convolution for the GR4J shape) against
// the full 330-ordinate sweep, 10 years of daily inflow.
#include "models/sweep.h"
#include "ratios.h"
#include "tests/support/synthetic_forcing.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Times propag_simulate on one inflow series for three parameter sets, each under both sweep
// settings, and reports the time per step. The series is built on first use and shared by all
// runs, so within a pair only the sweep argument differs. The BM_ wrappers fix mode, lag and sweep
// and hand over to run(). The ratio lines then pair the wrappers by name to compare active with
// full.
const std::vector<double>& inflow()
{
    static const std::vector<double> q = [] {
        std::vector<double> v;
        for (double u : synthetic_forcing::uniforms(3653, 99u)) v.push_back(20.0 * u * u);
        return v;
    }();
    return q;
}

void run(benchmark::State& state, double mode, double lag, UnitHydrographSweep sweep)
{
    const std::vector<double>& q = inflow();
    const int n = static_cast<int>(q.size());
    const double params[2] = {lag, 5.0};
    std::vector<double> out(n), level(n);
    for (auto _ : state) {
        // The output buffers are allocated once before the loop, so allocation stays out of the
        // measured time.
        propag_simulate(n, &mode, params, q.data(), out.data(), level.data(), sweep);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The rate counter takes n steps per iteration over the elapsed time, and kInvert turns steps
    // per second into seconds per step.
    state.counters["per_step"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RoutingLag_Active(benchmark::State& st) { run(st, 11, 2.25, UnitHydrographSweep::active_ordinates); }
void BM_RoutingLag_Full(benchmark::State& st) { run(st, 11, 2.25, UnitHydrographSweep::full_length); }
void BM_RoutingShape_Active(benchmark::State& st) { run(st, 21, 3.5, UnitHydrographSweep::active_ordinates); }
void BM_RoutingShape_Full(benchmark::State& st) { run(st, 21, 3.5, UnitHydrographSweep::full_length); }
void BM_RoutingLongLag_Active(benchmark::State& st) { run(st, 11, 100.5, UnitHydrographSweep::active_ordinates); }
void BM_RoutingLongLag_Full(benchmark::State& st) { run(st, 11, 100.5, UnitHydrographSweep::full_length); }
BENCHMARK(BM_RoutingLongLag_Active);
BENCHMARK(BM_RoutingLongLag_Full);
BENCHMARK(BM_RoutingLag_Active);
BENCHMARK(BM_RoutingLag_Full);
BENCHMARK(BM_RoutingShape_Active);
BENCHMARK(BM_RoutingShape_Full);

ORVALIS_BENCH_RATIO(lag, "routing mode 11, lag 2.25, per step: active / full", "BM_RoutingLag_Active",
                    "BM_RoutingLag_Full");
// The two names are plain strings: renaming a benchmark function without changing them here gives
// no compile error.
ORVALIS_BENCH_RATIO(long_lag, "routing mode 11, lag 100.5, per step: ring / full", "BM_RoutingLongLag_Active",
                    "BM_RoutingLongLag_Full");
ORVALIS_BENCH_RATIO(shape, "routing mode 21, L 3.5, per step: active / full", "BM_RoutingShape_Active",
                    "BM_RoutingShape_Full");

} // namespace
