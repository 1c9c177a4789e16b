// CONVDATE through the stand-in host against c_CONVDATE called directly:
// the mode fetched as a 32-bit integer, the first column converted, the
// trace lines on the process's standard output.
#include "tests/gateway/function_calls.h"
#include "tests/gateway/host_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace host_checks;
using namespace function_calls;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Pairs the finished call with the text printed while it ran, so the tests can check the results
// and the trace separately.
struct Traced {
    HostCall call;
    std::string trace;
};

// capture_stdout hands back the printed text, so the lambda stores the call itself in t by
// reference.
Traced through_host(const Inputs& in)
{
    Traced t;
    t.trace = capture_stdout([&] { t.call = classichost::call(kConvdate, in, 1); });
    return t;
}

struct Direct {
    std::vector<double> out;
    std::string trace;
};

// c_CONVDATE on the first rows elements of the values, with the integer mode.
Direct direct(int mode, const HostMatrix& values)
{
    Direct d;
    // The routine gets a pointer into this copy, so whatever it does to its argument, the caller's
    // values stay as they were for the later comparisons.
    std::vector<double> copy = values.real;
    // The output has one element per row however many columns values has, because a single column
    // is converted.
    d.out = unwritten(values.rows);
    d.trace = capture_stdout(
        [&] { TOOLBOX_ROUTINE(c_CONVDATE)(values.rows, &mode, copy.data(), d.out.data()); });
    return d;
}

// Codes read as year, month, day, hour and minute: 200601011230 is 1 January 2006, 12:30. The
// others probe the edges, among them 29 February 1900, which the Gregorian calendar lacks, 30
// February, month 13, zero, a negative code and values that are not finite.
const std::vector<double> kCodes = {200601011230.0, 200601010000.0, 190001010000.0, 190002290000.0,
                                    200602300000.0, 200613010000.0, 190001010002.0, 0.0,
                                    -200601010000.0, 1e30, kNaN, kInf};
// The fraction is the time of day: 0.520833 of a day is 12.5 hours, so the first number stands for
// 12:30. Likewise 1.0013888888888889 lies two minutes after 1.0, as 2/1440 is 0.0013889.
const std::vector<double> kDayNumbers = {38718.520833333336, 36526.0, 36525.75, 1461.0, 1462.0, 60.0,
                                         73110.0, 38718.9999, 1.0013888888888889, 0.5, -1.0, -kInf, kNaN};

