// GR4J: time step, parameters, rainfall, PE and initial fill fractions in;
// flow, production store, routing store, exchange and effective rainfall out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    real_input("time step in hours", exactly(1), exactly(1)),
    real_input("parameters X1, X2, X3, X4", exactly(4), exactly(1)),
    real_input("rainfall series", any_size(), exactly(1)),
    real_input("PE series", rows_of(2), exactly(1)),
    kInitialFillInput,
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
const FunctionDescription GR4J_function = describe(4, "GR4J", "c_GR4J")
                                              .with_inputs(kInputs)
                                              .with_results(kRainfallRunoffResults, kRainfallRunoffDesignations)
                                              .with_value_checks(check_values)
                                              .with_main_series(2)
                                              .running(run_rainfall_runoff<c_GR4J>);

} // namespace orvalis
