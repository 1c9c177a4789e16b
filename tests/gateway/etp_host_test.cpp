// The evapotranspiration series through the stand-in host against c_ETP
// called directly: the result sized from the number of values after the
// shape check, the same values and trace lines, and the refusals that
// create no variable at all.
#include "tests/gateway/function_calls.h"
#include "tests/gateway/host_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace host_checks;
using namespace function_calls;

// Positions in the Inputs vector, counted from 0. The host's messages count from 1, so kCount is
// input argument #1 there, and with five inputs the result is variable 6.
enum EtpInput { kCount, kStep, kLatitude, kTemperatures, kStart };

constexpr double kInf = std::numeric_limits<double>::infinity();

struct Traced {
    HostCall call;
    std::string trace;
};

// The lambda fills t.call while capture_stdout collects what is printed, so one run yields both
// halves.
Traced through_host(const Inputs& in)
{
    Traced t;
    t.trace = capture_stdout([&] { t.call = classichost::call(kEtp, in, 1); });
    return t;
}

TEST(EtpThroughHost, EqualsTheDirectCallWithTheSameTraceLines)
{
    struct Case {
        const char* what;
        // nval is what the host receives, and rows is the count expected after truncation: 10.9
        // gives 10 and 0.7 gives 0. Writing rows out by hand keeps the expected size independent
        // of the code under test.
        double nval, step, lat, start;
        int rows;
    };
    // A step of 5, 0 or NaN does not fail the call: it still completes with a result of ten rows.
    // The same holds for start codes 0 and minus infinity, so both sides must agree on what the
    // routine makes of them.
    const Case cases[] = {
        {"6-hourly from midnight", 48.0, 6.0, 0.8, 200601010000.0, 48},
        {"daily over a leap day", 400.0, 24.0, 0.8, 200402250000.0, 400},
        {"hourly from 13:30", 100.0, 1.0, 0.8, 200603151330.0, 100},
        {"3-hourly, southern site", 80.0, 3.0, -0.6, 200612300000.0, 80},
        {"36-hour step", 30.0, 36.0, 0.8, 200601010000.0, 30},
        {"48-hour step", 30.0, 48.0, 0.8, 200601010000.0, 30},
        {"count truncated", 10.9, 24.0, 0.8, 200601010000.0, 10},
        {"count below 1", 0.7, 24.0, 0.8, 200601010000.0, 0},
        {"count 0", 0.0, 24.0, 0.8, 200601010000.0, 0},
        {"count 0 with a rejected step", 0.0, 5.0, 0.8, 200601010000.0, 0},
        {"step not dividing the day", 10.0, 5.0, 0.8, 200601010000.0, 10},
        {"step 0", 10.0, 0.0, 0.8, 200601010000.0, 10},
        {"step not a number", 10.0, std::nan(""), 0.8, 200601010000.0, 10},
        {"start code 0", 20.0, 12.0, 0.8, 0.0, 20},
        {"no start conversion possible", 20.0, 12.0, 0.8, -kInf, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs in = etp(c.nval, c.step, c.lat, c.start);
        const Traced host = through_host(in);
        std::vector<double> out = unwritten(c.rows);
        // The direct call reads the same input data as the host call but takes the count as the
        // integer c.rows, so the host's conversion of nval is tested against a known number.
        const std::string trace = capture_stdout([&] {
            TOOLBOX_ROUTINE(c_ETP)(c.rows, in[kStep].real.data(), in[kLatitude].real.data(),
                                   in[kTemperatures].real.data(), in[kStart].real.data(), out.data());
        });
        expect_completed(host.call, {6}, 1);
        ASSERT_EQ(host.call.results.size(), 1u);
        expect_result(host.call.results[0], c.rows, 1, out, "pe");
        EXPECT_EQ(host.trace, trace);
        // No index is exempt here, unlike the mode of CONVDATE: the count is expected to remain a
        // real input after the call.
        expect_real_inputs_unchanged(host.call, in);
    }
}

TEST(EtpThroughHost, RejectedStepMarksTheFirstValueAndPrintsNothing)
{
    const Traced host = through_host(etp(6.0, 5.0));
    ASSERT_EQ(host.call.results.size(), 1u);
    const std::vector<double>& pe = host.call.results[0].real;
    // The size must be certain before pe[0] is read.
    ASSERT_EQ(pe.size(), 6u);
    EXPECT_EQ(pe[0], -9.999);
    // The elements after the first hold NaN, which shows that no computed value reached them.
    // isnan is needed because NaN does not compare equal even to itself.
    for (size_t i = 1; i < pe.size(); ++i) EXPECT_TRUE(std::isnan(pe[i])) << i;
    EXPECT_EQ(host.trace, "");

    // With no value asked the same step is not rejected: the trace is printed.
    const Traced none = through_host(etp(0.0, 5.0));
    ASSERT_EQ(none.call.results.size(), 1u);
    EXPECT_EQ(none.call.results[0].rows, 0);
    // An empty result keeps its single column: it is 0x1, not 0x0.
    EXPECT_EQ(none.call.results[0].cols, 1);
    // The count is padded to five characters and the step has two decimals. The leading newline in
    // the search text requires the match to begin a line.
    EXPECT_NE(none.trace.find("\nnval=    0 npas= 5.00"), std::string::npos) << none.trace;
}

TEST(EtpThroughHost, CountTheHostCannotHoldIsRefusedWithoutAnyVariable)
{
    // The accepted range starts at 0 and ends below 2147483648. That value is one past the largest
    // 32-bit integer, while -2147483648 would fit the type but is refused as negative.
    for (double nval : {std::nan(""), kInf, -kInf, -1.0, -2147483648.0, 2147483648.0, 1e300}) {
        SCOPED_TRACE(nval);
        const Traced host = through_host(etp(nval));
        expect_wrong_inputs(host.call, "c_ETP", 6, {});
        EXPECT_EQ(host.trace, "") << "no computation ran";
    }
}

TEST(EtpThroughHost, LatitudesBeyondAPoleAndStartsThatAreNoDateAreRefused)
{
    struct Case { double lat, start; };
    // Latitudes are in radians, so the poles lie at about 1.5708 either way: -1.6 is just beyond
    // one and 47.5 far outside. The refused starts are month 13, 29 February in a year that is not
    // a leap year, and the last day of 1899. Codes 0 and minus infinity are not refused; they
    // complete in the comparison with the direct call.
    const Case cases[] = {{47.5, 200601010000.0}, {-1.6, 200601010000.0}, {std::nan(""), 200601010000.0},
                          {0.8, 200613010000.0}, {0.8, 200702290000.0}, {0.8, 189912310000.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat) + " " + std::to_string(c.start));
        const Traced host = through_host(etp(20.0, 12.0, c.lat, c.start));
        expect_wrong_inputs(host.call, "c_ETP", 6, {});
        EXPECT_EQ(host.trace, "") << "no computation ran";
    }
}

