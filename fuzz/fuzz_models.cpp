// GR4J, GR2M and the flow routing with fuzzed lengths, time steps,
// parameters, forcing and states. Properties checked:
// - nothing is written outside the results (guards, exact-size buffers);
// - a run of no step (n <= 0) writes nothing, whatever its parameters (a
//   parameter that is not a number keeps the fill fractions as they were);
// - read-only inputs keep their bits; a refused time step writes Q[0] only;
// - the active-ordinates and full-length convolutions agree bit for bit;
// - a run from the initial state equals c_GR4J / c_GR2M bit for bit, and a
//   run split at any step and continued from the returned state equals the
//   unsplit run; a state is accepted exactly when it lies in its domain,
//   and a refused call writes nothing.
#include "fuzz/fuzz_support.h"
#include "fuzz/model_checks.h"
#include "models/sweep.h"
#include "orvalis.h"

#include <algorithm>
#include <array>

namespace {

using fuzz::Exact;
using fuzz::Guarded;

constexpr int kMaxSteps = 3000;
// Forcing in this range (depths per step) is physical: runs over it must
// leave a state the next run accepts.
constexpr double kPhysical = 1e6;

struct Results {
    Guarded R, S, Q, F, Pr;
    explicit Results(int n) : R(n), S(n), Q(n), F(n), Pr(n) {}
    bool guards_intact() const
    {
        return R.guards_intact() && S.guards_intact() && Q.guards_intact() && F.guards_intact() &&
               Pr.guards_intact();
    }
    bool same_as(const Results& o) const
    {
        const long n = Q.size();
        return fuzz::same_bits(R.data(), o.R.data(), n) && fuzz::same_bits(S.data(), o.S.data(), n) &&
               fuzz::same_bits(Q.data(), o.Q.data(), n) && fuzz::same_bits(F.data(), o.F.data(), n) &&
               fuzz::same_bits(Pr.data(), o.Pr.data(), n);
    }
};

struct Forcing {
    int n;
    std::vector<double> P, E;
    bool physical; // every value finite and within kPhysical
};

Forcing forcing(FuzzedDataProvider& in, double rain, double pe)
{
    Forcing f;
    f.n = in.ConsumeIntegralInRange<int>(-2, kMaxSteps);
    f.P = fuzz::series(in, f.n, -1.0, rain);
    f.E = fuzz::series(in, f.n, -1.0, pe);
    f.physical = fuzz::all_within(f.P, kPhysical) && fuzz::all_within(f.E, kPhysical);
    return f;
}

using fuzz::combine;
using fuzz::count_domain;
using fuzz::Domain;
using fuzz::level_domain;

// Changes one entry of a state now and then, to reach the refusals;
// whether the bits changed.
bool perhaps_damage(FuzzedDataProvider& in, Guarded& state, long length)
{
    return fuzz::perhaps_damage(in, state, length, {0, 1, 2});
}

// A piece of a split run: results asked for hold the unsplit run's values
// from step first on, the others are untouched.
bool piece_matches(const Guarded& piece, bool asked, const Guarded& whole, long first)
{
    if (!piece.guards_intact()) return false;
    if (!asked) return piece.untouched_from(0);
    return fuzz::same_bits(piece.data(), whole.data() + first, piece.size());
}

bool pieces_match(const Results& piece, unsigned asked, const Results& whole, long first)
{
    return piece_matches(piece.Q, asked & 1u, whole.Q, first) && piece_matches(piece.S, asked & 2u, whole.S, first) &&
           piece_matches(piece.R, asked & 4u, whole.R, first) && piece_matches(piece.F, asked & 8u, whole.F, first) &&
           piece_matches(piece.Pr, asked & 16u, whole.Pr, first);
}

bool untouched(const Results& r)
{
    return r.guards_intact() && r.Q.untouched_from(0) && r.S.untouched_from(0) && r.R.untouched_from(0) &&
           r.F.untouched_from(0) && r.Pr.untouched_from(0);
}

double* wanted(Guarded& g, unsigned asked, unsigned bit)
{
    return asked & bit ? g.data() : nullptr;
}

using StateRun = int (*)(int, double, const double*, const double*, const double*, double*, double*, double*,
                         double*, double*, double*);

int run(StateRun fn, int n, double step, const Exact& X, const double* P, const double* E, Guarded& state,
        Results& r, unsigned asked)
{
    return fn(n, step, X.data(), P, E, state.data(), wanted(r.Q, asked, 1), wanted(r.S, asked, 2),
              wanted(r.R, asked, 4), wanted(r.F, asked, 8), wanted(r.Pr, asked, 16));
}

// The whole run from the initial state, then the same run split at a
// fuzzed step, the state perhaps damaged in between. domain_of tells
// whether a state lies in the model's domain.
template <class DomainOf>
void state_runs(FuzzedDataProvider& in, StateRun fn, int state_length, int n, double step, const Exact& X,
                const Forcing& f, const Guarded& initial, const Results& plain, DomainOf domain_of)
{
    Guarded whole_state(initial.values());
    Results whole(n);
    FUZZ_CHECK(run(fn, n, step, X, f.P.data(), f.E.data(), whole_state, whole, 31u) == ORVALIS_OK);
    FUZZ_CHECK(whole.guards_intact() && whole_state.guards_intact());
    FUZZ_CHECK(whole.same_as(plain));

    const int k = in.ConsumeIntegralInRange<int>(0, n);
    const unsigned asked1 = in.ConsumeIntegral<std::uint8_t>() & 31u;
    const unsigned asked2 = in.ConsumeIntegral<std::uint8_t>() & 31u;
    const Exact P1(std::vector<double>(f.P.begin(), f.P.begin() + k));
    const Exact E1(std::vector<double>(f.E.begin(), f.E.begin() + k));
    const Exact P2(std::vector<double>(f.P.begin() + k, f.P.end()));
    const Exact E2(std::vector<double>(f.E.begin() + k, f.E.end()));

    Guarded state(initial.values());
    Results first(k), second(n - k);
    FUZZ_CHECK(run(fn, k, step, X, P1.data(), E1.data(), state, first, asked1) == ORVALIS_OK);
    FUZZ_CHECK(state.guards_intact());
    FUZZ_CHECK(pieces_match(first, asked1, whole, 0));

    const bool damaged = perhaps_damage(in, state, state_length);
    const std::vector<double> before = state.values();
    const Domain domain = domain_of(before);
    const int st = run(fn, n - k, step, X, P2.data(), E2.data(), state, second, asked2);
    FUZZ_CHECK(state.guards_intact());
    if (domain == Domain::inside) FUZZ_CHECK(st == ORVALIS_OK);
    if (domain == Domain::outside) FUZZ_CHECK(st == ORVALIS_E_STATE);
    if (st != ORVALIS_OK) {
        // Refused without writing anything; a state a run left behind after
        // physical forcing is never refused.
        FUZZ_CHECK(st == ORVALIS_E_STATE);
        FUZZ_CHECK(fuzz::same_bits(state.data(), before.data(), state_length));
        FUZZ_CHECK(untouched(second));
        FUZZ_CHECK(damaged || !f.physical);
        return;
    }
    if (damaged) return;
    // The continued run is the rest of the unsplit run, and ends in its state.
    FUZZ_CHECK(pieces_match(second, asked2, whole, k));
    FUZZ_CHECK(fuzz::same_bits(state.data(), whole_state.data(), state_length));
}

std::vector<double> gr4j_params(FuzzedDataProvider& in)
{
    return {fuzz::number(in, 0.0, 5000.0), fuzz::number(in, -60.0, 60.0), fuzz::number(in, 0.0, 3000.0),
            fuzz::number(in, 0.0, 600.0)};
}

using fuzz::any_nan;
using fuzz::finite_all;

// A run of no step (n <= 0) writes no result, in its buffers or outside
// them; the fill fractions are clamped in place only when every parameter
// is a number, the parameters being checked before anything else.
void no_step_written(const Results& r, const Guarded& fill, const std::vector<double>& fill0, bool nan_parameter)
{
    FUZZ_CHECK(untouched(r) && fill.guards_intact());
    if (nan_parameter) FUZZ_CHECK(fuzz::same_bits(fill.data(), fill0.data(), 2));
}

void gr4j(FuzzedDataProvider& in)
{
    const double step = fuzz::one_of(in, {24.0, 12.0, 6.0, 3.0, 1.0, 0.5, 0.25, 48.0, 168.0, 720.0, 5.0, 7.0,
                                          0.0, -24.0, fuzz::kNaN, fuzz::kInf, 1.0 / 60.0});
    const std::vector<double> params = gr4j_params(in);
    const std::vector<double> fill0 = {fuzz::number(in, -0.5, 1.5), fuzz::number(in, -0.5, 1.5)};
    const Forcing f = forcing(in, 200.0, 20.0);
    const int n = f.n;
    const Exact step_in({step}), X(params), P(f.P), E(f.E);

    // The exported routine.
    Results plain(n);
    Guarded fill(fill0);
    c_GR4J(n, step_in.data(), X.data(), P.data(), E.data(), plain.R.data(), plain.S.data(), plain.Q.data(),
           fill.data(), plain.F.data(), plain.Pr.data());
    FUZZ_CHECK(plain.guards_intact() && fill.guards_intact());
    FUZZ_CHECK(step_in.unchanged_from({step}) && X.unchanged_from(params) && P.unchanged_from(f.P) &&
               E.unchanged_from(f.E));

    const bool step_refused = !(step >= 24.0) && !(step > 0.0 && 24.0 / step == std::floor(24.0 / step));
    if (n <= 0) no_step_written(plain, fill, fill0, any_nan(params));
    if (n > 0 && step_refused) {
        // -9.999 in Q[0] and nothing else written, fill fractions included.
        FUZZ_CHECK(fuzz::same_bits(plain.Q[0], -9.999));
        FUZZ_CHECK(plain.Q.untouched_from(1) && plain.R.untouched_from(0) && plain.S.untouched_from(0) &&
                   plain.F.untouched_from(0) && plain.Pr.untouched_from(0));
        FUZZ_CHECK(fuzz::same_bits(fill.data(), fill0.data(), 2));
    } else if (!any_nan(params)) {
        // What a parameter that is not a number gives is left open.
        for (int k = 0; k < 2; ++k)
            if (!std::isnan(fill0[k])) FUZZ_CHECK(fill[k] > 0.0 && fill[k] <= 1.0);
    }

    // The full-length sweep gives the same bits.
    Results full(n);
    Guarded fill_full(fill0);
    gr4j_simulate(n, step_in.data(), X.data(), P.data(), E.data(), full.R.data(), full.S.data(), full.Q.data(),
                  fill_full.data(), full.F.data(), full.Pr.data(), UnitHydrographSweep::full_length);
    FUZZ_CHECK(full.guards_intact() && fill_full.guards_intact());
    FUZZ_CHECK(full.same_as(plain));
    FUZZ_CHECK(fuzz::same_bits(fill_full.data(), fill.data(), 2));

    // Runs from a state.
    Guarded initial(ORVALIS_GR4J_STATE_LENGTH);
    const int init = orvalis_gr4j_initial_state(X.data(), fill0.data(), initial.data());
    FUZZ_CHECK(initial.guards_intact());
    if (!finite_all(params)) {
        FUZZ_CHECK(init == ORVALIS_E_PARAMS);
        return;
    }
    if (std::isnan(fill0[0]) || std::isnan(fill0[1])) {
        FUZZ_CHECK(init == ORVALIS_E_STATE);
        return;
    }
    FUZZ_CHECK(init == ORVALIS_OK);
    if (n < 0) return;
    if (step_refused) {
        Guarded state(initial.values());
        Results r(n);
        FUZZ_CHECK(run(orvalis_gr4j_run, n, step, X, P.data(), E.data(), state, r, 31u) == ORVALIS_E_STEP);
        FUZZ_CHECK(untouched(r) && state.guards_intact());
        FUZZ_CHECK(fuzz::same_bits(state.data(), initial.data(), ORVALIS_GR4J_STATE_LENGTH));
        return;
    }
    const double X1 = params[0] < 1.0 ? 1.0 : params[0], X3 = params[2] < 1.0 ? 1.0 : params[2];
    state_runs(in, orvalis_gr4j_run, ORVALIS_GR4J_STATE_LENGTH, n, step, X, f, initial, plain,
               [&](const std::vector<double>& s) {
                   Domain d = combine(combine(level_domain(s[0], X1), level_domain(s[1], X3)), count_domain(s[2]));
                   for (int i = 3; i < ORVALIS_GR4J_STATE_LENGTH; ++i)
                       if (!(std::isfinite(s[i]) && s[i] >= 0.0)) d = Domain::outside;
                   return d;
               });
}

void gr2m(FuzzedDataProvider& in)
{
    const double step = fuzz::one_of(in, {720.0, 744.0, 240.0, 239.0, 24.0, 12.0, 11.0, 1.0, 0.0, -1.0,
                                          fuzz::kNaN, fuzz::kInf});
    const std::vector<double> params = {fuzz::number(in, 0.0, 5000.0), fuzz::number(in, -1.0, 12.0)};
    const std::vector<double> fill0 = {fuzz::number(in, -0.5, 1.5), fuzz::number(in, -0.5, 1.5)};
    const Forcing f = forcing(in, 400.0, 200.0);
    const int n = f.n;
    const Exact step_in({step}), X(params), P(f.P), E(f.E);

    Results plain(n);
    Guarded fill(fill0);
    c_GR2M(n, step_in.data(), X.data(), P.data(), E.data(), plain.R.data(), plain.S.data(), plain.Q.data(),
           fill.data(), plain.F.data(), plain.Pr.data());
    FUZZ_CHECK(plain.guards_intact() && fill.guards_intact());
    FUZZ_CHECK(step_in.unchanged_from({step}) && X.unchanged_from(params) && P.unchanged_from(f.P) &&
               E.unchanged_from(f.E));
    const bool step_refused = step <= 0.0;
    if (n <= 0) no_step_written(plain, fill, fill0, any_nan(params));
    if (n > 0 && step_refused) {
        // -9.999 in Q[0] and nothing else written, fill fractions included.
        FUZZ_CHECK(fuzz::same_bits(plain.Q[0], -9.999));
        FUZZ_CHECK(plain.Q.untouched_from(1) && plain.R.untouched_from(0) && plain.S.untouched_from(0) &&
                   plain.F.untouched_from(0) && plain.Pr.untouched_from(0));
        FUZZ_CHECK(fuzz::same_bits(fill.data(), fill0.data(), 2));
    } else if (!any_nan(params)) {
        for (int k = 0; k < 2; ++k)
            if (!std::isnan(fill0[k])) FUZZ_CHECK(fill[k] >= 0.0 && fill[k] <= 1.0);
    }

    Guarded initial(ORVALIS_GR2M_STATE_LENGTH);
    const int init = orvalis_gr2m_initial_state(X.data(), fill0.data(), initial.data());
    FUZZ_CHECK(initial.guards_intact());
    if (!finite_all(params)) {
        FUZZ_CHECK(init == ORVALIS_E_PARAMS);
        return;
    }
    if (std::isnan(fill0[0]) || std::isnan(fill0[1])) {
        FUZZ_CHECK(init == ORVALIS_E_STATE);
        return;
    }
    FUZZ_CHECK(init == ORVALIS_OK);
    if (n < 0) return;
    if (step_refused) {
        // Refused as c_GR2M refuses it, without writing anything.
        Guarded state(initial.values());
        Results r(n);
        FUZZ_CHECK(run(orvalis_gr2m_run, n, step, X, P.data(), E.data(), state, r, 31u) == ORVALIS_E_STEP);
        FUZZ_CHECK(untouched(r) && state.guards_intact());
        FUZZ_CHECK(fuzz::same_bits(state.data(), initial.data(), ORVALIS_GR2M_STATE_LENGTH));
        return;
    }
    const double X1 = params[0] < 1.0 ? 1.0 : params[0];
    state_runs(in, orvalis_gr2m_run, ORVALIS_GR2M_STATE_LENGTH, n, step, X, f, initial, plain,
               [&](const std::vector<double>& s) {
                   return combine(combine(level_domain(s[0], X1), level_domain(s[1], 60.0)), count_domain(s[2]));
               });
}

void propag(FuzzedDataProvider& in)
{
    const double mode = fuzz::one_of(in, {11.0, 12.0, 21.0, 22.0, 10.0, 20.0, 1.0, 2.0, 0.0, 31.0, -11.0, -21.0,
                                          21.5, 119.0, 1e300, fuzz::kNaN, fuzz::kInf});
    const std::vector<double> params = {fuzz::number(in, -5.0, 400.0), fuzz::number(in, -5.0, 100.0)};
    const int n = in.ConsumeIntegralInRange<int>(-2, kMaxSteps);
    const std::vector<double> inflow = fuzz::series(in, n, -1.0, 100.0);
    const Exact mode_in({mode}), LK(params), q(inflow);

    Guarded out(n), level(n);
    c_PROPAG(n, mode_in.data(), LK.data(), q.data(), out.data(), level.data());
    FUZZ_CHECK(out.guards_intact() && level.guards_intact());
    FUZZ_CHECK(mode_in.unchanged_from({mode}) && LK.unchanged_from(params) && q.unchanged_from(inflow));
    if (n <= 0) FUZZ_CHECK(out.untouched_from(0) && level.untouched_from(0));

    Guarded out_full(n), level_full(n);
    propag_simulate(n, mode_in.data(), LK.data(), q.data(), out_full.data(), level_full.data(),
                    UnitHydrographSweep::full_length);
    FUZZ_CHECK(out_full.guards_intact() && level_full.guards_intact());
    FUZZ_CHECK(fuzz::same_bits(out.data(), out_full.data(), out.size()));
    FUZZ_CHECK(fuzz::same_bits(level.data(), level_full.data(), level.size()));
}

// Runs of no step (n <= 0) with parameters that are often not numbers or
// infinite: nothing written, in the buffers or outside them, whatever the
// routine (the parameters are checked before anything else).
void empty_runs(FuzzedDataProvider& in)
{
    const int n = in.ConsumeIntegralInRange<int>(-3, 0);
    std::vector<double> params(4);
    for (double& p : params) p = in.ConsumeBool() ? fuzz::special(in) : fuzz::number(in, -100.0, 1000.0);
    const double step = fuzz::one_of(in, {24.0, 1.0, 720.0, 5.0, 0.0, -1.0, fuzz::kNaN, fuzz::kInf});
    const std::vector<double> fill0 = {fuzz::number(in, -0.5, 1.5), fuzz::number(in, -0.5, 1.5)};
    const Exact step_in({step}), X(params), X2({params[0], params[1]});
    Guarded P(n), E(n);

    Results gr4j_out(n);
    Guarded gr4j_fill(fill0);
    c_GR4J(n, step_in.data(), X.data(), P.data(), E.data(), gr4j_out.R.data(), gr4j_out.S.data(),
           gr4j_out.Q.data(), gr4j_fill.data(), gr4j_out.F.data(), gr4j_out.Pr.data());
    no_step_written(gr4j_out, gr4j_fill, fill0, any_nan(params));
    FUZZ_CHECK(X.unchanged_from(params) && step_in.unchanged_from({step}));

    Results gr2m_out(n);
    Guarded gr2m_fill(fill0);
    c_GR2M(n, step_in.data(), X2.data(), P.data(), E.data(), gr2m_out.R.data(), gr2m_out.S.data(),
           gr2m_out.Q.data(), gr2m_fill.data(), gr2m_out.F.data(), gr2m_out.Pr.data());
    no_step_written(gr2m_out, gr2m_fill, fill0, any_nan({params[0], params[1]}));
    FUZZ_CHECK(X2.unchanged_from({params[0], params[1]}));

    const double mode = fuzz::one_of(in, {11.0, 12.0, 21.0, 22.0, 0.0, fuzz::kNaN, fuzz::kInf, 1e300});
    const Exact mode_in({mode});
    Guarded out(n), level(n);
    c_PROPAG(n, mode_in.data(), X2.data(), P.data(), out.data(), level.data());
    FUZZ_CHECK(out.guards_intact() && level.guards_intact() && out.untouched_from(0) && level.untouched_from(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: gr4j(in); break;
    case 1: gr2m(in); break;
    case 2: propag(in); break;
    default: empty_runs(in); break;
    }
    return 0;
}
