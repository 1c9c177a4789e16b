// Flow routing: mode codes, unit hydrograph kinds, store kinds, and the
// active-ordinates convolution against the full 330-ordinate sweep.
#include "models/sweep.h"
#include "orvalis.h"
#include "tests/support/synthetic_forcing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Both series hold one value per inflow step: what leaves the store and what stays in it at the
// end of that step.
struct Routed {
    std::vector<double> outflow, level;
};

// The sweep defaults to active_ordinates, so the tests below exercise that path unless they ask
// for full_length, which serves as the reference in the bit-for-bit comparison.
Routed route(double mode, double L, double K, const std::vector<double>& inflow,
             UnitHydrographSweep sweep = UnitHydrographSweep::active_ordinates)
{
    Routed r;
    // A step the routine left unwritten would show as -777 instead of passing for a plausible 0.
    r.outflow.assign(inflow.size(), -777.0);
    r.level.assign(inflow.size(), -777.0);
    const double params[2] = {L, K};
    propag_simulate(static_cast<int>(inflow.size()), &mode, params, inflow.data(), r.outflow.data(),
                    r.level.data(), sweep);
    return r;
}

// Needs n of at least 1. Routed with K = 1 in the linear store, which keeps nothing back, a unit
// pulse returns the hydrograph's ordinates as the outflow.
std::vector<double> pulse(int n) { std::vector<double> v(n, 0.0); v[0] = 1.0; return v; }

// The -1.0 stands for a negative inflow, which the routing counts as 0; the zeros give steps on
// which the store may be empty with nothing coming in.
const std::vector<double> kInflow = {3.0, -1.0, 0.0, 7.5, 2.0, 0.25, 0.0, 11.0, 4.0, 1.0};

TEST(Routing, LagAndLinearStoreWithNoDelayPassTheInflow)
{
    const Routed r = route(11, 0.0, 1.0, kInflow);
    for (size_t t = 0; t < kInflow.size(); ++t) {
        EXPECT_EQ(r.outflow[t], kInflow[t] < 0 ? 0.0 : kInflow[t]) << t;
        EXPECT_EQ(r.level[t], 0.0) << t;
    }
    // Negative lag counts as 0, K below 1 as 1.
    const Routed clamped = route(11, -4.0, 0.4, kInflow);
    EXPECT_EQ(clamped.outflow, r.outflow);
}

TEST(Routing, ShapeTwoWithZeroLagPassesTheInflow)
{
    // Only the tens digit differs between 21 and 11, so both hydrograph kinds must reduce to the
    // same pass-through at zero lag.
    EXPECT_EQ(route(21, 0.0, 1.0, kInflow).outflow, route(11, 0.0, 1.0, kInflow).outflow);
}

TEST(Routing, FractionalLagSplitsBetweenTwoSteps)
{
    const Routed r = route(11, 2.25, 1.0, pulse(6));
    // The whole part of 2.25 moves the pulse to index 2 and the fraction 0.25 goes one step
    // further, leaving 0.75 behind. These values are exact in binary, so plain equality holds.
    const std::vector<double> expected = {0, 0, 0.75, 0.25, 0, 0};
    EXPECT_EQ(r.outflow, expected);
}

TEST(Routing, SymmetricShapeSpreadsTheInflow)
{
    const Routed r = route(21, 2.0, 1.0, pulse(6));
    // Each ordinate is the rise of the cumulative curve SS2 over one step. For L = 2 the first is
    // 0.5 * (1/2)^2.5, about 0.088.
    for (int t = 0; t < 6; ++t) EXPECT_EQ(r.outflow[t], SS2(t + 1, 2.0) - SS2(t, 2.0)) << t;
    EXPECT_DOUBLE_EQ(r.outflow[0], 0.5 * std::pow(0.5, 2.5));
}

TEST(Routing, QuadraticStoreWithZeroConstantReleasesEverything)
{
    // The constant -3 counts as 0, so the release S * S / (S + K) becomes S itself. Index 2 has no
    // inflow and an empty store, where that quotient would be 0 / 0; the expected result there is
    // still 0.
    const Routed r = route(12, 0.0, -3.0, kInflow);
    for (size_t t = 0; t < kInflow.size(); ++t) {
        EXPECT_EQ(r.outflow[t], kInflow[t] < 0 ? 0.0 : kInflow[t]) << t;
        EXPECT_EQ(r.level[t], 0.0) << t;
    }
    // With S = 4 and K = 5 the release is 4 * 4 / (4 + 5) = 16/9, and the rest stays as the level.
    const Routed slow = route(12, 0.0, 5.0, {4.0});
    EXPECT_EQ(slow.outflow[0], 16.0 / 9.0);
    EXPECT_EQ(slow.level[0], 4.0 - 16.0 / 9.0);
}

