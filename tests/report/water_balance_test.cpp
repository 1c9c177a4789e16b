// The water balance of GR4J and GR2M runs: it closes to rounding wherever
// the model takes the exchange it computes, shows what it did not take
// where it cuts the exchange off, follows the missing-value rule, adds up
// over a split run, and finds no evaporation when there is no PE.
#include "orvalis.h"
#include "report/water_balance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using orvalis::report::WaterBalance;

// Rainfall and PE, row for row. The helpers below take the length from P alone, so E must be at
// least as long.
struct Series {
    std::vector<double> P, E;
};

// Wet and dry spells with a seasonal PE, daily depths in mm.
Series spells(std::size_t n, double pe_scale = 1.0)
{
    Series s;
    // A fixed seed makes every call with the same arguments return the same series. The generator
    // relies on unsigned arithmetic wrapping around, which is well defined.
    unsigned state = 12345u;
    for (std::size_t t = 0; t < n; ++t) {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after a short cycle, so bits 8 to 23 are used;
        // they give u in [0, 1).
        const double u = static_cast<double>((state >> 8) & 0xFFFFu) / 65536.0;
        // Spells last nine days and every third one is dry: days 0 to 17 may have rain, days 18 to
        // 26 have none.
        const bool wet = (t / 9) % 3 != 2;
        // Rain falls only when u is below 0.6, so a depth stays under 25 * 0.6 = 15 mm.
        s.P.push_back(wet && u < 0.6 ? 25.0 * u : 0.0);
        // Before scaling, PE swings between 0.2 and 3.8 mm, so it never reaches zero unless a test
        // sets it so.
        s.E.push_back(pe_scale * (2.0 + 1.8 * std::sin(6.283185307179586 * static_cast<double>(t) / 365.0)));
    }
    return s;
}

// The state is kept from both ends of the run, because the balance needs the change in storage as
// well as the row by row outputs.
struct ModelRun {
    std::vector<double> start, end, Q, S, R, F, Pr;
};

// An empty start asks for the model's initial state; a non-empty one continues from a state that
// an earlier run left.
ModelRun run_model(int model, const std::vector<double>& params, const Series& s, double step = 24.0,
              std::vector<double> start = {})
{
    ModelRun r;
    const bool gr4j = model == ORVALIS_MODEL_GR4J;
    const double fill[2] = {0.4, 0.6};
    if (start.empty()) {
        r.start.resize(gr4j ? ORVALIS_GR4J_STATE_LENGTH : ORVALIS_GR2M_STATE_LENGTH);
        const int status = gr4j ? orvalis_gr4j_initial_state(params.data(), fill, r.start.data())
                                : orvalis_gr2m_initial_state(params.data(), fill, r.start.data());
        EXPECT_EQ(status, ORVALIS_OK);
    } else {
        r.start = start;
    }
    // The run updates the state in place, so it works on a copy and r.start keeps the state before
    // the first row.
    r.end = r.start;
    const std::size_t n = s.P.size();
    for (auto* v : {&r.Q, &r.S, &r.R, &r.F, &r.Pr})
        v->resize(n);
    const auto run = gr4j ? orvalis_gr4j_run : orvalis_gr2m_run;
    EXPECT_EQ(run(static_cast<int>(n), step, params.data(), s.P.data(), s.E.data(), r.end.data(), r.Q.data(),
                  r.S.data(), r.R.data(), r.F.data(), r.Pr.data()),
              ORVALIS_OK);
    return r;
}

// With n left at 0 the balance covers everything after from. The offset moves the series but not
// the states, which belong to the two ends of the run, so the storage changes match the rows only
// when the whole run is taken, as the tests here do.
WaterBalance balance(int model, const Series& s, const ModelRun& r, std::size_t from = 0, std::size_t n = 0)
{
    if (n == 0)
        n = s.P.size() - from;
    using Balance = WaterBalance (*)(std::size_t, const double*, const double*, const double*, const double*,
                                     const double*, const double*, const double*);
    const Balance f = model == ORVALIS_MODEL_GR4J ? Balance(orvalis::report::gr4j_water_balance)
                                                  : Balance(orvalis::report::gr2m_water_balance);
    return f(n, s.P.data() + from, s.E.data() + from, r.start.data(), r.end.data(), r.Q.data() + from,
             r.F.data() + from, r.Pr.data() + from);
}

double total(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return sum;
}

