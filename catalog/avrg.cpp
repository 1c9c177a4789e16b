// AVRG: a missing-value code and a matrix in; the mean and the root mean
// square of each row out.
#include "catalog/catalog.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    real_input("missing-value code", exactly(1), exactly(1)),
    real_input("matrix", any_size(), any_size()),
};

// One value per row of the matrix.
const ResultDescription kResults[] = {
    result("mean", "mean of the row's entries other than the code", rows_of(1), exactly(1)),
    result("rms", "root mean square about zero of the row's entries other than the code", rows_of(1), exactly(1)),
};

const int kDesignations[] = {0, 1};

void run(const Arg* in, const Arg* out)
{
    c_AVRG(in[1].rows, in[1].cols, in[0].real(), in[1].real(), out[0].real(), out[1].real());
}

} // namespace

extern const FunctionDescription AVRG_function;
const FunctionDescription AVRG_function =
    describe(2, "AVRG", "c_AVRG").with_inputs(kInputs).with_results(kResults, kDesignations).running(run);

} // namespace orvalis
