// GR2M and the flow routing through the stand-in host against c_GR2M and
// c_PROPAG called directly on the same data: every result bit for bit, in
// the order the caller receives them, and the shape checks of both.
#include "tests/gateway/function_calls.h"
#include "tests/gateway/host_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace host_checks;
using namespace function_calls;

// Positions count from 0 while the host numbers variables from 1, so kFill is input 5 and the
// first created result is variable 6.
enum Gr2mInput { kStep, kParams, kRain, kPe, kFill };

struct Gr2mDirect {
    std::vector<double> Q, S, R, F, Pr, fill;
};

Gr2mDirect gr2m_direct(const Inputs& in)
{
    // The row count alone gives the length, which holds for the column series that pass the shape
    // check.
    const int n = in[kRain].rows;
    Gr2mDirect d;
    // The buffers start as NaN, as the frame's results do, so a value the routine leaves unwritten
    // still matches the host's bit for bit.
    for (auto* v : {&d.Q, &d.S, &d.R, &d.F, &d.Pr}) *v = unwritten(n);
    d.fill = in[kFill].real;
    // The macro takes the function type from the declaration of c_GR2M, so the compiler checks
    // these arguments, and a missing symbol throws. The stores go in as R then S, with Q third,
    // unlike the order of the results.
    TOOLBOX_ROUTINE(c_GR2M)(n, in[kStep].real.data(), in[kParams].real.data(), in[kRain].real.data(),
                            in[kPe].real.data(), d.R.data(), d.S.data(), d.Q.data(), d.fill.data(),
                            d.F.data(), d.Pr.data());
    return d;
}

