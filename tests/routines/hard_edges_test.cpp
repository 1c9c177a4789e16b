// Missing values as users bring them (NaN and infinities read from files)
// and parameters that are not numbers: NaN counts as the routine's missing
// value everywhere it has one, values that are not missing give the results
// they always gave, and a parameter that is not a number is refused with
// the routine's failure marker instead of making water vanish.
#include "models/sweep.h"
#include "orvalis.h"
#include "tests/support/synthetic_forcing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Values = std::vector<double>;
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
constexpr double kUnwritten = -777.0;

bool same_bits(const Values& a, const Values& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

struct Gr {
    Values Q, S, R, F, Pr;
};

Gr run(void (*model)(int, const double*, const double*, const double*, const double*, double*, double*, double*,
                     double*, double*, double*),
       double step, const Values& params, const Values& P, const Values& E)
{
    const int n = static_cast<int>(P.size());
    Gr r{Values(n, kUnwritten), Values(n, kUnwritten), Values(n, kUnwritten), Values(n, kUnwritten),
         Values(n, kUnwritten)};
    double fill[2] = {0.6, 0.7};
    model(n, &step, params.data(), P.data(), E.data(), r.R.data(), r.S.data(), r.Q.data(), fill, r.F.data(),
          r.Pr.data());
    return r;
}

bool same_run(const Gr& a, const Gr& b)
{
    return same_bits(a.Q, b.Q) && same_bits(a.S, b.S) && same_bits(a.R, b.R) && same_bits(a.F, b.F) &&
           same_bits(a.Pr, b.Pr);
}

Values forcing(int n, double scale, unsigned seed)
{
    Values v;
    for (double u : synthetic_forcing::uniforms(n, seed)) v.push_back(u < 0.5 ? 0.0 : scale * u);
    return v;
}

TEST(MissingValues, NaNAndInfinitiesCountAsMissingInTheGrModels)
{
    const Values P = forcing(3000, 20.0, 1u), E = forcing(3000, 4.0, 2u);
    struct Model {
        void (*fn)(int, const double*, const double*, const double*, const double*, double*, double*, double*,
                   double*, double*, double*);
        double step;
        Values params;
    };
    const Model models[] = {{c_GR4J, 24.0, {350.0, 0.5, 90.0, 1.7}}, {c_GR2M, 720.0, {400.0, 0.9}}};
    for (const Model& m : models) {
        // The same gaps written as -1 and as NaN or an infinity.
        Values P_code = P, E_code = E, P_nan = P, E_nan = E;
        const int gaps[] = {2000, 2001, 2002, 2500, 2503, 2999};
        const double spellings[] = {nan, inf, -inf, -nan, nan, inf};
        for (int k = 0; k < 6; ++k) {
            P_code[gaps[k]] = -1.0;
            P_nan[gaps[k]] = spellings[k];
            E_code[gaps[k] - 7] = -9.999;
            E_nan[gaps[k] - 7] = spellings[5 - k];
        }
        const Gr coded = run(m.fn, m.step, m.params, P_code, E_code);
        const Gr nans = run(m.fn, m.step, m.params, P_nan, E_nan);
        EXPECT_TRUE(same_run(coded, nans)) << m.step;
        for (double q : nans.Q) ASSERT_TRUE(std::isfinite(q)) << m.step;
        // Steps before the first gap are those of the series without gaps.
        const Gr clean = run(m.fn, m.step, m.params, P, E);
        EXPECT_EQ(std::memcmp(clean.Q.data(), nans.Q.data(), 1993 * sizeof(double)), 0) << m.step;
    }
}

TEST(MissingValues, GapFillingTakesNaNAndInfinitiesAsGapsInEveryMode)
{
    struct Case { Values x; double mode; Values y; };
    const Case cases[] = {
        {{3, nan, -1, 5, inf}, 1, {3, 3, 3, 5, 5}},
        {{nan, -inf, 4}, 1, {0, 0, 4}},
        {{nan, -1, 4, inf, nan, 10}, 2, {0, 2, 4, 6, 8, 10}},
        {{2, nan, 5}, 2, {2, 3.5, 5}},
    };
    for (const Case& c : cases) {
        Values y(c.x.size(), 12345.0);
        c_CORRIGE(static_cast<int>(c.x.size()), c.x.data(), &c.mode, y.data());
        EXPECT_EQ(y, c.y) << "mode " << c.mode;
    }
    // A trailing gap keeps what it was; without a method NaN comes back.
    const Values x = {4, nan, 6, nan, -3};
    Values y(5);
    const double two = 2.0, none = 3.0;
    c_CORRIGE(5, x.data(), &two, y.data());
    EXPECT_EQ(y[1], 5.0);
    EXPECT_TRUE(std::isnan(y[3]));
    EXPECT_EQ(y[4], -3.0);
    c_CORRIGE(5, x.data(), &none, y.data());
    EXPECT_TRUE(same_bits(y, x));
}

TEST(MissingValues, RowStatisticsLeaveNaNOut)
{
    // 2 x 4, column-major; code -99.
    const Values m = {1.0, nan, nan, nan, 3.0, -99.0, nan, -99.0};
    Values mean(2), rms(2);
    const double code = -99.0;
    c_AVRG(2, 4, &code, m.data(), mean.data(), rms.data());
    EXPECT_EQ(mean[0], 2.0);
    EXPECT_EQ(rms[0], std::sqrt(0.5 * 10.0));
    EXPECT_EQ(mean[1], -99.0); // nothing left: the code
    EXPECT_EQ(rms[1], -99.0);
}

TEST(MissingValues, RainEstimationSkipsAmountsThatAreNotFinite)
{
    // The same series with its gaps written -1 (a pair skipped, the value
    // in the mean) and NaN or infinite (left out of the mean as well).
    Values coded = forcing(2000, 15.0, 9u);
    for (int i = 100; i < 2000; i += 97) coded[i] = -1.0;
    Values nans = coded;
    for (int i = 100, k = 0; i < 2000; i += 97, ++k) nans[i] = k % 3 == 0 ? nan : (k % 3 == 1 ? inf : -inf);
    Values t_coded(56), t_nan(56);
    const double start = 200001010000.0;
    c_GENEPAR(2000, &start, coded.data(), t_coded.data());
    c_GENEPAR(2000, &start, nans.data(), t_nan.data());
    for (int i = 0; i < 56; ++i) {
        EXPECT_TRUE(std::isfinite(t_nan[i])) << i;
        if (i == 13) continue; // the series mean, row 7 column 2
        EXPECT_EQ(t_nan[i], t_coded[i]) << i;
    }
    double total = 0.0;
    int count = 0;
    for (int i = 0; i < 1999; ++i)
        if (std::isfinite(nans[i])) total += nans[i], ++count;
    EXPECT_EQ(t_nan[13], total / count);
}

TEST(RefusedParameters, NaNParametersGiveTheFailureMarker)
{
    const Values P = forcing(50, 20.0, 3u), E = forcing(50, 4.0, 4u);
    for (int k = 0; k < 4; ++k) {
        Values params = {350.0, 0.5, 90.0, 1.7};
        params[k] = nan;
        const Gr r = run(c_GR4J, 24.0, params, P, E);
        EXPECT_EQ(r.Q[0], -9.999) << "X" << k + 1;
        for (int t = 1; t < 50; ++t) ASSERT_EQ(r.Q[t], kUnwritten);
        EXPECT_EQ(r.S[0], kUnwritten);
    }
    for (int k = 0; k < 2; ++k) {
        Values params = {400.0, 0.9};
        params[k] = nan;
        const Gr r = run(c_GR2M, 720.0, params, P, E);
        EXPECT_EQ(r.Q[0], -9.999) << "X" << k + 1;
        EXPECT_EQ(r.Q[1], kUnwritten);
    }
    // GR2M: a time step that is not positive is refused; one that is not a
    // number still counts as monthly.
    for (double step : {0.0, -3.0, -inf}) EXPECT_EQ(run(c_GR2M, step, {400.0, 0.9}, P, E).Q[0], -9.999) << step;
    EXPECT_TRUE(same_run(run(c_GR2M, nan, {400.0, 0.9}, P, E), run(c_GR2M, 720.0, {400.0, 0.9}, P, E)));

    // Routing: a lag or store constant that is not a number (named arrays:
    // the pointers must stay valid through the loop).
    const double first_unknown[2] = {nan, 2.0}, second_unknown[2] = {1.5, nan};
    for (const double* mode_params : {first_unknown, second_unknown}) {
        for (double mode : {11.0, 21.0, 12.0}) {
            Values out(50, kUnwritten), level(50, kUnwritten);
            c_PROPAG(50, &mode, mode_params, P.data(), out.data(), level.data());
            EXPECT_EQ(out[0], -9.999) << mode;
            EXPECT_EQ(out[1], kUnwritten);
            EXPECT_EQ(level[0], kUnwritten);
        }
    }
    // Inflows that are not numbers or infinite count as 0, as negative ones
    // do, in both sweeps alike.
    Values gappy = P, zeroed = P;
    for (int t : {3, 17, 30}) gappy[t] = t == 17 ? inf : nan, zeroed[t] = -1.0;
    for (double m : {11.0, 22.0}) {
        const double lk[2] = {4.5, 3.0};
        Values a(50), al(50), b(50), bl(50), c(50), cl(50);
        c_PROPAG(50, &m, lk, gappy.data(), a.data(), al.data());
        c_PROPAG(50, &m, lk, zeroed.data(), b.data(), bl.data());
        propag_simulate(50, &m, lk, gappy.data(), c.data(), cl.data(), UnitHydrographSweep::full_length);
        EXPECT_TRUE(same_bits(a, b) && same_bits(al, bl)) << m;
        EXPECT_TRUE(same_bits(a, c) && same_bits(al, cl)) << m;
    }
    // Parameters that are numbers: no marker, water conserved by the lag.
    const double mode = 11.0, params[2] = {2.25, 3.0};
    Values out(50), level(50);
    c_PROPAG(50, &mode, params, P.data(), out.data(), level.data());
    double in_sum = 0.0, out_sum = 0.0;
    for (int t = 0; t < 50; ++t) in_sum += P[t], out_sum += out[t];
    EXPECT_NEAR(out_sum + level[49], in_sum, 20.0 * 3.25 + 1e-9); // at most the lagged tail is still travelling
}

TEST(ShapeInversion, NegativeZeroAndTheLiteralResultNearTheEnds)
{
    EXPECT_EQ(TRONC(-0.0), TRONC(0.0));
    EXPECT_EQ(TRONC(-0.0), -700.0);
    // Within 1/700 of the ends the Newton step is still finite: it is
    // returned as computed, on both sides alike.
    const double near_one = TRONC(0.99858);
    EXPECT_GT(near_one, 700.0);
    EXPECT_LT(near_one, 709.0);
    EXPECT_EQ(TRONC(1.0 - 0.99858), -near_one);
    // Where the literal form overflows: held at 700.
    for (double x : {1e-4, 1e-9, 1e-300}) {
        EXPECT_EQ(TRONC(x), -700.0) << x;
        EXPECT_EQ(TRONC(1.0 - x), 700.0) << x;
    }
    EXPECT_TRUE(std::isnan(TRONC(nan)));
}

} // namespace

