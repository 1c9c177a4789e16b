// Ensemble forecasts and hindcasts as multiples of one GR4J run over the
// whole record: a forecast of 100 members x 30 days from the state on its
// issue day, and a hindcast of 10 years every 5 days on one thread.
#include "ratios.h"
#include "orvalis.h"
#include "tests/support/synthetic_forcing.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// GR4J's run from a state as the forecasts call a model.
int gr4j_flows(const void*, int n, double step, const double* params, const double* P, const double* E, double* state,
               double* Q)
{
    // The context pointer goes unused because params and state hold all the model needs. The four
    // nulls stand where S, R, F and Pr would go, so a run writes flows alone.
    return orvalis_gr4j_run(n, step, params, P, E, state, Q, nullptr, nullptr, nullptr, nullptr);
}

// Five leap days fall in 1980 to 1999 (1980, 1984, 1988, 1992 and 1996), so 7300 + 5 = 7305 daily
// steps.
constexpr int kDays = 20 * 365 + 5; // twenty years, from 1980
constexpr double kStart = 198001010000.0;
// X1 to X4 in order. With X2 at 0 the exchange term, which is proportional to it, vanishes.
const double kParams[4] = {350.0, 0.0, 90.0, 1.7};

// fill_state is the state before the first day and must stay so, since the benchmarks copy it as
// their starting point. Q is the flow simulated from it.
struct Record {
    synthetic_forcing::Forcing forcing;
    std::vector<double> fill_state, Q;
};

// Built on the first call and shared afterwards; callers take it before their timed loop, so its
// cost stays out of the figures.
const Record& record()
{
    static const Record r = [] {
        Record r;
        r.forcing = synthetic_forcing::showers(kDays, 11u, synthetic_forcing::Showers{});
        const double fill[2] = {0.6, 0.7};
        r.fill_state.resize(ORVALIS_GR4J_STATE_LENGTH);
        orvalis_gr4j_initial_state(kParams, fill, r.fill_state.data());
        // The run advances the state it is given, hence a copy.
        std::vector<double> state = r.fill_state;
        r.Q.resize(kDays);
        orvalis_gr4j_run(kDays, 24.0, kParams, r.forcing.P.data(), r.forcing.E.data(), state.data(), r.Q.data(),
                         nullptr, nullptr, nullptr, nullptr);
        return r;
    }();
    return r;
}

// The result borrows the arrays of r, which must outlive it. The field state is left null:
// BM_Forecast sets it, while BM_Hindcast gives an initial_state instead.
orvalis_forecast_problem problem(const Record& r, int n)
{
    orvalis_forecast_problem f{};
    f.run = gr4j_flows;
    f.state_length = ORVALIS_GR4J_STATE_LENGTH;
    f.params = kParams;
    f.step = 24.0;
    f.n = n;
    f.start = kStart;
    f.P = r.forcing.P.data();
    f.E = r.forcing.E.data();
    // One series serves as observation and simulation, so the two agree at every step.
    f.Qobs = r.Q.data();
    f.Qsim = r.Q.data();
    f.warmup = 365;
    f.members = ORVALIS_FORECAST_MEMBERS;
    f.leads = ORVALIS_FORECAST_LEADS;
    f.seed = 1;
    f.correct = 1;
    return f;
}

// The baseline: one model run over the whole record.
void BM_Gr4jRecord(benchmark::State& st)
{
    const Record& r = record();
    std::vector<double> state(r.fill_state.size()), Q(kDays);
    for (auto _ : st) {
        // Without this reset each iteration would start where the last one ended.
        state = r.fill_state;
        orvalis_gr4j_run(kDays, 24.0, kParams, r.forcing.P.data(), r.forcing.E.data(), state.data(), Q.data(), nullptr,
                         nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(Q.data());
    }
}
BENCHMARK(BM_Gr4jRecord);

// One forecast issued on the record's last day, corrected.
void BM_Forecast(benchmark::State& st)
{
    const Record& r = record();
    std::vector<double> state = r.fill_state;
    // Brings the state to the end of day 7305 - 31 = 7274. The same count goes to problem() below,
    // and the two must change together.
    orvalis_gr4j_run(kDays - 31, 24.0, kParams, r.forcing.P.data(), r.forcing.E.data(), state.data(), nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    orvalis_forecast_problem f = problem(r, kDays - 31);
    f.state = state.data();
    std::vector<double> work(static_cast<std::size_t>(orvalis_forecast_work_size(&f)));
    // The result struct only points into these vectors, sized by members x leads, and by years x
    // leads for the climatology.
    std::vector<double> members(ORVALIS_FORECAST_MEMBERS * ORVALIS_FORECAST_LEADS), corrected(members.size()),
        climatology(static_cast<std::size_t>(orvalis_forecast_years(f.n)) * ORVALIS_FORECAST_LEADS);
    orvalis_forecast_result out{};
    out.members = members.data();
    out.corrected = corrected.data();
    out.climatology = climatology.data();
    for (auto _ : st) {
        orvalis_forecast(&f, work.data(), &out);
        benchmark::DoNotOptimize(corrected.data());
    }
}
BENCHMARK(BM_Forecast);

// Ten years of forecasts every 5 days, 100 members x 30 days, corrected,
// on one thread.
void BM_Hindcast(benchmark::State& st)
{
    const Record& r = record();
    orvalis_hindcast_problem h{};
    h.forecast = problem(r, kDays);
    h.initial_state = r.fill_state.data();
    // Issues run 3650, 3655, ... 7265, the last multiple within 7269: 724 of them. Thirty days
    // past 7269 is 7299, still inside the 7305-day record.
    h.first = 10 * 365;
    h.last = 20 * 365 - 31;
    h.every = 5;
    h.low = h.high = NAN;
    // The 1 is the thread count and must match the one passed to orvalis_hindcast, or the
    // workspace is sized for another run.
    std::vector<double> work(static_cast<std::size_t>(orvalis_hindcast_work_size(&h, 1)));
    std::vector<orvalis_hindcast_row> rows(static_cast<std::size_t>(orvalis_hindcast_issues(&h)) * ORVALIS_FORECAST_LEADS);
    double low, high;
    for (auto _ : st) {
        orvalis_hindcast(&h, work.data(), 1, rows.data(), &low, &high);
        benchmark::DoNotOptimize(rows.data());
    }
}
// The unit affects the console table only; main.cpp converts times back to nanoseconds before
// dividing.
BENCHMARK(BM_Hindcast)->Unit(benchmark::kMillisecond);

ORVALIS_BENCH_RATIO(forecast_record, "forecast 100 members x 30 days / one GR4J run over 20 years", "BM_Forecast",
                    "BM_Gr4jRecord");
ORVALIS_BENCH_RATIO(hindcast_record, "hindcast 10 years every 5 days, one thread / one GR4J run over 20 years",
                    "BM_Hindcast", "BM_Gr4jRecord");

} // namespace
