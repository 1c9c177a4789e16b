// Runs from a state: the same results as c_GR4J and c_GR2M from the fill
// fractions, split runs equal to the unsplit run to the bit, and the states
// that are refused.
#include "internal/gr4j_steps.h"
#include "orvalis.h"
#include "tests/support/fitting_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace {

using fitting_data::Catchment;
using fitting_data::synthetic;

// Each vector spans the whole series, so pieces of a split run write at their own step positions
// and together fill one object that compares directly with an unsplit run.
struct Results {
    std::vector<double> Q, S, R, F, Pr;
    explicit Results(std::size_t n) : Q(n), S(n), R(n), F(n), Pr(n) {}
};

// Comparing bytes is stricter than ==: 0.0 and -0.0 differ, while two NaNs with the same bits
// agree. The size test comes first, so memcmp never reads past the shorter vector.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool same_run(const Results& a, const Results& b)
{
    return same_bits(a.Q, b.Q) && same_bits(a.S, b.S) && same_bits(a.R, b.R) && same_bits(a.F, b.F) &&
           same_bits(a.Pr, b.Pr);
}

enum class Model { gr4j, gr2m };

// The two models keep states of different lengths, so buffers are sized here before initial_state
// or run_from writes to them.
int state_length(Model m) { return m == Model::gr4j ? ORVALIS_GR4J_STATE_LENGTH : ORVALIS_GR2M_STATE_LENGTH; }

// Turns two fill fractions into a state for either model and passes the routine's status back. The
// state buffer must hold state_length(m) entries.
int initial_state(Model m, const double* params, const double* fill, double* state)
{
    return m == Model::gr4j ? orvalis_gr4j_initial_state(params, fill, state)
                            : orvalis_gr2m_initial_state(params, fill, state);
}

// Runs steps [first, last) of the forcing from state into run.
int run_from(Model m, double step, const double* params, const Catchment& c, int first, int last,
             std::vector<double>& state, Results& run)
{
    // Both run routines share one signature, which lets a single call below serve either model.
    auto fn = m == Model::gr4j ? orvalis_gr4j_run : orvalis_gr2m_run;
    // Inputs and results are shifted by the same first, so step t always lands at index t. The
    // state is updated in place, ready for a call that starts at last.
    return fn(last - first, step, params, c.P.data() + first, c.E.data() + first, state.data(),
              run.Q.data() + first, run.S.data() + first, run.R.data() + first, run.F.data() + first,
              run.Pr.data() + first);
}

// The reference for the state-based runs: one call over the whole series, starting from the
// fractions themselves and not from a state array.
Results plain_run(Model m, double step, const double* params, const Catchment& c, double f0, double f1)
{
    const int n = static_cast<int>(c.P.size());
    Results r(n);
    double fill[2] = {f0, f1};
    auto fn = m == Model::gr4j ? c_GR4J : c_GR2M;
    // The result order differs from run_from: here R comes before S and Q, there Q comes first.
    // Swapping them would compile, since all are double pointers.
    fn(n, &step, params, c.P.data(), c.E.data(), r.R.data(), r.S.data(), r.Q.data(), fill, r.F.data(),
       r.Pr.data());
    return r;
}

// Missing rainfall and PE in runs of up to seven around the given steps, so
// that the missing-value count crosses the splits (and passes five).
Catchment with_gaps(Catchment c, const std::vector<int>& around)
{
    // Each window covers s - 3 to s + 3, with even steps losing P and odd steps losing E. For s =
    // 10, P is missing at 8, 10 and 12, and E at 7, 9, 11 and 13. Overlapping windows do no harm,
    // because a step gets the same value each time.
    for (int s : around)
        for (int t = s - 3; t < s + 4 && t < static_cast<int>(c.P.size()); ++t) {
            // A split near the start reaches below zero: s = 1 begins at t = -2. The loop
            // condition guards the other end, for s = n - 1.
            if (t < 0) continue;
            if (t % 2 == 0) c.P[t] = -1.0;
            else c.E[t] = -9.999;
        }
    return c;
}

struct ModelCase {
    Model model;
    double step;
    std::vector<double> params;
    int n;
};