// Rainfall near the bottom of the doubles on a nearly empty production
// store: the store's take, X1 (1 - fS^2) tanh(Pn / X1) / (1 + fS tanh), is
// at most the net rainfall Pn, but rounding in the subnormal range put it
// above, which left a negative effective rainfall and unit-hydrograph
// contents below 0 (GR2M: its routing store below 0): a state a continued
// run refuses. GR4J, GR5J, GR6J and GR2M each take the step with an
// effective rainfall >= 0 and continue from the state they end in.
TEST(TinyRainfall, EffectiveRainfallStaysAtLeastZeroAndTheStateContinues)
{
    struct Case {
        double X1, S, P;
    } cases[] = {
        {329.65669286903869, 2.2387609188621201e-22, 2.4464572374416311e-297},
        {16.409009432926602, 6.1722695621046985e-54, 3.8072698668526459e-320},
        {3542.0227629062178, 4.5408829132134747e-21, 1.7228887007424614e-307},
    };
    const double E = 0.0, fill[2] = {0.5, 0.5};
    for (const Case& k : cases) {
        for (int model : {ORVALIS_MODEL_GR4J, ORVALIS_MODEL_GR5J, ORVALIS_MODEL_GR6J}) {
            const double X[6] = {k.X1, 0.0, 90.0, 1.7, 0.4, 10.0};
            std::vector<double> state(ORVALIS_GR6J_STATE_LENGTH);
            double Q, Pr;
            int status, again;
            if (model == ORVALIS_MODEL_GR4J) {
                ASSERT_EQ(orvalis_gr4j_initial_state(X, fill, state.data()), ORVALIS_OK);
                state[0] = k.S;
                status = orvalis_gr4j_run(1, 24.0, X, &k.P, &E, state.data(), &Q, nullptr, nullptr, nullptr, &Pr);
                again = orvalis_gr4j_run(0, 24.0, X, nullptr, nullptr, state.data(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr);
            } else if (model == ORVALIS_MODEL_GR5J) {
                ASSERT_EQ(orvalis_gr5j_initial_state(X, fill, state.data()), ORVALIS_OK);
                state[0] = k.S;
                status = orvalis_gr5j_run(1, 24.0, X, &k.P, &E, state.data(), &Q, nullptr, nullptr, nullptr, &Pr);
                again = orvalis_gr5j_run(0, 24.0, X, nullptr, nullptr, state.data(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr);
            } else {
                ASSERT_EQ(orvalis_gr6j_initial_state(X, fill, state.data()), ORVALIS_OK);
                state[0] = k.S;
                status = orvalis_gr6j_run(1, 24.0, X, &k.P, &E, state.data(), &Q, nullptr, nullptr, nullptr,
                                          nullptr, &Pr);
                again = orvalis_gr6j_run(0, 24.0, X, nullptr, nullptr, state.data(), nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
            }
            ASSERT_EQ(status, ORVALIS_OK) << "model " << model << " X1 " << k.X1;
            EXPECT_GE(Pr, 0.0) << "model " << model << " X1 " << k.X1;
            EXPECT_EQ(again, ORVALIS_OK) << "model " << model << " X1 " << k.X1;
        }
        // GR2M on an empty routing store, which its rainfall reaches
        // directly: a negative rainfall left the store below 0.
        const double X[2] = {k.X1, 1.0};
        double state[ORVALIS_GR2M_STATE_LENGTH] = {k.S, 0.0, 0.0};
        double Q, Pr;
        ASSERT_EQ(orvalis_gr2m_run(1, 720.0, X, &k.P, &E, state, &Q, nullptr, nullptr, nullptr, &Pr), ORVALIS_OK);
        EXPECT_GE(Pr, 0.0) << "GR2M X1 " << k.X1;
        EXPECT_EQ(orvalis_gr2m_run(0, 720.0, X, nullptr, nullptr, state, nullptr, nullptr, nullptr, nullptr, nullptr),
                  ORVALIS_OK)
            << "GR2M X1 " << k.X1;
    }
}
