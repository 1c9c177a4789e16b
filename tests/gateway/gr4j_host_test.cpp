// GR4J through the stand-in host against c_GR4J called directly on the same
// data: every result bit for bit, in the order the caller receives them.
#include "classichost/stand_in_host.h"
#include "tests/gateway/gr4j_call.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using classichost::HostCall;
using classichost::HostMatrix;
using namespace gr4j_call;

using Gr4jRoutine = void (*)(int, const double*, const double*, const double*, const double*,
                             double*, double*, double*, double*, double*, double*);

// Q, S, R, F and Pr stand for results 1 to 5 of the host call. The fractions in fill go in and
// come back changed, so they stand for input 5 after the call.
struct Direct {
    std::vector<double> Q, S, R, F, Pr, fill;
};

// c_GR4J of the loaded toolbox on copies of the host inputs.
Direct run_direct(const std::vector<HostMatrix>& in)
{
    // The cast is unchecked, so Gr4jRoutine has to match the parameters of c_GR4J in number, order
    // and type.
    auto routine = reinterpret_cast<Gr4jRoutine>(dlsym(classichost::toolbox_handle(), "c_GR4J"));
    EXPECT_NE(routine, nullptr);
    const int n = in[kRain].rows * in[kRain].cols;
    Direct d;
    for (auto* v : {&d.Q, &d.S, &d.R, &d.F, &d.Pr}) v->assign(n, 0.0);
    // The routine writes into the fractions, so it gets a copy and the host inputs stay as the
    // reference for later comparisons.
    d.fill = in[kFill].real;
    // The outputs go in as R, S, Q, fill, F, Pr, which is not the order of the host results. They
    // are all double pointers, so a swap would compile.
    routine(n, in[kStep].real.data(), in[kParams].real.data(), in[kRain].real.data(),
            in[kPe].real.data(), d.R.data(), d.S.data(), d.Q.data(), d.fill.data(), d.F.data(),
            d.Pr.data());
    return d;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
{
    // Comparing bytes tells 0.0 from -0.0 and accepts a NaN with the same bits, where == would do
    // neither.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(Gr4jThroughHost, EqualsTheDirectCallBitForBit)
{
    struct Case { double step; int n; std::vector<double> fill; };
    // The third case starts outside the accepted range: 0.0 and 1.5 are clamped to 0.001 and 1.0.
    // The forcing holds missing values when n is over 40, so the one-step case has none.
    const Case cases[] = {
        {24.0, 400, {0.6, 0.7}},
        {6.0, 250, {0.3, 0.2}},
        {48.0, 100, {0.0, 1.5}},
        {24.0, 1, {1.0, 0.001}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", " << c.n << " steps");
        const std::vector<HostMatrix> in = inputs(c.step, forcing(c.n), c.fill);
        // The unqualified name call is found through the argument type, since HostMatrix lives in
        // classichost.
        const HostCall host = call(kFunctionNumber, in, 5);
        const Direct direct = run_direct(in);
        EXPECT_EQ(host.console, "");
        EXPECT_EQ(host.error, 0);
        EXPECT_EQ(host.interface_return, 0);
        ASSERT_EQ(host.results.size(), 5u);
        const std::vector<double>* expected[] = {&direct.Q, &direct.S, &direct.R, &direct.F, &direct.Pr};
        const char* names[] = {"flow", "production store", "routing store", "exchange",
                               "effective rainfall"};
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(host.results[k].type, 'd') << names[k];
            EXPECT_EQ(host.results[k].rows, c.n) << names[k];
            EXPECT_EQ(host.results[k].cols, 1) << names[k];
            EXPECT_TRUE(same_bits(host.results[k].real, *expected[k])) << names[k];
        }
        EXPECT_TRUE(same_bits(host.inputs[kFill].real, direct.fill)) << "fill fractions written back";
        // Input 5 is left out because the computation writes the clamped or final fractions into
        // it.
        for (int k : {kStep, kParams, kRain, kPe})
            EXPECT_TRUE(same_bits(host.inputs[k].real, in[k].real)) << "input " << k + 1;
    }
}

TEST(Gr4jThroughHost, ClampedFillFractionsAreWrittenBackIntoInputFive)
{
    const HostCall r = call(kFunctionNumber, inputs(24.0, forcing(50), {0.0, 1.5}), 5);
    ASSERT_EQ(r.inputs.size(), 5u);
    EXPECT_EQ(r.inputs[kFill].real, (std::vector<double>{0.001, 1.0}));
}

TEST(Gr4jThroughHost, RejectedTimeStepMarksTheFirstFlowValue)
{
    const int n = 12;
    // Both fractions lie outside the accepted range, so a clamp before the rejection would show in
    // the last check.
    const std::vector<HostMatrix> in = inputs(5.0, forcing(n), {0.0, 1.5});
    const HostCall r = call(kFunctionNumber, in, 5);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.error, 0);
    ASSERT_EQ(r.results.size(), 5u);
    // A rejected step is reported in the data alone: error stays 0 and five results still arrive.
    EXPECT_EQ(r.results[0].real[0], -9.999);
    // Values the computation leaves unwritten read as not-a-number.
    for (int t = 1; t < n; ++t) EXPECT_TRUE(std::isnan(r.results[0].real[t])) << t;
    for (int k = 1; k < 5; ++k)
        for (double x : r.results[k].real) EXPECT_TRUE(std::isnan(x)) << "result " << k + 1;
    // Nothing else is written, the fill fractions included.
    EXPECT_EQ(r.inputs[kFill].real, (std::vector<double>{0.0, 1.5}));
}

TEST(Gr4jThroughHost, ParameterThatIsNotANumberTakesTheWrongInputsPath)
{
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        std::vector<HostMatrix> in = inputs(24.0, forcing(12), {0.6, 0.7});
        // The shapes stay right, so the value alone, in one parameter at a time, leads to the
        // refusal.
        in[kParams].real[k] = std::nan("");
        const HostCall r = call(kFunctionNumber, in, 5);
        EXPECT_EQ(r.console, "c_GR4J: Wrong inputs \r\n");
        EXPECT_EQ(r.error, 999);
        EXPECT_EQ(r.inputs[kFill].real, (std::vector<double>{0.6, 0.7})) << "no computation ran";
    }
}

TEST(Gr4jThroughHost, EmptySeriesGivesEmptyResults)
{
    // A default Forcing holds two empty vectors. With no step to compute, the clamp of 0.0 to
    // 0.001 and 1.5 to 1.0 still reaches the caller.
    const HostCall r = call(kFunctionNumber, inputs(24.0, Forcing{}, {0.0, 1.5}), 5);
    EXPECT_EQ(r.console, "");
    ASSERT_EQ(r.results.size(), 5u);
    for (const HostMatrix& m : r.results) {
        EXPECT_EQ(m.rows, 0);
        EXPECT_EQ(m.cols, 1);
    }
    EXPECT_EQ(r.inputs[kFill].real, (std::vector<double>{0.001, 1.0}));
}

} // namespace
