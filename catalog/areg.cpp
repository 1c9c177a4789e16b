// AREG: ARIMA(1,1,2) coefficients, the number of lead times and a series in;
// the forecast table (observation and forecasts 1 .. L steps ahead) out,
// created after the shape check with L + 1 columns.
#include "catalog/catalog.h"
#include "orvalis.h"
#include "internal/forecast.h"

#include <climits>
#include <cmath>

namespace orvalis {

namespace {

// Describes AREG to the catalog: the tables give the shapes of the inputs and the result, and
// three callbacks check values, size the table and call c_AREG. The table's width depends on the
// value of the second input, so size_from_values must follow a passing check_values; it converts
// that value without testing it.
const InputDescription kInputs[] = {
    real_input("coefficients phi, theta1, theta2", exactly(3), exactly(1)),
    real_input("number of lead times L (first element)", any_size(), exactly(1)),
    real_input("series", any_size(), exactly(1)),
};

const ResultDescription kResults[] = {
    result("forecast", "observation, then forecasts 1 .. L steps ahead", from_values(), from_values()),
};

const int kDesignations[] = {0};

int check_values(const Arg* in, const char** expected)
{
    // The row count is tested first because any_size() sets no length of its own, and element 0
    // exists only in a non-empty input. The returned 2 is the refused input counted from 1; 0
    // accepts.
    if (in[1].rows < 1 || !std::isfinite(in[1].real()[0])) {
        *expected = "A finite number of lead times expected.";
        return 2;
    }
    // 1LL makes the product below 64-bit: 200 rows with 12 lead times need 200 * 13 = 2600 values.
    const long long cols = forecast_lead_times(in[1].real()[0]) + 1LL;
    if (static_cast<long long>(in[2].rows) * cols > INT_MAX) {
        *expected = "A number of lead times whose table holds fewer than 2^31 values expected.";
        return 2;
    }
    return 0;
}

bool size_from_values(const Arg* in, int, int* rows, int* cols)
{
    *rows = in[2].rows;
    *cols = forecast_lead_times(in[1].real()[0]) + 1;
    return true;
}

void run(const Arg* in, const Arg* out)
{
    c_AREG(in[2].rows, in[0].real(), in[1].real(), in[2].real(), out[0].real());
}

} // namespace

extern const FunctionDescription AREG_function;
const FunctionDescription AREG_function = describe(1, "AREG", "c_AREG")
                                              .with_inputs(kInputs)
                                              .with_results(kResults, kDesignations)
                                              .with_value_checks(check_values)
                                              .with_sizes_from_values(size_from_values, 2)
                                              .running(run);

} // namespace orvalis
