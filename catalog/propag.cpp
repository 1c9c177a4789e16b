// PROPAG: mode code, lag and store constant, inflow in; outflow and store
// level out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    real_input("mode code (tens: unit hydrograph kind, units: store kind)", exactly(1), exactly(1)),
    real_input("lag L and store constant K", exactly(2), exactly(1)),
    real_input("inflow series", any_size(), exactly(1)),
};

// Both results have the shape of the inflow series.
const ResultDescription kResults[] = {
    result("store_level", "store level at the end of the step", rows_of(2), cols_of(2)),
    result("outflow", "outflow of the store during the step", rows_of(2), cols_of(2)),
};

const int kDesignations[] = {1, 0};

// A lag or store constant that is not a number would route nothing.
int check_values(const Arg* in, const char** expected)
{
    if (no_nan(in[1].real(), 2)) return 0;
    *expected = "A lag and a store constant that are numbers expected (no NaN).";
    return 2;
}

// The documented modes: a lag (1) or the GR4J shape (2), then a linear (1)
// or quadratic (2) store.
int check_strict(const Arg* in, const char** expected)
{
    const double m = in[0].real()[0];
    if (m == 11.0 || m == 12.0 || m == 21.0 || m == 22.0) return 0;
    *expected = "A mode code of 11, 12, 21 or 22 expected.";
    return 1;
}

void run(const Arg* in, const Arg* out)
{
    c_PROPAG(in[2].rows, in[0].real(), in[1].real(), in[2].real(), out[1].real(), out[0].real());
}

} // namespace

extern const FunctionDescription PROPAG_function;
const FunctionDescription PROPAG_function = describe(7, "PROPAG", "c_PROPAG")
                                                .with_inputs(kInputs)
                                                .with_results(kResults, kDesignations)
                                                .with_value_checks(check_values)
                                                .with_strict_checks(check_strict)
                                                .with_main_series(2)
                                                .running(run);

} // namespace orvalis
