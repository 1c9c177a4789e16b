// The snow routine's cost per layer per time step, against GR4J's cost per
// step in the same process, on 10 years of daily data: five layers run as
// one block, and step by step (one call a step, as a coupling ahead of a
// model does).
#include "orvalis.h"
#include "ratios.h"
#include "tests/support/synthetic_forcing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times the snow routine, GR4J and the two coupled on one shared synthetic forcing of kDays days.
// Each benchmark prepares its parameters and starting state before the timed loop, restores what
// the routine changes at the top of each iteration, and reports through per_layer_step(). The
// ratio lines at the end divide these figures, which is why the forcing and the GR4J parameters
// are the same throughout.
constexpr int kDays = 3653;
const double kLayers[5] = {800, 1300, 1800, 2300, 2800};

struct Forcing {
    std::vector<double> P, E, T;
};

const Forcing& forcing()
{
    static const Forcing f = [] {
        synthetic_forcing::Forcing s = synthetic_forcing::showers(kDays, 2024u, {0.6, 10.0, 24.0, true});
        Forcing r{s.P, s.E, std::vector<double>(kDays)};
        // A yearly cosine with its minimum at day index 15, where T = 6 - 10 = -4, and its maximum
        // near index 198, about 16. The cold and warm seasons make snow both build up and melt.
        for (int i = 0; i < kDays; ++i) r.T[i] = 6.0 - 10.0 * std::cos(2.0 * 3.141592653589793 * (i - 15) / 365.25);
        return r;
    }();
    return f;
}

orvalis_snow_parameters parameters()
{
    orvalis_snow_parameters p;
    // The defaults come first, since the assignments below override some of them.
    orvalis_snow_defaults(&p);
    p.layers = 5;
    // The struct keeps a pointer to the array; kLayers has static storage, so it stays valid after
    // the struct is returned by value.
    p.elevations = kLayers;
    p.reference_elevation = 1200.0;
    p.C1 = 0.25;
    p.C2 = 3.5;
    return p;
}