// Each n must exceed 204 for the gaps around steps 200 and 201 to fit, and must be large enough
// that n / 3 stays above 17, as the cut run needs its splits in rising order.
const ModelCase kCases[] = {
    {Model::gr4j, 24.0, {350.0, -0.6, 90.0, 1.7}, 1500},
    {Model::gr4j, 24.0, {120.0, 1.5, 40.0, 7.3}, 800},
    {Model::gr4j, 1.0, {300.0, 0.02, 60.0, 40.0}, 3000},   // hourly, long unit hydrographs
    {Model::gr4j, 3.0, {500.0, 0.0, 100.0, 300.0}, 2000},  // the second unit hydrograph near its length
    {Model::gr2m, 720.0, {400.0, 0.9}, 400},
    {Model::gr2m, 24.0, {250.0, 1.2}, 700},
};

TEST(RunState, FromTheFillFractionsEqualsThePlainRoutine)
{
    for (const ModelCase& mc : kCases) {
        const Catchment c = with_gaps(synthetic(mc.n, mc.step), {10, 200, 201});
        // Fractions outside 0 to 1 are included on purpose: initial_state must accept 1.5 and -3.0
        // and lead to the same results as the plain routine given the same values.
        for (const auto& fill : {std::vector<double>{0.6, 0.7}, {0.0, 1.5}, {-3.0, 0.2}}) {
            std::vector<double> state(state_length(mc.model));
            ASSERT_EQ(initial_state(mc.model, mc.params.data(), fill.data(), state.data()), ORVALIS_OK);
            Results r(mc.n);
            ASSERT_EQ(run_from(mc.model, mc.step, mc.params.data(), c, 0, mc.n, state, r), ORVALIS_OK);
            EXPECT_TRUE(same_run(r, plain_run(mc.model, mc.step, mc.params.data(), c, fill[0], fill[1])))
                << "step " << mc.step << " fill " << fill[0] << "," << fill[1];
        }
    }
}

TEST(RunState, SplitRunsEqualTheUnsplitRunToTheBit)
{
    for (const ModelCase& mc : kCases) {
        const std::vector<int> splits = {1, 2, 5, 17, mc.n / 3, mc.n / 2, mc.n - 1};
        const Catchment c = with_gaps(synthetic(mc.n, mc.step, 777u), splits);
        const double fill[2] = {0.6, 0.7};
        std::vector<double> state(state_length(mc.model));
        ASSERT_EQ(initial_state(mc.model, mc.params.data(), fill, state.data()), ORVALIS_OK);
        Results whole(mc.n);
        ASSERT_EQ(run_from(mc.model, mc.step, mc.params.data(), c, 0, mc.n, state, whole), ORVALIS_OK);
        // Copied now because the split runs below reuse and overwrite state.
        const std::vector<double> end_state = state;

        // Two pieces at each split, and one run cut at every split at once.
        for (int split : splits) {
            // Each split starts again from the fractions, since the previous runs have advanced
            // the state to the end of the series.
            ASSERT_EQ(initial_state(mc.model, mc.params.data(), fill, state.data()), ORVALIS_OK);
            Results pieces(mc.n);
            ASSERT_EQ(run_from(mc.model, mc.step, mc.params.data(), c, 0, split, state, pieces), ORVALIS_OK);
            // Continues from the state the first piece left; resetting it here would defeat the
            // test.
            ASSERT_EQ(run_from(mc.model, mc.step, mc.params.data(), c, split, mc.n, state, pieces), ORVALIS_OK);
            EXPECT_TRUE(same_run(pieces, whole)) << "step " << mc.step << " split at " << split;
            // Equal results alone could hide a difference that only shows in later steps, so the
            // final states must match as well.
            EXPECT_TRUE(same_bits(state, end_state)) << "step " << mc.step << " split at " << split;
        }
        ASSERT_EQ(initial_state(mc.model, mc.params.data(), fill, state.data()), ORVALIS_OK);
        Results cut(mc.n);
        int from = 0;
        // With n = 400 the pieces are [0,1), [1,2), [2,5), [5,17), [17,133), [133,200) and
        // [200,399), and the call after the loop adds [399,400). The state passes through all
        // eight without a reset.
        for (int split : splits) {
            ASSERT_EQ(run_from(mc.model, mc.step, mc.params.data(), c, from, split, state, cut), ORVALIS_OK);
            from = split;
        }
        ASSERT_EQ(run_from(mc.model, mc.step, mc.params.data(), c, from, mc.n, state, cut), ORVALIS_OK);
        EXPECT_TRUE(same_run(cut, whole)) << "step " << mc.step;
    }
}

