// GR5J, GR6J and GR1A run from a state with fuzzed lengths, time steps,
// parameters, forcing and states. Properties checked:
// - nothing is written outside the results and the state (guards,
//   exact-size buffers), and the forcing keeps its bits;
// - a refused run (a step refused, a parameter not finite, a state outside
//   its domain) writes nothing, and a run of no step writes no result;
// - the initial state is refused for a parameter not finite or a fill
//   fraction not a number, and otherwise lies in the model's domain;
// - for finite parameters and forcing of physical size every result is
//   finite, flows are >= 0 and store levels within their capacities;
// - GR5J and GR6J close their water balance over a run without missing
//   values (rainfall - actual evaporation + exchange - flow = the change of
//   the stores and of the water in the unit hydrographs, the actual
//   evaporation between 0 and the PE), and a GR1A year gives at most its
//   rainfall;
// - a run split at a fuzzed step, some results not asked for, continues
//   from the returned state to the whole run's results and final state; a
//   state is accepted exactly when it lies in its domain.
#include "fuzz/fuzz_support.h"
#include "fuzz/model_checks.h"
#include "orvalis.h"

#include <vector>

namespace {

using fuzz::Columns;
using fuzz::Domain;
using fuzz::Guarded;

constexpr int kMaxSteps = 3000;
constexpr double kPhysical = 1e6; // forcing depths per step of physical size

enum class Model { gr5j, gr6j };

// Nominal ranges of the parameters drawn (wild values aside): X1, X2, X3,
// X4, X5, X6.
const std::vector<double> kLow = {0.0, -60.0, 0.0, 0.0, -3.0, 0.0};
const std::vector<double> kHigh = {5000.0, 60.0, 3000.0, 600.0, 3.0, 400.0};

double clamped_capacity(double x)
{
    return x < 1.0 ? 1.0 : x;
}

double gr4j_like_step(FuzzedDataProvider& in)
{
    return fuzz::one_of(in, {24.0, 12.0, 6.0, 3.0, 1.0, 0.5, 0.25, 48.0, 168.0, 720.0, 5.0, 7.0, 0.0, -24.0,
                             fuzz::kNaN, fuzz::kInf, 1.0 / 60.0});
}

bool step_accepted(double step)
{
    return step >= 24.0 || (step > 0.0 && 24.0 / step == std::floor(24.0 / step));
}

// The water in the unit hydrographs of a state, the entry that left each
// on the last step aside.
double travelling(Model m, const Guarded& s)
{
    if (m == Model::gr5j) return fuzz::sum(s, 4, ORVALIS_GR5J_UH_LENGTH - 1);
    return 0.9 * fuzz::sum(s, 5, ORVALIS_GR6J_UH1_LENGTH - 1)
           + 0.1 * fuzz::sum(s, 5 + ORVALIS_GR6J_UH1_LENGTH, ORVALIS_GR6J_UH2_LENGTH - 1);
}

void gr5j_gr6j(FuzzedDataProvider& in, Model m)
{
    const bool six = m == Model::gr6j;
    const int count = six ? 6 : 5;
    const int length = six ? ORVALIS_GR6J_STATE_LENGTH : ORVALIS_GR5J_STATE_LENGTH;
    const double step = gr4j_like_step(in);
    std::vector<double> params;
    for (int i = 0; i < count; ++i) params.push_back(fuzz::number(in, kLow[i], kHigh[i]));
    const std::vector<double> fill0 = {fuzz::number(in, -0.5, 1.5), fuzz::number(in, -0.5, 1.5)};
    const int n = in.ConsumeIntegralInRange<int>(-2, kMaxSteps);
    const std::vector<std::vector<double>> forcing = {fuzz::series(in, n, -1.0, 200.0),
                                                      fuzz::series(in, n, -1.0, 20.0)};
    const std::vector<double>&P = forcing[0], &E = forcing[1];
    const fuzz::Exact X(params);

    // Columns Q, S, R, (Exp,) F, Pr.
    const std::vector<long> widths(six ? 6 : 5, 1);
    const fuzz::ModelRun run = [&](int steps, const std::vector<const double*>& f, double* state,
                                   const std::vector<double*>& c) {
        if (six) return orvalis_gr6j_run(steps, step, X.data(), f[0], f[1], state, c[0], c[1], c[2], c[3], c[4], c[5]);
        return orvalis_gr5j_run(steps, step, X.data(), f[0], f[1], state, c[0], c[1], c[2], c[3], c[4]);
    };

    Guarded initial(length);
    const fuzz::Exact fill(fill0);
    const int init = six ? orvalis_gr6j_initial_state(X.data(), fill.data(), initial.data())
                         : orvalis_gr5j_initial_state(X.data(), fill.data(), initial.data());
    FUZZ_CHECK(initial.guards_intact() && X.unchanged_from(params) && fill.unchanged_from(fill0));
    const bool finite = fuzz::finite_all(params);
    if (!finite) {
        FUZZ_CHECK(init == ORVALIS_E_PARAMS && initial.untouched_from(0));
    } else if (std::isnan(fill0[0]) || std::isnan(fill0[1])) {
        FUZZ_CHECK(init == ORVALIS_E_STATE && initial.untouched_from(0));
    } else {
        FUZZ_CHECK(init == ORVALIS_OK);
    }
    // A state to refuse from when the initial one was not given.
    const std::vector<double> start = init == ORVALIS_OK ? initial.values() : std::vector<double>(length, 0.0);
    if (n < 0) return fuzz::negative_count(run, n, forcing.size(), widths, start);
    if (!step_accepted(step)) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_STEP);
    if (!finite) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_PARAMS);
    if (init != ORVALIS_OK) return;

    const double X1 = clamped_capacity(params[0]), X3 = clamped_capacity(params[2]);
    const fuzz::DomainOf domain_of = [&](const std::vector<double>& s) {
        Domain d = fuzz::combine(fuzz::level_domain(s[0], X1), fuzz::level_domain(s[1], X3));
        const int count_at = six ? 3 : 2;
        if (six && !std::isfinite(s[2])) d = Domain::outside;
        d = fuzz::combine(d, fuzz::count_domain(s[count_at]));
        return fuzz::combine(d, fuzz::depths_domain(s.data() + count_at + 1, length - count_at - 1));
    };
    FUZZ_CHECK(domain_of(start) == Domain::inside);

    const fuzz::WholeRun whole = fuzz::whole_run(run, forcing, n, widths, start);
    // A run of no step leaves the state as it was.
    if (n == 0) FUZZ_CHECK(fuzz::same_bits(whole.state.data(), start.data(), length));
    const bool physical = fuzz::all_within(P, kPhysical) && fuzz::all_within(E, kPhysical) &&
                          fuzz::within(params, kLow, kHigh);
    const Columns& c = whole.columns;
    const Guarded &Q = c[0], &S = c[1], &R = c[2], &F = c[six ? 4 : 3], &Pr = c[six ? 5 : 4];
    if (physical) {
        for (size_t k = 0; k < c.count(); ++k) FUZZ_CHECK(fuzz::all_finite(c[k]));
        for (long t = 0; t < n; ++t) {
            FUZZ_CHECK(Q[t] >= 0.0 && Pr[t] >= 0.0);
            FUZZ_CHECK(fuzz::level_domain(S[t], X1) != Domain::outside);
            FUZZ_CHECK(fuzz::level_domain(R[t], X3) != Domain::outside);
        }
        FUZZ_CHECK(domain_of(whole.state.values()) != Domain::outside);
    }
    if (physical && fuzz::no_missing(P) && fuzz::no_missing(E)) {
        // Actual evaporation: what left the production store other than as
        // effective rainfall.
        const Guarded& end = whole.state;
        const double rainfall = fuzz::sum(P), pe = fuzz::sum(E);
        const double dS = end[0] - start[0], dR = end[1] - start[1];
        const double dExp = six ? end[2] - start[2] : 0.0;
        const Guarded from(start);
        const double evaporation = rainfall - fuzz::sum(Pr) - dS;
        const double residual = rainfall - evaporation + fuzz::sum(F) - fuzz::sum(Q) -
                                (dS + dR + dExp + travelling(m, end) - travelling(m, from));
        // Rounding grows with the levels carried from step to step.
        double scale = rainfall + pe + fuzz::sum_abs(F) + fuzz::sum(Q) + fuzz::sum(S) + fuzz::sum(R) + start[0] +
                       start[1] + 1.0;
        if (six) scale += fuzz::sum_abs(c[3]) + std::fabs(start[2]);
        const double tolerance = 1e-11 * scale;
        FUZZ_CHECK(std::fabs(residual) <= tolerance);
        FUZZ_CHECK(evaporation >= -tolerance && evaporation <= pe + tolerance);
    }

    const std::vector<long> hot = six ? std::vector<long>{0, 1, 2, 3, 4, 5, 499, 500}
                                      : std::vector<long>{0, 1, 2, 3, 4};
    fuzz::split_runs(in, run, forcing, n, widths, start, whole, 0u, domain_of, hot, physical);
}

