// The degree-day snow routine on elevation layers: warm and cold limits,
// hand-worked steps of melt, the synthetic mountain's seasons and water
// balance, sub-daily steps, thresholds from a series, split runs and
// refusals.
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

const double kMountain[5] = {800, 1300, 1800, 2300, 2800};

orvalis_snow_parameters snow(int layers, const double* elevations, double reference, double C1, double C2)
{
    orvalis_snow_parameters p;
    orvalis_snow_defaults(&p);
    p.layers = layers;
    p.elevations = elevations;
    p.reference_elevation = reference;
    p.C1 = C1;
    p.C2 = C2;
    return p;
}

// The precipitation factor of a layer, written out from the gradient law.
double factor(const orvalis_snow_parameters& p, int k)
{
    const double z = std::fmin(p.elevations[k], p.gradient_ceiling);
    const double zref = std::fmin(p.reference_elevation, p.gradient_ceiling);
    return std::exp(p.precipitation_gradient * (z - zref));
}

std::vector<double> rainfall(int n, unsigned seed)
{
    std::vector<double> P(n);
    unsigned x = seed;
    for (int i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        const double u = (x >> 8) / 16777216.0;
        P[i] = u < 0.55 ? 0.0 : -9.0 * std::log((u - 0.55) / 0.45 + 1e-9);
    }
    return P;
}

struct SnowRun {
    std::vector<double> liquid, packs, state;
};

SnowRun run(const orvalis_snow_parameters& p, double step, const std::vector<double>& P, const std::vector<double>& T,
            std::vector<double> state)
{
    const int n = static_cast<int>(P.size());
    SnowRun r{std::vector<double>(n), std::vector<double>(static_cast<std::size_t>(n) * p.layers), state};
    EXPECT_EQ(orvalis_snow_run(n, step, &p, P.data(), T.data(), r.state.data(), r.liquid.data(), r.packs.data()),
              ORVALIS_OK);
    return r;
}

// Far above the melt threshold in every layer no pack forms and the liquid
// water is the layers' precipitation, averaged, to the bit; far below,
// nothing melts and each pack holds all its layer's precipitation.
TEST(Snow, WarmAndColdLimits)
{
    const double one[1] = {1500};
    const struct {
        int layers;
        const double* z;
        double reference, gradient, step;
    } cases[] = {
        {5, kMountain, 1200, 0.0004, 24},
        {5, kMountain, 3000, 0.0004, 6},
        {5, kMountain, 300, 0.0, 24},
        {1, one, 1500, 0.0004, 1},
    };
    const int n = 400;
    const std::vector<double> P = rainfall(n, 7);
    for (const auto& c : cases) {
        orvalis_snow_parameters p = snow(c.layers, c.z, c.reference, 0.6, 4.5);
        p.precipitation_gradient = c.gradient;
        const std::vector<double> empty(3 * c.layers, 0.0);
        const SnowRun warm = run(p, c.step, P, std::vector<double>(n, 40.0), empty);
        const SnowRun cold = run(p, c.step, P, std::vector<double>(n, -40.0), empty);
        std::vector<double> total(c.layers, 0.0);
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < c.layers; ++k) sum += P[i] * factor(p, k);
            ASSERT_EQ(warm.liquid[i], sum / c.layers) << i;
            ASSERT_EQ(cold.liquid[i], 0.0) << i;
            for (int k = 0; k < c.layers; ++k) {
                total[k] += P[i] * factor(p, k);
                ASSERT_EQ(warm.packs[k * n + i], 0.0);
                ASSERT_NEAR(cold.packs[k * n + i], total[k], 1e-12 * total[k]) << i << " " << k;
            }
        }
    }
}

