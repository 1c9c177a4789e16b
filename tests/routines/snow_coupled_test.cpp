// GR4J, GR5J and GR6J fed by the snow routine: warm and cold limits against
// the models alone and the packs, the mountain catchment's seasons and water
// balance with the packs, split runs, and the calibration of C1 and C2 with
// the model's parameters on flows made by known parameters.
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kMountain[5] = {800, 1300, 1800, 2300, 2800};

struct Coupled {
    int model, base, columns;
    std::vector<double> params; // the model's, then C1, C2
};

const Coupled kCoupled[] = {
    {ORVALIS_MODEL_GR4J_SNOW, ORVALIS_MODEL_GR4J, 5, {350, -0.5, 90, 1.7, 0.4, 3.5}},
    {ORVALIS_MODEL_GR5J_SNOW, ORVALIS_MODEL_GR5J, 5, {350, 0.5, 90, 1.7, 0.4, 0.4, 3.5}},
    {ORVALIS_MODEL_GR6J_SNOW, ORVALIS_MODEL_GR6J, 6, {350, 0.5, 90, 1.7, 0.4, 10, 0.4, 3.5}},
};

orvalis_snow_parameters layers(int count, const double* z, double reference)
{
    orvalis_snow_parameters p;
    orvalis_snow_defaults(&p);
    p.layers = count;
    p.elevations = z;
    p.reference_elevation = reference;
    return p;
}

struct Series {
    std::vector<double> P, E, T;
};

Series forcing(int n, double temperature)
{
    Series s{std::vector<double>(n), std::vector<double>(n), std::vector<double>(n, temperature)};
    unsigned x = 7;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        const double u = (x >> 8) / 16777216.0;
        s.P[i] = u < 0.55 ? 0.0 : -9.0 * std::log((u - 0.55) / 0.45 + 1e-9);
        s.E[i] = 2.0 + 1.5 * std::sin(i / 58.0);
    }
    return s;
}

Series mountain()
{
    std::ifstream in(MOUNTAIN_CSV);
    EXPECT_TRUE(in) << MOUNTAIN_CSV;
    std::string line;
    std::getline(in, line);
    Series s;
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string d, p, t, e;
        std::getline(row, d, ',');
        std::getline(row, p, ',');
        std::getline(row, t, ',');
        std::getline(row, e, ',');
        s.P.push_back(std::stod(p));
        s.T.push_back(std::stod(t));
        s.E.push_back(std::stod(e));
    }
    return s;
}

// A run of the coupled model from its initial state (thresholds of the
// series), every column and the packs kept.
struct CoupledRun {
    std::vector<std::vector<double>> columns;
    std::vector<double> packs, state;
};

CoupledRun run(const Coupled& c, const orvalis_snow_parameters& snow, double step, const Series& s, int first, int n,
        std::vector<double> state)
{
    CoupledRun r;
    r.columns.assign(c.columns + 3, std::vector<double>(n));
    r.packs.resize(static_cast<std::size_t>(n) * snow.layers);
    double* series[9] = {};
    for (int k = 0; k < c.columns + 3; ++k) series[k] = r.columns[k].data();
    EXPECT_EQ(orvalis_snow_model_run(c.model, n, step, c.params.data(), &snow, s.P.data() + first,
                                     s.E.data() + first, s.T.data() + first, state.data(), series, r.packs.data()),
              ORVALIS_OK);
    r.state = state;
    return r;
}

std::vector<double> start(const Coupled& c, const orvalis_snow_parameters& snow, double step, const Series& s)
{
    std::vector<double> state(orvalis_snow_model_state_length(c.model, snow.layers));
    const double fill[2] = {0.6, 0.7};
    EXPECT_EQ(orvalis_snow_model_initial_state(c.model, c.params.data(), fill, &snow, step,
                                               static_cast<int>(s.P.size()), s.P.data(), s.T.data(), nullptr,
                                               state.data()),
              ORVALIS_OK);
    return state;
}

