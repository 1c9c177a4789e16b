// GR2M: percolation bands, clamps, the worked monthly step, missing values.
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Runs the exported GR2M routine on short series and checks its flows, stores, exchange and
// effective rainfall. The tests go through run_gr2m, which prefills the outputs, calls c_GR2M and
// returns everything it wrote, including the fill fractions. Most expectations compare two runs
// bit for bit through same: an unusual input must give exactly the run of the plain input it
// stands for. A few check worked numbers or untouched outputs instead.
struct Gr2mRun {
    std::vector<double> Q, S, R, F, Pr;
    double fill[2];
};

// The length comes from P alone, so E must be at least as long, and fill needs two entries.
Gr2mRun run_gr2m(double step, std::vector<double> params, const std::vector<double>& P,
                 const std::vector<double>& E, std::vector<double> fill = {0.3, 0.5})
{
    const int n = static_cast<int>(P.size());
    Gr2mRun r;
    // -777 marks entries the routine never wrote; the NaN parameter test relies on it.
    for (auto* v : {&r.Q, &r.S, &r.R, &r.F, &r.Pr}) v->assign(n, -777.0);
    r.fill[0] = fill[0];
    r.fill[1] = fill[1];
    const std::vector<double> before = params;
    c_GR2M(n, &step, params.data(), P.data(), E.data(), r.R.data(), r.S.data(), r.Q.data(), r.fill,
           r.F.data(), r.Pr.data());
    // Bit for bit: a parameter that is not a number stays as given too.
    EXPECT_EQ(std::memcmp(params.data(), before.data(), params.size() * sizeof(double)), 0);
    return r;
}

// Compares bytes, so 0.0 and -0.0 differ and identical NaNs match. The fill fractions are left
// out.
bool same(const Gr2mRun& a, const Gr2mRun& b)
{
    auto eq = [](const std::vector<double>& x, const std::vector<double>& y) {
        return x.size() == y.size() && std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0;
    };
    return eq(a.Q, b.Q) && eq(a.S, b.S) && eq(a.R, b.R) && eq(a.F, b.F) && eq(a.Pr, b.Pr);
}

const std::vector<double> kP = {80, 0, 120, 35, 0, 0, 200, 10, 60, 95, 5, 150};
const std::vector<double> kE = {20, 40, 30, 60, 90, 110, 100, 80, 50, 30, 20, 15};

TEST(Gr2m, WorkedMonthlyStep)
{
    // S starts at 0.5 * 100 = 50. Rain adds 100 * 0.75 * tanh(0.5) / (1 + 0.5 * tanh(0.5)) =
    // 28.1536, and percolation takes 78.1536 down to 68.6205.
    const Gr2mRun r = run_gr2m(720, {100, 1}, {50}, {0}, {0.5, 0.5});
    EXPECT_NEAR(r.S[0], 68.6205, 5e-5);
    EXPECT_NEAR(r.Pr[0], 31.3795, 5e-5);
    EXPECT_NEAR(r.Pr[0] - (50 - 28.1536), 9.5332, 5e-4); // percolation
    EXPECT_EQ(r.F[0], 0.0);
    // Routing starts from 30, so the store holds 30 + 31.3795 = 61.3795 and Q = 61.3795^2 /
    // (61.3795 + 60). R keeps the rest.
    EXPECT_NEAR(r.Q[0], 31.0386, 5e-5);
    EXPECT_NEAR(r.R[0], 30.3410, 5e-5);
}

TEST(Gr2m, TimeStepSelectsThePercolationBand)
{
    const Gr2mRun k4 = run_gr2m(1, {300, 1.1}, kP, kE);
    const Gr2mRun k225 = run_gr2m(24, {300, 1.1}, kP, kE);
    const Gr2mRun k1 = run_gr2m(720, {300, 1.1}, kP, kE);
    // The three reference runs must differ, or matching a case to its band would prove nothing.
    ASSERT_FALSE(same(k4, k225));
    ASSERT_FALSE(same(k225, k1));
    struct Case { double step; const Gr2mRun* band; };
    // Bands change at exactly 12 and 240 hours, the lower bound belonging to the longer band; a
    // NaN step runs as the monthly one.
    const Case cases[] = {{11.9, &k4}, {0.5, &k4}, {12, &k225}, {24, &k225}, {239.99, &k225},
                          {240, &k1}, {720, &k1}, {std::numeric_limits<double>::quiet_NaN(), &k1}};
    for (const Case& c : cases) EXPECT_TRUE(same(run_gr2m(c.step, {300, 1.1}, kP, kE), *c.band)) << c.step;
}

