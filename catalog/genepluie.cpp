// GENEPLUIE: start date code, random numbers (m x 2), the parameter table and
// the first day's amount in; m daily amounts out.
#include "catalog/catalog.h"
#include "catalog/shared.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    {"date code YYYYMMDDhhmm of the first day", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"random numbers in [0, 1]: class (column 1) and amount (column 2) of each day", ElementType::real,
     {DimRule::any, 0}, {DimRule::fixed, 2}, false},
    {"parameter table, 7 rows by 8 columns", ElementType::real, {DimRule::fixed, 7}, {DimRule::fixed, 8}, false},
    {"rainfall of the first day", ElementType::real, {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
};

const ResultDescription kResults[] = {
    {"rainfall", "daily rainfall, the first day's amount then the generated days",
     {SizeRule::rows_of_input, 1}, {SizeRule::fixed, 1}},
};

const int kDesignations[] = {0};

void run(const Arg* in, const Arg* out)
{
    c_GENEPLUIE(in[1].rows, in[0].real(), in[1].real(), in[2].real(), in[3].real(), out[0].real());
}

} // namespace

extern const FunctionDescription GENEPLUIE_function;
const FunctionDescription GENEPLUIE_function = {
    9, "GENEPLUIE", "c_GENEPLUIE",
    4, 4, 1, 1,
    4, kInputs,
    1, kResults,
    Creation::before_shape_check, check_start_date, nullptr,
    kDesignations,
    run,
    nullptr,
    0,
};

} // namespace orvalis
