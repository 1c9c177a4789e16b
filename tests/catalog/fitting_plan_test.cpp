// The call plan of the functions for fitting and judging the models: the
// counts each surface's description takes, the refusals of sizes and
// values (which input, in which words, in which order), the values a call
// leaves to their defaults, and the refusals of the routines' statuses.
#include "catalog/call_plan.h"
#include "catalog/fitting_plan.h"
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using orvalis::FittingCall;
using orvalis::FittingInput;
using orvalis::FunctionDescription;
using orvalis::Refusal;

const orvalis::ToolboxWording kWording{"%pi", "raise it in Scilab"};

// Inputs as a surface fetches them: values are kept by the test's storage.
struct Inputs {
    // The values pointers in this vector point into storage, so the two must live and move
    // together. Returning an Inputs from a function keeps the pointers good, because moving a
    // vector hands over its buffer; a copy would still point into the storage of the object it was
    // made from.
    std::vector<FittingInput> in;
    std::vector<std::vector<double>> storage;

    // Each slot starts as a default FittingInput, which is how an input left out looks to the
    // plan. The helpers below need to fill just the slots a test is about.
    explicit Inputs(std::size_t n) : in(n), storage(n) {}

    // Replaces whatever the slot held. The values go into storage before their address is taken,
    // and the slot is reset first so that no texts or flags of an earlier filling remain. An empty
    // list still counts as given, with a count of 0. Returning the object lets calls be chained.
    Inputs& vector(int k, std::vector<double> values)
    {
        storage[k] = std::move(values);
        FittingInput& x = in[k];
        x = FittingInput{};
        x.given = true;
        x.count = storage[k].size();
        x.vector = true;
        // A single value is both a vector and a scalar, which is what lets scalar() go through
        // here.
        x.scalar = x.count == 1;
        x.values = storage[k].data();
        return *this;
    }
    Inputs& scalar(int k, double value) { return vector(k, {value}); }
    // A matrix of rows by cols (not a vector when both exceed 1).
    Inputs& matrix(int k, int rows, int cols)
    {
        // Filled as a vector of ones, then the two shape flags are set again from the dimensions,
        // since vector() would mark it as a vector. A 2-by-2 matrix ends with a count of 4 and
        // both flags false.
        vector(k, std::vector<double>(static_cast<std::size_t>(rows * cols), 1.0));
        in[k].vector = rows == 1 || cols == 1;
        in[k].scalar = rows == 1 && cols == 1;
        return *this;
    }
    // Resetting the slot drops its pointer to numbers, so a slot holds either texts or values. An
    // empty list is still a given input, which differs from left_out(): the case with no model
    // name rests on this.
    Inputs& texts(int k, std::vector<std::string> texts)
    {
        in[k] = FittingInput{};
        in[k].given = true;
        in[k].texts = std::move(texts);
        return *this;
    }
    Inputs& text(int k, const std::string& text) { return texts(k, {text}); }
    // Puts the slot back to its default state. The numbers may stay in storage, but nothing points
    // to them any more.
    Inputs& left_out(int k)
    {
        in[k] = FittingInput{};
        return *this;
    }
};

std::vector<double> series(int n, double value)
{
    return std::vector<double>(static_cast<std::size_t>(n), value);
}

// The smallest valid call of CRITERIA: two series of 3 values, with the names, the transform and
// the warm-up left out. The length of 3 is what the refusals of lengths and warm-ups quote.
Inputs criteria_call()
{
    Inputs i(5);
    i.vector(0, {1.0, 2.0, 3.0}).vector(1, {1.0, 2.0, 2.5});
    return i;
}

// Taken from the description, so that a call built with it has a slot for each input the plan
// reads.
const std::size_t kSearchInputs = static_cast<std::size_t>(orvalis::CALIBRATE_search_function.n_inputs);

