// The rain generator through the stand-in host against c_GENEPAR and
// c_GENEPLUIE called directly: the same table and series bit for bit, start
// date codes that are no date refused, and the shape checks.
#include "tests/gateway/function_calls.h"
#include "tests/gateway/host_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace host_checks;
using namespace function_calls;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");

// Start codes that decode to no date, or to none at all.
const double kBadStarts[] = {0.0,  -1.0, -200101010000.0, kNaN, kInf, -kInf, 200113010000.0,
                             200100010000.0, 200102300000.0, 200102290000.0, 190002290000.0,
                             200104310000.0, 200101320000.0, 1e30};

// The two inputs take variables 1 and 2, so the table is variable 3 in the checks below.
enum GeneparInput { kStart, kSeries };

std::vector<double> genepar_direct(const Inputs& in)
{
    // The table has 7 rows and 8 columns, hence 56 values. They start as NaN so that cells the
    // routine leaves alone match those of the host call.
    std::vector<double> table = unwritten(56);
    TOOLBOX_ROUTINE(c_GENEPAR)(in[kSeries].rows, in[kStart].real.data(), in[kSeries].real.data(),
                               table.data());
    return table;
}

TEST(GeneparThroughHost, EqualsTheDirectCallBitForBit)
{
    // The two gaps cover both forms of a missing day, a negative amount and a NaN.
    std::vector<double> with_gaps = daily_rain(900);
    with_gaps[10] = -1.0;
    with_gaps[400] = kNaN;
    struct Case { const char* what; double start; HostMatrix series; };
    // An empty series is accepted as 0x1 and completes, while the shape test below refuses 0x0.
    // What counts is the single column, not the number of values.
    const Case cases[] = {
        {"from 31 January", 200101310000.0, HostMatrix::column(daily_rain(1200))},
        {"from 28 February 2001", 200102280000.0, HostMatrix::column(daily_rain(800))},
        {"from 29 February 2004, time of day ignored", 200402291745.0, HostMatrix::column(daily_rain(800))},
        {"short series, markers completed", 200106010000.0, HostMatrix::column(daily_rain(120))},
        {"missing days", 200101010000.0, HostMatrix::column(with_gaps)},
        {"no positive value", 200101010000.0, HostMatrix::column(std::vector<double>(400, 0.0))},
        {"one value", 200101010000.0, HostMatrix::scalar(3.0)},
        {"no value", 200101010000.0, HostMatrix::reals(0, 1, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Inputs in = {HostMatrix::scalar(c.start), c.series};
        const HostCall host = classichost::call(kGenepar, in, 1);
        expect_completed(host, {3}, 1);
        ASSERT_EQ(host.results.size(), 1u);
        // The table is 7x8 whatever the length of the series, even for one value or none.
        expect_result(host.results[0], 7, 8, genepar_direct(in), "table");
        expect_real_inputs_unchanged(host, in);
    }
}

TEST(GeneparThroughHost, StartCodeThatIsNoDateTakesTheWrongInputsPath)
{
    // The codes read as year, month, day, hour and minute: 200113010000 asks for month 13 and
    // 200104310000 for 31 April. 29 February is refused in 2001 and also in 1900, a century year
    // not divisible by 400.
    for (double start : kBadStarts) {
        SCOPED_TRACE(testing::Message() << std::fixed << start);
        // The series has a valid shape, so the start code is the one reason for refusal.
        const Inputs in = genepar(start, 400);
        const HostCall r = classichost::call(kGenepar, in, 1);
        // The table was created before the check and stays as the host made it.
        expect_wrong_inputs(r, "c_GENEPAR", 3, {{7, 8}});
        expect_real_inputs_unchanged(r, in);
    }
}

TEST(GeneparThroughHost, EveryWrongShapeTakesTheWrongInputsPath)
{
    struct Case { const char* what; Edit edit; };
    // The 50x2 series and the row keep the 100 values of the valid input, so the shape alone gives
    // them away.
    const Case cases[] = {
        {"start 1x2", [](Inputs& in) { in[kStart] = HostMatrix::reals(1, 2, {200101010000.0, 1}); }},
        {"start 2x1", [](Inputs& in) { in[kStart] = HostMatrix::column({200101010000.0, 1}); }},
        {"start 0x0", [](Inputs& in) { in[kStart] = HostMatrix::reals(0, 0, {}); }},
        {"series 50x2", [](Inputs& in) { in[kSeries] = HostMatrix::reals(50, 2, daily_rain(100)); }},
        {"series as a row", [](Inputs& in) { std::swap(in[kSeries].rows, in[kSeries].cols); }},
        {"series 0x0", [](Inputs& in) { in[kSeries] = HostMatrix::reals(0, 0, {}); }},
        // A bad start code is not looked at when a shape is already wrong.
        {"series as a row, start 0", [](Inputs& in) {
             std::swap(in[kSeries].rows, in[kSeries].cols);
             in[kStart] = HostMatrix::scalar(0.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = genepar(200101010000.0, 100);
        c.edit(in);
        const HostCall r = classichost::call(kGenepar, in, 1);
        // The table has a fixed size, so the expected variable stays 7x8 even when the series is
        // malformed.
        expect_wrong_inputs(r, "c_GENEPAR", 3, {{7, 8}});
    }
}

// Four inputs come first, so the generated series is variable 5. The random numbers come as one
// row a day in two columns.
enum GenepluieInput { kFirstDay, kRandoms, kTable, kFirstAmount };

std::vector<double> genepluie_direct(const Inputs& in)
{
    // The number of days comes from the rows of the random numbers; no other input carries it.
    const int m = in[kRandoms].rows;
    std::vector<double> out = unwritten(m);
    TOOLBOX_ROUTINE(c_GENEPLUIE)(m, in[kFirstDay].real.data(), in[kRandoms].real.data(),
                                 in[kTable].real.data(), in[kFirstAmount].real.data(), out.data());
    return out;
}

TEST(GenepluieThroughHost, EqualsTheDirectCallBitForBit)
{
    const std::vector<double> table = parameter_table();
    // A cell of -9.999 can stop the generation, and the two calls would then agree on a run that
    // generated little or nothing.
    for (double cell : table) ASSERT_NE(cell, -9.999) << "the fixture table must generate";
    struct Case { const char* what; Edit edit; };
    // Table cells are stored column by column, so the index is 7 * (column - 1) + row - 1. Row 7,
    // column 8 gives 55, row 7, column 2 gives 13, and row 3, column 5 gives 30.
    const Case cases[] = {
        {"a year from 28 February 2001", [](Inputs&) {}},
        {"from 28 February 2004", [](Inputs& in) { in[kFirstDay] = HostMatrix::scalar(200402280000.0); }},
        {"first day wet", [](Inputs& in) { in[kFirstAmount] = HostMatrix::scalar(25.0); }},
        {"first amount negative", [](Inputs& in) { in[kFirstAmount] = HostMatrix::scalar(-3.0); }},
        {"first amount not a number", [](Inputs& in) { in[kFirstAmount] = HostMatrix::scalar(kNaN); }},
        {"one day", [](Inputs& in) { in[kRandoms] = HostMatrix::reals(1, 2, {0.3, 0.6}); }},
        {"no day", [](Inputs& in) { in[kRandoms] = HostMatrix::reals(0, 2, {}); }},
        {"marker in row 7, column 8 ignored", [](Inputs& in) { in[kTable].real[55] = -9.999; }},
        {"marker in row 7, column 2 stops", [](Inputs& in) { in[kTable].real[13] = -9.999; }},
        {"marker in row 3, column 5 stops", [](Inputs& in) { in[kTable].real[30] = -9.999; }},
        {"random numbers outside [0, 1]", [](Inputs& in) {
             std::vector<double>& u = in[kRandoms].real;
             // Stepping by 7 alternates even and odd indices, so index 0 gets -0.25, 7 gets 1.5
             // and 14 gets -0.25. Both sides of [0, 1] are covered.
             for (size_t i = 0; i < u.size(); i += 7) u[i] = i % 2 ? 1.5 : -0.25;
             u[u.size() - 3] = kNaN;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = genepluie(365);
        // The edit comes before both calls, so the host and the direct routine see the same data.
        c.edit(in);
        const HostCall host = classichost::call(kGenepluie, in, 1);
        expect_completed(host, {5}, 1);
        ASSERT_EQ(host.results.size(), 1u);
        // The expected length follows the edited random numbers, giving 1x1 for one day and 0x1
        // for none.
        expect_result(host.results[0], in[kRandoms].rows, 1, genepluie_direct(in), "rainfall");
        // Inputs are compared by their bits, so the cases that hold a NaN can pass; == would fail
        // on them.
        expect_real_inputs_unchanged(host, in);
    }
}

TEST(GenepluieThroughHost, StartCodeThatIsNoDateTakesTheWrongInputsPath)
{
    for (double start : kBadStarts) {
        SCOPED_TRACE(testing::Message() << std::fixed << start);
        const Inputs in = genepluie(30, start);
        const HostCall r = classichost::call(kGenepluie, in, 1);
        // The series is created before the start code is checked, so a 30x1 variable exists
        // although nothing is designated.
        expect_wrong_inputs(r, "c_GENEPLUIE", 5, {{30, 1}});
        expect_real_inputs_unchanged(r, in);
    }
}

TEST(GenepluieThroughHost, EveryWrongShapeTakesTheWrongInputsPath)
{
    struct Case { const char* what; Edit edit; };
    // The 8x7 and 56x1 tables keep all 56 values, so a check on the count alone would accept them.
    // The 7x7 and 7x9 tables are resized to 49 and 63 values to fit their dimensions.
    const Case cases[] = {
        {"start 1x2", [](Inputs& in) { in[kFirstDay] = HostMatrix::reals(1, 2, {200101010000.0, 1}); }},
        {"start 0x0", [](Inputs& in) { in[kFirstDay] = HostMatrix::reals(0, 0, {}); }},
        {"random numbers m x 1", [](Inputs& in) { in[kRandoms] = HostMatrix::column(uniforms(30, 3u)); }},
        {"random numbers m x 3", [](Inputs& in) { in[kRandoms] = HostMatrix::reals(30, 3, uniforms(90, 3u)); }},
        {"random numbers 2 x m", [](Inputs& in) { std::swap(in[kRandoms].rows, in[kRandoms].cols); }},
        {"table 8x7", [](Inputs& in) { std::swap(in[kTable].rows, in[kTable].cols); }},
        {"table 56x1", [](Inputs& in) { in[kTable].rows = 56; in[kTable].cols = 1; }},
        {"table 7x7", [](Inputs& in) { in[kTable].cols = 7; in[kTable].real.resize(49); }},
        {"table 7x9", [](Inputs& in) { in[kTable].cols = 9; in[kTable].real.resize(63, 0.5); }},
        {"first amount 1x2", [](Inputs& in) { in[kFirstAmount] = HostMatrix::reals(1, 2, {0, 0}); }},
        {"first amount 0x0", [](Inputs& in) { in[kFirstAmount] = HostMatrix::reals(0, 0, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Inputs in = genepluie(30);
        c.edit(in);
        const HostCall r = classichost::call(kGenepluie, in, 1);
        // The series is sized from the rows of the random numbers.
        expect_wrong_inputs(r, "c_GENEPLUIE", 5, {{in[kRandoms].rows, 1}});
        expect_real_inputs_unchanged(r, in);
    }
}

} // namespace
