// GR4J: time step, parameters, rainfall, PE and initial fill fractions in;
// flow, production store, routing store, exchange and effective rainfall out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputSpec kInputs[] = {
    {"time step in hours", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"parameters X1, X2, X3, X4", ElementType::real, {DimRule::fixed, 4}, {DimRule::fixed, 1}, false},
    {"rainfall series", ElementType::real, {DimRule::any, 0}, {DimRule::fixed, 1}, false},
    {"PE series", ElementType::real, {DimRule::rows_of_input, 2}, {DimRule::fixed, 1}, false},
    {"initial fill fractions of the production and routing stores", ElementType::real,
     {DimRule::fixed, 2}, {DimRule::fixed, 1}, true},
};

} // namespace

extern const FunctionSpec GR4J_function;
const FunctionSpec GR4J_function = {
    4, "GR4J", "c_GR4J",
    5, 5, 1, 5,
    5, kInputs,
    5, kRainfallRunoffResults,
    Creation::before_shape_check, nullptr, nullptr,
    kRainfallRunoffDesignations,
    run_rainfall_runoff<c_GR4J>,
};

} // namespace orvalis
