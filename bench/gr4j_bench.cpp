// GR4J cost per time step, active-ordinates convolution (what c_GR4J runs)
// against the full 495/990-ordinate sweep, on 10 years of daily data and 2
// years of hourly data.
#include "models/sweep.h"
#include "ratios.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct Series {
    double step;
    double x4;
    std::vector<double> P, E;
};

Series make_series(int n, double step, double x4, double rain_scale)
{
    Series s{step, x4, {}, {}};
    uint32_t x = 2024u;
    auto next = [&x]() {
        x = x * 1664525u + 1013904223u;
        return (x >> 8) / 16777216.0;
    };
    const double steps_per_year = 365.25 * 24.0 / step;
    for (int t = 0; t < n; ++t) {
        const double u = next();
        s.P.push_back(u < 0.6 ? 0.0 : rain_scale * -std::log(1.0 - next()));
        s.E.push_back((2.5 + 2.0 * std::sin(2.0 * M_PI * t / steps_per_year)) * step / 24.0);
    }
    return s;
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