// One layer at the reference elevation, one step from a given state:
// accumulation, the thermal state and the melt scaled by the cover.
TEST(Snow, HandWorkedSteps)
{
    const double z[1] = {1000};
    const struct {
        double C1, C2, G, eTG, threshold, P, T;
        double pack, thermal, liquid;
    } cases[] = {
        // Warm state, half covered: potential 4 x 5 = 20, melt (0.45 + 0.1) x 20.
        {0.5, 4.0, 50, 0, 100, 2, 5, 39, 0, 13},
        // The thermal state reaches 0 from -3 (0.5 x -3 + 0.5 x 5 = 1, held at 0).
        {0.5, 4.0, 50, -3, 100, 0, 5, 39, 0, 11},
        // Still cold (0.9 x -10 + 0.1 x 5 = -8.5): no melt, rain passes.
        {0.9, 4.0, 50, -10, 100, 3, 5, 50, -8.5, 3},
        // Half solid at 1 degC, wholly covered above the threshold, melt
        // limited by the degree-days: 2 x 1 = 2.
        {0.0, 2.0, 150, 0, 100, 8, 1, 152, 0, 6},
        // Melt limited by the pack: potential min(3, 40) = 3 with cover 0.03.
        {0.0, 8.0, 3, 0, 100, 0, 5, 3 - 0.127 * 3, 0, 0.127 * 3},
        // A threshold of 0: wholly covered.
        {0.0, 1.0, 10, 0, 0, 0, 5, 5, 0, 5},
        // At the melt temperature: nothing melts.
        {0.0, 4.0, 10, 0, 100, 0, 0, 10, 0, 0},
    };
    for (const auto& c : cases) {
        const orvalis_snow_parameters p = snow(1, z, 1000, c.C1, c.C2);
        std::vector<double> state = {c.G, c.eTG, c.threshold};
        double liquid = -1.0, pack = -1.0;
        ASSERT_EQ(orvalis_snow_run(1, 24.0, &p, &c.P, &c.T, state.data(), &liquid, &pack), ORVALIS_OK);
        EXPECT_NEAR(state[0], c.pack, 1e-12) << c.G << " " << c.T;
        EXPECT_EQ(pack, state[0]);
        EXPECT_NEAR(state[1], c.thermal, 1e-12) << c.G << " " << c.T;
        EXPECT_NEAR(liquid, c.liquid, 1e-12) << c.G << " " << c.T;
        EXPECT_EQ(state[2], c.threshold);
    }
}

// Two years of a seasonal temperature at 1,200 m over five layers from 800
// to 2,800 m: packs build up in winter, more in the higher layers, and melt
// in spring, the highest last; precipitation equals liquid water plus the
// change of the packs.
TEST(Snow, SyntheticMountainSeasonsAndWaterBalance)
{
    const int n = 730; // from 1 October
    std::vector<double> P = rainfall(n, 11), T(n);
    // Coldest in mid-January (day 107), about 1,100 mm a year at 1,200 m.
    for (int i = 0; i < n; ++i) {
        T[i] = 8.0 - 11.0 * std::cos(2.0 * 3.141592653589793 * (i - 107) / 365.25);
        P[i] *= 0.75;
    }
    const orvalis_snow_parameters p = snow(5, kMountain, 1200, 0.25, 3.5);
    std::vector<double> state(15);
    ASSERT_EQ(orvalis_snow_initial_state(&p, 24.0, n, P.data(), T.data(), nullptr, state.data()), ORVALIS_OK);
    for (int k = 1; k < 5; ++k) EXPECT_GT(state[10 + k], state[10 + k - 1]);
    const SnowRun r = run(p, 24.0, P, T, state);
    const auto pack = [&](int k, int day) { return r.packs[k * n + day]; };
    const int march = 151;
    for (int k = 1; k < 5; ++k) EXPECT_GT(pack(k, march), pack(k - 1, march)) << k;
    // In the first year each pack peaks between December and June, then
    // melts to a tenth of its peak before October, the higher layers later.
    int melted_before = 0;
    for (int k = 0; k < 5; ++k) {
        int peak = 0;
        for (int i = 0; i < 365; ++i)
            if (pack(k, i) > pack(k, peak)) peak = i;
        EXPECT_GT(pack(k, peak), 100.0) << k;
        EXPECT_TRUE(peak > 60 && peak < 270) << k << " " << peak;
        int melted = peak;
        while (melted < 365 && pack(k, melted) >= 0.1 * pack(k, peak)) ++melted;
        EXPECT_LT(melted, 365) << k;
        EXPECT_GT(melted, melted_before) << k;
        melted_before = melted;
    }

    double in = 0.0, out = 0.0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 5; ++k) sum += P[i] * factor(p, k);
        in += sum / 5;
        out += r.liquid[i];
    }
    double packs = 0.0;
    for (int k = 0; k < 5; ++k) packs += r.state[k] / 5;
    EXPECT_NEAR(in, out + packs, 1e-9);
}

