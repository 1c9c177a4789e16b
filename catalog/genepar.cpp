// GENEPAR: start date code and an observed daily series in; the 7 x 8
// parameter table of the rain generator out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    real_input("date code YYYYMMDDhhmm of the first day", exactly(1), exactly(1)),
    real_input("daily rainfall series", any_size(), exactly(1)),
};

const ResultDescription kResults[] = {
    result("table", "parameter table of the rain generator, 7 rows by 8 columns", exactly(7), exactly(8)),
};

const int kDesignations[] = {0};

void run(const Arg* in, const Arg* out)
{
    c_GENEPAR(in[1].rows, in[0].real(), in[1].real(), out[0].real());
}

} // namespace

extern const FunctionDescription GENEPAR_function;
const FunctionDescription GENEPAR_function = describe(8, "GENEPAR", "c_GENEPAR")
                                                 .with_inputs(kInputs)
                                                 .with_results(kResults, kDesignations)
                                                 .with_value_checks(check_start_date)
                                                 .running(run);

} // namespace orvalis
