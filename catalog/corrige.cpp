// CORRIGE: a series with missing values (negative, NaN, infinite) and a mode in; the
// corrected series out.
#include "catalog/catalog.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    real_input("series, negative values missing", any_size(), exactly(1)),
    real_input("mode: 1 carry forward, 2 linear interpolation", exactly(1), exactly(1)),
};

// A series of 365 by 1 gives a result of 365 by 1.
const ResultDescription kResults[] = {
    result("corrected", "corrected series", rows_of(0), cols_of(0)),
};

const int kDesignations[] = {0};

int check_strict(const Arg* in, const char** expected)
{
    const double m = in[1].real()[0];
    // Exact comparison refuses modes such as 1.5, and also NaN, which equals nothing.
    if (m == 1.0 || m == 2.0) return 0;
    *expected = "A mode of 1 (carry forward) or 2 (linear interpolation) expected.";
    // A check's answer counts inputs from 1, so the mode, in[1], is number 2.
    return 2;
}

void run(const Arg* in, const Arg* out)
{
    c_CORRIGE(in[0].rows, in[0].real(), in[1].real(), out[0].real());
}

} // namespace

// A const object at namespace scope is local to its file unless first declared extern; without
// this line, references from other files could not link.
extern const FunctionDescription CORRIGE_function;
const FunctionDescription CORRIGE_function = describe(10, "CORRIGE", "c_CORRIGE")
                                                 .with_inputs(kInputs)
                                                 .with_results(kResults, kDesignations)
                                                 .with_strict_checks(check_strict)
                                                 .with_main_series(0)
                                                 .running(run);

} // namespace orvalis
