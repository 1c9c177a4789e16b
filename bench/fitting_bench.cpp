// Fitting costs against one model run of the same 11 years of daily data:
// one criterion evaluation, one calibration (with its run count) by the
// quasi-Newton search and by the earlier screening and simplex search, and
// a batch of catchments calibrated on every core against one core.
#include "calibration/calibrate.h"
#include "orvalis.h"
#include "ratios.h"
#include "tests/support/synthetic_forcing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

// Measures what fitting GR4J costs in units of one model run. make_catchment builds forcing and
// flows from a seed, problem wraps them in a calibration request, and the benchmarks pass that
// request to one of two searches or to the batch routine. The ratios at the end divide by the
// plain model run, by the other search or by the single-threaded batch. Requests hold pointers
// into the catchments, which are therefore kept in statics.
constexpr int kDays = 4017; // 11 years

// Rainfall, PE and observed flow, one value per day and equal in length.
struct Catchment {
    std::vector<double> P, E, Q;
};

// Synthetic forcing, and observed flows made by GR4J from the parameters
// then perturbed by 10 % multiplicative noise.
Catchment make_catchment(std::uint32_t seed, int n = kDays)
{
    Catchment c;
    // One generator serves the showers first and the flow noise afterwards, so changing the order
    // or number of draws changes the data of each seed.
    synthetic_forcing::Uniforms numbers(seed);
    synthetic_forcing::Forcing f = synthetic_forcing::showers(n, numbers, {0.55, 10.0});
    c.P = std::move(f.P);
    c.E = std::move(f.E);
    // The seed also sets the first parameter: seed 7 gives 257, and seeds 100 to 103 give 350 to
    // 353.
    const double params[4] = {250.0 + seed % 200, 0.3, 80.0, 1.8}, fill[2] = {0.6, 0.7};
    std::vector<double> state(ORVALIS_GR4J_STATE_LENGTH);
    c.Q.resize(n);
    orvalis_gr4j_initial_state(params, fill, state.data());
    // Only the flow is wanted, so the other four output series are passed as null.
    orvalis_gr4j_run(n, 24.0, params, c.P.data(), c.E.data(), state.data(), c.Q.data(), nullptr, nullptr, nullptr,
                     nullptr);
    // For a draw from 0 to 1 the factor runs from 0.9 to 1.1.
    for (double& q : c.Q) q *= 0.9 + 0.2 * numbers.next();
    return c;
}

const Catchment& daily() { static const Catchment c = make_catchment(7u); return c; }

// The result points into c, which must outlive it; a temporary catchment would leave dangling
// pointers. max_runs stays 0 unless the caller sets it, as batch does.
orvalis_calibration problem(const Catchment& c)
{
    orvalis_calibration pb{};
    pb.model = ORVALIS_MODEL_GR4J;
    pb.step = 24.0;
    pb.n = static_cast<int>(c.P.size());
    pb.P = c.P.data();
    pb.E = c.E.data();
    pb.Qobs = c.Q.data();
    pb.fill[0] = 0.6;
    pb.fill[1] = 0.7;
    // The first 365 days are warm-up, leaving 3652 days to score.
    pb.warmup = 365;
    pb.end = pb.n;
    pb.criterion = ORVALIS_NSE;
    pb.transform = ORVALIS_TRANSFORM_NONE;
    return pb;
}

