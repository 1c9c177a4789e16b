// GR4J: time-step rule, clamps, missing values, routing through the unit
// hydrographs, and the active-ordinates convolution against the full sweep.
#include "models/sweep.h"
#include "orvalis.h"
#include "tests/support/fitting_data.h"
#include "tests/support/synthetic_forcing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kUnwritten = -777.0;

struct Gr4jRun {
    std::vector<double> Q, S, R, F, Pr;
    double fill[2];
};

using Forcing = synthetic_forcing::Forcing;

Gr4jRun run_gr4j(double step, std::vector<double> params, const Forcing& in,
             std::vector<double> fill = {0.6, 0.7},
             UnitHydrographSweep sweep = UnitHydrographSweep::active_ordinates)
{
    const int n = static_cast<int>(in.P.size());
    Gr4jRun r;
    for (auto* v : {&r.Q, &r.S, &r.R, &r.F, &r.Pr}) v->assign(n, kUnwritten);
    r.fill[0] = fill[0];
    r.fill[1] = fill[1];
    const std::vector<double> before = params;
    gr4j_simulate(n, &step, params.data(), in.P.data(), in.E.data(), r.R.data(), r.S.data(),
                  r.Q.data(), r.fill, r.F.data(), r.Pr.data(), sweep);
    EXPECT_EQ(params, before) << "the parameter input must not change";
    return r;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool same_run(const Gr4jRun& a, const Gr4jRun& b)
{
    return same_bits(a.Q, b.Q) && same_bits(a.S, b.S) && same_bits(a.R, b.R) &&
           same_bits(a.F, b.F) && same_bits(a.Pr, b.Pr);
}

// A deterministic daily-like forcing: showers every few steps, seasonal PE.
Forcing synthetic(int n, double rain_scale = 12.0, uint32_t seed = 12345u)
{
    return synthetic_forcing::showers(n, seed, {0.55, rain_scale});
}

const std::vector<double> kParams = {350.0, 0.5, 90.0, 1.7};

TEST(Gr4jTimeStep, AcceptedStepsChooseThePercolationFactor)
{
    const Forcing f = synthetic(200);
    const Gr4jRun slow = run_gr4j(24.0, kParams, f);   // factor 2.25
    const Gr4jRun fast = run_gr4j(1.0, kParams, f);    // factor 4.0
    ASSERT_FALSE(same_bits(slow.S, fast.S));
    struct Case { double step; bool factor_225; };
    const Case cases[] = {{24, true}, {12, true}, {48, true}, {36, true}, {1, false}, {2, false},
                          {3, false}, {4, false}, {6, false}, {8, false}, {0.5, false}};
    for (const Case& c : cases) {
        const Gr4jRun r = run_gr4j(c.step, kParams, f);
        EXPECT_TRUE(same_run(r, c.factor_225 ? slow : fast)) << "step " << c.step;
    }
    // The factor itself, on a first step with no rain and no PE.
    const Forcing dry{{0.0}, {0.0}};
    for (double step : {24.0, 6.0}) {
        const double c = step >= 12 ? 2.25 : 4.0;
        const Gr4jRun r = run_gr4j(step, {100.0, 0.0, 50.0, 2.0}, dry, {0.8, 0.5});
        const double S0 = 80.0;
        const double D = std::pow(1.0 + std::pow(S0 / (c * 100.0), 4.0), 0.25);
        EXPECT_NEAR(r.S[0], S0 / D, 1e-12) << step;
        EXPECT_NEAR(r.Pr[0], S0 - S0 / D, 1e-12) << step;
    }
}

TEST(Gr4jTimeStep, StepsThatDoNotDivideTheDayAreRejected)
{
    const Forcing f = synthetic(10);
    for (double step : {5.0, 7.0, 10.0, 23.5, 0.0, -1.0, -6.0, std::numeric_limits<double>::quiet_NaN()}) {
        const Gr4jRun r = run_gr4j(step, kParams, f, {0.0, 1.5});
        EXPECT_EQ(r.Q[0], -9.999) << step;
        for (int t = 1; t < 10; ++t) EXPECT_EQ(r.Q[t], kUnwritten) << step;
        for (const auto* v : {&r.S, &r.R, &r.F, &r.Pr})
            for (double x : *v) EXPECT_EQ(x, kUnwritten) << step;
        // Nothing else is written: the fill fractions keep their values.
        EXPECT_EQ(r.fill[0], 0.0);
        EXPECT_EQ(r.fill[1], 1.5);
    }
}

TEST(Gr4jTimeStep, EmptySeriesWritesNothingButClampsTheFillFractions)
{
    for (double step : {5.0, 24.0}) {
        const Gr4jRun r = run_gr4j(step, kParams, Forcing{}, {0.0, 1.5});
        EXPECT_TRUE(r.Q.empty());
        EXPECT_EQ(r.fill[0], 0.001);
        EXPECT_EQ(r.fill[1], 1.0);
    }
}

TEST(Gr4jTimeStep, ParameterNotANumberWritesNothingWhateverTheLength)
{
    // Checked before anything else: a NaN X4 once reached the ordinate
    // blocks as an index of INT_MIN and wrote below them when n <= 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double step = 24.0;
    for (int at = 0; at < 4; ++at) {
        std::vector<double> params = kParams;
        params[at] = nan;
        for (int n : {1, 0, -1, -7}) {
            double buffers[5][4];
            for (auto& b : buffers)
                for (double& v : b) v = kUnwritten;
            double fill[2] = {0.0, 1.5};
            const double rain[4] = {5.0, 0.0, 3.0, 1.0}, pe[4] = {1.0, 1.0, 1.0, 1.0};
            c_GR4J(n, &step, params.data(), rain, pe, buffers[0], buffers[1], buffers[2], fill, buffers[3],
                   buffers[4]);
            EXPECT_EQ(fill[0], 0.0) << at << " " << n;
            EXPECT_EQ(fill[1], 1.5) << at << " " << n;
            for (int b = 0; b < 5; ++b)
                for (int i = 0; i < 4; ++i) {
                    const double expected = n > 0 && b == 2 && i == 0 ? -9.999 : kUnwritten;
                    EXPECT_EQ(buffers[b][i], expected) << at << " " << n << " " << b << " " << i;
                }
        }
    }
}

TEST(Gr4jClamps, ParametersRunAsTheirBounds)
{
    const Forcing f = synthetic(400);
    struct Case { std::vector<double> given, clamped; };
    const Case cases[] = {
        {{0.5, 80.0, 0.5, 600.0}, {1.0, 50.0, 1.0, 495.0}},
        {{-10.0, -80.0, 0.0, 0.2}, {1.0, -50.0, 1.0, 0.5}},
        {{350.0, 50.0, 90.0, 495.0}, {350.0, 50.0, 90.0, 495.0}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_run(run_gr4j(24, c.given, f), run_gr4j(24, c.clamped, f)));
}

TEST(Gr4jClamps, FillFractionsAreClampedInPlace)
{
    const Forcing f = synthetic(50);
    struct Case { double given0, given1, clamped0, clamped1; };
    const Case cases[] = {{0.0, 1.5, 0.001, 1.0}, {-2.0, 1.0, 0.001, 1.0}, {0.3, 0.7, 0.3, 0.7}};
    for (const Case& c : cases) {
        const Gr4jRun r = run_gr4j(24, kParams, f, {c.given0, c.given1});
        EXPECT_EQ(r.fill[0], c.clamped0);
        EXPECT_EQ(r.fill[1], c.clamped1);
        EXPECT_TRUE(same_run(r, run_gr4j(24, kParams, f, {c.clamped0, c.clamped1})));
    }
}

TEST(Gr4jProduction, RainEqualToPeFeedsOnlyPercolation)
{
    const Forcing equal{{3.0, 0.0}, {3.0, 0.0}};
    const Forcing none{{0.0, 0.0}, {0.0, 0.0}};
    const Gr4jRun r = run_gr4j(24, kParams, equal);
    const double S0 = 350.0 * 0.6;
    EXPECT_EQ(r.Pr[0], S0 - r.S[0]);
    EXPECT_TRUE(same_run(r, run_gr4j(24, kParams, none)));
}

TEST(Gr4jProduction, NetRainfallRatioIsCappedAt13)
{
    const std::vector<double> p = {100.0, 0.0, 50.0, 2.0};
    const Gr4jRun at13 = run_gr4j(24, p, Forcing{{1300.0}, {0.0}});
    const Gr4jRun above = run_gr4j(24, p, Forcing{{2500.0}, {0.0}});
    // Same store-filling rainfall, so the same store; the rest goes to Pr.
    EXPECT_EQ(at13.S[0], above.S[0]);
    EXPECT_NEAR(above.Pr[0] - at13.Pr[0], 1200.0, 1e-9);
    // Without the cap, tanh(25) rounds to 1 and would fill the store further.
    const Gr4jRun below = run_gr4j(24, p, Forcing{{1299.0}, {0.0}});
    EXPECT_LT(below.S[0], at13.S[0]);
}

TEST(Gr4jRouting, UnitTimeBaseRoutesInTheSameStep)
{
    // X4 = 1, X2 = 0: 0.9 Pr enters the routing store in its own step, the
    // direct flow gets 0.05 Pr in that step and 0.05 Pr in the next.
    const Forcing f = synthetic(60, 20.0);
    const std::vector<double> p = {200.0, 0.0, 60.0, 1.0};
    const Gr4jRun r = run_gr4j(24, p, f, {0.5, 0.3});
    double R_prev = 60.0 * 0.3;
    double Pr_prev = 0.0;
    for (int t = 0; t < 60; ++t) {
        EXPECT_EQ(r.F[t], 0.0);
        const double routed = R_prev + 0.9 * r.Pr[t] - r.R[t];
        const double direct = 0.05 * r.Pr[t] + 0.05 * Pr_prev;
        EXPECT_NEAR(r.Q[t], routed + direct, 1e-12 * (1.0 + r.Q[t])) << t;
        R_prev = r.R[t];
        Pr_prev = r.Pr[t];
    }
}

TEST(Gr4jRouting, StoresAndDirectFlowStayNonNegative)
{
    const Forcing f = synthetic(3000, 8.0);
    const Gr4jRun r = run_gr4j(24, {300.0, -50.0, 20.0, 3.2}, f, {0.2, 0.9});
    bool loss_seen = false;
    for (int t = 0; t < 3000; ++t) {
        EXPECT_GE(r.R[t], 0.0);
        EXPECT_GE(r.S[t], 0.0);
        EXPECT_GE(r.Q[t], 0.0);
        EXPECT_LE(r.F[t], 0.0);
        loss_seen = loss_seen || r.F[t] < 0.0;
    }
    EXPECT_TRUE(loss_seen);
}

// Runs the model on a series with missing values and on the series the rule
// says it runs on, and expects identical results.
void expect_runs_as(const Forcing& with_missing, const Forcing& as_run)
{
    EXPECT_TRUE(same_run(run_gr4j(24, kParams, with_missing), run_gr4j(24, kParams, as_run)));
}

TEST(Gr4jMissing, EverySixthReplacedValueForcesADryStep)
{
    const Forcing clean = synthetic(30, 15.0);
    Forcing missing = clean, as_run = clean;
    // One missing rainfall on each of steps 2..14: values 1-5 replaced by 0,
    // the sixth (step 7) forces a dry step, then 8-12 replaced, 13 (step 14) dry.
    for (int t = 2; t <= 14; ++t) {
        missing.P[t] = -1.0;
        as_run.P[t] = 0.0;
    }
    as_run.E[7] = 0.0;
    as_run.E[13] = 0.0;
    expect_runs_as(missing, as_run);
}

TEST(Gr4jMissing, CountAtFiveWithValidRainAndMissingPe)
{
    Forcing clean = synthetic(20, 15.0);
    Forcing missing = clean, as_run = clean;
    for (int t = 0; t < 5; ++t) {
        missing.P[t] = -99.0;
        as_run.P[t] = 0.0;
    }
    missing.P[5] = 10.0;
    as_run.P[5] = 0.0; // valid rain, yet the step runs dry
    missing.E[5] = -1.0;
    as_run.E[5] = 0.0;
    expect_runs_as(missing, as_run);
}

TEST(Gr4jMissing, BothValuesOfAStepCountAndNoStepIsSkipped)
{
    Forcing clean = synthetic(20, 15.0);
    Forcing missing = clean, as_run = clean;
    // Steps 0-1: rain and PE missing (count 4); step 2: rain (5), PE (6): dry.
    for (int t = 0; t < 3; ++t) {
        missing.P[t] = missing.E[t] = -1.0;
        as_run.P[t] = as_run.E[t] = 0.0;
    }
    // Restarted count: step 10's missing PE is the first again.
    missing.E[10] = -5.0;
    as_run.E[10] = 0.0;
    expect_runs_as(missing, as_run);
    const Gr4jRun r = run_gr4j(24, kParams, missing);
    for (double q : r.Q) EXPECT_TRUE(std::isfinite(q));
}

// The active-ordinates sweep must give exactly the full-length sweep.
TEST(Gr4jConvolution, ActiveOrdinatesMatchTheFullSweepBitForBit)
{
    Forcing daily = synthetic(3653, 10.0, 7u);
    for (int t = 13; t < 3653; t += 97) daily.P[t] = -1.0;
    for (int t = 31; t < 3653; t += 211) daily.E[t] = -1.0;
    Forcing hourly = synthetic(2 * 8784, 0.6, 99u);
    for (int t = 5; t < 2 * 8784; t += 1009) hourly.P[t] = -1.0;

    struct Case { double step; double x4; const Forcing* forcing; };
    const Case cases[] = {
        {24, 0.2, &daily}, {24, 0.5, &daily}, {24, 1.0, &daily}, {24, 1.7, &daily},
        {24, 2.5, &daily}, {24, 7.3, &daily}, {24, 100.0, &daily}, {24, 247.5, &daily},
        {24, 494.6, &daily}, {24, 495.0, &daily}, {24, 800.0, &daily},
        {1, 40.0, &hourly}, {1, 3.25, &hourly},
    };
    for (const Case& c : cases) {
        const std::vector<double> p = {320.0, -1.2, 75.0, c.x4};
        const Gr4jRun active = run_gr4j(c.step, p, *c.forcing, {0.6, 0.7}, UnitHydrographSweep::active_ordinates);
        const Gr4jRun full = run_gr4j(c.step, p, *c.forcing, {0.6, 0.7}, UnitHydrographSweep::full_length);
        EXPECT_TRUE(same_run(active, full)) << "X4 " << c.x4 << " step " << c.step;
    }
}

// The active sweep goes by pairs of steps in a window that slides back
// every 512 steps: runs ending on either step of a pair, just before, on
// and after a slide, with time bases from one ordinate to the longest.
TEST(Gr4jConvolution, RunsOfEveryLengthMatchTheFullSweep)
{
    const Forcing f = synthetic(1030, 8.0, 31u);
    for (double step : {24.0, 1.0})
        for (double x4 : {0.5, 1.7, 40.0, 494.6})
            for (int n : {1, 2, 3, 4, 511, 512, 513, 514, 1025, 1026, 1027}) {
                const Forcing part{{f.P.begin(), f.P.begin() + n}, {f.E.begin(), f.E.begin() + n}};
                const std::vector<double> p = {320.0, 0.8, 75.0, x4};
                const Gr4jRun active = run_gr4j(step, p, part, {0.6, 0.7}, UnitHydrographSweep::active_ordinates);
                const Gr4jRun full = run_gr4j(step, p, part, {0.6, 0.7}, UnitHydrographSweep::full_length);
                EXPECT_TRUE(same_run(active, full)) << "step " << step << " X4 " << x4 << " n " << n;
            }
}

TEST(Gr4jConvolution, ExportedRoutineUsesTheSameModel)
{
    const Forcing f = synthetic(500);
    const int n = 500;
    const double step = 24.0;
    double fill[2] = {0.6, 0.7};
    std::vector<double> Q(n), S(n), R(n), F(n), Pr(n);
    c_GR4J(n, &step, kParams.data(), f.P.data(), f.E.data(), R.data(), S.data(), Q.data(), fill,
           F.data(), Pr.data());
    const Gr4jRun r = run_gr4j(24, kParams, f, {0.6, 0.7}, UnitHydrographSweep::full_length);
    EXPECT_TRUE(same_bits(Q, r.Q) && same_bits(S, r.S) && same_bits(R, r.R) && same_bits(F, r.F) &&
                same_bits(Pr, r.Pr));
}

} // namespace

namespace {

// Every bit of GR4J's results on 54 runs (daily, hourly and 3-hourly steps,
// time bases from 0.5 to 494.6 steps, gaining, neutral and losing
// exchange), folded into one FNV-1a hash recorded from the -O2 build: a
// change of compiler flags or of the order of operations shows here.
TEST(Gr4jBits, ResultsHashAsRecorded)
{
    std::uint64_t h = 1469598103934665603ull;
    for (double step : {24.0, 1.0, 3.0})
        for (double x4 : {0.5, 1.7, 4.2, 40.0, 123.4, 494.6})
            for (double x2 : {-2.0, 0.0, 1.5}) {
                const fitting_data::Catchment c = fitting_data::synthetic(step == 24.0 ? 4000 : 20000, step, 7u);
                const int n = static_cast<int>(c.P.size());
                std::vector<double> Q(n), S(n), R(n), F(n), Pr(n);
                const double p[4] = {300.0, x2, 80.0, x4};
                double fill[2] = {0.6, 0.7};
                c_GR4J(n, &step, p, c.P.data(), c.E.data(), R.data(), S.data(), Q.data(), fill, F.data(), Pr.data());
                for (const std::vector<double>* v : {&Q, &S, &R, &F, &Pr}) {
                    const unsigned char* b = reinterpret_cast<const unsigned char*>(v->data());
                    for (std::size_t i = 0; i < v->size() * sizeof(double); ++i) {
                        h ^= b[i];
                        h *= 1099511628211ull;
                    }
                }
            }
    EXPECT_EQ(h, 0xc974ebc4106339a3ull);
}

} // namespace