// The committed mountain catchment (examples/mountain-daily.csv, the
// station at 1,200 m): in each of its five years every layer holds snow on
// 1 March, more the higher it lies, and each pack melts in spring, the lower
// ones wholly by July; the balance closes over the five years.
TEST(Snow, CommittedMountainCatchmentAccumulatesMeltsAndBalances)
{
    std::ifstream in(MOUNTAIN_CSV);
    ASSERT_TRUE(in) << MOUNTAIN_CSV;
    std::string line;
    std::getline(in, line);
    ASSERT_EQ(line, "date,rainfall,temperature,pe");
    std::vector<std::string> dates;
    std::vector<double> P, T;
    while (std::getline(in, line)) {
        std::stringstream row(line);
        std::string date, p, t;
        std::getline(row, date, ',');
        std::getline(row, p, ',');
        std::getline(row, t, ',');
        dates.push_back(date);
        P.push_back(std::stod(p));
        T.push_back(std::stod(t));
    }
    const int n = static_cast<int>(P.size());
    ASSERT_EQ(n, 1826);
    const orvalis_snow_parameters p = snow(5, kMountain, 1200, 0.25, 3.5);
    std::vector<double> state(15);
    ASSERT_EQ(orvalis_snow_initial_state(&p, 24.0, n, P.data(), T.data(), nullptr, state.data()), ORVALIS_OK);
    const SnowRun r = run(p, 24.0, P, T, state);
    const auto day = [&](const std::string& date) {
        for (int i = 0; i < n; ++i)
            if (dates[i] == date) return i;
        ADD_FAILURE() << date;
        return 0;
    };
    for (int year = 2002; year <= 2006; ++year) {
        const int march = day(std::to_string(year) + "-03-01"), july = day(std::to_string(year) + "-07-01");
        const int september = day(std::to_string(year) + "-09-01");
        EXPECT_GT(r.packs[march], 0.0) << year;
        for (int k = 1; k < 5; ++k) EXPECT_GT(r.packs[k * n + march], r.packs[(k - 1) * n + march]) << year;
        for (int k = 0; k < 3; ++k) EXPECT_LT(r.packs[k * n + july], 5.0) << year << " " << k;
        for (int k = 0; k < 5; ++k)
            EXPECT_LT(r.packs[k * n + september], 0.5 * r.packs[k * n + march]) << year << " " << k;
    }
    double in_mean = 0.0, out = 0.0, packs = 0.0;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 5; ++k) sum += P[i] * factor(p, k);
        in_mean += sum / 5;
        out += r.liquid[i];
    }
    for (int k = 0; k < 5; ++k) packs += r.state[k] / 5;
    EXPECT_NEAR(in_mean, out + packs, 1e-9);
}

// A day of sub-daily steps at a constant temperature warms the thermal
// state as one daily step does, and melts as much while the cover holds.
TEST(Snow, SubDailyStepsScaleTheDailyParameters)
{
    const double z[1] = {1000};
    const orvalis_snow_parameters p = snow(1, z, 1000, 0.7, 3.0);
    for (double step : {1.0, 3.0, 6.0, 12.0}) {
        const int per_day = static_cast<int>(24.0 / step);
        std::vector<double> day = {500, -8, 100}, parts = day;
        const double P = 0.0, T = 2.0;
        double liquid, total = 0.0;
        ASSERT_EQ(orvalis_snow_run(1, 24.0, &p, &P, &T, day.data(), &liquid, nullptr), ORVALIS_OK);
        for (int s = 0; s < per_day; ++s) {
            double l;
            ASSERT_EQ(orvalis_snow_run(1, step, &p, &P, &T, parts.data(), &l, nullptr), ORVALIS_OK);
            total += l;
        }
        EXPECT_NEAR(parts[1], day[1], 1e-12) << step;
        // Warm from the start: the whole day melts at the daily rate.
        std::vector<double> warm_day = {500, 0, 100}, warm_parts = warm_day;
        const double T_warm = 4.0;
        double melt_day, melt_parts = 0.0;
        ASSERT_EQ(orvalis_snow_run(1, 24.0, &p, &P, &T_warm, warm_day.data(), &melt_day, nullptr), ORVALIS_OK);
        for (int s = 0; s < per_day; ++s) {
            double l;
            ASSERT_EQ(orvalis_snow_run(1, step, &p, &P, &T_warm, warm_parts.data(), &l, nullptr), ORVALIS_OK);
            melt_parts += l;
        }
        EXPECT_NEAR(melt_parts, melt_day, 1e-12) << step;
        EXPECT_NEAR(melt_day, 12.0, 1e-12);
    }
}