TEST(WaterBalance, Gr4jClosesWheneverTheExchangeIsTakenWhole)
{
    // The second parameter is the exchange coefficient. It is zero or positive in each case, so
    // there is no loss for the stores to fall short of.
    const struct {
        const char* label;
        std::vector<double> params;
        double step;
        std::size_t n;
    } cases[] = {
        {"no exchange", {350, 0, 90, 1.7}, 24, 3000},
        {"gains", {350, 1.5, 90, 1.7}, 24, 3000},
        {"long unit hydrographs", {800, 0.8, 300, 12.5}, 24, 3000},
        {"hourly, X4 of 60 steps", {350, 0.05, 90, 60}, 1, 20000},
        {"capacities clamped", {0.5, 60, 0.2, 0.1}, 24, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Depths are per step, so hourly runs need a 24th of the daily amounts: PE through the
        // scale factor, rainfall in the loop below.
        Series s = spells(c.n, c.step / 24.0);
        if (c.step < 24)
            for (double& p : s.P)
                p /= 24.0;
        const ModelRun r = run_model(ORVALIS_MODEL_GR4J, c.params, s, c.step);
        const WaterBalance b = balance(ORVALIS_MODEL_GR4J, s, r);
        // The tolerance is relative to the rainfall, since rounding grows with the amount of water
        // that is summed.
        EXPECT_NEAR(b.residual, 0.0, 1e-9 * b.rainfall);
        EXPECT_DOUBLE_EQ(b.rainfall, total(s.P));
        EXPECT_DOUBLE_EQ(b.flow, total(r.Q));
        EXPECT_GE(b.evaporation, 0.0);
        // The stores cannot evaporate more than the demand; the small factor only allows for
        // rounding.
        EXPECT_LE(b.evaporation, b.pe * (1 + 1e-12));
        // This holds in both directions: a zero coefficient must give an exchange of exactly zero,
        // and any other must give some.
        EXPECT_EQ(b.exchange == 0.0, c.params[1] == 0.0);
    }
}

TEST(WaterBalance, Gr4jResidualIsTheLossTheModelCouldNotTake)
{
    // A strong loss through dry spells: the direct flow and the routing
    // store run dry and the model takes less than it computes.
    const Series s = spells(2000);
    const ModelRun r = run_model(ORVALIS_MODEL_GR4J, {350, -4, 60, 2.5}, s);
    const WaterBalance b = balance(ORVALIS_MODEL_GR4J, s, r);
    EXPECT_LT(b.exchange, 0.0);
    // The exchange counted is the loss computed; the residual, negative,
    // is the part of it not taken.
    EXPECT_LT(b.residual, -1e-3 * b.rainfall);
    // Part of the loss was taken, so the residual is smaller in size than the exchange. If 100 mm
    // were computed and 70 mm taken, the exchange would be -100 and the residual -30.
    EXPECT_GT(b.residual, b.exchange);
}

TEST(WaterBalance, WithoutPeNothingEvaporatesAndWithoutRainTheStoreDries)
{
    Series wet = spells(1500);
    for (double& e : wet.E)
        e = 0.0;
    for (int model : {ORVALIS_MODEL_GR4J, ORVALIS_MODEL_GR2M}) {
        SCOPED_TRACE(model);
        const std::vector<double> params =
            model == ORVALIS_MODEL_GR4J ? std::vector<double>{350, 0.5, 90, 1.7} : std::vector<double>{400, 0.8};
        // GR2M is a monthly model, so it gets a step of 720 hours, which is 30 days.
        const ModelRun r = run_model(model, params, wet, model == ORVALIS_MODEL_GR4J ? 24.0 : 720.0);
        const WaterBalance b = balance(model, wet, r);
        EXPECT_NEAR(b.evaporation, 0.0, 1e-9 * b.rainfall);
        EXPECT_NEAR(b.residual, 0.0, 1e-9 * b.rainfall);
        // PE is a sum of zeros and must be exactly 0, whereas evaporation and the residual are
        // allowed rounding.
        EXPECT_EQ(b.pe, 0.0);
    }
    Series dry = spells(400);
    for (double& p : dry.P)
        p = 0.0;
    const ModelRun r = run_model(ORVALIS_MODEL_GR4J, {350, 0, 90, 1.7}, dry);
    const WaterBalance b = balance(ORVALIS_MODEL_GR4J, dry, r);
    EXPECT_EQ(b.rainfall, 0.0);
    EXPECT_GT(b.evaporation, 0.0);
    // Without rain, the production store can only lose water to evaporation or pass it on as Pr,
    // so its change cancels the two. The tolerance uses the 350 mm capacity, because a share of
    // the rainfall would be zero here.
    EXPECT_NEAR(b.evaporation + b.production_change + total(r.Pr), 0.0, 1e-9 * 350);
}

TEST(WaterBalance, RainfallIsWhatTheModelTookUnderTheMissingValueRule)
{
    Series s = spells(200);
    s.P[10] = -1.0; // missing: 0
    s.P[11] = std::numeric_limits<double>::quiet_NaN();
    // Four PE values missing from row 40 on: the count passes five on row
    // 43, which runs dry, its rainfall unused.
    for (std::size_t t = 40; t < 44; ++t)
        s.E[t] = std::numeric_limits<double>::quiet_NaN();
    // The depth is set to a known non-zero value so that the check can fail: if row 43 were
    // counted, the rainfall would come out 12 mm too high.
    s.P[43] = 12.0;
    double expected = 0.0;
    for (std::size_t t = 0; t < s.P.size(); ++t)
        if (t != 10 && t != 11 && t != 43)
            expected += s.P[t];
    for (int model : {ORVALIS_MODEL_GR4J, ORVALIS_MODEL_GR2M}) {
        const std::vector<double> params =
            model == ORVALIS_MODEL_GR4J ? std::vector<double>{350, 0.3, 90, 1.7} : std::vector<double>{400, 0.8};
        const ModelRun r = run_model(model, params, s);
        const WaterBalance b = balance(model, s, r);
        // Rows 10 and 11 count as no rain and row 43 is left out, and both models must follow the
        // same rule.
        EXPECT_DOUBLE_EQ(b.rainfall, expected) << model;
        EXPECT_NEAR(b.residual, 0.0, 1e-9 * b.rainfall) << model;
    }
}

TEST(WaterBalance, TwoPartsOfASplitRunAddUpToTheWholeRun)
{
    const Series s = spells(1200);
    const std::vector<double> params = {500, 0.7, 120, 6.3};
    const ModelRun whole = run_model(ORVALIS_MODEL_GR4J, params, s);
    // Row 517 lies inside a wet spell, since 517 / 9 is 57 and 57 % 3 is 0, so the cut does not
    // fall at a convenient dry point.
    const std::size_t split = 517;
    Series a{std::vector<double>(s.P.begin(), s.P.begin() + split), std::vector<double>(s.E.begin(), s.E.begin() + split)};
    Series b{std::vector<double>(s.P.begin() + split, s.P.end()), std::vector<double>(s.E.begin() + split, s.E.end())};
    const ModelRun first = run_model(ORVALIS_MODEL_GR4J, params, a);
    // The second part must start from the state the first one left. With the default start it
    // would go back to the initial fill and the storage changes would no longer join up.
    const ModelRun second = run_model(ORVALIS_MODEL_GR4J, params, b, 24.0, first.end);
    const WaterBalance w = balance(ORVALIS_MODEL_GR4J, s, whole);
    const WaterBalance p1 = balance(ORVALIS_MODEL_GR4J, a, first);
    const WaterBalance p2 = balance(ORVALIS_MODEL_GR4J, b, second);
    EXPECT_GT(p1.unit_hydrographs + p2.unit_hydrographs, -1e-9);
    // Member pointers let one loop check each term. Sums over rows add up directly, and storage
    // changes do so because the state at the cut cancels: (middle - start) + (end - middle) = end
    // - start.
    for (double WaterBalance::*term : {&WaterBalance::rainfall, &WaterBalance::evaporation, &WaterBalance::exchange,
                                        &WaterBalance::flow, &WaterBalance::production_change,
                                        &WaterBalance::routing_change, &WaterBalance::unit_hydrographs})
        EXPECT_NEAR(p1.*term + p2.*term, w.*term, 1e-9 * w.rainfall);
}

TEST(WaterBalance, Gr2mClosesWithItsExchange)
{
    const Series s = spells(240);
    // In GR2M the second parameter multiplies the routing store, so 1 is neutral: 0.3 loses water,
    // 2.5 gains it, and 1.0 must not count as a gain.
    for (double x2 : {0.3, 1.0, 2.5}) {
        const ModelRun r = run_model(ORVALIS_MODEL_GR2M, {400, x2}, s, 720.0);
        const WaterBalance b = balance(ORVALIS_MODEL_GR2M, s, r);
        EXPECT_NEAR(b.residual, 0.0, 1e-9 * b.rainfall) << x2;
        // GR2M has no unit hydrographs, so this term is exactly zero and not merely small.
        EXPECT_EQ(b.unit_hydrographs, 0.0);
        EXPECT_EQ(b.exchange > 0.0, x2 > 1.0) << x2;
    }
}

} // namespace