// Seconds per layer and step.
void per_layer_step(benchmark::State& state, int layers)
{
    // One iteration counts as kDays * layers units, 3653 * 5 = 18265 for five layers, and the
    // inverted rate gives seconds per unit.
    state.counters["per_step"] =
        benchmark::Counter(static_cast<double>(kDays) * layers,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Snow_Daily10y_Block(benchmark::State& state)
{
    const Forcing& f = forcing();
    const orvalis_snow_parameters p = parameters();
    // The state holds 15 values for the five layers, and packs has room for one value per layer
    // and day.
    std::vector<double> start(15), s(15), liquid(kDays), packs(5 * kDays);
    orvalis_snow_initial_state(&p, 24.0, kDays, f.P.data(), f.T.data(), nullptr, start.data());
    for (auto _ : state) {
        // Each iteration starts again from the same state; otherwise it would begin with the snow
        // left by the one before. The vectors have equal size, so the copy allocates nothing.
        s = start;
        orvalis_snow_run(kDays, 24.0, &p, f.P.data(), f.T.data(), s.data(), liquid.data(), packs.data());
        benchmark::DoNotOptimize(liquid.data());
        benchmark::ClobberMemory();
    }
    per_layer_step(state, 5);
}

void BM_Snow_Daily10y_StepByStep(benchmark::State& state)
{
    const Forcing& f = forcing();
    const orvalis_snow_parameters p = parameters();
    std::vector<double> start(15), s(15), liquid(kDays);
    orvalis_snow_initial_state(&p, 24.0, kDays, f.P.data(), f.T.data(), nullptr, start.data());
    for (auto _ : state) {
        s = start;
        // The state in s carries over from one call to the next, so the days must run in order. No
        // pack output is requested here, unlike in the block run.
        for (int i = 0; i < kDays; ++i) orvalis_snow_run(1, 24.0, &p, &f.P[i], &f.T[i], s.data(), &liquid[i], nullptr);
        benchmark::DoNotOptimize(liquid.data());
        benchmark::ClobberMemory();
    }
    per_layer_step(state, 5);
}

void BM_Snow_Gr4jDaily10y(benchmark::State& state)
{
    const Forcing& f = forcing();
    const double params[4] = {350.0, 0.5, 90.0, 1.7};
    const double step = 24.0;
    std::vector<double> Q(kDays), S(kDays), R(kDays), F(kDays), Pr(kDays);
    for (auto _ : state) {
        // Set inside the loop because the routine may clamp the fill fractions in place, and each
        // iteration has to start from the same ones.
        double fill[2] = {0.6, 0.7};
        c_GR4J(kDays, &step, params, f.P.data(), f.E.data(), R.data(), S.data(), Q.data(), fill, F.data(), Pr.data());
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    // One layer makes the unit a plain time step.
    per_layer_step(state, 1);
}

// GR4J+snow on five layers from its initial state, and GR4J alone through
// its run-state routine on the same steps: the coupling's cost per step.
void BM_Snow_Gr4jSnowDaily10y(benchmark::State& state)
{
    const Forcing& f = forcing();
    const orvalis_snow_parameters p = parameters();
    // The first four values are those of the GR4J benchmarks, and the last two repeat the C1 and
    // C2 set in parameters().
    const double params[6] = {350.0, 0.5, 90.0, 1.7, 0.25, 3.5}, fill[2] = {0.6, 0.7};
    const int length = orvalis_snow_model_state_length(ORVALIS_MODEL_GR4J_SNOW, 5);
    std::vector<double> start(length), s(length), Q(kDays);
    orvalis_snow_model_initial_state(ORVALIS_MODEL_GR4J_SNOW, params, fill, &p, 24.0, kDays, f.P.data(), f.T.data(),
                                     nullptr, start.data());
    // Only the first output series is requested; the other seven pointers are null.
    double* series[8] = {Q.data()};
    for (auto _ : state) {
        s = start;
        orvalis_snow_model_run(ORVALIS_MODEL_GR4J_SNOW, kDays, 24.0, params, &p, f.P.data(), f.E.data(), f.T.data(),
                               s.data(), series, nullptr);
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    // Counted as one layer although five are run, so the figure is the cost of the whole coupled
    // step and compares directly with GR4J alone.
    per_layer_step(state, 1);
}

void BM_Snow_Gr4jRunDaily10y(benchmark::State& state)
{
    const Forcing& f = forcing();
    const double params[4] = {350.0, 0.5, 90.0, 1.7}, fill[2] = {0.6, 0.7};
    std::vector<double> start(ORVALIS_GR4J_STATE_LENGTH), s(ORVALIS_GR4J_STATE_LENGTH), Q(kDays);
    orvalis_gr4j_initial_state(params, fill, start.data());
    for (auto _ : state) {
        s = start;
        // Only the flow series is requested, as in the coupled run, so the two do comparable
        // output work.
        orvalis_gr4j_run(kDays, 24.0, params, f.P.data(), f.E.data(), s.data(), Q.data(), nullptr, nullptr, nullptr,
                         nullptr);
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    per_layer_step(state, 1);
}

BENCHMARK(BM_Snow_Gr4jSnowDaily10y);
BENCHMARK(BM_Snow_Gr4jRunDaily10y);
BENCHMARK(BM_Snow_Daily10y_Block);
BENCHMARK(BM_Snow_Daily10y_StepByStep);
BENCHMARK(BM_Snow_Gr4jDaily10y);

// The snow figure is per layer: a ratio of 0.1 would mean that five layers cost half a GR4J step.
ORVALIS_BENCH_RATIO(snow_block, "snow, per layer per step (5 layers, one block) / GR4J per step",
                    "BM_Snow_Daily10y_Block", "BM_Snow_Gr4jDaily10y");
ORVALIS_BENCH_RATIO(snow_steps, "snow, per layer per step (5 layers, one call a step) / GR4J per step",
                    "BM_Snow_Daily10y_StepByStep", "BM_Snow_Gr4jDaily10y");
// The baseline is the run-state routine rather than c_GR4J, so both sides restore a state vector
// and continue from it.
ORVALIS_BENCH_RATIO(gr4j_snow, "GR4J+snow per step (5 layers) / GR4J per step (run-state routine)",
                    "BM_Snow_Gr4jSnowDaily10y", "BM_Snow_Gr4jRunDaily10y");

} // namespace
