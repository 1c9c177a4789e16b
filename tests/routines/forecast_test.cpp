// Ensemble forecasts and hindcasts: the ensemble score against worked
// values, the error model, forecasts from a saved state, no look-ahead,
// the same numbers on any number of threads, and a synthetic truth where
// forecasts from the true state must be calibrated.
#include "forecast/error_model.h"
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// GR4J's run from a state as the forecasts call a model.
int gr4j_flows(const void*, int n, double step, const double* params, const double* P, const double* E, double* state,
               double* Q)
{
    return orvalis_gr4j_run(n, step, params, P, E, state, Q, nullptr, nullptr, nullptr, nullptr);
}

// ---- Verification ---------------------------------------------------------

TEST(EnsembleScore, MatchesWorkedValues)
{
    struct Case {
        std::vector<double> members;
        double y;
        double crps;
    };
    // One member: the absolute error. {1, 3} against 2: mean |x - y| = 1,
    // sum |xi - xj| = 4, 1 - 4 / 8 = 0.5. {0, 0, 3} against 1: (1 + 1 + 2) / 3
    // - (3 + 3 + 3 + 3) / 18 = 4/3 - 2/3. {1, 2, 3, 4} against 10: the
    // observation beyond every member, 7.5 - 20 / 32.
    const Case cases[] = {
        {{5.0}, 2.0, 3.0},
        {{1.0, 3.0}, 2.0, 0.5},
        {{3.0, 0.0, 0.0}, 1.0, 4.0 / 3.0 - 2.0 / 3.0},
        {{4.0, 2.0, 3.0, 1.0}, 10.0, 7.5 - 20.0 / 32.0},
        {{2.0, 2.0}, 2.0, 0.0},
    };
    for (const Case& c : cases) {
        std::vector<double> work(c.members.size());
        EXPECT_NEAR(orvalis_crps(static_cast<int>(c.members.size()), c.members.data(), c.y, work.data()), c.crps,
                    1e-15);
    }
    // The integral of (F(x) - H(x - y))^2 over a fine grid, for a small
    // uneven ensemble (Hersbach 2000's definition).
    const std::vector<double> x = {0.3, 1.7, 1.9, 4.2, 6.0};
    const double y = 2.6;
    double integral = 0.0;
    const double dx = 1e-4;
    for (double t = -1.0; t < 8.0; t += dx) {
        double F = 0.0;
        for (double v : x) F += v <= t ? 0.2 : 0.0;
        const double H = t >= y ? 1.0 : 0.0;
        integral += (F - H) * (F - H) * dx;
    }
    std::vector<double> work(x.size());
    EXPECT_NEAR(orvalis_crps(5, x.data(), y, work.data()), integral, 1e-3);
    EXPECT_TRUE(std::isnan(orvalis_crps(2, x.data(), NAN, work.data())));
}

