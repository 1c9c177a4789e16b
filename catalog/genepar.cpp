// GENEPAR: start date code and an observed daily series in; the 7 x 8
// parameter table of the rain generator out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    {"date code YYYYMMDDhhmm of the first day", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"daily rainfall series", ElementType::real, {DimRule::any, 0}, {DimRule::fixed, 1}, false},
};

const ResultDescription kResults[] = {
    {"table", "parameter table of the rain generator, 7 rows by 8 columns", {SizeRule::fixed, 7}, {SizeRule::fixed, 8}},
};

const int kDesignations[] = {0};

void run(const Arg* in, const Arg* out)
{
    c_GENEPAR(in[1].rows, in[0].real(), in[1].real(), out[0].real());
}

} // namespace

extern const FunctionDescription GENEPAR_function;
const FunctionDescription GENEPAR_function = {
    8, "GENEPAR", "c_GENEPAR",
    2, 2, 1, 1,
    2, kInputs,
    1, kResults,
    Creation::before_shape_check, check_start_date, nullptr,
    kDesignations,
    run,
    nullptr,
    0,
};

} // namespace orvalis