// The thresholds of a series: threshold_share times the mean annual solid
// precipitation of each layer, missing steps left out.
TEST(Snow, ThresholdsFromTheSeries)
{
    const int n = 730;
    std::vector<double> P(n, 2.0), T(n, -20.0);
    P[5] = -1.0;
    T[6] = NAN;
    const orvalis_snow_parameters p = snow(5, kMountain, 1200, 0.5, 3.0);
    std::vector<double> state(15, 9.0);
    ASSERT_EQ(orvalis_snow_initial_state(&p, 24.0, n, P.data(), T.data(), nullptr, state.data()), ORVALIS_OK);
    const double years = (n - 2) / 365.25;
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(state[k], 0.0);
        EXPECT_EQ(state[5 + k], 0.0);
        EXPECT_NEAR(state[10 + k], 0.9 * (2.0 * factor(p, k) * (n - 2)) / years, 1e-9) << k;
    }
    // No usable step: thresholds of 0.
    ASSERT_EQ(orvalis_snow_initial_state(&p, 24.0, 1, P.data() + 5, T.data() + 5, nullptr, state.data()), ORVALIS_OK);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(state[10 + k], 0.0);
}

// A run split anywhere and continued from the returned state equals the
// unsplit run to the bit, missing steps included, daily and sub-daily.
TEST(Snow, SplitRunsEqualTheWholeRun)
{
    for (double step : {24.0, 6.0}) {
        const int n = 900;
        std::vector<double> P = rainfall(n, 3), T(n);
        for (int i = 0; i < n; ++i) T[i] = 4.0 - 10.0 * std::cos(2.0 * 3.141592653589793 * i * step / 8766.0);
        P[100] = NAN;
        T[101] = NAN;
        P[102] = -1.0;
        const orvalis_snow_parameters p = snow(5, kMountain, 1500, 0.3, 4.0);
        std::vector<double> start(15);
        ASSERT_EQ(orvalis_snow_initial_state(&p, step, n, P.data(), T.data(), nullptr, start.data()), ORVALIS_OK);
        const SnowRun whole = run(p, step, P, T, start);
        EXPECT_TRUE(std::isnan(whole.liquid[100]) && std::isnan(whole.liquid[101]) && std::isnan(whole.liquid[102]));
        for (int k = 0; k < 5; ++k) EXPECT_EQ(whole.packs[k * n + 100], whole.packs[k * n + 99]);
        for (int at : {1, 100, 101, 450, n - 1}) {
            const SnowRun a = run(p, step, std::vector<double>(P.begin(), P.begin() + at),
                                  std::vector<double>(T.begin(), T.begin() + at), start);
            const SnowRun b = run(p, step, std::vector<double>(P.begin() + at, P.end()),
                                  std::vector<double>(T.begin() + at, T.end()), a.state);
            for (int i = 0; i < n; ++i) {
                const double l = i < at ? a.liquid[i] : b.liquid[i - at];
                ASSERT_TRUE(l == whole.liquid[i] || (std::isnan(l) && std::isnan(whole.liquid[i]))) << at << " " << i;
            }
            for (int k = 0; k < 5; ++k) ASSERT_EQ(b.packs[k * (n - at) + (n - at - 1)], whole.packs[k * n + n - 1]);
            ASSERT_EQ(b.state, whole.state) << at;
        }
    }
}