// Fills the five inputs without a default and leaves the rest out. The 400 steps matter: the
// default warm-up takes 365 of them, which leaves 35 to calibrate on, while a series of 365 would
// be refused. The name is in lower case, so each valid call also shows that case is ignored.
Inputs calibrate_call(std::size_t n_inputs, int steps = 400)
{
    Inputs i(n_inputs);
    i.text(0, "gr4j").scalar(1, 24.0).vector(2, series(steps, 1.0)).vector(3, series(steps, 2.0));
    i.vector(4, series(steps, 0.5));
    return i;
}

// The number of parameters fits the call to a model, 4 for GR4J and 2 for GR2M; the rest is
// shared. The start, the fifth input, is left out.
Inputs state_call(int parameters)
{
    Inputs i(5);
    i.scalar(0, 24.0).vector(1, series(parameters, 100.0)).vector(2, {1.0, 2.0}).vector(3, {0.5, 0.5});
    return i;
}

// Plans a call and returns its refusal as worded text, empty when the call is accepted. A caller
// that wants the values read passes its own call; otherwise they go to a local one and are
// dropped.
std::string planned(const FunctionDescription& f, const Inputs& inputs, FittingCall* call = nullptr)
{
    FittingCall ignored;
    return orvalis::worded_refusal(orvalis::plan_fitting_call(f, inputs.in.data(), call ? call : &ignored),
                                   kWording);
}

