// CORRIGE: a series with missing values (negative, NaN, infinite) and a mode in; the
// corrected series out.
#include "catalog/catalog.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    {"series, negative values missing", ElementType::real, {DimRule::any, 0}, {DimRule::fixed, 1}, false},
    {"mode: 1 carry forward, 2 linear interpolation", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
};

const ResultDescription kResults[] = {
    {"corrected", "corrected series", {SizeRule::rows_of_input, 0}, {SizeRule::cols_of_input, 0}},
};

const int kDesignations[] = {0};

int check_strict(const Arg* in, const char** expected)
{
    const double m = in[1].real()[0];
    if (m == 1.0 || m == 2.0) return 0;
    *expected = "A mode of 1 (carry forward) or 2 (linear interpolation) expected.";
    return 2;
}

void run(const Arg* in, const Arg* out)
{
    c_CORRIGE(in[0].rows, in[0].real(), in[1].real(), out[0].real());
}

} // namespace

extern const FunctionDescription CORRIGE_function;
const FunctionDescription CORRIGE_function = {
    10, "CORRIGE", "c_CORRIGE",
    2, 2, 1, 1,
    2, kInputs,
    1, kResults,
    Creation::before_shape_check, nullptr, nullptr,
    kDesignations,
    run,
    check_strict,
    0,
};

} // namespace orvalis
