// GENEPLUIE: start date code, random numbers (m x 2), the parameter table and
// the first day's amount in; m daily amounts out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    real_input("date code YYYYMMDDhhmm of the first day", exactly(1), exactly(1)),
    real_input("random numbers in [0, 1]: class (column 1) and amount (column 2) of each day", any_size(),
               exactly(2)),
    real_input("parameter table, 7 rows by 8 columns", exactly(7), exactly(8)),
    real_input("rainfall of the first day", exactly(1), exactly(1)),
};

// One day of rainfall per row of random numbers.
const ResultDescription kResults[] = {
    result("rainfall", "daily rainfall, the first day's amount then the generated days", rows_of(1), exactly(1)),
};

const int kDesignations[] = {0};

void run(const Arg* in, const Arg* out)
{
    c_GENEPLUIE(in[1].rows, in[0].real(), in[1].real(), in[2].real(), in[3].real(), out[0].real());
}

} // namespace

extern const FunctionDescription GENEPLUIE_function;
const FunctionDescription GENEPLUIE_function = describe(9, "GENEPLUIE", "c_GENEPLUIE")
                                                   .with_inputs(kInputs)
                                                   .with_results(kResults, kDesignations)
                                                   .with_value_checks(check_start_date)
                                                   .running(run);

} // namespace orvalis