void gr1a(FuzzedDataProvider& in)
{
    const double step = fuzz::one_of(in, {8760.0, 8784.0, 8766.0, 8772.0, 8759.999, 8784.001, 8760.0 - 24.0,
                                          24.0, 720.0, 0.0, -8760.0, fuzz::kNaN, fuzz::kInf});
    const std::vector<double> params = {fuzz::number(in, -1.0, 5.0)};
    const int n = in.ConsumeIntegralInRange<int>(-2, 300);
    const std::vector<std::vector<double>> forcing = {fuzz::series(in, n, -1.0, 3000.0),
                                                      fuzz::series(in, n, -1.0, 1500.0)};
    const std::vector<double>&P = forcing[0], &E = forcing[1];
    const fuzz::Exact X(params);
    const std::vector<long> widths = {1};
    const fuzz::ModelRun run = [&](int steps, const std::vector<const double*>& f, double* state,
                                   const std::vector<double*>& c) {
        return orvalis_gr1a_run(steps, step, X.data(), f[0], f[1], state, c[0]);
    };

    Guarded initial(ORVALIS_GR1A_STATE_LENGTH);
    const int init = orvalis_gr1a_initial_state(X.data(), nullptr, initial.data());
    FUZZ_CHECK(initial.guards_intact() && X.unchanged_from(params));
    const bool finite = fuzz::finite_all(params);
    FUZZ_CHECK(init == (finite ? ORVALIS_OK : ORVALIS_E_PARAMS));
    if (!finite) FUZZ_CHECK(initial.untouched_from(0));
    const std::vector<double> start = finite ? initial.values() : std::vector<double>{0.0, 0.0, 0.0};
    if (n < 0) return fuzz::negative_count(run, n, forcing.size(), widths, start);
    if (!(step >= ORVALIS_GR1A_SHORTEST_STEP && step <= ORVALIS_GR1A_LONGEST_STEP))
        return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_STEP);
    if (!finite) return fuzz::refused(run, forcing, n, widths, start, ORVALIS_E_PARAMS);

    const fuzz::DomainOf domain_of = [](const std::vector<double>& s) {
        Domain d = fuzz::count_domain(s[2]);
        if (s[1] == 1.0) return fuzz::combine(d, fuzz::depths_domain(s.data(), 1));
        if (!(s[1] == 0.0 && s[0] == 0.0)) return Domain::outside;
        return d;
    };
    FUZZ_CHECK(domain_of(start) == Domain::inside);

    const fuzz::WholeRun whole = fuzz::whole_run(run, forcing, n, widths, start);
    if (n == 0) FUZZ_CHECK(fuzz::same_bits(whole.state.data(), start.data(), ORVALIS_GR1A_STATE_LENGTH));
    const bool physical = fuzz::all_within(P, kPhysical) && fuzz::all_within(E, kPhysical);
    if (physical) {
        FUZZ_CHECK(fuzz::all_finite(whole.columns[0]));
        FUZZ_CHECK(domain_of(whole.state.values()) == Domain::inside);
        for (long k = 0; k < n; ++k) {
            FUZZ_CHECK(whole.columns[0][k] >= 0.0);
            // A year's flow is a part of its rainfall, missing rainfall 0.
            const double p = std::isfinite(P[k]) && P[k] >= 0.0 ? P[k] : 0.0;
            FUZZ_CHECK(whole.columns[0][k] <= p);
        }
    }
    fuzz::split_runs(in, run, forcing, n, widths, start, whole, 0u, domain_of, {0, 1, 2}, physical);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: gr5j_gr6j(in, Model::gr5j); break;
    case 1: gr5j_gr6j(in, Model::gr6j); break;
    default: gr1a(in); break;
    }
    return 0;
}
