// GR4J: time step, parameters, rainfall, PE and initial fill fractions in;
// flow, production store, routing store, exchange and effective rainfall out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    {"time step in hours", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"parameters X1, X2, X3, X4", ElementType::real, {DimRule::fixed, 4}, {DimRule::fixed, 1}, false},
    {"rainfall series", ElementType::real, {DimRule::any, 0}, {DimRule::fixed, 1}, false},
    {"PE series", ElementType::real, {DimRule::rows_of_input, 2}, {DimRule::fixed, 1}, false},
    {"initial fill fractions of the production and routing stores", ElementType::real,
     {DimRule::fixed, 2}, {DimRule::fixed, 1}, true},
};

// A parameter that is not a number passes every clamp and would empty the
// unit hydrographs.
int check_values(const Arg* in, const char** expected)
{
    if (no_nan(in[1].real(), 4)) return 0;
    *expected = "Parameters that are numbers expected (no NaN).";
    return 2;
}

} // namespace

extern const FunctionDescription GR4J_function;
const FunctionDescription GR4J_function = {
    4, "GR4J", "c_GR4J",
    5, 5, 1, 5,
    5, kInputs,
    5, kRainfallRunoffResults,
    Creation::before_shape_check, check_values, nullptr,
    kRainfallRunoffDesignations,
    run_rainfall_runoff<c_GR4J>,
    nullptr,
    0,
};

} // namespace orvalis