// The base model alone on P and E, its columns.
std::vector<std::vector<double>> alone(const Coupled& c, double step, const Series& s)
{
    const int n = static_cast<int>(s.P.size());
    std::vector<std::vector<double>> q(c.columns, std::vector<double>(n));
    std::vector<double> state(ORVALIS_GR6J_STATE_LENGTH);
    const double fill[2] = {0.6, 0.7};
    const double* X = c.params.data();
    switch (c.base) {
    case ORVALIS_MODEL_GR4J:
        orvalis_gr4j_initial_state(X, fill, state.data());
        EXPECT_EQ(orvalis_gr4j_run(n, step, X, s.P.data(), s.E.data(), state.data(), q[0].data(), q[1].data(),
                                   q[2].data(), q[3].data(), q[4].data()),
                  ORVALIS_OK);
        break;
    case ORVALIS_MODEL_GR5J:
        orvalis_gr5j_initial_state(X, fill, state.data());
        EXPECT_EQ(orvalis_gr5j_run(n, step, X, s.P.data(), s.E.data(), state.data(), q[0].data(), q[1].data(),
                                   q[2].data(), q[3].data(), q[4].data()),
                  ORVALIS_OK);
        break;
    default:
        orvalis_gr6j_initial_state(X, fill, state.data());
        EXPECT_EQ(orvalis_gr6j_run(n, step, X, s.P.data(), s.E.data(), state.data(), q[0].data(), q[1].data(),
                                   q[2].data(), q[3].data(), q[4].data(), q[5].data()),
                  ORVALIS_OK);
    }
    return q;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Far above the melt threshold no precipitation is solid and no pack
// forms: on one layer at the reference elevation, and on two layers
// without a precipitation gradient (whose mean of two equal values is
// exact), every column of the model equals the model alone on the same
// rainfall, to the bit, daily and hourly.
TEST(SnowCoupled, WarmRunsEqualTheModelAlone)
{
    const double one[1] = {1500}, two[2] = {1000, 2000};
    orvalis_snow_parameters flat = layers(2, two, 1500);
    flat.precipitation_gradient = 0.0;
    const orvalis_snow_parameters cases[] = {layers(1, one, 1500), flat};
    for (const Coupled& c : kCoupled)
        for (const orvalis_snow_parameters& snow : cases)
            for (double step : {24.0, 1.0}) {
                const Series s = forcing(800, 40.0);
                const CoupledRun r = run(c, snow, step, s, 0, 800, start(c, snow, step, s));
                const auto q = alone(c, step, s);
                for (int k = 0; k < c.columns; ++k)
                    for (int i = 0; i < 800; ++i)
                        ASSERT_TRUE(same_bits(r.columns[k][i], q[k][i]))
                            << c.model << " layers " << snow.layers << " step " << step << " column " << k << " " << i;
                for (int i = 0; i < 800; ++i) ASSERT_EQ(r.columns[c.columns + 2][i], 0.0);
            }
}

// Far below it nothing melts: the model gets no rainfall (its flows those
// of the model on dry days), and each layer's pack holds all of its
// precipitation, to rounding.
TEST(SnowCoupled, ColdRunsHoldEveryPrecipitationInThePacks)
{
    for (const Coupled& c : kCoupled) {
        const orvalis_snow_parameters snow = layers(5, kMountain, 1200);
        Series s = forcing(600, -40.0);
        const CoupledRun r = run(c, snow, 24.0, s, 0, 600, start(c, snow, 24.0, s));
        Series dry = s;
        for (double& p : dry.P) p = 0.0;
        const auto q = alone(c, 24.0, dry);
        for (int i = 0; i < 600; ++i) {
            ASSERT_EQ(r.columns[c.columns + 1][i], 0.0) << i;
            ASSERT_TRUE(same_bits(r.columns[0][i], q[0][i])) << i;
        }
        for (int k = 0; k < 5; ++k) {
            const double f = std::exp(snow.precipitation_gradient * (kMountain[k] - 1200));
            double total = 0.0;
            for (double p : s.P) total += p * f;
            EXPECT_NEAR(r.packs[k * 600 + 599], total, 1e-9 * total) << c.model << " layer " << k;
        }
    }
}

// The mountain catchment: every year the catchment's mean pack grows by
// more than 100 mm from October to March and loses half of it by August, and over the five years precipitation (after
// the gradient) equals the liquid water plus the packs left, to 1e-9 of the
// precipitation, and the model's own balance holds on that liquid water.
TEST(SnowCoupled, MountainCatchmentAccumulatesMeltsAndBalancesWithThePacks)
{
    const Series s = mountain();
    const int n = static_cast<int>(s.P.size());
    ASSERT_EQ(n, 1826);
    const Coupled& c = kCoupled[0];
    const orvalis_snow_parameters snow = layers(5, kMountain, 1200);
    const std::vector<double> first = start(c, snow, 24.0, s);
    const CoupledRun r = run(c, snow, 24.0, s, 0, n, first);
    const std::vector<double>& pack = r.columns[c.columns + 2];
    for (int year = 0; year < 5; ++year) {
        const int october = year * 365, march = october + 151, august = october + 304;
        EXPECT_GT(pack[march], pack[october] + 100.0) << year;
        EXPECT_LT(pack[august], 0.5 * pack[march]) << year;
    }
    double precipitation = 0.0, liquid = 0.0;
    for (int i = 0; i < n; ++i) {
        precipitation += r.columns[c.columns][i];
        liquid += r.columns[c.columns + 1][i];
    }
    double packs = 0.0;
    for (int k = 0; k < 5; ++k) packs += r.state[ORVALIS_GR4J_STATE_LENGTH + k] / 5;
    EXPECT_NEAR(precipitation, liquid + packs, 1e-9 * precipitation);
    EXPECT_GT(liquid, 0.5 * precipitation);
}

// A run split at any step and continued from the returned state (model and
// snow) equals the unsplit run to the bit, daily and at 6 hours.
TEST(SnowCoupled, SplitRunsEqualTheWholeRun)
{
    const Series s = mountain();
    const int n = 900;
    const orvalis_snow_parameters snow = layers(5, kMountain, 1200);
    for (const Coupled& c : kCoupled)
        for (double step : {24.0, 6.0}) {
            const std::vector<double> first = start(c, snow, step, s);
            const CoupledRun whole = run(c, snow, step, s, 0, n, first);
            for (int split : {1, 63, 64, 65, 200, 517, 899}) {
                const CoupledRun a = run(c, snow, step, s, 0, split, first);
                const CoupledRun b = run(c, snow, step, s, split, n - split, a.state);
                for (int k = 0; k < c.columns + 3; ++k)
                    for (int i = 0; i < n; ++i) {
                        const double v = i < split ? a.columns[k][i] : b.columns[k][i - split];
                        ASSERT_TRUE(same_bits(v, whole.columns[k][i]))
                            << c.model << " step " << step << " split " << split << " column " << k << " " << i;
                    }
                ASSERT_EQ(b.state, whole.state);
            }
        }
}

TEST(SnowCoupled, RefusalsWriteNothing)
{
    const Coupled& c = kCoupled[0];
    const orvalis_snow_parameters snow = layers(5, kMountain, 1200);
    const Series s = forcing(10, 0.0);
    std::vector<double> state = start(c, snow, 24.0, s);
    double q[10];
    std::fill(q, q + 10, -1.0);
    double* series[9] = {q};
    struct Case {
        const char* what;
        int model;
        std::vector<double> params;
        double step;
        double threshold;
        int status;
    } cases[] = {
        {"model without snow", ORVALIS_MODEL_GR4J, c.params, 24.0, 0.0, ORVALIS_E_ARGUMENT},
        {"C1 above 1", c.model, {350, 0, 90, 1.7, 1.5, 3}, 24.0, 0.0, ORVALIS_E_PARAMS},
        {"C2 not a number", c.model, {350, 0, 90, 1.7, 0.5, NAN}, 24.0, 0.0, ORVALIS_E_PARAMS},
        {"step not dividing the day", c.model, c.params, 5.0, 0.0, ORVALIS_E_STEP},
        {"negative threshold", c.model, c.params, 24.0, -1.0, ORVALIS_E_STATE},
    };
    for (const Case& k : cases) {
        std::vector<double> st = state;
        st[ORVALIS_GR4J_STATE_LENGTH + 10] = k.threshold;
        if (k.threshold == 0.0) st = state;
        EXPECT_EQ(orvalis_snow_model_run(k.model, 10, k.step, k.params.data(), &snow, s.P.data(), s.E.data(),
                                         s.T.data(), st.data(), series, nullptr),
                  k.status)
            << k.what;
        EXPECT_EQ(q[0], -1.0) << k.what;
    }
    EXPECT_EQ(orvalis_snow_model_state_length(ORVALIS_MODEL_GR6J_SNOW, 5),
              ORVALIS_GR6J_STATE_LENGTH + ORVALIS_SNOW_STATE_LENGTH(5));
    EXPECT_EQ(orvalis_snow_model_state_length(ORVALIS_MODEL_GR2M, 5), 0);
}

// A run whose state leaves its domain part way says so: GR6J's exponential
// store with X6 near the largest double runs out of the finite numbers, a
// later block of steps refuses the state it was left, and the run returns
// ORVALIS_E_STATE with every column and pack missing from that block on,
// never the values of an earlier call.
TEST(SnowCoupled, ARunLeavingTheNumbersPartWayIsRefusedAndMissingFromThere)
{
    Coupled c = kCoupled[2];
    c.params[5] = 1.7e308;
    const orvalis_snow_parameters snow = layers(5, kMountain, 1200);
    const int n = 300;
    const Series s = forcing(n, 5.0);
    std::vector<double> state = start(c, snow, 24.0, s);
    std::vector<std::vector<double>> columns(c.columns + 3, std::vector<double>(n, -1.0));
    std::vector<double> packs(static_cast<std::size_t>(n) * 5, -1.0);
    double* series[9] = {};
    for (int k = 0; k < c.columns + 3; ++k) series[k] = columns[k].data();
    ASSERT_EQ(orvalis_snow_model_run(c.model, n, 24.0, c.params.data(), &snow, s.P.data(), s.E.data(), s.T.data(),
                                     state.data(), series, packs.data()),
              ORVALIS_E_STATE);
    int from = n;
    while (from > 0 && std::isnan(columns[0][from - 1])) --from;
    EXPECT_GT(from, 0) << "the first block runs";
    EXPECT_LT(from, n);
    EXPECT_EQ(from % 64, 0);
    for (const std::vector<double>& column : columns)
        for (int i = from; i < n; ++i) ASSERT_TRUE(std::isnan(column[i])) << i;
    for (int k = 0; k < 5; ++k)
        for (int i = from; i < n; ++i) ASSERT_TRUE(std::isnan(packs[k * n + i])) << i;
}

// Flows of GR4J+snow on the mountain catchment made by known parameters:
// the calibration, with C1 and C2 searched beside X1 to X4 in the default
// bounds, reaches them within its default allowance (NSE within 1e-4 of 1,
// the flows' own parameters).
TEST(SnowCoupled, CalibrationOnTheMountainRecoversTheParameters)
{
    Series s = mountain();
    const int n = static_cast<int>(s.P.size());
    const Coupled truth{ORVALIS_MODEL_GR4J_SNOW, ORVALIS_MODEL_GR4J, 5, {420, -0.8, 110, 2.1, 0.35, 3.2}};
    const orvalis_snow_parameters snow = layers(5, kMountain, 1200);
    const CoupledRun r = run(truth, snow, 24.0, s, 0, n, start(truth, snow, 24.0, s));
    orvalis_calibration pb{};
    pb.model = ORVALIS_MODEL_GR4J_SNOW;
    pb.step = 24.0;
    pb.n = n;
    pb.P = s.P.data();
    pb.E = s.E.data();
    pb.T = s.T.data();
    pb.snow = &snow;
    pb.Qobs = r.columns[0].data();
    pb.fill[0] = 0.6;
    pb.fill[1] = 0.7;
    pb.warmup = 365;
    pb.end = n;
    pb.criterion = ORVALIS_NSE;
    std::vector<double> work(n);
    orvalis_calibration_result result;
    ASSERT_EQ(orvalis_calibrate(&pb, work.data(), &result), ORVALIS_OK);
    EXPECT_GT(result.score.value, 1.0 - 1e-4);
    const double tolerance[6] = {0.02, 0.02, 0.02, 0.01, 0.15, 0.02};
    for (int p = 0; p < 6; ++p)
        EXPECT_NEAR(result.params[p], truth.params[p], tolerance[p] * std::fabs(truth.params[p])) << "parameter " << p;
    orvalis_calibration no_temperature = pb;
    no_temperature.T = nullptr;
    EXPECT_EQ(orvalis_calibrate(&no_temperature, work.data(), &result), ORVALIS_E_ARGUMENT);
}

} // namespace