// The unit of cost for the criterion and single-calibration ratios. Resetting the state is part of
// the timed work.
void BM_ModelRun11y(benchmark::State& state)
{
    const Catchment& c = daily();
    const double params[4] = {300.0, 0.3, 80.0, 1.8}, fill[2] = {0.6, 0.7};
    std::vector<double> s(ORVALIS_GR4J_STATE_LENGTH), Q(kDays);
    for (auto _ : state) {
        orvalis_gr4j_initial_state(params, fill, s.data());
        orvalis_gr4j_run(kDays, 24.0, params, c.P.data(), c.E.data(), s.data(), Q.data(), nullptr, nullptr, nullptr,
                         nullptr);
        benchmark::DoNotOptimize(Q.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ModelRun11y);

// Scores the observed flows against themselves. The score itself is of no interest: only the time
// over the 3652 days after warm-up counts.
void criterion(benchmark::State& state, int which, int transform)
{
    const Catchment& c = daily();
    orvalis_score s;
    for (auto _ : state) {
        orvalis_criterion(which, transform, kDays - 365, c.Q.data() + 365, c.Q.data() + 365, &s);
        benchmark::DoNotOptimize(s);
    }
}
void BM_CriterionNse11y(benchmark::State& st) { criterion(st, ORVALIS_NSE, ORVALIS_TRANSFORM_NONE); }
void BM_CriterionKgeLog11y(benchmark::State& st) { criterion(st, ORVALIS_KGE, ORVALIS_TRANSFORM_LOG); }
BENCHMARK(BM_CriterionNse11y);
BENCHMARK(BM_CriterionKgeLog11y);

// One calibration by a search, with its run count.
void calibration(benchmark::State& state, orvalis::calibration::Method method)
{
    const orvalis_calibration pb = problem(daily());
    std::vector<double> work(kDays);
    // Declared outside the loop because the run count is read from it after the last iteration.
    orvalis_calibration_result r{};
    for (auto _ : state) {
        orvalis::calibration::calibrate(&pb, work.data(), &r, method);
        benchmark::DoNotOptimize(r);
    }
    // Lets a reader tell a search that needs more model runs from one whose runs cost more.
    state.counters["runs"] = r.runs;
}
void BM_Calibration11y(benchmark::State& st) { calibration(st, orvalis::calibration::Method::quasi_newton); }
void BM_CalibrationSimplex11y(benchmark::State& st)
{
    calibration(st, orvalis::calibration::Method::screening_and_simplex);
}
BENCHMARK(BM_Calibration11y)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CalibrationSimplex11y)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Four catchments of four years each, 200 runs per calibration.
void batch(benchmark::State& state, int threads)
{
    // Made once for both thread counts. 1461 days are four years with one leap day.
    static const std::vector<Catchment> catchments = [] {
        std::vector<Catchment> v;
        for (std::uint32_t k = 0; k < 4; ++k) v.push_back(make_catchment(100u + k, 1461));
        return v;
    }();
    std::vector<orvalis_calibration> problems;
    // The loop takes references on purpose: problem stores addresses, and those of a copied
    // catchment would be gone after each pass.
    for (const Catchment& c : catchments) {
        orvalis_calibration pb = problem(c);
        // Caps the work of each calibration, so that one slow search cannot dominate the batch.
        pb.max_runs = 200;
        problems.push_back(pb);
    }
    std::vector<orvalis_calibration_result> results(problems.size());
    for (auto _ : state) {
        orvalis_calibrate_many(static_cast<int>(problems.size()), problems.data(), results.data(), threads);
        benchmark::DoNotOptimize(results.data());
    }
}
// A thread count of 0 asks for every core.
void BM_BatchAllCores(benchmark::State& st) { batch(st, 0); }
void BM_BatchOneCore(benchmark::State& st) { batch(st, 1); }
// Wall clock, because by default the library counts the processor time of the calling thread,
// which says little about work spread over several.
BENCHMARK(BM_BatchAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_BatchOneCore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The ten years are what remains of the eleven after the warm-up.
ORVALIS_BENCH_RATIO(criterion_nse, "NSE, 10 years daily / one GR4J run of 11 years", "BM_CriterionNse11y",
                    "BM_ModelRun11y");
ORVALIS_BENCH_RATIO(criterion_kge_log, "KGE on log flows / one GR4J run of 11 years", "BM_CriterionKgeLog11y",
                    "BM_ModelRun11y");
ORVALIS_BENCH_RATIO(calibration, "one calibration, 11 years daily / one GR4J run", "BM_Calibration11y",
                    "BM_ModelRun11y");
ORVALIS_BENCH_RATIO(calibration_simplex, "the same, screening and simplex / one GR4J run", "BM_CalibrationSimplex11y",
                    "BM_ModelRun11y");
// Below 1 the quasi-Newton search is the faster one.
ORVALIS_BENCH_RATIO(calibration_searches, "quasi-Newton calibration / screening and simplex", "BM_Calibration11y",
                    "BM_CalibrationSimplex11y");
// Below 1 the threads pay off. With four calibrations shared out whole, the ratio could not fall
// much under 0.25, however many cores there are.
ORVALIS_BENCH_RATIO(batch, "4 calibrations, every core / one core (wall clock)", "BM_BatchAllCores",
                    "BM_BatchOneCore");

} // namespace
