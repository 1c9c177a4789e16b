// Gap filling, row statistics and the forecast table through the stand-in
// host against c_CORRIGE, c_AVRG and c_AREG called directly: results bit for
// bit, the forecast table sized from the lead-time value after the shape
// check, and the refusals of each.
#include "tests/gateway/function_calls.h"
#include "tests/gateway/host_checks.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace host_checks;
using namespace function_calls;

// Runs the three gateways through classichost::call and checks what they leave behind. Accepted
// inputs are also handed to the c_ routine itself, and the host's result variables must match the
// buffers it fills; refused inputs must give the expected message and only the expected variables.
// Results are numbered after the inputs, so two inputs put the first result at 3 and three inputs
// put it at 4. Refusal cases mostly take a valid input set and alter one entry. A cap on result
// sizes outlives the call it was meant for, so the tests that change it use a scoped object or
// reset it.
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Positions in the Inputs vector count from 0, while the host's variables count from 1: kMode is
// entry 1 here and variable 2 there.
enum CorrigeInput { kSeries, kMode };

TEST(CorrigeThroughHost, EqualsTheDirectCallBitForBit)
{
    const HostMatrix gaps = corrige()[kSeries];
    const HostMatrix trailing = HostMatrix::column({2.0, -1.0, 5.0, -1.0, -3.0});
    // The last series is an empty column, 0 by 1, which is accepted and gives an empty result; the
    // 0 by 0 matrix of the next test is refused.
    for (const HostMatrix& series : {gaps, trailing, HostMatrix::scalar(-4.0), HostMatrix::scalar(0.0),
                                     HostMatrix::reals(0, 1, {})}) {
        // Every one of these modes completes, even 1.5, -1 and NaN: the gateway checks the shape
        // of the mode, not its value, and leaves the choice to the routine.
        for (double mode : {1.0, 2.0, 1.5, 0.0, 1.0000001, -1.0, kNaN}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", " << series.rows << " values");
            const Inputs in = {series, HostMatrix::scalar(mode)};
            const HostCall host = classichost::call(kCorrige, in, 1);
            // The buffer is preset, so an element the routine does not write still takes part in
            // the comparison.
            std::vector<double> y = unwritten(series.rows);
            TOOLBOX_ROUTINE(c_CORRIGE)(series.rows, series.real.data(), &mode, y.data());
            expect_completed(host, {3}, 1);
            ASSERT_EQ(host.results.size(), 1u);
            expect_result(host.results[0], series.rows, 1, y, "corrected");
            expect_real_inputs_unchanged(host, in);
        }
    }
}