TEST(EnsembleScore, LeadStatisticsRankTiesByTheDraw)
{
    const double raw[4] = {1.0, 2.0, 2.0, 3.0};
    const double clim[2] = {0.0, 4.0};
    double work[4];
    struct Case {
        double y, u;
        int rank;
    };
    // Below every member, above every member, and tied with the two 2s:
    // the draw places it below both, between them or above both.
    const Case cases[] = {{0.5, 0.5, 0}, {3.5, 0.5, 4}, {2.0, 0.1, 1}, {2.0, 0.5, 2}, {2.0, 0.9, 3}};
    for (const Case& c : cases) {
        orvalis_hindcast_row row{};
        ASSERT_EQ(orvalis_verify_lead(4, raw, nullptr, 2, clim, 1.5, c.y, 1.5, 2.5, c.u, work, &row), ORVALIS_OK);
        EXPECT_EQ(row.rank[0], c.rank) << c.y << " " << c.u;
    }
    orvalis_hindcast_row row{};
    orvalis_verify_lead(4, raw, nullptr, 2, clim, 1.5, 2.0, 1.5, 2.5, 0.5, work, &row);
    EXPECT_DOUBLE_EQ(row.mean[0], 2.0);
    EXPECT_DOUBLE_EQ(row.variance[0], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(row.p_low[0], 0.25);
    EXPECT_DOUBLE_EQ(row.p_high[0], 0.25);
    EXPECT_DOUBLE_EQ(row.quantiles[2], 2.0);
    EXPECT_DOUBLE_EQ(row.quantiles[0], 1.15); // 1 + 0.15 (2 - 1)
    EXPECT_DOUBLE_EQ(row.crps[2], 2.0 - 4.0 / 4.0 * 0.5 * 2.0);
    EXPECT_DOUBLE_EQ(row.crps[3], 0.5);
    EXPECT_DOUBLE_EQ(row.events[0], 0.0);
}

// ---- Error model ------------------------------------------------------------

TEST(ErrorModel, RecoversTheCoefficientsOfAnArima112)
{
    // x[t+1] - x[t] = phi (x[t] - x[t-1]) - theta1 a[t] - theta2 a[t-1] + a[t+1].
    struct Case {
        double phi, theta1, theta2;
    };
    const Case cases[] = {{0.6, 0.3, 0.1}, {0.2, -0.4, 0.2}, {0.8, 0.0, 0.0}};
    for (const Case& c : cases) {
        const int n = 40000;
        std::vector<double> x(n + 1, 0.0), scratch(n);
        double w = 0.0, a1 = 0.0, a2 = 0.0;
        for (int t = 1; t < n; ++t) {
            // Innovations of unit variance from the forecast streams.
            const double u1 = orvalis_forecast_uniform(7, t, 0, 0), u2 = orvalis_forecast_uniform(7, t, 0, 1);
            const double a = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
            w = c.phi * w - c.theta1 * a1 - c.theta2 * a2 + a;
            a2 = a1;
            a1 = a;
            x[t] = x[t - 1] + w;
        }
        double coefficients[3];
        fit_error_model(n, x.data(), scratch.data(), coefficients);
        EXPECT_NEAR(coefficients[0], c.phi, 0.05);
        EXPECT_NEAR(coefficients[1], c.theta1, 0.05);
        EXPECT_NEAR(coefficients[2], c.theta2, 0.05);
    }
}

// ---- A synthetic catchment ---------------------------------------------------

// PE of a month, quarter millimetres: sums of them are exact, so the
// calendar mean of a day is the day's PE to the bit.
constexpr double kMonthPe[12] = {0.5, 0.75, 1.5, 2.5, 3.5, 4.25, 4.5, 4.0, 3.0, 1.75, 0.75, 0.5};
const double kParams[4] = {350.0, 0.0, 90.0, 1.7};
constexpr double kStart = 195001010000.0;

// The rain generator's table the truth is drawn from: a table estimated
// again from a long series it generated, three times over, so that
// estimating it from the truth gives it back within sampling error.
std::vector<double> known_table()
{
    std::vector<double> t(56);
    const double group[8] = {5.0, 0.7, 0.85, 0.35, 0.7, 0.35, 0.7, -0.9};
    for (int c = 0; c < 8; ++c)
        for (int g = 0; g < 6; ++g) t[g + 7 * c] = group[c];
    t[6] = 4.0;
    t[13] = 2.0;
    const int days = 73000;
    std::vector<double> rain(days), U(days), V(days);
    for (int round = 0; round < 3; ++round) {
        double chain[4];
        orvalis_genepluie_initial_state(kStart, 0.0, t.data(), chain);
        for (int i = 0; i < days; ++i) {
            U[i] = orvalis_forecast_uniform(1000 + round, 0, 0, 2 * i);
            V[i] = orvalis_forecast_uniform(1000 + round, 0, 0, 2 * i + 1);
        }
        orvalis_genepluie_run(days, t.data(), U.data(), V.data(), chain, rain.data());
        c_GENEPAR(days, &kStart, rain.data(), t.data());
    }
    return t;
}

struct Catchment {
    std::vector<double> P, E, Q, fill_state;
};

// years of rainfall drawn from the known table, the calendar's PE, and
// the flows GR4J gives from them: the truth.
Catchment synthetic_catchment(int years)
{
    const std::vector<double> table = known_table();
    Catchment c;
    int day = 1, month = 1, year = 1950;
    const int n = years * 365 + years / 4;
    c.E.resize(n);
    for (int i = 0; i < n; ++i) {
        c.E[i] = kMonthPe[month - 1];
        DEMAIN(&day, &month, &year);
    }
    std::vector<double> U(n), V(n);
    for (int i = 0; i < n; ++i) {
        U[i] = orvalis_forecast_uniform(99, 0, 0, 2 * i);
        V[i] = orvalis_forecast_uniform(99, 0, 0, 2 * i + 1);
    }
    c.P.resize(n);
    c.P[0] = 0.0;
    double chain[4];
    orvalis_genepluie_initial_state(kStart, 0.0, table.data(), chain);
    orvalis_genepluie_run(n - 1, table.data(), U.data(), V.data(), chain, c.P.data() + 1);
    c.fill_state.resize(ORVALIS_GR4J_STATE_LENGTH);
    const double fill[2] = {0.6, 0.7};
    orvalis_gr4j_initial_state(kParams, fill, c.fill_state.data());
    std::vector<double> state = c.fill_state;
    c.Q.resize(n);
    orvalis_gr4j_run(n, 24.0, kParams, c.P.data(), c.E.data(), state.data(), c.Q.data(), nullptr, nullptr, nullptr,
                     nullptr);
    return c;
}

orvalis_hindcast_problem hindcast_of(const Catchment& c, int first, int last, int every, int members, int leads,
                                     bool correct)
{
    orvalis_hindcast_problem h{};
    orvalis_forecast_problem& f = h.forecast;
    f.run = gr4j_flows;
    f.state_length = ORVALIS_GR4J_STATE_LENGTH;
    f.params = kParams;
    f.step = 24.0;
    f.n = static_cast<int>(c.P.size());
    f.start = kStart;
    f.P = c.P.data();
    f.E = c.E.data();
    f.Qobs = c.Q.data();
    f.warmup = 365;
    f.members = members;
    f.leads = leads;
    f.seed = 42;
    f.correct = correct;
    h.initial_state = c.fill_state.data();
    h.first = first;
    h.last = last;
    h.every = every;
    h.low = h.high = NAN;
    return h;
}

std::vector<orvalis_hindcast_row> run_hindcast(const orvalis_hindcast_problem& h, int threads)
{
    std::vector<double> work(static_cast<std::size_t>(orvalis_hindcast_work_size(&h, threads)));
    std::vector<orvalis_hindcast_row> rows(static_cast<std::size_t>(orvalis_hindcast_issues(&h)) * h.forecast.leads);
    double low, high;
    EXPECT_EQ(orvalis_hindcast(&h, work.data(), threads, rows.data(), &low, &high), ORVALIS_OK);
    return rows;
}

// The members of one forecast issued on day t from the state of a run up
// to t.
std::vector<double> members_at(const Catchment& c, const std::vector<double>& P, int t, int members, int leads,
                               bool correct, const std::vector<double>& state, std::vector<double>* corrected)
{
    std::vector<double> Qsim(t);
    std::vector<double> run_state = c.fill_state;
    orvalis_gr4j_run(t, 24.0, kParams, P.data(), c.E.data(), run_state.data(), Qsim.data(), nullptr, nullptr, nullptr,
                     nullptr);
    orvalis_forecast_problem f = hindcast_of(c, t, t, 1, members, leads, correct).forecast;
    f.P = P.data();
    f.n = t;
    f.Qsim = Qsim.data();
    f.state = state.empty() ? run_state.data() : state.data();
    std::vector<double> work(static_cast<std::size_t>(orvalis_forecast_work_size(&f)));
    std::vector<double> out(static_cast<std::size_t>(members) * leads), clim(orvalis_forecast_years(t) * leads);
    corrected->assign(out.size(), 0.0);
    orvalis_forecast_result r{};
    r.members = out.data();
    r.corrected = corrected->data();
    r.climatology = clim.data();
    EXPECT_EQ(orvalis_forecast(&f, work.data(), &r), ORVALIS_OK);
    return out;
}

TEST(EnsembleForecast, FromASavedStateEqualsTheRunUpToTheIssueDay)
{
    const Catchment c = synthetic_catchment(4);
    const int t = 3 * 365 + 40;
    // The state saved halfway and the run continued from it.
    std::vector<double> saved = c.fill_state;
    orvalis_gr4j_run(500, 24.0, kParams, c.P.data(), c.E.data(), saved.data(), nullptr, nullptr, nullptr, nullptr,
                     nullptr);
    orvalis_gr4j_run(t - 500, 24.0, kParams, c.P.data() + 500, c.E.data() + 500, saved.data(), nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    std::vector<double> a_corrected, b_corrected;
    const std::vector<double> a = members_at(c, c.P, t, 20, 15, true, {}, &a_corrected);
    const std::vector<double> b = members_at(c, c.P, t, 20, 15, true, saved, &b_corrected);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(a_corrected.data(), b_corrected.data(), a.size() * sizeof(double)), 0);

    // The hindcast's row of that issue day holds the same members' quantiles.
    const orvalis_hindcast_problem h = hindcast_of(c, t, t, 1, 20, 15, true);
    const std::vector<orvalis_hindcast_row> rows = run_hindcast(h, 1);
    std::vector<double> lead3(20), work(20);
    for (int m = 0; m < 20; ++m) lead3[m] = a[m * 15 + 2];
    orvalis_hindcast_row row{};
    orvalis_verify_lead(20, lead3.data(), nullptr, 0, nullptr, NAN, c.Q[t + 2], 0.0, 0.0, 0.5, work.data(), &row);
    EXPECT_EQ(std::memcmp(row.quantiles, rows[2].quantiles, sizeof row.quantiles), 0);
    EXPECT_EQ(row.crps[0], rows[2].crps[0]);
}

TEST(EnsembleForecast, UsesNoValueAfterTheIssueDay)
{
    const Catchment c = synthetic_catchment(4);
    const orvalis_hindcast_problem h = hindcast_of(c, 2 * 365, 3 * 365, 73, 20, 10, true);
    const std::vector<orvalis_hindcast_row> rows = run_hindcast(h, 2);
    const int issues = orvalis_hindcast_issues(&h);
    for (int i = 0; i < issues; ++i) {
        const int t = h.first + i * h.every;
        // Every rainfall, PE and flow from the issue day on replaced.
        Catchment changed = c;
        for (std::size_t d = t; d < c.P.size(); ++d) {
            changed.P[d] = 50.0 + d % 7;
            changed.E[d] = 9.0;
            changed.Q[d] = 1000.0;
        }
        orvalis_hindcast_problem g = hindcast_of(changed, t, t, 1, 20, 10, true);
        // The thresholds and the observations come from outside the forecast.
        g.low = 0.1;
        g.high = 5.0;
        const std::vector<orvalis_hindcast_row> mine = run_hindcast(g, 1);
        for (int lead = 0; lead < 10; ++lead) {
            const orvalis_hindcast_row& a = rows[i * 10 + lead];
            const orvalis_hindcast_row& b = mine[lead];
            EXPECT_EQ(std::memcmp(a.quantiles, b.quantiles, sizeof a.quantiles), 0) << t << " " << lead;
            EXPECT_EQ(std::memcmp(a.corrected_quantiles, b.corrected_quantiles, sizeof a.quantiles), 0);
            EXPECT_EQ(a.climatology_median, b.climatology_median);
            EXPECT_EQ(a.persistence, b.persistence);
            EXPECT_EQ(a.mean[1], b.mean[1]);
        }
    }
}

TEST(Hindcast, GivesTheSameRowsOnAnyNumberOfThreads)
{
    const Catchment c = synthetic_catchment(4);
    const orvalis_hindcast_problem h = hindcast_of(c, 2 * 365, 4 * 365 - 20, 11, 15, 12, true);
    const std::vector<orvalis_hindcast_row> one = run_hindcast(h, 1);
    for (int threads : {2, 3, 8}) {
        const std::vector<orvalis_hindcast_row> many = run_hindcast(h, threads);
        ASSERT_EQ(many.size(), one.size());
        EXPECT_EQ(std::memcmp(many.data(), one.data(), one.size() * sizeof(orvalis_hindcast_row)), 0) << threads;
    }
}

TEST(EnsembleForecast, RefusesRecordsAndArgumentsItCannotUse)
{
    const Catchment c = synthetic_catchment(2);
    orvalis_forecast_problem f = hindcast_of(c, 400, 400, 1, 5, 5, false).forecast;
    std::vector<double> state = c.fill_state, Qsim(c.P.size());
    f.state = state.data();
    f.Qsim = Qsim.data();
    f.warmup = 0;
    std::vector<double> work(static_cast<std::size_t>(orvalis_forecast_work_size(&f)) + 10000), out(25), clim(200);
    orvalis_forecast_result r{};
    r.members = out.data();
    r.climatology = clim.data();
    struct Case {
        int n, members;
        double start;
        int status;
    };
    const Case cases[] = {
        {300, 5, kStart, ORVALIS_E_RECORD},      // shorter than a year
        {400, 0, kStart, ORVALIS_E_ARGUMENT},    // no member
        {400, 5, 195002300000.0, ORVALIS_E_ARGUMENT}, // 30 February
        {400, 5, kStart, ORVALIS_OK},
    };
    for (const Case& k : cases) {
        f.n = k.n;
        f.members = k.members;
        f.start = k.start;
        EXPECT_EQ(orvalis_forecast(&f, work.data(), &r), k.status) << k.n << " " << k.members;
    }
    // A dry record leaves the rain generator without a table.
    std::vector<double> dry(c.P.size(), 0.0);
    f.P = dry.data();
    EXPECT_EQ(orvalis_forecast(&f, work.data(), &r), ORVALIS_E_RECORD);
}

TEST(SyntheticTruth, ForecastsFromTheTrueStateAreCalibratedAndBeatClimatology)
{
    // Forty years; forecasts every 6 days over the last 30.
    const Catchment c = synthetic_catchment(40);
    const int members = 49, leads = 10;
    const orvalis_hindcast_problem h =
        hindcast_of(c, 10 * 365, static_cast<int>(c.P.size()) - leads - 1, 6, members, leads, false);
    const std::vector<orvalis_hindcast_row> rows = run_hindcast(h, 0);
    const int issues = orvalis_hindcast_issues(&h);
    ASSERT_GT(issues, 1500);
    for (int lead : {1, 3, 10}) {
        // Ranks 0 .. 49 in 10 bins of 5 ranks: a flat histogram holds
        // issues / 10 in each.
        double bins[10] = {}, crps = 0.0, climatology = 0.0;
        for (int i = 0; i < issues; ++i) {
            const orvalis_hindcast_row& r = rows[static_cast<std::size_t>(i) * leads + lead - 1];
            bins[r.rank[0] * 10 / (members + 1)] += 1.0;
            crps += r.crps[0];
            climatology += r.crps[2];
        }
        double chi2 = 0.0;
        const double expected = issues / 10.0;
        for (double b : bins) chi2 += (b - expected) * (b - expected) / expected;
        // The 0.999 quantile of the chi-square law with 9 degrees of freedom.
        EXPECT_LT(chi2, 27.88) << "lead " << lead;
        if (lead <= 3) {
            EXPECT_GT(1.0 - crps / climatology, 0.0) << "lead " << lead;
        }
    }
}

} // namespace
