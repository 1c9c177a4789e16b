// AVRG: a missing-value code and a matrix in; the mean and the root mean
// square of each row out.
#include "catalog/catalog.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    {"missing-value code", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"matrix", ElementType::real, {DimRule::any, 0}, {DimRule::any, 0}, false},
};

const ResultDescription kResults[] = {
    {"mean", "mean of the row's entries other than the code", {SizeRule::rows_of_input, 1}, {SizeRule::fixed, 1}},
    {"rms", "root mean square about zero of the row's entries other than the code",
     {SizeRule::rows_of_input, 1}, {SizeRule::fixed, 1}},
};

const int kDesignations[] = {0, 1};

void run(const Arg* in, const Arg* out)
{
    c_AVRG(in[1].rows, in[1].cols, in[0].real(), in[1].real(), out[0].real(), out[1].real());
}

} // namespace

extern const FunctionDescription AVRG_function;
const FunctionDescription AVRG_function = {
    2, "AVRG", "c_AVRG",
    2, 2, 1, 2,
    2, kInputs,
    2, kResults,
    Creation::before_shape_check, nullptr, nullptr,
    kDesignations,
    run,
    nullptr,
    0,
};

} // namespace orvalis