// A gradient ceiling at or below every elevation caps the layers and the
// reference alike, so that no layer gets more precipitation than the series:
// a ceiling of minus infinity gives, to the bit, the run without a gradient,
// as a finite ceiling below the lowest elevation does.
TEST(Snow, CeilingBelowEveryElevationTakesTheGradientAway)
{
    const int n = 500;
    std::vector<double> P = rainfall(n, 5), T(n);
    for (int i = 0; i < n; ++i) T[i] = 2.0 - 9.0 * std::cos(2.0 * 3.141592653589793 * i / 365.25);
    orvalis_snow_parameters flat = snow(5, kMountain, 1200, 0.4, 3.0);
    flat.precipitation_gradient = 0.0;
    std::vector<double> flat_start(15);
    ASSERT_EQ(orvalis_snow_initial_state(&flat, 24.0, n, P.data(), T.data(), nullptr, flat_start.data()), ORVALIS_OK);
    const SnowRun without = run(flat, 24.0, P, T, flat_start);
    for (double ceiling : {-std::numeric_limits<double>::infinity(), -1000.0, 500.0}) {
        orvalis_snow_parameters p = snow(5, kMountain, 1200, 0.4, 3.0);
        p.gradient_ceiling = ceiling;
        std::vector<double> start(15);
        ASSERT_EQ(orvalis_snow_initial_state(&p, 24.0, n, P.data(), T.data(), nullptr, start.data()), ORVALIS_OK);
        EXPECT_EQ(start, flat_start) << ceiling;
        const SnowRun r = run(p, 24.0, P, T, start);
        EXPECT_EQ(r.liquid, without.liquid) << ceiling;
        EXPECT_EQ(r.packs, without.packs) << ceiling;
        EXPECT_EQ(r.state, without.state) << ceiling;
    }
}

TEST(Snow, RefusalsWriteNothing)
{
    const double z[2] = {1000, 2000};
    const double high[2] = {1000, 9500};
    const auto with = [&](auto change) {
        orvalis_snow_parameters p = snow(2, z, 1200, 0.5, 3.0);
        change(p);
        return p;
    };
    using Params = orvalis_snow_parameters;
    const struct {
        Params p;
        double step;
        std::vector<double> state;
        int status;
    } cases[] = {
        {with([](Params& p) { p.C1 = 1.5; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        {with([](Params& p) { p.C1 = NAN; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        {with([](Params& p) { p.C2 = -1; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        {with([](Params& p) { p.layers = 0; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        {with([&](Params& p) { p.elevations = high; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        {with([](Params& p) { p.rain_above = -1; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        {with([](Params& p) { p.lapse_rate = INFINITY; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        // Finite gradients whose layer terms overflow.
        {with([](Params& p) { p.precipitation_gradient = 1e300; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        {with([](Params& p) { p.lapse_rate = -1e306; }), 24, {0, 0, 0, 0, 1, 1}, ORVALIS_E_PARAMS},
        {with([](Params&) {}), 5, {0, 0, 0, 0, 1, 1}, ORVALIS_E_STEP},
        {with([](Params&) {}), NAN, {0, 0, 0, 0, 1, 1}, ORVALIS_E_STEP},
        {with([](Params&) {}), 0, {0, 0, 0, 0, 1, 1}, ORVALIS_E_STEP},
        {with([](Params&) {}), 24, {-1, 0, 0, 0, 1, 1}, ORVALIS_E_STATE},
        {with([](Params&) {}), 24, {0, 0, 0, 0.5, 1, 1}, ORVALIS_E_STATE},
        {with([](Params&) {}), 24, {0, 0, 0, 0, NAN, 1}, ORVALIS_E_STATE},
    };
    const double P[2] = {1, 2}, T[2] = {-3, 4};
    for (const auto& c : cases) {
        std::vector<double> state = c.state;
        double liquid[2] = {7, 7}, packs[4] = {7, 7, 7, 7};
        EXPECT_EQ(orvalis_snow_run(2, c.step, &c.p, P, T, state.data(), liquid, packs), c.status);
        for (std::size_t i = 0; i < state.size(); ++i)
            EXPECT_TRUE(state[i] == c.state[i] || (std::isnan(state[i]) && std::isnan(c.state[i])));
        for (double v : liquid) EXPECT_EQ(v, 7.0);
        for (double v : packs) EXPECT_EQ(v, 7.0);
    }
    const orvalis_snow_parameters p = snow(2, z, 1200, 0.5, 3.0);
    std::vector<double> state(6, 0.0);
    const double negative[2] = {5, -1};
    EXPECT_EQ(orvalis_snow_initial_state(&p, 24, 0, nullptr, nullptr, negative, state.data()), ORVALIS_E_STATE);
    EXPECT_EQ(orvalis_snow_run(-1, 24, &p, P, T, state.data(), nullptr, nullptr), ORVALIS_E_ARGUMENT);
    EXPECT_EQ(orvalis_snow_run(0, 24, &p, nullptr, nullptr, state.data(), nullptr, nullptr), ORVALIS_OK);
}

} // namespace
