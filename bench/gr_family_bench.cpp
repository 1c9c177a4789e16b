// GR5J, GR6J and GR1A cost per time step against GR4J's run-state routine
// on the same 10 years of daily data (GR1A on 200 years of annual totals),
// each from its initial state.
#include "orvalis.h"
#include "ratios.h"
#include "tests/support/synthetic_forcing.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times the GR model run routines on two shared forcing series, one daily and one annual, each
// built on first use. Every benchmark allocates its buffers before the timed loop, then in each
// iteration resets the state and runs the whole series. per_step turns the time into a cost per
// time step, so that runs of different lengths can be compared. The ratios at the end find the
// benchmarks by name, with GR4J as the common baseline.
struct Forcing {
    std::vector<double> P, E;
};

const Forcing& daily()
{
    static const Forcing f = [] {
        // The same length, seed and shower settings as daily() in gr4j_bench.cpp, so both files
        // time the same rainfall.
        synthetic_forcing::Forcing s = synthetic_forcing::showers(3653, 2024u, {0.6, 10.0, 24.0, true});
        return Forcing{s.P, s.E};
    }();
    return f;
}

const Forcing& annual()
{
    static const Forcing f = [] {
        Forcing a;
        for (int y = 0; y < 200; ++y) {
            // The remainders give a repeatable spread without a random generator: P runs from 900
            // to about 1172.7 and E from 650 to about 718.6. For y = 1, 37 % 11 = 4 gives P of
            // about 1009.1.
            a.P.push_back(900.0 + 300.0 * ((y * 37) % 11) / 11.0);
            a.E.push_back(650.0 + 80.0 * ((y * 53) % 7) / 7.0);
        }
        return a;
    }();
    return f;
}

void per_step(benchmark::State& state, int n)
{
    // The rate flag multiplies n by the iterations and divides by the time; the invert flag turns
    // that into seconds per step. An iteration of 73.06 microseconds over 3653 steps reads as 20
    // ns.
    state.counters["per_step"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Gr4jRunDaily10y(benchmark::State& st)
{
    const Forcing& f = daily();
    const int n = static_cast<int>(f.P.size());
    const double X[4] = {350.0, 0.5, 90.0, 1.7}, fill[2] = {0.6, 0.7};
    std::vector<double> state(ORVALIS_GR4J_STATE_LENGTH), Q(n), S(n), R(n), F(n), Pr(n);
    for (auto _ : st) {
        // The run advances the state, so it is rebuilt in every iteration; that cost is timed too,
        // spread over the n steps.
        orvalis_gr4j_initial_state(X, fill, state.data());
        orvalis_gr4j_run(n, 24.0, X, f.P.data(), f.E.data(), state.data(), Q.data(), S.data(), R.data(), F.data(),
                         Pr.data());
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    per_step(st, n);
}

void BM_Gr5jRunDaily10y(benchmark::State& st)
{
    const Forcing& f = daily();
    const int n = static_cast<int>(f.P.size());
    // The first four values equal those of the GR4J benchmark; only the fifth is new.
    const double X[5] = {350.0, 0.5, 90.0, 1.7, 0.4}, fill[2] = {0.6, 0.7};
    std::vector<double> state(ORVALIS_GR5J_STATE_LENGTH), Q(n), S(n), R(n), F(n), Pr(n);
    for (auto _ : st) {
        orvalis_gr5j_initial_state(X, fill, state.data());
        orvalis_gr5j_run(n, 24.0, X, f.P.data(), f.E.data(), state.data(), Q.data(), S.data(), R.data(), F.data(),
                         Pr.data());
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    per_step(st, n);
}

void BM_Gr6jRunDaily10y(benchmark::State& st)
{
    const Forcing& f = daily();
    const int n = static_cast<int>(f.P.size());
    const double X[6] = {350.0, 0.5, 90.0, 1.7, 0.4, 10.0}, fill[2] = {0.6, 0.7};
    std::vector<double> state(ORVALIS_GR6J_STATE_LENGTH), Q(n), S(n), R(n), Exp(n), F(n), Pr(n);
    for (auto _ : st) {
        orvalis_gr6j_initial_state(X, fill, state.data());
        // Exp goes between R and F. All the outputs are double pointers, so a swapped order would
        // still compile.
        orvalis_gr6j_run(n, 24.0, X, f.P.data(), f.E.data(), state.data(), Q.data(), S.data(), R.data(), Exp.data(),
                         F.data(), Pr.data());
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    per_step(st, n);
}

void BM_Gr1aRunAnnual200y(benchmark::State& st)
{
    const Forcing& f = annual();
    const int n = static_cast<int>(f.P.size());
    const double X = 0.7;
    std::vector<double> state(ORVALIS_GR1A_STATE_LENGTH), Q(n);
    for (auto _ : st) {
        orvalis_gr1a_initial_state(&X, nullptr, state.data());
        // The single parameter is passed by address as an array of one. A step is 365 x 24 = 8760
        // hours.
        orvalis_gr1a_run(n, 8760.0, &X, f.P.data(), f.E.data(), state.data(), Q.data());
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
    per_step(st, n);
}

BENCHMARK(BM_Gr4jRunDaily10y);
BENCHMARK(BM_Gr5jRunDaily10y);
BENCHMARK(BM_Gr6jRunDaily10y);
BENCHMARK(BM_Gr1aRunAnnual200y);

ORVALIS_BENCH_RATIO(gr5j, "GR5J 10 years daily, per step: GR5J / GR4J", "BM_Gr5jRunDaily10y", "BM_Gr4jRunDaily10y");
ORVALIS_BENCH_RATIO(gr6j, "GR6J 10 years daily, per step: GR6J / GR4J", "BM_Gr6jRunDaily10y", "BM_Gr4jRunDaily10y");
// The series have 200 and 3653 steps, so this ratio means something only through the per_step
// counter.
ORVALIS_BENCH_RATIO(gr1a, "GR1A 200 years, per step: GR1A / GR4J daily", "BM_Gr1aRunAnnual200y", "BM_Gr4jRunDaily10y");

} // namespace