TEST(Gr2mThroughHost, EqualsTheDirectCallBitForBit)
{
    struct Case {
        const char* what;
        double step;
        int n;
        std::vector<double> fill, params;
    };
    // The cases at 11.9 and 12.0 hours differ in the step alone and sit on either side of 12. A
    // step that is NaN is accepted and computed here, while the shape test below shows 0 and -720
    // refused.
    const Case cases[] = {
        {"monthly", 720.0, 120, {0.4, 0.5}, {320.0, 0.85}},
        {"daily, fractions clamped", 24.0, 365, {1.5, -0.2}, {320.0, 0.85}},
        {"below 12 hours", 11.9, 50, {0.2, 0.9}, {150.0, 1.1}},
        {"12 hours", 12.0, 50, {0.2, 0.9}, {150.0, 1.1}},
        {"240 hours", 240.0, 50, {0.2, 0.9}, {150.0, 1.1}},
        {"step not a number", std::nan(""), 30, {0.5, 0.5}, {320.0, 0.85}},
        {"parameters clamped", 720.0, 40, {0.5, 0.5}, {0.3, 25.0}},
        {"exchange below 0", 720.0, 40, {0.5, 0.5}, {200.0, -2.0}},
        {"one step", 720.0, 1, {0.5, 0.5}, {100.0, 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs in = gr2m(c.step, c.n, c.fill, c.params);
        const HostCall host = classichost::call(kGr2m, in, 5);
        const Gr2mDirect d = gr2m_direct(in);
        // The inputs take variables 1 to 5 and the results 6 to 10. They are designated from the
        // last to the first: flow is variable 10, production store 9, routing store 8, exchange 7
        // and effective rainfall 6.
        expect_completed(host, {10, 9, 8, 7, 6}, 5);
        ASSERT_EQ(host.results.size(), 5u);
        expect_result(host.results[0], c.n, 1, d.Q, "flow");
        expect_result(host.results[1], c.n, 1, d.S, "production store");
        expect_result(host.results[2], c.n, 1, d.R, "routing store");
        expect_result(host.results[3], c.n, 1, d.F, "exchange");
        expect_result(host.results[4], c.n, 1, d.Pr, "effective rainfall");
        EXPECT_TRUE(same_bits(host.inputs[kFill].real, d.fill)) << "fill fractions written back";
        // Input 5 is skipped because the call rewrites it; the line above compares it with the
        // fractions of the direct call.
        expect_real_inputs_unchanged(host, in, {kFill});
    }
}

TEST(Gr2mThroughHost, ClampedFillFractionsAreWrittenBackIntoInputFive)
{
    struct Case { int n; std::vector<double> given, clamped; };
    // The bounds are 0.0 and 1.0, so 1.5 becomes 1.0 and -0.2 becomes 0.0. The lower bound differs
    // from GR4J, which raises 0.0 to 0.001. Fractions already inside the range, such as 0.3 and
    // 0.6, have to come back unchanged after 24 steps too.
    const Case cases[] = {
        {24, {1.5, -0.2}, {1.0, 0.0}},
        {24, {0.3, 0.6}, {0.3, 0.6}},
        {0, {-3.0, 7.0}, {0.0, 1.0}}, // an empty series still clamps
    };
    for (const Case& c : cases) {
        const HostCall r = classichost::call(kGr2m, gr2m(720.0, c.n, c.given), 5);
        EXPECT_EQ(r.console, "");
        ASSERT_EQ(r.inputs.size(), 5u);
        EXPECT_EQ(r.inputs[kFill].real, c.clamped) << c.n << " steps";
        ASSERT_EQ(r.results.size(), 5u);
        for (const HostMatrix& m : r.results) EXPECT_EQ(m.rows, c.n);
    }
}

TEST(Gr2mThroughHost, EveryWrongShapeTakesTheWrongInputsPath)
{
    const std::vector<double> five(5, 1.0), ten(10, 1.0);
    struct Case { const char* what; Edit edit; };
    // Each edit starts from a valid set of 20 steps and breaks one rule. Edits that change a row
    // or column count by hand also keep the number of values in step with it, so the matrix handed
    // to the host stays consistent.
    const Case cases[] = {
        {"parameters 1x2", [](Inputs& in) { in[kParams] = HostMatrix::reals(1, 2, {320, 0.85}); }},
        {"parameters 3x1", [](Inputs& in) { in[kParams] = HostMatrix::column({320, 0.85, 1}); }},
        {"parameters 1x1", [](Inputs& in) { in[kParams] = HostMatrix::scalar(320); }},
        {"parameters 4x1 as GR4J takes", [](Inputs& in) { in[kParams] = HostMatrix::column({350, 0.5, 90, 1.7}); }},
        {"time step 1x2", [](Inputs& in) { in[kStep] = HostMatrix::reals(1, 2, {720, 720}); }},
        {"time step 2x1", [](Inputs& in) { in[kStep] = HostMatrix::column({720, 720}); }},
        {"time step 0x0", [](Inputs& in) { in[kStep] = HostMatrix::reals(0, 0, {}); }},
        {"rainfall 5x2", [&](Inputs& in) {
             // PE gets 5 rows to agree with the rainfall, which leaves the second rainfall column
             // as a reason for refusal.
             in[kRain] = HostMatrix::reals(5, 2, ten);
             in[kPe] = HostMatrix::column(five);
         }},
        {"rainfall and PE 5x2", [&](Inputs& in) {
             // Here the two series agree in both dimensions, so a check that merely compared their
             // shapes would let them through.
             in[kRain] = HostMatrix::reals(5, 2, ten);
             in[kPe] = HostMatrix::reals(5, 2, ten);
         }},
        {"rainfall as a row", [](Inputs& in) { std::swap(in[kRain].rows, in[kRain].cols); }},
        {"PE one row short", [](Inputs& in) { in[kPe].rows -= 1; in[kPe].real.pop_back(); }},
        {"PE one row more", [](Inputs& in) { in[kPe].rows += 1; in[kPe].real.push_back(1.0); }},
        {"PE as a row", [](Inputs& in) { std::swap(in[kPe].rows, in[kPe].cols); }},
        {"PE 0x0", [](Inputs& in) { in[kPe] = HostMatrix::reals(0, 0, {}); }},
        {"fill 1x2", [](Inputs& in) { in[kFill] = HostMatrix::reals(1, 2, {1.5, -0.2}); }},
        {"fill 3x1", [](Inputs& in) { in[kFill] = HostMatrix::column({1.5, -0.2, 0.5}); }},
        {"fill 1x1", [](Inputs& in) { in[kFill] = HostMatrix::scalar(1.5); }},
        // Values refused: a step of 0 or less, a parameter that is not a number.
        {"time step 0", [](Inputs& in) { in[kStep] = HostMatrix::scalar(0.0); }},
        {"time step -720", [](Inputs& in) { in[kStep] = HostMatrix::scalar(-720.0); }},
        {"X1 not a number", [](Inputs& in) { in[kParams].real[0] = std::nan(""); }},
        {"X2 not a number", [](Inputs& in) { in[kParams].real[1] = std::nan(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fill fractions to be clamped: any computation would change them.
        Inputs in = gr2m(720.0, 20, {1.5, -0.2});
        c.edit(in);
        const HostCall r = classichost::call(kGr2m, in, 5);
        // The size is read after the edit because the results are created from the rainfall's own
        // dimensions before the check. Rainfall turned into a row gives five results of 1x20, and
        // the 5x2 cases give five of 5x2.
        const Size series{in[kRain].rows, in[kRain].cols};
        expect_wrong_inputs(r, "c_GR2M", 6, {series, series, series, series, series});
        // No input is skipped, unlike after a completed call: fractions of 1.5 and -0.2 have to
        // survive, which shows that the refusal comes before the clamp.
        expect_real_inputs_unchanged(r, in);
    }
}

// The lag L and the store constant K share one 2x1 input, L at index 0 and K at index 1.
enum PropagInput { kMode, kLagAndStore, kInflow };

TEST(PropagThroughHost, EqualsTheDirectCallBitForBitOutflowFirst)
{
    struct Case {
        double mode;
        std::vector<double> params;
        int n;
    };
    // Unusual values complete without an error: a mode with a fraction (12.7), modes 19 and 30, a
    // negative L or K, and an L of 200 on a series of 30 steps. The last two cases cover one step
    // and an empty series.
    const Case cases[] = {
        {11.0, {0.0, 1.0}, 60},   {11.0, {2.25, 0.4}, 60}, {21.0, {2.0, 1.0}, 60},
        {21.0, {0.0, 5.0}, 60},   {12.0, {1.5, -3.0}, 60}, {12.7, {3.5, 8.0}, 60},
        {22.0, {40.0, 20.0}, 400}, {22.0, {200.0, 2.0}, 30}, {30.0, {2.0, 1.0}, 30},
        {19.0, {2.0, 1.0}, 30},   {11.0, {-4.0, 2.0}, 30}, {11.0, {1.0, 1.0}, 1},
        {11.0, {1.0, 1.0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", L " << c.params[0] << ", K "
                                        << c.params[1] << ", " << c.n << " steps");
        const Inputs in = propag(c.mode, c.params, c.n);
        const HostCall host = classichost::call(kPropag, in, 2);
        // Starting from NaN matters for modes or lags that leave values unwritten, since both
        // sides then hold the same bits.
        std::vector<double> outflow = unwritten(c.n), level = unwritten(c.n);
        TOOLBOX_ROUTINE(c_PROPAG)(c.n, in[kMode].real.data(), in[kLagAndStore].real.data(),
                                  in[kInflow].real.data(), outflow.data(), level.data());
        // Three inputs come first, so the results are variables 4 and 5. The outflow is variable 5
        // and is designated first, ahead of the store level in variable 4.
        expect_completed(host, {5, 4}, 2);
        ASSERT_EQ(host.results.size(), 2u);
        expect_result(host.results[0], c.n, 1, outflow, "outflow");
        expect_result(host.results[1], c.n, 1, level, "store level");
        expect_real_inputs_unchanged(host, in);
    }
}

TEST(PropagThroughHost, EveryWrongShapeTakesTheWrongInputsPath)
{
    struct Case { const char* what; Edit edit; };
    const Case cases[] = {
        {"mode 1x2", [](Inputs& in) { in[kMode] = HostMatrix::reals(1, 2, {21, 21}); }},
        {"mode 2x1", [](Inputs& in) { in[kMode] = HostMatrix::column({21, 11}); }},
        {"mode 0x0", [](Inputs& in) { in[kMode] = HostMatrix::reals(0, 0, {}); }},
        {"L and K 1x2", [](Inputs& in) { in[kLagAndStore] = HostMatrix::reals(1, 2, {2.5, 3}); }},
        {"L and K 3x1", [](Inputs& in) { in[kLagAndStore] = HostMatrix::column({2.5, 3, 1}); }},
        {"L alone", [](Inputs& in) { in[kLagAndStore] = HostMatrix::scalar(2.5); }},
        {"inflow 6x2", [](Inputs& in) { in[kInflow] = HostMatrix::reals(6, 2, std::vector<double>(12, 1.0)); }},
        {"inflow as a row", [](Inputs& in) { std::swap(in[kInflow].rows, in[kInflow].cols); }},
        {"inflow 0x0", [](Inputs& in) { in[kInflow] = HostMatrix::reals(0, 0, {}); }},
        // A lag or store constant that is not a number would route nothing.
        {"L not a number", [](Inputs& in) { in[kLagAndStore].real[0] = std::nan(""); }},
        {"K not a number", [](Inputs& in) { in[kLagAndStore].real[1] = std::nan(""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting set is valid, with mode 21, L 2.5, K 3.0 and 20 steps, so the refusal comes
        // from the edit.
        Inputs in = propag(21.0, {2.5, 3.0}, 20);
        c.edit(in);
        const HostCall r = classichost::call(kPropag, in, 2);
        // Both results copy the shape of the edited inflow: 6x2 for the two-column case, 1x20 for
        // the row and 0x0 for the empty matrix. Reading the size before the edit would expect 20x1
        // throughout.
        const Size series{in[kInflow].rows, in[kInflow].cols};
        expect_wrong_inputs(r, "c_PROPAG", 4, {series, series});
        expect_real_inputs_unchanged(r, in);
    }
}

} // namespace
