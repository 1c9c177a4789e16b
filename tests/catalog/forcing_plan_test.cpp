// The call plan of PEOUDIN and SNOW: what a call leaves to its defaults,
// the order of the refusals (shapes before values), the state a SNOW call
// starts from, and the refusals of the routines' statuses.
#include "catalog/call_plan.h"
#include "catalog/fitting_plan.h"
#include "orvalis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using orvalis::FittingCall;
using orvalis::FittingInput;
using orvalis::Refusal;

// Each test lays out a call's inputs in an Inputs object and sends it through planned(), which
// turns the outcome of plan_fitting_call into text, "" for a call that is taken. A call that is
// taken is then checked by its FittingCall, or by the snow parameters and the start state derived
// from the same inputs. A refused call is checked by its whole message, which shows which of
// several faults was met first. The last test words the routines' statuses directly, without any
// inputs.
const orvalis::ToolboxWording kWording{"%pi", "raise it in Scilab"};

// Inputs as a surface fetches them, values kept by the test.
struct Inputs {
    // Each in[k].values points into storage[k], so the object must outlive whatever reads the
    // inputs. Returning or move-assigning an Inputs keeps those pointers good, as the inner
    // buffers move along with it; a copy would still point at the buffers of its source.
    std::vector<FittingInput> in;
    std::vector<std::vector<double>> storage;
    explicit Inputs(std::size_t n) : in(n), storage(n) {}
    // Sets input k, counted from 0 where the messages count from 1: k = 1 is argument #2. Setting
    // the same k again replaces it entirely, and is_vector = false presents the values as a
    // matrix. Returning the object lets calls be chained.
    Inputs& vector(int k, std::vector<double> values, bool is_vector = true)
    {
        storage[k] = std::move(values);
        in[k] = FittingInput{};
        in[k].given = true;
        in[k].count = storage[k].size();
        in[k].vector = is_vector;
        // One value is a vector and a scalar at once, so {24} serves where a scalar is wanted.
        in[k].scalar = in[k].count == 1;
        in[k].values = storage[k].data();
        return *this;
    }
};

// A SNOW call that is taken as it stands: three layers (input 2) and four steps (inputs 4 and 5)
// of 24 hours (input 6). An empty start leaves input 7 untouched, which is how a state left out is
// expressed; inputs 8 and 9 are left out too.
Inputs snow_call(std::vector<double> start = {})
{
    Inputs i(static_cast<std::size_t>(orvalis::SNOW_function.n_inputs));
    i.vector(0, {0.25}).vector(1, {3.5}).vector(2, {800, 1800, 2800}).vector(3, {1200});
    i.vector(4, {5, 0, 12, 3}).vector(5, {-6, -2, 1, 4}).vector(6, {24});
    if (!start.empty()) i.vector(7, start);
    return i;
}

std::string planned(const orvalis::FunctionDescription& f, const Inputs& i, FittingCall* call)
{
    return orvalis::worded_refusal(orvalis::plan_fitting_call(f, i.in.data(), call), kWording);
}

TEST(ForcingPlan, DefaultsAndTheOrderOfRefusals)
{
    Inputs pe(3);
    pe.vector(0, {0.8}).vector(1, {10, 12, 14});
    FittingCall call;
    EXPECT_EQ(planned(orvalis::PEOUDIN_function, pe, &call), "");
    EXPECT_EQ(call.latitude, 0.8);
    EXPECT_EQ(call.start, 0.0); // left out: 1 January 1900
    EXPECT_EQ(call.steps, 3);
    // A matrix of temperatures is refused before a latitude in degrees.
    pe.vector(0, {46.2}).vector(1, {1, 2, 3, 4}, false);
    // Both inputs are wrong here, so the message about #2 shows that sizes are checked over the
    // whole call before any value is.
    EXPECT_EQ(planned(orvalis::PEOUDIN_function, pe, &call),
              "PEOUDIN: Wrong size for input argument #2: A vector expected.");

    Inputs snow = snow_call();
    EXPECT_EQ(planned(orvalis::SNOW_function, snow, &call), "");
    EXPECT_EQ(call.step, 24.0);
    EXPECT_EQ(call.steps, 4);
    // A state of the wrong length, then a C1 out of range: the size first.
    snow = snow_call({1, 2});
    snow.vector(0, {1.5});
    EXPECT_EQ(planned(orvalis::SNOW_function, snow, &call),
              "SNOW: Wrong size for input argument #8: A vector of 3 or 9 elements expected.");
}

// Left out: the thresholds of the call's own series; N values: those
// thresholds with empty packs; 3 N values: the state as given.
TEST(ForcingPlan, TheStateASnowCallStartsFrom)
{
    // Three values for each of the three layers, grouped by quantity and not by layer: the last
    // three, 100, 200 and 300, are the thresholds.
    const std::vector<double> whole = {10, 20, 30, -1, -2, 0, 100, 200, 300};
    for (const std::vector<double>& start : {std::vector<double>{}, std::vector<double>{50, 60, 70}, whole}) {
        const Inputs i = snow_call(start);
        FittingCall call;
        ASSERT_EQ(planned(orvalis::SNOW_function, i, &call), "");
        const orvalis_snow_parameters p = orvalis::snow_parameters(i.in.data());
        EXPECT_EQ(p.layers, 3);
        EXPECT_EQ(p.C1, 0.25);
        EXPECT_EQ(p.reference_elevation, 1200.0);
        // The state is filled with -7, which none of the expected states holds in advance, so an
        // element that snow_start_state left unwritten would show in the comparison.
        std::vector<double> state(9, -7.0), expected(9);
        ASSERT_EQ(orvalis::snow_start_state(p, call, i.in.data(), state.data()), ORVALIS_OK);
        if (start.size() == 9) {
            expected = whole;
        } else {
            // The expected state comes from the routine itself, given the step and series of
            // snow_call; a null pointer asks it for the thresholds of the series, a start of three
            // values replaces them.
            ASSERT_EQ(orvalis_snow_initial_state(&p, 24.0, 4, i.storage[4].data(), i.storage[5].data(),
                                                 start.empty() ? nullptr : start.data(), expected.data()),
                      ORVALIS_OK);
        }
        EXPECT_EQ(state, expected) << start.size();
        if (start.size() == 3) {
            EXPECT_EQ(std::vector<double>(state.begin() + 6, state.end()), start);
        }
    }
}

