// GR2M: time step, parameters, rainfall, PE and initial fill fractions in;
// flow, production store, routing store, exchange and effective rainfall out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    real_input("time step length in hours", exactly(1), exactly(1)),
    real_input("parameters X1, X2", exactly(2), exactly(1)),
    real_input("rainfall series", any_size(), exactly(1)),
    real_input("PE series", rows_of(2), exactly(1)),
    kInitialFillInput,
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
const FunctionDescription GR2M_function = describe(5, "GR2M", "c_GR2M")
                                              .with_inputs(kInputs)
                                              .with_results(kRainfallRunoffResults, kRainfallRunoffDesignations)
                                              .with_value_checks(check_values)
                                              .with_main_series(2)
                                              .running(run_rainfall_runoff<c_GR2M>);

} // namespace orvalis