// Two descriptions share the name CALIBRATE but not their counts: 10 inputs are too many for the
// toolbox's, which stops at 9, while the search surface accepts 13. The refusals quote the range
// of the description passed, not of the name.
TEST(FittingPlan, EachSurfaceTakesItsOwnCounts)
{
    struct Case { const FunctionDescription* f; int nin, nout; const char* refusal; };
    const Case cases[] = {
        {&orvalis::CRITERIA_function, 2, 3, ""},
        {&orvalis::CRITERIA_function, 1, 1, "CRITERIA: Wrong number of input arguments: 2 to 5 expected."},
        {&orvalis::CRITERIA_function, 2, 4, "CRITERIA: Wrong number of output arguments: 1 to 3 expected."},
        {&orvalis::CALIBRATE_function, 5, 4, ""},
        {&orvalis::CALIBRATE_function, 10, 1, "CALIBRATE: Wrong number of input arguments: 5 to 9 expected."},
        {&orvalis::CALIBRATE_search_function, 13, 1, ""},
        {&orvalis::GR4JSTATE_function, 4, 6, ""},
        {&orvalis::GR2MSTATE_function, 3, 1, "GR2MSTATE: Wrong number of input arguments: 4 to 5 expected."},
        {&orvalis::GR4JSTATE_function, 5, 7, "GR4JSTATE: Wrong number of output arguments: 1 to 6 expected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.f->name) + " " + std::to_string(c.nin) + " in, " + std::to_string(c.nout));
        EXPECT_EQ(orvalis::worded_refusal(orvalis::check_counts(*c.f, c.nin, c.nout), kWording), c.refusal);
    }
}

// The wording comes from the description alone, since wrong_type is given an input's index and not
// what was passed. The index counts from 0, so 7 is worded as #8.
TEST(FittingPlan, TypesAreWordedByWhatTheInputHolds)
{
    struct Case { const FunctionDescription* f; int k; const char* refusal; };
    const Case cases[] = {
        {&orvalis::CRITERIA_function, 0, "CRITERIA: Wrong type for input argument #1: A real matrix expected."},
        {&orvalis::CRITERIA_function, 2, "CRITERIA: Wrong type for input argument #3: A matrix of strings expected."},
        {&orvalis::CALIBRATE_function, 0, "CALIBRATE: Wrong type for input argument #1: A string expected."},
        {&orvalis::CALIBRATE_function, 7, "CALIBRATE: Wrong type for input argument #8: A string expected."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orvalis::worded_refusal(orvalis::wrong_type(*c.f, c.k), kWording), c.refusal);
}

// One way of spoiling a valid call, with the refusal it must bring.
struct RefusalCase {
    const char* what;
    // Changes the call in place. It gets a fresh valid call, so it states just what differs from
    // one.
    std::function<void(Inputs&)> change;
    // Counted from 1, as in the wording, while the slots that change writes to are counted from 0.
    // For a refusal about several inputs it is the first of them.
    int argument;
    const char* refusal;
};

// Checks that the valid call passes, then applies one change at a time to it and compares both the
// input named and the full text.
void expect_refusals(const FunctionDescription& f, const std::function<Inputs()>& valid,
                     const std::vector<RefusalCase>& cases)
{
    // Without this a case could pass for the wrong reason, its refusal coming from the valid call
    // and not from the change. A failure returns from this helper, not from the test that called
    // it.
    ASSERT_EQ(planned(f, valid()), "") << "the valid call of " << f.name;
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so that one change does not carry over into the next.
        Inputs inputs = valid();
        c.change(inputs);
        FittingCall call;
        // Called directly and not through planned(), because the argument number is compared as
        // well as the text.
        const Refusal r = orvalis::plan_fitting_call(f, inputs.in.data(), &call);
        EXPECT_EQ(r.argument, c.argument);
        EXPECT_EQ(orvalis::worded_refusal(r, kWording), c.refusal);
    }
}

// The warm-up of CRITERIA may reach the length of the series: with 3 values, 0 to 3 is accepted
// and 4 refused. A calibration stops one short of that, at 399 for 400 steps.
TEST(FittingPlan, CriteriaRefusals)
{
    const double nan = std::nan("");
    expect_refusals(
        orvalis::CRITERIA_function, criteria_call,
        {
            {"simulated flows not a vector", [](Inputs& i) { i.matrix(0, 2, 2); }, 1,
             "CRITERIA: Wrong size for input argument #1: A vector expected."},
            {"observed flows of another length",
             [](Inputs& i) {
                 // Two values against the three of input 1. The refusal falls on the observed
                 // flows and quotes both lengths.
                 i.vector(1, {1.0, 2.0});
             },
             2,
             "CRITERIA: Wrong size for input argument #2: A vector of 3 elements expected, as long as input argument "
             "#1; it has 2."},
            {"names not a matrix",
             [](Inputs& i) {
                 // The flag must be cleared after texts(), which resets the whole slot.
                 i.texts(2, {"NSE"});
                 i.in[2].two_dimensional = false;
             },
             3, "CRITERIA: Wrong size for input argument #3: A matrix of strings expected."},
            {"an unknown criterion among known ones",
             [](Inputs& i) {
                 // The lower-case name is a known one, so it is R2 that is refused; one unknown
                 // name refuses the input as a whole.
                 i.texts(2, {"nse", "R2"});
             },
             3,
             "CRITERIA: Wrong value for input argument #3: Must be in the set {\"NSE\", \"KGE\", \"KGE2\", \"RMSE\", "
             "\"BIAS\"}."},
            {"two transforms",
             [](Inputs& i) {
                 // Both names are known, so it is their number that is refused: a pair is written
                 // as one string, such as sqrt+log.
                 i.texts(3, {"log", "sqrt"});
             },
             4, "CRITERIA: Wrong size for input argument #4: A single string expected."},
            {"an unknown transform", [](Inputs& i) { i.text(3, "cube"); }, 4,
             "CRITERIA: Wrong value for input argument #4: Must be in the set {\"none\", \"sqrt\", \"log\", \"inv\", "
             "\"none+sqrt\", \"none+log\", \"none+inv\", \"sqrt+log\", \"sqrt+inv\", \"log+inv\"}."},
            {"a warm-up of two values",
             [](Inputs& i) {
                 // Two values are a matter of size and are refused as such, before their range is
                 // looked at.
                 i.vector(4, {1.0, 2.0});
             },
             5, "CRITERIA: Wrong size for input argument #5: A 1-by-1 matrix expected."},
            {"a warm-up past the series", [](Inputs& i) { i.scalar(4, 4.0); }, 5,
             "CRITERIA: Wrong value for input argument #5: An integer from 0 to 3 expected."},
            {"a warm-up that is not a number", [nan](Inputs& i) { i.scalar(4, nan); }, 5,
             "CRITERIA: Wrong value for input argument #5: An integer from 0 to 3 expected."},
            // Every size is checked before any value.
            {"a bad name and a bad size",
             [](Inputs& i) {
                 // Taken in the order of the inputs the transform, #4, would be named first. The
                 // refusal names #5 because its size is wrong.
                 i.text(3, "cube").vector(4, {1.0, 2.0});
             },
             5, "CRITERIA: Wrong size for input argument #5: A 1-by-1 matrix expected."},
        });
}

// Goes through both descriptions of CALIBRATE. They differ in more than their counts: the models
// with the snow routine are listed in the search surface's refusal and not in the toolbox's, so
// the same unknown name is worded differently by each.
TEST(FittingPlan, CalibrateRefusals)
{
    const double nan = std::nan("");
    // Nine slots, the most the toolbox's CALIBRATE takes, so that the cases can fill its last
    // input, the fill fractions.
    const auto toolbox = [] { return calibrate_call(9); };
    expect_refusals(orvalis::CALIBRATE_function, toolbox, {
        {"no model name", [](Inputs& i) { i.texts(0, {}); }, 1,
         "CALIBRATE: Wrong size for input argument #1: A single string expected."},
        {"an unknown model", [](Inputs& i) { i.text(0, "GR7J"); }, 1,
         "CALIBRATE: Wrong value for input argument #1: Must be in the set {\"GR4J\", \"GR2M\", \"GR5J\", "
         "\"GR6J\", \"GR1A\"}."},
        {"an empty rainfall series", [](Inputs& i) { i.vector(2, {}).vector(3, {}).vector(4, {}); }, 3,
         "CALIBRATE: Wrong size for input argument #3: A non-empty vector expected."},
        {"observed flows of another length", [](Inputs& i) { i.vector(4, series(399, 1.0)); }, 5,
         "CALIBRATE: Wrong size for input argument #5: A vector of 400 elements expected, as long as input argument #3; it has 399."},
        {"a step not dividing the day", [](Inputs& i) { i.scalar(1, 5.0); }, 2,
         "CALIBRATE: Wrong value for input argument #2: A positive number of hours expected, dividing the day "
         "when below 24."},
        {"a warm-up of the whole series", [](Inputs& i) { i.scalar(5, 400.0); }, 6,
         "CALIBRATE: Wrong value for input argument #6: An integer from 0 to 399 expected."},
        {"no warm-up and a series of a year", [](Inputs& i) {
             // All three series are shortened together, so that their lengths agree and the one
             // thing left to refuse is the total. With the warm-up left out, its default of 365
             // steps would use up the whole series. The refusal covers inputs 3 to 5 and carries 3
             // as its argument.
             i.vector(2, series(365, 1.0)).vector(3, series(365, 1.0)).vector(4, series(365, 1.0)); }, 3,
         "CALIBRATE: Wrong size for input arguments #3 to #5: More than 365 steps expected (the default warm-up "
         "of one year), or give the warm-up as input argument #6."},
        {"a criterion that only judges", [](Inputs& i) { i.text(6, "bias"); }, 7,
         "CALIBRATE: Wrong value for input argument #7: Must be in the set {\"NSE\", \"KGE\", \"KGE2\", "
         "\"RMSE\"}."},
        {"three fill fractions", [](Inputs& i) { i.vector(8, {0.1, 0.2, 0.3}); }, 9,
         "CALIBRATE: Wrong size for input argument #9: A vector of 2 elements expected."},
        {"a fill fraction that is not a number", [nan](Inputs& i) { i.vector(8, {0.5, nan}); }, 9,
         "CALIBRATE: Wrong value for input argument #9: Fill fractions that are numbers expected."},
    });
    // The remaining cases need the inputs the toolbox does not have: the seed, the number of runs,
    // the bounds and the snow routine's. The seed cases sit on both edges of its range: -1 is just
    // below 0, and 2^64, which a double holds exactly, is the first whole number too large for 64
    // bits.
    const auto search = [] { return calibrate_call(kSearchInputs); };
    expect_refusals(
        orvalis::CALIBRATE_search_function, search,
        {
            {"a negative seed", [](Inputs& i) { i.scalar(9, -1.0); }, 10,
             "CALIBRATE: Wrong value for input argument #10: A whole number from 0 below 2^64 expected."},
            {"a seed of 2^64", [](Inputs& i) { i.scalar(9, 18446744073709551616.0); }, 10,
             "CALIBRATE: Wrong value for input argument #10: A whole number from 0 below 2^64 expected."},
            {"a fraction of a run", [](Inputs& i) { i.scalar(10, 1.5); }, 11,
             "CALIBRATE: Wrong value for input argument #11: An integer from 0 to 2147483647 expected."},
            {"bounds of another model",
             [](Inputs& i) {
                 // GR4J has 4 parameters, so bounds of 2 values are refused; the case after it
                 // shows the reverse, 4 values for GR2M.
                 i.vector(11, {1.0, 2.0});
             },
             12, "CALIBRATE: Wrong size for input argument #12: A vector of 4 elements expected."},
            {"bounds of GR2M", [](Inputs& i) { i.text(0, "GR2M").scalar(1, 720.0).vector(12, series(4, 1.0)); }, 13,
             "CALIBRATE: Wrong size for input argument #13: A vector of 2 elements expected."},
            // The bounds are sized by the model: checked after its name, before
            // the other values.
            {"an unknown model and bad bounds", [](Inputs& i) { i.text(0, "GR7J").vector(11, {1.0}); }, 1,
             "CALIBRATE: Wrong value for input argument #1: Must be in the set {\"GR4J\", \"GR2M\", \"GR5J\", "
             "\"GR6J\", \"GR1A\", \"GR4J+SNOW\", \"GR5J+SNOW\", \"GR6J+SNOW\"}."},
            {"a bad step and bad bounds", [](Inputs& i) { i.scalar(1, -1.0).vector(11, {1.0}); }, 12,
             "CALIBRATE: Wrong size for input argument #12: A vector of 4 elements expected."},
            // The snow routine's gradient and lapse rate: finite numbers, for
            // the models it feeds alone.
            {"a gradient that is not finite",
             [](Inputs& i) {
                 // The temperature, the layers and the reference elevation must be given and valid
                 // for this model, or one of them would be refused first. They leave the gradient
                 // as the one wrong input.
                 i.text(0, "gr4j+snow").vector(13, series(400, 1.0)).vector(14, {800.0, 1800.0}).scalar(15, 1200.0);
                 i.scalar(16, std::numeric_limits<double>::infinity());
             },
             17, "CALIBRATE: Wrong value for input argument #17: A finite precipitation gradient expected (per metre)."},
            {"a lapse rate that is NaN",
             [nan](Inputs& i) {
                 // The same valid snow inputs as in the case before, with the gradient left out,
                 // so that the NaN in the lapse rate is what gets refused.
                 i.text(0, "gr4j+snow").vector(13, series(400, 1.0)).vector(14, {800.0, 1800.0}).scalar(15, 1200.0);
                 i.scalar(17, nan);
             },
             18, "CALIBRATE: Wrong value for input argument #18: A finite lapse rate expected (degrees C per metre)."},
            {"a lapse rate for GR4J", [](Inputs& i) { i.scalar(17, -0.008); }, 18,
             "CALIBRATE: Wrong value for input argument #18: None expected: GR4J has no snow routine (GR4J+SNOW has)."},
        });
}

// REPORT's run of a model fed by the snow routine: the temperature, the
// layers and the reference elevation after the dates, needed by that model
// alone, its parameters with C1 and C2.
TEST(FittingPlan, ReportOfASnowModel)
{
    // A full valid call with 11 slots filled. The six parameters are GR4J's four followed by two
    // for the snow routine, and the temperature has the 400 values of the other series. A single
    // value in the slot for the dates is accepted with series of that length.
    const auto snow = [] {
        Inputs i(static_cast<std::size_t>(orvalis::REPORT_snow_function.n_inputs));
        i.text(0, "page.html").text(1, "gr4j+snow").scalar(2, 24.0).vector(3, {350.0, -0.5, 90.0, 1.7, 0.4, 3.5});
        i.vector(4, series(400, 1.0)).vector(5, series(400, 2.0)).vector(6, series(400, 0.5)).scalar(7, 200101010000.0);
        i.vector(8, series(400, -2.0)).vector(9, {800.0, 1800.0}).scalar(10, 1200.0);
        return i;
    };
    FittingCall call;
    // The valid call is planned here as well as in expect_refusals, because the helper does not
    // hand back what was read. A refusal ends the test before the model pointer is followed.
    ASSERT_EQ(planned(orvalis::REPORT_snow_function, snow(), &call), "");
    EXPECT_EQ(call.model->code, ORVALIS_MODEL_GR4J_SNOW);
    // The last case gives GR4J its own four parameters and leaves the temperature out, but keeps
    // the layers and the reference elevation. The first snow input still given is then #10, and
    // that is the one refused.
    expect_refusals(
        orvalis::REPORT_snow_function, snow,
        {
            {"GR4J's parameters", [](Inputs& i) { i.vector(3, {350.0, -0.5, 90.0, 1.7}); }, 4,
             "REPORT: Wrong size for input argument #4: A vector of 6 elements expected."},
            {"no temperature", [](Inputs& i) { i.left_out(8); }, 9,
             "REPORT: Wrong value for input argument #9: A temperature series at the reference elevation expected: "
             "GR4J+SNOW runs the snow routine."},
            {"a temperature of another length", [](Inputs& i) { i.vector(8, series(399, 1.0)); }, 9,
             "REPORT: Wrong size for input argument #9: A vector of 400 elements expected, as long as input argument "
             "#5; it has 399."},
            {"no reference elevation", [](Inputs& i) { i.left_out(10); }, 11,
             "REPORT: Wrong value for input argument #11: The reference elevation expected: GR4J+SNOW runs the snow "
             "routine."},
            {"the layers for GR4J", [](Inputs& i) { i.text(1, "GR4J").vector(3, {350.0, -0.5, 90.0, 1.7}).left_out(8); },
             10, "REPORT: Wrong value for input argument #10: None expected: GR4J has no snow routine (GR4J+SNOW has)."},
        });
}

// The accepted lengths of the start depend on the model: 2 fill fractions for both, or a whole
// state of 1488 values for GR4J and 3 for GR2M. Each function is therefore given a length that
// does not fit it, GR2MSTATE the one that GR4JSTATE would take.
TEST(FittingPlan, StateRunRefusals)
{
    const auto gr4j = [] { return state_call(4); };
    expect_refusals(orvalis::GR4JSTATE_function, gr4j, {
        {"a step of two values", [](Inputs& i) { i.vector(0, {24.0, 24.0}); }, 1,
         "GR4JSTATE: Wrong size for input argument #1: A 1-by-1 matrix expected."},
        {"GR2M's parameters", [](Inputs& i) { i.vector(1, {1.0, 2.0}); }, 2,
         "GR4JSTATE: Wrong size for input argument #2: A vector of 4 elements expected."},
        {"a rainfall matrix", [](Inputs& i) { i.matrix(2, 2, 2); }, 3,
         "GR4JSTATE: Wrong size for input argument #3: A vector expected."},
        {"a start of 3 values", [](Inputs& i) { i.vector(4, {0.1, 0.2, 0.3}); }, 5,
         "GR4JSTATE: Wrong size for input argument #5: A vector of 2 or 1488 elements expected."},
        {"a step not dividing the day", [](Inputs& i) { i.scalar(0, 7.0); }, 1,
         "GR4JSTATE: Wrong value for input argument #1: A positive number of hours expected, dividing the day "
         "when below 24."},
    });
    // The wording of the step changes with the model too. GR4J asks for hours that divide the day
    // when below 24, so 7 is refused, while GR2M asks just for a positive number and is tested
    // with 0.
    const auto gr2m = [] { return state_call(2); };
    expect_refusals(orvalis::GR2MSTATE_function, gr2m, {
        {"GR4J's parameters", [](Inputs& i) { i.vector(1, series(4, 1.0)); }, 2,
         "GR2MSTATE: Wrong size for input argument #2: A vector of 2 elements expected."},
        {"a start of GR4J's length", [](Inputs& i) { i.vector(4, series(1488, 0.0)); }, 5,
         "GR2MSTATE: Wrong size for input argument #5: A vector of 2 or 3 elements expected."},
        {"a step of no hours", [](Inputs& i) { i.scalar(0, 0.0); }, 1,
         "GR2MSTATE: Wrong value for input argument #1: A positive number of hours expected."},
    });
}

// Plans a call with the optional inputs left out, then one with values for them, and reads what
// the plan stored.
TEST(FittingPlan, LeftOutInputsTakeTheirDefaults)
{
    FittingCall call;
    // Ends the test on a refusal, since the fields compared below are filled by an accepted call.
    ASSERT_EQ(planned(orvalis::CALIBRATE_search_function, calibrate_call(kSearchInputs), &call), "");
    // Compares addresses: the plan points to the catalog's own description of the model and not to
    // a copy.
    EXPECT_EQ(call.model, &orvalis::kGR4J);
    EXPECT_EQ(call.step, 24.0);
    EXPECT_EQ(call.steps, 400);
    EXPECT_EQ(call.warmup, 365); // the first year of daily steps
    EXPECT_EQ(call.criterion, ORVALIS_NSE);
    EXPECT_EQ(call.transform, ORVALIS_TRANSFORM_NONE);
    EXPECT_EQ(call.fill[0], orvalis::kDefaultFill[0]);
    EXPECT_EQ(call.fill[1], orvalis::kDefaultFill[1]);
    EXPECT_EQ(call.seed, 0u);
    EXPECT_EQ(call.max_runs, 0);

    // Names in any case; every value given is read.
    Inputs given = calibrate_call(kSearchInputs);
    // The values all differ from the defaults checked above, such as a warm-up of 10 against 365,
    // so a value that was ignored would show. The names mix lower and upper case on purpose.
    given.scalar(5, 10.0).text(6, "kge").text(7, "SQRT").vector(8, {0.2, 0.3}).scalar(9, 7.0).scalar(10, 50.0);
    FittingCall read;
    ASSERT_EQ(planned(orvalis::CALIBRATE_search_function, given, &read), "");
    EXPECT_EQ(read.warmup, 10);
    EXPECT_EQ(read.criterion, ORVALIS_KGE);
    EXPECT_EQ(read.transform, ORVALIS_TRANSFORM_SQRT);
    EXPECT_EQ(read.fill[0], 0.2);
    EXPECT_EQ(read.fill[1], 0.3);
    EXPECT_EQ(read.seed, 7u);
    EXPECT_EQ(read.max_runs, 50);

    FittingCall scored;
    ASSERT_EQ(planned(orvalis::CRITERIA_function, criteria_call(), &scored), "");
    // With no names given, all five criteria are computed, in this order. BIAS is among them here,
    // though it is refused as the criterion of a calibration.
    EXPECT_EQ(scored.criteria, (std::vector<int>{ORVALIS_NSE, ORVALIS_KGE, ORVALIS_KGE2, ORVALIS_RMSE, ORVALIS_BIAS}));
    // CRITERIA judges from the first value unless told otherwise, where CALIBRATE sets a year
    // aside.
    EXPECT_EQ(scored.warmup, 0);

    FittingCall run;
    ASSERT_EQ(planned(orvalis::GR2MSTATE_function, state_call(2), &run), "");
    // No input of this call names a model: the plan takes it from the function being described.
    EXPECT_EQ(run.model, &orvalis::kGR2M);
}

// These refusals come after a routine has run and returned a status, so they are built from the
// status and not from the inputs. The same status can be worded in different ways: a bad step
// mentions the day for GR4J and not for GR2M, and a bad state speaks of a layout for a run and of
// fill fractions for a start.
TEST(FittingPlan, RoutineStatusesNameTheInputThatExplainsThem)
{
    const FunctionDescription& gr4j = orvalis::GR4JSTATE_function;
    // The text for a status that no input explains. It is built from the library's own message, so
    // the test does not repeat those words.
    const std::string internal = std::string("Internal error: ") + orvalis_status_message(ORVALIS_E_MEMORY) + ".";
    struct Case { Refusal refusal; const char* worded; };
    const Case cases[] = {
        {orvalis::state_run_refusal(gr4j, orvalis::kGR4J, ORVALIS_OK), ""},
        {orvalis::state_run_refusal(gr4j, orvalis::kGR4J, ORVALIS_E_STEP),
         "GR4JSTATE: Wrong value for input argument #1: A positive number of hours expected, dividing the day when "
         "below 24."},
        {orvalis::state_run_refusal(gr4j, orvalis::kGR4J, ORVALIS_E_PARAMS),
         "GR4JSTATE: Wrong value for input argument #2: Finite values expected."},
        {orvalis::state_run_refusal(gr4j, orvalis::kGR4J, ORVALIS_E_STATE),
         "GR4JSTATE: Wrong value for input argument #5: A state within the domain of its layout expected."},
        {orvalis::start_state_refusal(orvalis::GR2MSTATE_function, ORVALIS_E_STATE),
         "GR2MSTATE: Wrong value for input argument #5: Fill fractions that are numbers expected."},
        {orvalis::calibration_refusal(orvalis::CALIBRATE_search_function, orvalis::kGR4J, ORVALIS_E_BOUNDS),
         "CALIBRATE: Wrong value for input arguments #12 and #13: Finite bounds expected, each lower bound at "
         "most its upper bound."},
        {orvalis::calibration_refusal(orvalis::CALIBRATE_function, orvalis::kGR2M, ORVALIS_E_STEP),
         "CALIBRATE: Wrong value for input argument #2: A positive number of hours expected."},
    };
    // ORVALIS_OK gives an empty text, which lets the table hold the successful run as well.
    for (const Case& c : cases) EXPECT_EQ(orvalis::worded_refusal(c.refusal, kWording), c.worded);
    // Bounds the toolbox's CALIBRATE does not take explain nothing there.
    EXPECT_EQ(orvalis::worded_refusal(
                  orvalis::calibration_refusal(orvalis::CALIBRATE_function, orvalis::kGR4J, ORVALIS_E_MEMORY),
                  kWording),
              "CALIBRATE: " + internal);
}

// Gives the planned length directly, with no series behind it. The refusal falls on input 3, the
// rainfall, since the results are as long as it is.
TEST(FittingPlan, SeriesResultsOverTheCapNameTheRainfall)
{
    orvalis_set_result_cap(10);
    // Worded while the cap of 10 is in force, with a length one above it.
    const std::string over = orvalis::worded_refusal(orvalis::series_within_cap(orvalis::GR4JSTATE_function, 11),
                                                     kWording);
    // The cap itself is allowed: 10 elements under a cap of 10 bring no refusal. The negation
    // turns the refusal into a plain true or false that can be compared after the cap is put back.
    const bool within = !orvalis::series_within_cap(orvalis::CALIBRATE_function, 10);
    // Put back before the expectations, so that the tests which run later do not meet a cap of 10
    // elements.
    orvalis_set_result_cap(0);
    EXPECT_EQ(over, "GR4JSTATE: Wrong value for input argument #3: a result of 11-by-1 (0.0 GiB) is over the cap of "
                    "10 elements (0.0 GiB) per array; raise it in Scilab.");
    EXPECT_TRUE(within);
}

} // namespace