// The precipitation gradient and the lapse rate: the routine's defaults
// when left out, the values given otherwise (SNOW and a snow-coupled run
// alike), refused when not finite.
TEST(ForcingPlan, TheGradientAndTheLapseRateOfTheLayers)
{
    // The expected defaults are read from the routine, so the test holds no second copy of their
    // numbers.
    orvalis_snow_parameters defaults;
    orvalis_snow_defaults(&defaults);
    const orvalis_snow_parameters left_out = orvalis::snow_parameters(snow_call().in.data());
    EXPECT_EQ(left_out.precipitation_gradient, defaults.precipitation_gradient);
    EXPECT_EQ(left_out.lapse_rate, defaults.lapse_rate);

    Inputs snow = snow_call();
    // A gradient of 0 is a value given, not one left out: it must come through as 0 and not be
    // replaced by the default.
    snow.vector(8, {0.0}).vector(9, {-0.01});
    FittingCall call;
    ASSERT_EQ(planned(orvalis::SNOW_function, snow, &call), "");
    const orvalis_snow_parameters p = orvalis::snow_parameters(snow.in.data());
    EXPECT_EQ(p.precipitation_gradient, 0.0);
    EXPECT_EQ(p.lapse_rate, -0.01);

    const orvalis::FunctionDescription& f = orvalis::GR4JSNOW_function;
    // GR4JSNOW has its own input positions: here the layers are input 2 again, but the lapse rate
    // is set at input 9 while input 8, the gradient, stays left out. Each of the two must fall
    // back on its default independently of the other.
    Inputs run(static_cast<std::size_t>(f.n_inputs));
    run.vector(0, {24}).vector(1, {350, 0, 90, 1.7, 0.4, 3.5}).vector(2, {800, 1800}).vector(3, {1200});
    run.vector(4, {5, 0}).vector(5, {1, 1}).vector(6, {-3, 2}).vector(9, {-0.008});
    ASSERT_EQ(planned(f, run, &call), "");
    const orvalis_snow_parameters q = orvalis::snow_layers_of(f, run.in.data());
    EXPECT_EQ(q.layers, 2);
    EXPECT_EQ(q.precipitation_gradient, defaults.precipitation_gradient);
    EXPECT_EQ(q.lapse_rate, -0.008);

    const double nan = std::nan("");
    // Only the gradient is replaced; the lapse rate of -0.01 set above stays valid, so the refusal
    // can only be about #9.
    snow.vector(8, {nan});
    EXPECT_EQ(planned(orvalis::SNOW_function, snow, &call),
              "SNOW: Wrong value for input argument #9: A finite precipitation gradient expected (per metre).");
    run.vector(9, {-std::numeric_limits<double>::infinity()});
    EXPECT_EQ(planned(f, run, &call),
              "GR4JSNOW: Wrong value for input argument #10: A finite lapse rate expected (degrees C per metre).");
}

TEST(ForcingPlan, RoutineStatusesNameTheInputThatExplainsThem)
{
    // ORVALIS_E_STATE appears twice because the last argument of snow_refusal picks the wording:
    // true speaks of thresholds, false of a state in its layout. ORVALIS_E_PARAMS names no input
    // and is worded as an internal error.
    const struct {
        Refusal refusal;
        const char* worded;
    } cases[] = {
        {orvalis::snow_refusal(orvalis::SNOW_function, ORVALIS_OK, false), ""},
        {orvalis::snow_refusal(orvalis::SNOW_function, ORVALIS_E_STEP, false),
         "SNOW: Wrong value for input argument #7: A positive number of hours expected, dividing the day when "
         "below 24."},
        {orvalis::snow_refusal(orvalis::SNOW_function, ORVALIS_E_STATE, true),
         "SNOW: Wrong value for input argument #8: Thresholds that are finite numbers of at least 0 expected."},
        {orvalis::snow_refusal(orvalis::SNOW_function, ORVALIS_E_STATE, false),
         "SNOW: Wrong value for input argument #8: A state within the domain of its layout expected."},
        {orvalis::snow_refusal(orvalis::SNOW_function, ORVALIS_E_PARAMS, false),
         "SNOW: Internal error: a parameter is not a finite number."},
        {orvalis::pe_oudin_refusal(orvalis::PEOUDIN_function, ORVALIS_E_ARGUMENT),
         "PEOUDIN: Wrong value for input argument #3: A start date code from which the series ends by 31 "
         "December 9999 expected."},
    };
    for (const auto& c : cases) EXPECT_EQ(orvalis::worded_refusal(c.refusal, kWording), c.worded);
}

} // namespace