TEST(ConvdateThroughHost, EqualsTheDirectCallWithTheSameTraceLines)
{
    struct Case {
        const char* what;
        HostMatrix mode;
        int mode_seen; // the integer the host hands over
        HostMatrix values;
    };
    // The mode loses its fraction toward zero, so -0.9 becomes 0 and not -1, and 1e10 is held at
    // 2147483647 instead of wrapping. Matrices are stored column by column: in the 2x3 case the
    // first two elements, 36526 and 1462, are the first column.
    const Case cases[] = {
        {"mode 0, date codes", HostMatrix::scalar(0.0), 0, HostMatrix::column(kCodes)},
        {"mode 1, day numbers", HostMatrix::scalar(1.0), 1, HostMatrix::column(kDayNumbers)},
        {"mode 1.7 truncates to 1", HostMatrix::scalar(1.7), 1, HostMatrix::column(kDayNumbers)},
        {"mode -0.9 truncates to 0", HostMatrix::scalar(-0.9), 0, HostMatrix::column(kCodes)},
        {"mode as an integer matrix", HostMatrix::ints(1, 1, {1}), 1, HostMatrix::column(kDayNumbers)},
        {"mode 2 converts nothing", HostMatrix::scalar(2.0), 2, HostMatrix::column(kDayNumbers)},
        {"mode -1 converts nothing", HostMatrix::scalar(-1.0), -1, HostMatrix::column(kCodes)},
        {"mode 1e10 saturates", HostMatrix::scalar(1e10), 2147483647, HostMatrix::column(kCodes)},
        {"row vector: first element only", HostMatrix::scalar(0.0), 0,
         HostMatrix::reals(1, 3, {200601011230.0, 190001010000.0, 200001010000.0})},
        {"matrix: first column only", HostMatrix::scalar(1.0), 1,
         HostMatrix::reals(2, 3, {36526.0, 1462.0, 60.0, 1.0, 2.0, 3.0})},
        {"one value", HostMatrix::scalar(1.0), 1, HostMatrix::scalar(38718.520833333336)},
        {"no value", HostMatrix::scalar(0.0), 0, HostMatrix::reals(0, 1, {})},
        {"no row of three columns", HostMatrix::scalar(0.0), 0, HostMatrix::reals(0, 3, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs in = {c.mode, c.values};
        const Traced host = through_host(in);
        const Direct expected = direct(c.mode_seen, c.values);
        // The two inputs are variables 1 and 2, so the created result is number 3.
        expect_completed(host.call, {3}, 1);
        // A fatal check is needed before results[0] is read; when it fails it leaves the whole
        // test, so the remaining cases do not run.
        ASSERT_EQ(host.call.results.size(), 1u);
        expect_result(host.call.results[0], c.values.rows, 1, expected.out, "converted");
        EXPECT_EQ(host.trace, expected.trace);
        // Equal traces would also match if both sides printed nothing, so the number of lines is
        // pinned as well: one per row in modes 0 and 1, giving 2 for the 2x3 matrix and 1 for the
        // row vector, and none in other modes.
        EXPECT_EQ(std::count(host.trace.begin(), host.trace.end(), '\n'),
                  c.mode_seen == 0 || c.mode_seen == 1 ? c.values.rows : 0);
        // The host turned the mode into an integer in place; the values stay.
        ASSERT_EQ(host.call.inputs.size(), 2u);
        EXPECT_EQ(host.call.inputs[0].type, 'i');
        EXPECT_EQ(host.call.inputs[0].int32, std::vector<std::int32_t>{c.mode_seen});
        // Index 0 is exempt because the mode no longer holds real data after the call.
        expect_real_inputs_unchanged(host.call, in, {0});
    }
}

TEST(ConvdateThroughHost, ModeOutsideZeroAndOneGivesTheMarkerEverywhere)
{
    for (double mode : {2.0, -1.0, 7.0}) {
        const Traced host = through_host({HostMatrix::scalar(mode), HostMatrix::column(kCodes)});
        ASSERT_EQ(host.call.results.size(), 1u) << mode;
        // The marker replaces even the inputs that are not finite; a leftover NaN would fail here,
        // since it equals nothing.
        for (double x : host.call.results[0].real) EXPECT_EQ(x, -999.0) << mode;
        EXPECT_EQ(host.trace, "") << mode;
    }
    // Mode 1.7 reaches the routine as 1: day numbers become date codes.
    const Traced host = through_host({HostMatrix::scalar(1.7), HostMatrix::column({38718.520833333336, 60.0})});
    ASSERT_EQ(host.call.results.size(), 1u);
    // Exact comparison works because both expected values are whole numbers a double can hold. Day
    // number 60 gives the marker although the mode is valid, so -999 can also mark a single
    // element.
    EXPECT_EQ(host.call.results[0].real, (std::vector<double>{200601011230.0, -999.0}));
}

TEST(ConvdateThroughHost, ModeNotOneByOneTakesTheWrongInputsPath)
{
    struct Case { const char* what; HostMatrix mode; };
    const Case cases[] = {
        {"mode 1x2", HostMatrix::reals(1, 2, {0.0, 1.0})},
        {"mode 2x1", HostMatrix::column({0.0, 1.0})},
        {"mode 0x0", HostMatrix::reals(0, 0, {})},
        {"mode 0x1", HostMatrix::reals(0, 1, {})},
        {"mode integer 1x2", HostMatrix::ints(1, 2, {0, 1})},
    };
    // The two shapes give different result sizes: the column of codes expects 12x1, the 1x3 row
    // expects 1x1.
    for (const HostMatrix& values : {HostMatrix::column(kCodes), HostMatrix::reals(1, 3, {1.0, 2.0, 3.0})}) {
        for (const Case& c : cases) {
            // The sizes go into the message because the same mode labels come round once for each
            // values matrix.
            SCOPED_TRACE(testing::Message() << c.what << ", values " << values.rows << "x" << values.cols);
            const Traced host = through_host({c.mode, values});
            // The result exists already, sized like the first column.
            expect_wrong_inputs(host.call, "c_CONVDATE", 3, {{values.rows, 1}});
            EXPECT_EQ(host.trace, "") << "no conversion ran";
        }
    }
}

} // namespace