TEST(Routing, ModeCodeSplit)
{
    // 12.7 is lag + quadratic store; 30 passes nothing; 13 fills the store.
    EXPECT_EQ(route(12.7, 1.5, 2.0, kInflow).outflow, route(12, 1.5, 2.0, kInflow).outflow);
    const Routed none = route(30, 1.0, 2.0, kInflow);
    const Routed filling = route(13, 0.0, 2.0, kInflow);
    double total = 0.0;
    for (size_t t = 0; t < kInflow.size(); ++t) {
        EXPECT_EQ(none.outflow[t], 0.0);
        EXPECT_EQ(none.level[t], 0.0);
        EXPECT_EQ(filling.outflow[t], 0.0);
        total += kInflow[t] < 0 ? 0.0 : kInflow[t];
        EXPECT_EQ(filling.level[t], total);
    }
    const Routed nan_mode = route(std::nan(""), 1.0, 2.0, kInflow);
    for (double g : nan_mode.outflow) EXPECT_EQ(g, 0.0);
}

TEST(Routing, LongLagsLoseWhatFallsOutsideTheBlock)
{
    // A lag of 330 would deliver the pulse at index 330, one past the block's last ordinate, 329.
    // The series runs to index 399, so an arrival there would be seen.
    for (double L : {330.0, 400.0}) {
        const Routed r = route(11, L, 1.0, pulse(400));
        for (double g : r.outflow) EXPECT_EQ(g, 0.0) << L;
    }
    // This shape spreads over 2 * 200 = 400 steps, but only 330 ordinates are kept. Their
    // differences telescope, so the outflow sums to SS2(330, 200), less than the full pulse.
    const Routed r = route(21, 200.0, 1.0, pulse(400));
    double total = 0.0;
    for (double g : r.outflow) total += g;
    EXPECT_NEAR(total, SS2(330, 200.0), 1e-12);
}

TEST(Routing, RingAndActiveOrdinatesMatchTheFullSweepBitForBit)
{
    std::vector<double> inflow;
    for (double u : synthetic_forcing::uniforms(5000, 17u)) inflow.push_back(u < 0.1 ? -1.0 : 50.0 * u * u);
    struct Case { double mode, L, K; };
    // The lags sit around the 330-ordinate limit: 164.9 spans 329.8 steps and just fits, 200 spans
    // 400 and is cut, and 329.5 puts half its water at ordinate 329 and half beyond the block.
    const Case cases[] = {{11, 0, 1},  {11, 2.25, 3}, {11, 329.5, 2}, {12, 17.8, 40}, {21, 0, 1},
                          {21, 1.7, 5}, {21, 80, 10}, {21, 164.9, 1}, {22, 200, 7},  {13, 3, 1},
                          // Pure lags kept in a ring: whole, long, at the block's end, past it.
                          {11, 100, 2}, {12, 5, 3},     {11, 329, 1},  {11, 400, 1}};
    for (const Case& c : cases) {
        const Routed a = route(c.mode, c.L, c.K, inflow, UnitHydrographSweep::active_ordinates);
        const Routed f = route(c.mode, c.L, c.K, inflow, UnitHydrographSweep::full_length);
        // Comparing bytes is stricter than ==: it also tells 0.0 from -0.0. The 8 is the size of a
        // double.
        EXPECT_EQ(std::memcmp(a.outflow.data(), f.outflow.data(), inflow.size() * 8), 0) << c.mode << " " << c.L;
        EXPECT_EQ(std::memcmp(a.level.data(), f.level.data(), inflow.size() * 8), 0) << c.mode << " " << c.L;
    }
}

} // namespace

namespace {

// Routing from a state: from the empty state the results of c_PROPAG, runs
// split anywhere and continued from the returned state equal the unsplit
// run to the bit, and water is kept when the unit hydrograph changes.
TEST(RoutingState, SplitRunsEqualTheUnsplitRunToTheBit)
{
    std::vector<double> inflow;
    // Missing and negative inflows are mixed in, so a split can fall beside either kind; both
    // count as 0.
    for (double u : synthetic_forcing::uniforms(3000, 29u))
        inflow.push_back(u < 0.05 ? std::nan("") : (u < 0.1 ? -1.0 : 30.0 * u * u));
    struct Case { double mode, L, K; };
    const Case cases[] = {{11, 2.25, 3}, {11, 100, 2}, {12, 17.8, 40}, {21, 3.5, 5}, {22, 80, 7}, {31, 2, 3}, {13, 3, 1}};
    const int n = static_cast<int>(inflow.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.L);
        const double params[2] = {c.L, c.K};
        std::vector<double> out(n), level(n);
        c_PROPAG(n, &c.mode, params, inflow.data(), out.data(), level.data());
        // Splits 1 and 2999 leave a single step on one side. Split 150 falls while water is still
        // travelling through the lag of 100, so the state has to carry it over.
        for (int split : {1, 7, 150, 1499, 2999}) {
            // The zero-filled state is the empty one. The first call updates it in place and the
            // second continues from it, with inflow and outputs shifted by the same split.
            std::vector<double> state(ORVALIS_PROPAG_STATE_LENGTH, 0.0), o2(n), l2(n);
            ASSERT_EQ(orvalis_propag_run(split, c.mode, params, inflow.data(), state.data(), o2.data(), l2.data()),
                      ORVALIS_OK);
            ASSERT_EQ(orvalis_propag_run(n - split, c.mode, params, inflow.data() + split, state.data(),
                                         o2.data() + split, l2.data() + split),
                      ORVALIS_OK);
            EXPECT_EQ(std::memcmp(o2.data(), out.data(), n * sizeof(double)), 0) << split;
            EXPECT_EQ(std::memcmp(l2.data(), level.data(), n * sizeof(double)), 0) << split;
        }
    }
}

