// The call plan every surface runs: the counts a call may give, the shape
// an input given either way takes, the checks of values by strictness, the
// shapes results take, and the wording of its refusals in Scilab's and
// Python's terms.
#include "catalog/call_plan.h"
#include "catalog/catalog.h"
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using orvalis::Arg;
using orvalis::FunctionDescription;
using orvalis::Refusal;

// Looks a function up by name for the tests below, which read it by reference. An unknown name
// throws instead of returning null, so a misspelt name fails the test that used it with the name
// in the message, and no caller has to check a pointer.
const FunctionDescription& described(const char* name)
{
    const FunctionDescription* f = orvalis::function_by_name(name);
    if (f == nullptr) throw std::runtime_error(std::string("no description of ") + name);
    return *f;
}

// The first text takes the place of {pi} in an expectation, the second ends a refusal over the
// cap. The tests word the same refusal with both to show that nothing of the host's language is
// fixed in the catalog.
const orvalis::ToolboxWording kScilab{"%pi", "raise it in Scilab"};
const orvalis::ToolboxWording kPython{"math.pi", "raise it in Python"};

// Runs check_counts on the counts alone, with no values. An input with a default widens the
// accepted range downwards: GR4J takes 4 or 5 inputs, while AREG, with nothing to leave out, takes
// exactly 3.
TEST(CallPlan, TrailingInputsWithADefaultMayBeLeftOut)
{
    struct Case { const char* name; int nin, nout; const char* refusal; };
    const Case cases[] = {
        {"GR4J", 5, 5, ""},
        {"GR4J", 4, 1, ""},
        {"GR4J", 3, 1, "GR4J: Wrong number of input arguments: 4 to 5 expected."},
        {"GR4J", 4, 6, "GR4J: Wrong number of output arguments: 1 to 5 expected."},
        {"GR2M", 4, 1, ""},
        {"ETP", 4, 1, ""},
        {"ETP", 6, 1, "ETP: Wrong number of input arguments: 4 to 5 expected."},
        {"AREG", 2, 1, "AREG: Wrong number of input arguments: 3 expected."},
        {"PROPAG", 3, 2, ""},
        {"PROPAG", 3, 3, "PROPAG: Wrong number of output arguments: 1 to 2 expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.nin) + " in, " + std::to_string(c.nout) + " out");
        // An accepted call is worded as an empty text, so one comparison serves both the calls
        // that pass and those refused.
        EXPECT_EQ(orvalis::worded_refusal(orvalis::check_counts(described(c.name), c.nin, c.nout), kScilab),
                  c.refusal);
    }
    // The defaults themselves: the fill fractions 0.6 and 0.7, ETP's start 0.
    const orvalis::InputDescription& fill = described("GR4J").inputs[4];
    // Ends the test when the count differs, so that the reads of default_values below stay within
    // the values described.
    ASSERT_EQ(fill.default_count, 2);
    EXPECT_EQ(fill.default_values[0], 0.6);
    EXPECT_EQ(fill.default_values[1], 0.7);
    EXPECT_TRUE(fill.written);
    EXPECT_EQ(described("GR2M").inputs[4].default_count, 2);
    const orvalis::InputDescription& start = described("ETP").inputs[4];
    ASSERT_EQ(start.default_count, 1);
    EXPECT_EQ(start.default_values[0], 0.0);
}

// Follows a shape both ways. A rainfall row of 1-by-5 is described as 5-by-1 for the routine, and
// the 5-by-1 result is then shown as 1-by-5 again. CONVDATE's 2-by-3 input becomes 6-by-1 and its
// result goes back to 2-by-3.
TEST(CallPlan, VectorsGivenEitherWayAndResultsInTheMainSeriesShape)
{
    // Input shapes as given, as described; then the shape result 0 takes
    // when the main series was given in that shape.
    struct Case { const char* name; int input, given_rows, given_cols, rows, cols, result_rows, result_cols, shown_rows, shown_cols; };
    const Case cases[] = {
        {"GR4J", 2, 1, 5, 5, 1, 5, 1, 1, 5},   // a rainfall row: read as a column, results rows
        {"GR4J", 2, 5, 1, 5, 1, 5, 1, 5, 1},
        {"GR4J", 2, 1, 1, 1, 1, 1, 1, 1, 1},   // one value stays 1-by-1
        {"GR4J", 1, 1, 4, 4, 1, 5, 1, 5, 1},   // parameters as a row; the main series is another input
        {"PROPAG", 2, 1, 3, 3, 1, 3, 1, 1, 3},
        {"CORRIGE", 0, 1, 7, 7, 1, 7, 1, 1, 7},
        {"CONVDATE", 1, 2, 3, 6, 1, 6, 1, 2, 3}, // element-wise: every element, results in its shape
        {"AVRG", 1, 1, 4, 1, 4, 1, 1, 1, 1},   // a matrix taken as given, no main series
        {"GR4J", 0, 2, 3, 2, 3, 5, 1, 5, 1},   // a matrix where one value is asked: left to the shape check
    };
    for (const Case& c : cases) {
        // Inputs are counted from 0 in the table and from 1 in messages, hence the + 1.
        SCOPED_TRACE(std::string(c.name) + " input " + std::to_string(c.input + 1) + " given " +
                     std::to_string(c.given_rows) + "-by-" + std::to_string(c.given_cols));
        const FunctionDescription& f = described(c.name);
        int rows = 0, cols = 0;
        orvalis::described_shape(f, c.input, c.given_rows, c.given_cols, &rows, &cols);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(cols, c.cols);
        int shown_rows = 0, shown_cols = 0;
        // When the case's input is not the main series, its shape must not steer the result. The
        // main series is then passed as a column of result_rows, so GR4J's parameters given as
        // 1-by-4 still leave a 5-by-1 result as it is.
        const bool main = c.input == f.main_series;
        orvalis::shown_shape(f, 0, c.result_rows, c.result_cols, main ? c.given_rows : c.result_rows,
                             main ? c.given_cols : 1, &shown_rows, &shown_cols);
        EXPECT_EQ(shown_rows, c.shown_rows);
        EXPECT_EQ(shown_cols, c.shown_cols);
    }
}

// Passes one row count and one column count for each of GR4J's five inputs. Where two inputs are
// wrong, the earlier is named: with input 1 as 1-by-2 and the flows one short, the refusal is
// about input 1. A shape of -1 by -1 is refused as not being a vector.
TEST(CallPlan, ShapeRefusalsNameTheFirstInputAndTheShapeAsked)
{
    const FunctionDescription& f = described("GR4J");
    struct Case { std::vector<int> rows, cols; const char* refusal; };
    const Case cases[] = {
        {{1, 4, 10, 10, 2}, {1, 1, 1, 1, 1}, ""},
        {{1, 3, 10, 10, 2}, {1, 1, 1, 1, 1}, "GR4J: Wrong size for input argument #2: A vector of 4 elements expected."},
        // Series of different lengths: the shorter one is blamed, with both lengths.
        {{1, 4, 10, 9, 2}, {1, 1, 1, 1, 1},
         "GR4J: Wrong size for input argument #4: A vector of 10 elements expected, as long as input argument #3; it has 9."},
        {{1, 4, 9, 10, 2}, {1, 1, 1, 1, 1},
         "GR4J: Wrong size for input argument #3: A vector of 10 elements expected, as long as input argument #4; it has 9."},
        {{1, 4, 10, 10, 2}, {1, 1, 1, 2, 1}, "GR4J: Wrong size for input argument #4: A vector of 10 elements expected."},
        {{1, 4, 10, 9, 2}, {2, 1, 1, 1, 1}, "GR4J: Wrong size for input argument #1: A 1-by-1 matrix expected."},
        {{1, 4, -1, 10, 2}, {1, 1, -1, 1, 1}, "GR4J: Wrong size for input argument #3: A vector expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const Refusal refused = orvalis::check_shapes(f, c.rows.data(), c.cols.data());
        EXPECT_EQ(orvalis::worded_refusal(refused, kScilab), c.refusal);
        // What was given travels with the refusal.
        if (refused) {
            // The argument of a refusal counts from 1 and the vectors from 0. The test on refused
            // keeps accepted calls, which name no input, out of this indexing.
            EXPECT_EQ(refused.rows, c.rows[refused.argument - 1]);
            EXPECT_EQ(refused.cols, c.cols[refused.argument - 1]);
        }
    }
}

// Mode 13 is outside the four codes PROPAG takes. The description level lets it through and the
// strict level refuses it, whereas a lag that is not a number is refused at both.
TEST(CallPlan, StrictChecksAreLeftToTheRoutineOnlyOnTheClassicGateway)
{
    double mode = 13.0, lag[2] = {1.0, 2.0}, inflow[3] = {1.0, 2.0, 3.0};
    // These hold pointers to the locals above, so the later changes to lag and mode are seen by
    // the next check without building the array again.
    const Arg propag[] = {{&mode, 1, 1}, {lag, 2, 1}, {inflow, 3, 1}};
    const FunctionDescription& f = described("PROPAG");
    EXPECT_FALSE(orvalis::check_values(f, propag, orvalis::Strictness::description));
    const Refusal strict = orvalis::check_values(f, propag, orvalis::Strictness::strict);
    EXPECT_EQ(orvalis::worded_refusal(strict, kScilab),
              "PROPAG: Wrong value for input argument #1: A mode code of 11, 12, 21 or 22 expected.");
    // A check of the description itself holds on every surface.
    lag[1] = std::nan("");
    // A valid mode leaves the NaN as the one value to refuse, so that the strict check must name
    // input 2 as well.
    mode = 11.0;
    for (auto strictness : {orvalis::Strictness::description, orvalis::Strictness::strict})
        EXPECT_EQ(orvalis::check_values(f, propag, strictness).argument, 2);
}

TEST(CallPlan, PiIsWordedInTheHostsLanguage)
{
    double nval = 5.0, step = 24.0, lat = 46.2, start = 0.0;
    std::vector<double> temps(12, 10.0);
    const Arg etp[] = {{&nval, 1, 1}, {&step, 1, 1}, {&lat, 1, 1}, {temps.data(), 12, 1}, {&start, 1, 1}};
    const Refusal refused = orvalis::check_values(described("ETP"), etp);
    // The wordings below make sense for a refused value alone, so another kind of refusal ends the
    // test here.
    ASSERT_EQ(refused.kind, Refusal::input_value);
    EXPECT_EQ(refused.argument, 3);
    EXPECT_EQ(orvalis::worded_refusal(refused, kScilab),
              "ETP: Wrong value for input argument #3: A latitude in radians from -%pi/2 to %pi/2 expected "
              "(degrees times %pi/180).");
    EXPECT_EQ(orvalis::worded_refusal(refused, kPython),
              "ETP: Wrong value for input argument #3: A latitude in radians from -math.pi/2 to math.pi/2 expected "
              "(degrees times math.pi/180).");
    // A text without the placeholder comes back unchanged, and two placeholders side by side are
    // both replaced.
    EXPECT_EQ(orvalis::worded_expectation("no constant", "pi"), "no constant");
    EXPECT_EQ(orvalis::worded_expectation("{pi}{pi}/2", "pi"), "pipi/2");
}

// Series of 11 values exceed a cap of 10 elements by one. At 8 bytes a value that is 88 bytes,
// which is why both sizes are worded as 0.0 GiB.
TEST(CallPlan, OverTheCapNamesTheArrayAndHowToRaiseTheCap)
{
    orvalis_set_result_cap(10);
    const FunctionDescription& f = described("GR4J");
    const int rows[] = {1, 4, 11, 11, 2}, cols[] = {1, 1, 1, 1, 1};
    const std::string result = orvalis::worded_refusal(orvalis::shape_sized_results_within_cap(f, rows, cols), kPython);
    // The input is given as 2, counted from 0, and worded as #3.
    const std::string copy = orvalis::worded_refusal(orvalis::copy_within_cap(f, 2, 11, 1), kScilab);
    // The cap outlives the call that sets it, so both texts are built while it is 10 and it is put
    // back before the expectations. Otherwise the tests that follow in the same process would run
    // under the small cap.
    orvalis_set_result_cap(0);
    EXPECT_EQ(result, "GR4J: Wrong value for input argument #3: a result of 11-by-1 (0.0 GiB) is over the cap of 10 "
                      "elements (0.0 GiB) per array; raise it in Python.");
    EXPECT_EQ(copy, "GR4J: Wrong value for input argument #3: a copy of the input of 11-by-1 (0.0 GiB) is over the "
                    "cap of 10 elements (0.0 GiB) per array; raise it in Scilab.");
}

} // namespace
