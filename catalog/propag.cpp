// PROPAG: mode code, lag and store constant, inflow in; outflow and store
// level out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    {"mode code (tens: unit hydrograph kind, units: store kind)", ElementType::real,
     {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"lag L and store constant K", ElementType::real, {DimRule::fixed, 2}, {DimRule::fixed, 1}, false},
    {"inflow series", ElementType::real, {DimRule::any, 0}, {DimRule::fixed, 1}, false},
};

constexpr SizeRule kSeriesRows{SizeRule::rows_of_input, 2};
constexpr SizeRule kSeriesCols{SizeRule::cols_of_input, 2};
const ResultDescription kResults[] = {
    {"store_level", "store level at the end of the step", kSeriesRows, kSeriesCols},
    {"outflow", "outflow of the store during the step", kSeriesRows, kSeriesCols},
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
const FunctionDescription PROPAG_function = {
    7, "PROPAG", "c_PROPAG",
    3, 3, 1, 2,
    3, kInputs,
    2, kResults,
    Creation::before_shape_check, check_values, nullptr,
    kDesignations,
    run,
    check_strict,
    0,
};

} // namespace orvalis