TEST(CorrigeThroughHost, EveryWrongShapeTakesTheWrongInputsPath)
{
    struct Case { const char* what; Edit edit; };
    // The first two edits change only rows and cols and leave the values as they were, so the
    // refusal comes from the shape and not from the number of values.
    const Case cases[] = {
        {"series 6x2", [](Inputs& in) { in[kSeries].rows = 6; in[kSeries].cols = 2; }},
        {"series as a row", [](Inputs& in) { std::swap(in[kSeries].rows, in[kSeries].cols); }},
        {"series 0x0", [](Inputs& in) { in[kSeries] = HostMatrix::reals(0, 0, {}); }},
        {"mode 1x2", [](Inputs& in) { in[kMode] = HostMatrix::reals(1, 2, {2, 2}); }},
        {"mode 2x1", [](Inputs& in) { in[kMode] = HostMatrix::column({2, 1}); }},
        {"mode 0x0", [](Inputs& in) { in[kMode] = HostMatrix::reals(0, 0, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = corrige();
        c.edit(in);
        const HostCall r = classichost::call(kCorrige, in, 1);
        // The corrected series has the shape of the series, even a wrong one.
        expect_wrong_inputs(r, "c_CORRIGE", 3, {{in[kSeries].rows, in[kSeries].cols}});
        expect_real_inputs_unchanged(r, in);
    }
}

enum AvrgInput { kCode, kMatrix };

TEST(AvrgThroughHost, EqualsTheDirectCallBitForBitMeanThenRms)
{
    struct Case { const char* what; double code; HostMatrix matrix; };
    // Matrices are stored column by column, so the 3 by 3 case has the rows 0, -0, 5, then 3, 4,
    // 0, then -0, 0, 0, and the last row has every value skipped. A NaN code equals nothing, not
    // even the NaN cell. With code 7 the single row keeps 1, 2, 3 and -4.
    const Case cases[] = {
        {"code -999", -999.0, avrg()[kMatrix]},
        {"code 0 skips 0 and -0", 0.0, HostMatrix::reals(3, 3, {0.0, 3.0, -0.0, -0.0, 4.0, 0.0, 5.0, 0.0, 0.0})},
        {"code not a number skips nothing", kNaN, HostMatrix::reals(2, 2, {kNaN, 1.0, 2.0, 3.0})},
        {"one column", -999.0, HostMatrix::column({-2.0, -999.0, 3.0})},
        {"no column", -999.0, HostMatrix::reals(4, 0, {})},
        {"no row", -999.0, HostMatrix::reals(0, 5, {})},
        {"one row", 7.0, HostMatrix::reals(1, 6, {1, 7, 2, 7, 3, -4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs in = {HostMatrix::scalar(c.code), c.matrix};
        const HostCall host = classichost::call(kAvrg, in, 2);
        // One mean and one rms come out per row: the 4 by 0 matrix still gives two results of 4
        // values, the 0 by 5 matrix two results of 0 values.
        const int m = c.matrix.rows;
        std::vector<double> mean = unwritten(m), rms = unwritten(m);
        TOOLBOX_ROUTINE(c_AVRG)(m, c.matrix.cols, &c.code, c.matrix.real.data(), mean.data(), rms.data());
        expect_completed(host, {3, 4}, 2);
        ASSERT_EQ(host.results.size(), 2u);
        expect_result(host.results[0], m, 1, mean, "mean");
        expect_result(host.results[1], m, 1, rms, "rms");
        expect_real_inputs_unchanged(host, in);
    }
}

TEST(AvrgThroughHost, CodeNotOneByOneTakesTheWrongInputsPath)
{
    struct Case { const char* what; HostMatrix code; };
    // Only the code is varied, since the test above has matrices without rows and without columns
    // accepted.
    const Case cases[] = {
        {"code 1x2", HostMatrix::reals(1, 2, {-999, -999})},
        {"code 2x1", HostMatrix::column({-999, -999})},
        {"code 0x0", HostMatrix::reals(0, 0, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs in = {c.code, avrg()[kMatrix]};
        const HostCall r = classichost::call(kAvrg, in, 2);
        // Both results exist despite the refusal: their size comes from the 6 rows of the matrix,
        // which a wrong code does not change.
        expect_wrong_inputs(r, "c_AVRG", 3, {{6, 1}, {6, 1}});
        expect_real_inputs_unchanged(r, in);
    }
}

enum AregInput { kCoefficients, kLeads, kLevels };

// The caller states how many columns it expects. c_AREG is told n but not the width of the table,
// so cols must be the truncated lead time, raised to at least 1, plus one; a smaller value would
// let the routine write past the end of the buffer.
std::vector<double> areg_direct(const Inputs& in, int cols)
{
    const int n = in[kLevels].rows;
    // Widened before the product, so that rows times columns is not computed in int.
    std::vector<double> table = unwritten(static_cast<long>(n) * cols);
    TOOLBOX_ROUTINE(c_AREG)(n, in[kCoefficients].real.data(), in[kLeads].real.data(),
                            in[kLevels].real.data(), table.data());
    return table;
}

TEST(AregThroughHost, EqualsTheDirectCallWithLPlusOneColumns)
{
    struct Case { const char* what; HostMatrix leads; int n; int cols; };
    // The expected widths are written out rather than computed. The first column holds the series
    // itself and each lead time adds one, so 2.9 truncates to 2 and gives 3 columns, while -3 is
    // raised to 1 and gives 2.
    const Case cases[] = {
        {"L 3", HostMatrix::scalar(3.0), 40, 4},
        {"L 2.9 truncates", HostMatrix::scalar(2.9), 40, 3},
        {"L 0.5 is raised to 1", HostMatrix::scalar(0.5), 40, 2},
        {"L 0 is raised to 1", HostMatrix::scalar(0.0), 40, 2},
        {"L -3 is raised to 1", HostMatrix::scalar(-3.0), 40, 2},
        {"L 12", HostMatrix::scalar(12.0), 40, 13},
        {"first of a lead-time column", HostMatrix::column({2.0, 9.0, 5.0}), 40, 3},
        {"one value", HostMatrix::scalar(3.0), 1, 4},
        {"two values", HostMatrix::scalar(2.0), 2, 3},
        {"three values", HostMatrix::scalar(2.0), 3, 3},
        {"no value", HostMatrix::scalar(2.0), 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = areg(3.0, c.n);
        // A lead-time column is sized by its first value alone: 2, 9, 5 gives 3 columns, not 10.
        in[kLeads] = c.leads;
        const HostCall host = classichost::call(kAreg, in, 1);
        expect_completed(host, {4}, 1);
        ASSERT_EQ(host.results.size(), 1u);
        expect_result(host.results[0], c.n, c.cols, areg_direct(in, c.cols), "forecast");
        expect_real_inputs_unchanged(host, in);
    }
}

TEST(AregThroughHost, SeriesOfTwoHundredThousandValues)
{
    const int n = 200000;
    const Inputs in = areg(2.0, n);
    const HostCall host = classichost::call(kAreg, in, 1);
    expect_completed(host, {4}, 1);
    ASSERT_EQ(host.results.size(), 1u);
    const std::vector<double> direct = areg_direct(in, 3);
    expect_result(host.results[0], n, 3, direct, "forecast");
    // Rows beyond 100,001 are forecast like the others.
    EXPECT_EQ(host.results[0].real[150000], in[kLevels].real[150000]);
    // Index n + 150000 is row 150000 of the second column, the first forecast. It is checked apart
    // from the comparison, which would also pass if both calls left that row at zero.
    EXPECT_NE(host.results[0].real[n + 150000], 0.0);
}

TEST(AregThroughHost, LeadTimesThatGiveNoTableAreRefusedWithoutAnyVariable)
{
    struct Case { const char* what; HostMatrix leads; int n; };
    // The shapes are all right here; the lead time is what yields no size. A 0 by 1 column passes
    // the shape check but has no first value to read. With 1e9, both dimensions fit an int, but 3
    // rows by 1000000001 columns make 3000000003 cells, beyond INT_MAX.
    const Case cases[] = {
        {"L not a number", HostMatrix::scalar(kNaN), 40},
        {"L +inf", HostMatrix::scalar(kInf), 40},
        {"L -inf", HostMatrix::scalar(-kInf), 40},
        {"first of a lead-time column not a number", HostMatrix::column({kNaN, 2.0}), 40},
        {"empty lead-time column", HostMatrix::reals(0, 1, {}), 40},
        {"3 rows by 1e9 + 1 columns", HostMatrix::scalar(1e9), 3},
        {"40 rows by 1e300 columns", HostMatrix::scalar(1e300), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = areg(3.0, c.n);
        in[kLeads] = c.leads;
        const HostCall r = classichost::call(kAreg, in, 1);
        // Unlike the refusals of c_CORRIGE and c_AVRG, no variable is left, because the table's
        // width depends on the very value that is refused.
        expect_wrong_inputs(r, "c_AREG", 4, {});
        expect_real_inputs_unchanged(r, in);
    }
}

TEST(AregThroughHost, LargestTableThatPassesTheCheckMeetsTheHostsLimit)
{
    // 1 row by 2^31 - 1 columns fits the int range; with the cap on result
    // sizes raised above it, this host has no room.
    const ResultCapFromEnvironment raised("4294967296");
    // 1e300 is finite, so it is held to 2147483647 columns instead of being refused as infinity
    // is; a single row keeps the cell count at INT_MAX.
    Inputs in = areg(1e300, 1);
    const HostCall r = classichost::call(kAreg, in, 1);
    expect_refused_by_host(r, "c_AREG", "no room left in the stack for variable 4");
    EXPECT_TRUE(r.created_numbers.empty());
    // 2 rows: 2^31 - 2 cells still pass, 2^31 cells are the toolbox's own
    // refusal.
    in = areg(1073741822.0, 2);
    // Lead time 1073741822 gives 1073741823 columns, hence 2147483646 cells over 2 rows. One lead
    // time more gives 2147483648, one past INT_MAX.
    expect_refused_by_host(classichost::call(kAreg, in, 1), "c_AREG", "no room left");
    in = areg(1073741823.0, 2);
    // The raised cap of 4294967296 would let 2147483648 cells by, so this refusal can only come
    // from the int range.
    expect_wrong_inputs(classichost::call(kAreg, in, 1), "c_AREG", 4, {});
}

TEST(AregThroughHost, TablesOverTheCapOnResultSizesAreRefusedBeforeAnyVariable)
{
    // A one-value series takes any number of lead times the int range
    // holds: the cap (2^28 elements by default) refuses the table first.
    struct Case { double leads; int n; const char* message; };
    // Columns are the lead time plus one, so 268435456 asks for 268435457, one element over 2^28.
    // The sizes in the messages count 8 bytes per element: 1000000001 elements are 7.5 GiB.
    const Case cases[] = {
        {1e308, 1, "AREG: Wrong value for input argument #2: a result of 1-by-2147483647 (16.0 GiB)"},
        {1e9, 1, "AREG: Wrong value for input argument #2: a result of 1-by-1000000001 (7.5 GiB)"},
        {268435456.0, 1, "AREG: Wrong value for input argument #2: a result of 1-by-268435457"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leads);
        const Inputs in = areg(c.leads, c.n);
        expect_over_cap(classichost::call(kAreg, in, 1), c.message);
    }
    // At the cap the table is refused by the host (no room), not by the
    // toolbox; a cap set lower refuses a table the default lets by.
    expect_refused_by_host(classichost::call(kAreg, areg(268435455.0, 1), 1), "c_AREG", "no room left");
    // Created only after the checks of the default, since it stays in force until the end of the
    // test.
    const ResultCapFromEnvironment lowered("100");
    expect_over_cap(classichost::call(kAreg, areg(100.0, 1), 1),
                    "AREG: Wrong value for input argument #2: a result of 1-by-101 (0.0 GiB) is over the cap of "
                    "100 elements");
    // 99 lead times make 100 columns, equal to the cap, and the call completes: the cap is the
    // largest size allowed, not the first refused.
    const HostCall under = classichost::call(kAreg, areg(99.0, 1), 1);
    EXPECT_EQ(under.error, 0) << under.console;
}

TEST(AregThroughHost, TheCapInForceIsTheOneSetThenTheEnvironmentsThenTheDefault)
{
    // The setter returns the cap in force before the call, wherever it came from: 1000 from the
    // environment at first, then the 50 that was set.
    const auto set_cap = TOOLBOX_ROUTINE(orvalis_set_result_cap);
    const auto cap = TOOLBOX_ROUTINE(orvalis_result_cap);
    // The environment variable counts when it holds a positive whole number.
    struct Case { const char* text; long long cap; };
    // A text that does not count falls back to the default as a whole: "12x" is not read as 12,
    // and twenty nines, too large for a long long, are not clamped.
    const Case cases[] = {
        {"1000", 1000}, {"4294967296", 4294967296LL}, {"", ORVALIS_DEFAULT_RESULT_CAP},
        {"0", ORVALIS_DEFAULT_RESULT_CAP}, {"-5", ORVALIS_DEFAULT_RESULT_CAP}, {"12x", ORVALIS_DEFAULT_RESULT_CAP},
        {"1e6", ORVALIS_DEFAULT_RESULT_CAP}, {"99999999999999999999", ORVALIS_DEFAULT_RESULT_CAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // These cases need no cap to be set from code, because a set one would hide the
        // environment's.
        const ResultCapFromEnvironment environment(c.text);
        EXPECT_EQ(cap(), c.cap);
    }
    // A cap set takes precedence over the environment until set to 0.
    const ResultCapFromEnvironment environment("1000");
    EXPECT_EQ(set_cap(50), 1000);
    EXPECT_EQ(cap(), 50);
    expect_over_cap(classichost::call(kAreg, areg(50.0, 1), 1), "AREG: Wrong value for input argument #2: a result "
                                                                 "of 1-by-51 (0.0 GiB) is over the cap of 50 elements");
    // Setting 0 removes the cap of 50, which would otherwise stay in force for later tests in the
    // same process.
    EXPECT_EQ(set_cap(0), 50);
    EXPECT_EQ(cap(), 1000);
    // The call refused above, 51 columns against 50, now fits under the environment's 1000.
    EXPECT_EQ(classichost::call(kAreg, areg(50.0, 1), 1).error, 0);
}

TEST(AregThroughHost, EveryWrongShapeCreatesNoVariable)
{
    struct Case { const char* what; Edit edit; };
    // Coefficients must be exactly 3 by 1, so two and four values are refused alike, and so is a
    // row holding the right three values.
    const Case cases[] = {
        {"coefficients 1x3", [](Inputs& in) { std::swap(in[kCoefficients].rows, in[kCoefficients].cols); }},
        {"coefficients 2x1", [](Inputs& in) { in[kCoefficients] = HostMatrix::column({0.5, 0.3}); }},
        {"coefficients 4x1", [](Inputs& in) { in[kCoefficients] = HostMatrix::column({0.5, 0.3, 0.1, 0}); }},
        {"coefficients 0x0", [](Inputs& in) { in[kCoefficients] = HostMatrix::reals(0, 0, {}); }},
        {"lead times 1x2", [](Inputs& in) { in[kLeads] = HostMatrix::reals(1, 2, {3, 3}); }},
        {"lead times 0x0", [](Inputs& in) { in[kLeads] = HostMatrix::reals(0, 0, {}); }},
        {"series 20x2", [](Inputs& in) { in[kLevels].rows = 20; in[kLevels].cols = 2; }},
        {"series as a row", [](Inputs& in) { std::swap(in[kLevels].rows, in[kLevels].cols); }},
        // The shape check comes first: a lead time that is not a number
        // with a wrong shape still reads as a wrong shape.
        {"series as a row, L not a number", [](Inputs& in) {
             std::swap(in[kLevels].rows, in[kLevels].cols);
             in[kLeads] = HostMatrix::scalar(kNaN);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = areg();
        c.edit(in);
        const HostCall r = classichost::call(kAreg, in, 1);
        expect_wrong_inputs(r, "c_AREG", 4, {});
        expect_real_inputs_unchanged(r, in);
    }
}

} // namespace
