// GR2M: time step, parameters, rainfall, PE and initial fill fractions in;
// flow, production store, routing store, exchange and effective rainfall out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    {"time step length in hours", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"parameters X1, X2", ElementType::real, {DimRule::fixed, 2}, {DimRule::fixed, 1}, false},
    {"rainfall series", ElementType::real, {DimRule::any, 0}, {DimRule::fixed, 1}, false},
    {"PE series", ElementType::real, {DimRule::rows_of_input, 2}, {DimRule::fixed, 1}, false},
    {"initial fill fractions of the production and routing stores", ElementType::real,
     {DimRule::fixed, 2}, {DimRule::fixed, 1}, true},
};

// A step length of 0 or less has no percolation scale; a parameter that is
// not a number gives no flow.
int check_values(const Arg* in, const char** expected)
{
    if (in[0].real()[0] <= 0.0) {
        *expected = "A time step of more than 0 hours expected.";
        return 1;
    }
    if (!no_nan(in[1].real(), 2)) {
        *expected = "Parameters that are numbers expected (no NaN).";
        return 2;
    }
    return 0;
}

} // namespace

extern const FunctionDescription GR2M_function;
const FunctionDescription GR2M_function = {
    5, "GR2M", "c_GR2M",
    5, 5, 1, 5,
    5, kInputs,
    5, kRainfallRunoffResults,
    Creation::before_shape_check, check_values, nullptr,
    kRainfallRunoffDesignations,
    run_rainfall_runoff<c_GR2M>,
    nullptr,
    0,
};

} // namespace orvalis