TEST(RoutingState, ContentsLeftByAnotherHydrographAllLeaveAndNoWaterIsLost)
{
    // Pulses through a long lag, then continued through a short GR4J shape
    // and a short lag: what was travelling arrives, and inflow = outflow +
    // store + what is still travelling, within rounding.
    std::vector<double> inflow(400, 0.0);
    for (int t = 0; t < 400; t += 9) inflow[t] = 1.0 + t % 5;
    double total_in = 0.0, total_out = 0.0;
    for (double q : inflow) total_in += q;
    std::vector<double> state(ORVALIS_PROPAG_STATE_LENGTH, 0.0), out(400), level(400);
    const double lag[2] = {120.5, 4.0}, shape[2] = {2.0, 4.0}, short_lag[2] = {1.5, 4.0};
    ASSERT_EQ(orvalis_propag_run(200, 11.0, lag, inflow.data(), state.data(), out.data(), level.data()), ORVALIS_OK);
    // Each run writes out from index 0 again, so its outflow must be added up before the next call
    // overwrites it.
    for (int t = 0; t < 200; ++t) total_out += out[t];
    ASSERT_EQ(orvalis_propag_run(100, 21.0, shape, inflow.data() + 200, state.data(), out.data(), level.data()),
              ORVALIS_OK);
    for (int t = 0; t < 100; ++t) total_out += out[t];
    ASSERT_EQ(orvalis_propag_run(100, 11.0, short_lag, inflow.data() + 300, state.data(), out.data(), level.data()),
              ORVALIS_OK);
    for (int t = 0; t < 100; ++t) total_out += out[t];
    double travelling = 0.0;
    // The water balance takes state[0] as the store and the slots from 2 on as water in transit;
    // slot 1 is not part of the sum.
    for (int j = 2; j < ORVALIS_PROPAG_STATE_LENGTH; ++j) travelling += state[j];
    EXPECT_NEAR(total_out + state[0] + travelling, total_in, 1e-9 * total_in);
    // The bound is inflow[396] + inflow[387] = 2 + 3 = 5, against 135 put in overall.
    EXPECT_LT(travelling, 1e-12 + inflow[396] + inflow[387]); // only the last pulses are still on the way
}

TEST(RoutingState, RefusedStatesAndParametersWriteNothing)
{
    const std::vector<double> inflow(10, 1.0);
    std::vector<double> out(10, -5.0), level(10, -5.0);
    const double good[2] = {2.0, 3.0}, nan_lag[2] = {std::nan(""), 3.0};
    // The store, slot 1, a middle slot and the last one are each spoiled in turn, so a check that
    // stops short of the end of the state would be noticed.
    for (int index : {0, 1, 200, ORVALIS_PROPAG_STATE_LENGTH - 1})
        for (double bad : {-1.0, std::nan(""), HUGE_VAL}) {
            std::vector<double> state(ORVALIS_PROPAG_STATE_LENGTH, 0.0);
            state[index] = bad;
            EXPECT_EQ(orvalis_propag_run(10, 11.0, good, inflow.data(), state.data(), out.data(), level.data()),
                      ORVALIS_E_STATE)
                << index << " " << bad;
        }
    std::vector<double> state(ORVALIS_PROPAG_STATE_LENGTH, 0.0);
    EXPECT_EQ(orvalis_propag_run(10, 11.0, nan_lag, inflow.data(), state.data(), out.data(), level.data()),
              ORVALIS_E_PARAMS);
    EXPECT_EQ(orvalis_propag_run(-1, 11.0, good, inflow.data(), state.data(), out.data(), level.data()),
              ORVALIS_E_ARGUMENT);
    // The outflow buffer is shared by all the refused calls above, so one comparison at the end
    // covers them all.
    EXPECT_EQ(out, std::vector<double>(10, -5.0));
    EXPECT_EQ(state, std::vector<double>(ORVALIS_PROPAG_STATE_LENGTH, 0.0));
}

} // namespace
