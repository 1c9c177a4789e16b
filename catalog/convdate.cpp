// CONVDATE: mode (integer) and a column of values in; the converted column
// out (date codes to day numbers in mode 0, back in mode 1).
#include "catalog/catalog.h"
#include "orvalis.h"

namespace orvalis {

namespace {

const InputDescription kInputs[] = {
    {"mode: 0 date codes to day numbers, 1 day numbers to date codes", ElementType::int32,
     {DimRule::fixed, 1}, {DimRule::fixed, 1}, false},
    {"values to convert (the first column is converted)", ElementType::real,
     {DimRule::any, 0}, {DimRule::any, 0}, false},
};

const ResultDescription kResults[] = {
    {"converted", "day number or date code, -999 where no conversion is possible",
     {SizeRule::rows_of_input, 1}, {SizeRule::fixed, 1}},
};

const int kDesignations[] = {0};

void run(const Arg* in, const Arg* out)
{
    c_CONVDATE(in[1].rows, in[0].int32(), in[1].real(), out[0].real());
}

} // namespace

extern const FunctionDescription CONVDATE_function;
const FunctionDescription CONVDATE_function = {
    3, "CONVDATE", "c_CONVDATE",
    2, 2, 1, 1,
    2, kInputs,
    1, kResults,
    Creation::before_shape_check, nullptr, nullptr,
    kDesignations,
    run,
    nullptr,
    0,
};

} // namespace orvalis