TEST(EtpThroughHost, LargestCountPassesTheCheckAndMeetsTheHostsLimit)
{
    // 2^31 - 1 values are acceptable to the toolbox with the cap on result
    // sizes raised above them; this host has no room.
    const ResultCapFromEnvironment raised("4294967296");
    // The fraction is dropped, leaving 2147483647, the largest 32-bit integer; half a unit more
    // and the count would be refused as wrong input.
    const Traced host = through_host(etp(2147483647.5));
    expect_refused_by_host(host.call, "c_ETP", "no room left in the stack for variable 6");
    // The refusal comes while variable 6 is being created, so no number is recorded as created.
    EXPECT_TRUE(host.call.created_numbers.empty());
    EXPECT_EQ(host.trace, "");
}

TEST(EtpThroughHost, CountOverTheCapOnResultSizesIsRefusedBeforeAnyVariable)
{
    // The same count as in the test before, but with the cap left alone: the refusal now comes
    // from the toolbox and names the truncated size, not the host's lack of room.
    const Traced host = through_host(etp(2147483647.5));
    expect_over_cap(host.call, "ETP: Wrong value for input argument #1: a result of 2147483647-by-1");
    EXPECT_EQ(host.trace, "") << "no computation ran";
}

TEST(EtpThroughHost, EveryWrongShapeCreatesNoVariable)
{
    struct Case { const char* what; Edit edit; };
    // The edits keep the number of elements in step with the dimensions, so each matrix is
    // consistent in itself and just its shape is wrong. Swapping rows and cols turns the 12x1
    // temperatures into 1x12 with the same twelve values.
    const Case cases[] = {
        {"count 1x2", [](Inputs& in) { in[kCount] = HostMatrix::reals(1, 2, {48, 48}); }},
        {"count 0x0", [](Inputs& in) { in[kCount] = HostMatrix::reals(0, 0, {}); }},
        {"step 2x1", [](Inputs& in) { in[kStep] = HostMatrix::column({6, 6}); }},
        {"latitude 1x2", [](Inputs& in) { in[kLatitude] = HostMatrix::reals(1, 2, {0.8, 0.8}); }},
        {"latitude 0x0", [](Inputs& in) { in[kLatitude] = HostMatrix::reals(0, 0, {}); }},
        {"temperatures 11x1", [](Inputs& in) { in[kTemperatures].rows = 11; in[kTemperatures].real.pop_back(); }},
        {"temperatures 13x1", [](Inputs& in) { in[kTemperatures].rows = 13; in[kTemperatures].real.push_back(3); }},
        {"temperatures as a row", [](Inputs& in) { std::swap(in[kTemperatures].rows, in[kTemperatures].cols); }},
        {"temperatures 12x2", [](Inputs& in) {
             std::vector<double> twice = in[kTemperatures].real;
             twice.insert(twice.end(), twice.begin(), twice.end());
             in[kTemperatures] = HostMatrix::reals(12, 2, twice);
         }},
        {"start 1x2", [](Inputs& in) { in[kStart] = HostMatrix::reals(1, 2, {200601010000.0, 1}); }},
        {"start 0x0", [](Inputs& in) { in[kStart] = HostMatrix::reals(0, 0, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh inputs for each case keep the edits from piling up, so a refusal can be traced to
        // the one shape that was changed.
        Inputs in = etp();
        c.edit(in);
        const Traced host = through_host(in);
        // The empty list means no result variable exists when the shape is refused. CONVDATE
        // differs: there the result has already been created when a wrong mode is found.
        expect_wrong_inputs(host.call, "c_ETP", 6, {});
        EXPECT_EQ(host.trace, "");
        expect_real_inputs_unchanged(host.call, in);
    }
}

} // namespace
