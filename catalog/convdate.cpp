// CONVDATE: mode (integer) and a column of values in; the converted column
// out (date codes to day numbers in mode 0, back in mode 1).
#include "catalog/catalog.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    int32_input("mode: 0 date codes to day numbers, 1 day numbers to date codes", exactly(1), exactly(1)),
    real_input("values to convert (the first column is converted)", any_size(), any_size()),
};

const ResultDescription kResults[] = {
    result("converted", "day number or date code, -999 where no conversion is possible", rows_of(1), exactly(1)),
};

const int kDesignations[] = {0};

void run(const Arg* in, const Arg* out)
{
    c_CONVDATE(in[1].rows, in[0].int32(), in[1].real(), out[0].real());
}

} // namespace

extern const FunctionDescription CONVDATE_function;
// Surfaces that take a matrix whole convert every element of the values
// and give the results the values' shape.
const FunctionDescription CONVDATE_function = describe(3, "CONVDATE", "c_CONVDATE")
                                                  .with_inputs(kInputs)
                                                  .with_results(kResults, kDesignations)
                                                  .with_element_wise(1)
                                                  .running(run);

} // namespace orvalis