TEST(RunState, ContentsBeyondTheActiveOrdinatesStillLeave)
{
    // A state left by a long time base, continued with a short one: the
    // contents past the short unit hydrograph drain as in the full sweep.
    const Catchment c = synthetic(600);
    const double slow[4] = {350.0, 0.0, 90.0, 60.0};
    // Only the fourth parameter differs from slow, so the levels left by the first run stay within
    // the limits that the state check sets for the second.
    const double fast[4] = {350.0, 0.0, 90.0, 1.2};
    const double fill[2] = {0.6, 0.7};
    std::vector<double> state(ORVALIS_GR4J_STATE_LENGTH);
    ASSERT_EQ(orvalis_gr4j_initial_state(slow, fill, state.data()), ORVALIS_OK);
    // Only the state is wanted from these 300 steps, so every result array is left out.
    ASSERT_EQ(orvalis_gr4j_run(300, 24.0, slow, c.P.data(), c.E.data(), state.data(), nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ORVALIS_OK);

    Gr4jSetup setup;
    // The reference goes straight to the internal step routine, with ordinates built for every
    // position and a sweep over the full arrays, so it takes no shortcut based on the short time
    // base.
    gr4j_setup(24.0, fast, setup, OrdinateBuild::every_position);
    Gr4jStores full_sweep{};
    // Unpacks the state by its layout: two levels, the missing count stored as a double, then the
    // first unit hydrograph's contents followed by the second's. This copy must be taken before
    // the run below updates state.
    full_sweep.S = state[0];
    full_sweep.R = state[1];
    full_sweep.missing = static_cast<int>(state[2]);
    for (int i = 0; i < ORVALIS_GR4J_UH1_LENGTH; ++i) full_sweep.s1[i] = state[3 + i];
    for (int i = 0; i < ORVALIS_GR4J_UH2_LENGTH; ++i) full_sweep.s2[i] = state[3 + ORVALIS_GR4J_UH1_LENGTH + i];
    // Makes sure the long time base really left something far along the second array; without it
    // the comparison could pass with nothing to drain.
    ASSERT_GT(full_sweep.s2[100], 0.0);
    Results expected(300), got(300);
    gr4j_steps(setup, UnitHydrographSweep::full_length, full_sweep, ORVALIS_GR4J_UH1_LENGTH, ORVALIS_GR4J_UH2_LENGTH,
               300, c.P.data() + 300, c.E.data() + 300,
               expected.R.data(), expected.S.data(), expected.Q.data(), expected.F.data(), expected.Pr.data());
    ASSERT_EQ(orvalis_gr4j_run(300, 24.0, fast, c.P.data() + 300, c.E.data() + 300, state.data(), got.Q.data(),
                               got.S.data(), got.R.data(), got.F.data(), got.Pr.data()),
              ORVALIS_OK);
    EXPECT_TRUE(same_run(got, expected));
    // After 300 further steps the old contents at positions 150 to 169 must be exactly 0, not
    // values left behind because the short time base no longer reaches them.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(state[3 + ORVALIS_GR4J_UH1_LENGTH + 150 + i], 0.0) << i;
}

TEST(RunState, ResultArraysMayBeLeftOut)
{
    const Catchment c = synthetic(400);
    const double params[4] = {350.0, 0.5, 90.0, 2.5};
    const double fill[2] = {0.6, 0.7};
    std::vector<double> a(ORVALIS_GR4J_STATE_LENGTH), b(ORVALIS_GR4J_STATE_LENGTH);
    orvalis_gr4j_initial_state(params, fill, a.data());
    // Both runs need identical starting states, so that any difference comes from the omitted
    // arrays alone.
    b = a;
    Results full(400);
    std::vector<double> Q(400);
    ASSERT_EQ(run_from(Model::gr4j, 24.0, params, c, 0, 400, a, full), ORVALIS_OK);
    ASSERT_EQ(orvalis_gr4j_run(400, 24.0, params, c.P.data(), c.E.data(), b.data(), Q.data(), nullptr, nullptr,
                               nullptr, nullptr),
              ORVALIS_OK);
    EXPECT_TRUE(same_bits(Q, full.Q));
    EXPECT_TRUE(same_bits(a, b));
}

TEST(RunState, RefusedStatesAndArgumentsWriteNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Catchment c = synthetic(10);
    const double params[4] = {200.0, 0.0, 50.0, 2.0};
    const double fill[2] = {0.5, 0.5};
    std::vector<double> good(ORVALIS_GR4J_STATE_LENGTH);
    ASSERT_EQ(orvalis_gr4j_initial_state(params, fill, good.data()), ORVALIS_OK);

    struct Case { int index; double value; };
    // With these parameters entry 0 may not pass 200 and entry 1 may not pass 50. Entry 2 must be
    // a whole count from 0 to 5, and the entries from 3 on must be finite and not negative.
    const Case bad_states[] = {
        {0, -1.0}, {0, 200.1}, {0, nan}, {1, 50.5}, {1, -0.1}, {1, inf},
        {2, 6.0}, {2, 2.5}, {2, -1.0}, {3, -1e-9}, {3 + 494, nan}, {ORVALIS_GR4J_STATE_LENGTH - 1, inf},
    };
    for (const Case& k : bad_states) {
        std::vector<double> state = good;
        state[k.index] = k.value;
        // Taken after the bad value is planted, so the check below proves that the refused run
        // neither repaired nor advanced the state. It has to compare bits, as NaN is unequal to
        // itself.
        const std::vector<double> before = state;
        std::vector<double> Q(10, -5.0);
        EXPECT_EQ(orvalis_gr4j_run(10, 24.0, params, c.P.data(), c.E.data(), state.data(), Q.data(), nullptr,
                                   nullptr, nullptr, nullptr),
                  ORVALIS_E_STATE)
            << k.index << " = " << k.value;
        EXPECT_TRUE(same_bits(state, before));
        EXPECT_EQ(Q, std::vector<double>(10, -5.0));
    }
    std::vector<double> state = good;
    for (double step : {5.0, 0.0, -24.0, nan})
        EXPECT_EQ(orvalis_gr4j_run(10, step, params, c.P.data(), c.E.data(), state.data(), nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
                  ORVALIS_E_STEP)
            << step;
    for (int k = 0; k < 4; ++k) {
        double p[4] = {200.0, 0.0, 50.0, 2.0};
        // Spoils one parameter at a time: infinity for k = 0 and 2, NaN for k = 1 and 3.
        p[k] = k % 2 ? nan : inf;
        EXPECT_EQ(orvalis_gr4j_run(10, 24.0, p, c.P.data(), c.E.data(), state.data(), nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
                  ORVALIS_E_PARAMS)
            << k;
        EXPECT_EQ(orvalis_gr4j_initial_state(p, fill, state.data()), ORVALIS_E_PARAMS) << k;
    }
    // One check covers every refused step and parameter above, including the initial_state calls,
    // which were given this same array to write into.
    EXPECT_TRUE(same_bits(state, good));
    // A NaN fraction is refused, unlike the finite fractions outside 0 to 1 that the first test
    // expects to be accepted.
    const double nan_fill[2] = {nan, 0.5};
    EXPECT_EQ(orvalis_gr4j_initial_state(params, nan_fill, state.data()), ORVALIS_E_STATE);
    EXPECT_EQ(orvalis_gr4j_run(-1, 24.0, params, c.P.data(), c.E.data(), state.data(), nullptr, nullptr, nullptr,
                               nullptr, nullptr),
              ORVALIS_E_ARGUMENT);

    // GR2M: levels above X1 or the routing scale of 60, counts beyond five.
    const double p2[2] = {300.0, 1.0};
    std::vector<double> s2(ORVALIS_GR2M_STATE_LENGTH);
    ASSERT_EQ(orvalis_gr2m_initial_state(p2, fill, s2.data()), ORVALIS_OK);
    // The first parameter is 300, so 300.5 is just over its limit. Each case spoils a fresh copy,
    // which leaves a single bad entry to explain the status.
    for (const Case& k : {Case{0, 300.5}, Case{1, 60.5}, Case{1, -2.0}, Case{2, 7.0}, Case{0, nan}}) {
        std::vector<double> s = s2;
        s[k.index] = k.value;
        EXPECT_EQ(orvalis_gr2m_run(10, 720.0, p2, c.P.data(), c.E.data(), s.data(), nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
                  ORVALIS_E_STATE)
            << k.index << " = " << k.value;
    }
    EXPECT_STREQ(orvalis_status_message(ORVALIS_E_STATE), "a state entry is out of its domain");
}

} // namespace