TEST(Gr2m, ParametersAndFractionsAreClamped)
{
    EXPECT_TRUE(same(run_gr2m(720, {0.3, 25}, kP, kE), run_gr2m(720, {1, 10}, kP, kE)));
    // X2 below 0 runs as 0: the exchange empties the routing store each step.
    const Gr2mRun dry = run_gr2m(720, {300, -2}, kP, kE);
    EXPECT_TRUE(same(dry, run_gr2m(720, {300, 0}, kP, kE)));
    for (size_t i = 0; i < kP.size(); ++i) {
        EXPECT_EQ(dry.Q[i], 0.0);
        EXPECT_EQ(dry.R[i], 0.0);
    }
    const Gr2mRun r = run_gr2m(720, {300, 1}, kP, kE, {1.5, -0.2});
    EXPECT_EQ(r.fill[0], 1.0);
    EXPECT_EQ(r.fill[1], 0.0);
    // The fractions are clamped even when there is no step to run.
    const Gr2mRun empty = run_gr2m(720, {300, 1}, {}, {}, {1.5, -0.2});
    EXPECT_EQ(empty.fill[0], 1.0);
    EXPECT_EQ(empty.fill[1], 0.0);
}

TEST(Gr2m, ParameterNotANumberWritesNothingWhateverTheLength)
{
    // Checked before anything else: the marker when there is a first flow,
    // and the fill fractions left as given, an empty series included.
    const double nan = std::nan("");
    for (const std::vector<double>& X : {std::vector<double>{nan, 1}, std::vector<double>{300, nan}}) {
        const Gr2mRun run = run_gr2m(720, X, kP, kE, {1.5, -0.2});
        EXPECT_EQ(run.Q[0], -9.999);
        for (std::size_t i = 1; i < kP.size(); ++i) EXPECT_EQ(run.Q[i], -777.0);
        // With no flow to carry the marker, only the untouched fill fractions can be checked.
        const Gr2mRun empty = run_gr2m(720, X, {}, {}, {1.5, -0.2});
        for (const Gr2mRun* r : {&run, &empty}) {
            EXPECT_EQ(r->fill[0], 1.5);
            EXPECT_EQ(r->fill[1], -0.2);
        }
    }
}

TEST(Gr2m, RainEqualToPeOnlyPercolates)
{
    const Gr2mRun r = run_gr2m(720, {100, 1}, {40}, {40}, {0.5, 0.5});
    const double S0 = 50.0;
    // Exact equality holds because, with no net rain, effective rainfall is percolation alone.
    EXPECT_EQ(r.Pr[0], S0 - r.S[0]);
    EXPECT_TRUE(same(r, run_gr2m(720, {100, 1}, {0}, {0}, {0.5, 0.5})));
}

TEST(Gr2m, TanhArgumentIsCappedAt13)
{
    // 1300 / 100 is exactly 13, and 3000 / 100 = 30 is cut to it. Uncapped, tanh(30) rounds to 1
    // and S would differ in its last digits. Only S is compared, since the extra rain still
    // reaches Pr.
    const Gr2mRun at13 = run_gr2m(720, {100, 1}, {1300}, {0});
    const Gr2mRun above = run_gr2m(720, {100, 1}, {3000}, {0});
    EXPECT_EQ(at13.S[0], above.S[0]);
}

TEST(Gr2m, MissingValues)
{
    struct Case {
        const char* what;
        std::vector<double> P, E;       // with missing values
        std::vector<double> P0, E0;     // what the model runs on
    };
    // Negative values are missing. Each case ends on a valid step with rain, so a wrong store
    // level or count left by the gap would show in the results.
    const Case cases[] = {
        {"three steps with both missing: count 2, 4, then 6 forces dry; a fourth restarts",
         {-1, -1, -1, -1, 30}, {-1, -1, -1, -1, 10}, {0, 0, 0, 0, 30}, {0, 0, 0, 0, 10}},
        {"count 5, valid rain and missing PE: the valid rain is dropped",
         {-1, -1, -1, -1, -1, 10, 50}, {5, 5, 5, 5, 5, -1, 5}, {0, 0, 0, 0, 0, 0, 50}, {5, 5, 5, 5, 5, 0, 5}},
        {"count 5, both missing: rain replaced, the step runs dry",
         {-1, -1, -1, -1, -1, -1, 50}, {5, 5, 5, 5, 5, -1, 5}, {0, 0, 0, 0, 0, 0, 50}, {5, 5, 5, 5, 5, 0, 5}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same(run_gr2m(720, {300, 1.1}, c.P, c.E), run_gr2m(720, {300, 1.1}, c.P0, c.E0))) << c.what;
}

} // namespace
