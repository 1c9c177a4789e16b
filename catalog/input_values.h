// What the values of a call's inputs decide once their shapes are right:
// whether the description takes them, and the sizes of the results. The
// call plan (catalog/call_plan.h) builds on these.
#ifndef ORVALIS_CATALOG_INPUT_VALUES_H
#define ORVALIS_CATALOG_INPUT_VALUES_H

#include "catalog/catalog.h"

namespace orvalis {

// Whether a real value stands exactly for a 32-bit integer (an int32
// input given as a real matrix).
bool whole_int32(double v);

// The description's checks of input values, then the strict ones (values
// the plain routine answers without computing): 0 when the values are
// acceptable, else the 1-based number of the first input refused, with
// *expected saying what it should hold ("" when the check does not say).
int refused_input(const FunctionDescription& f, const Arg* in, const char** expected);

// The size of result r: from the input shapes (rows[], cols[] indexed like
// the inputs) for a result created before the shape check or without a
// size from values, else from the input values. False when the values give
// no valid size.
bool result_size_of(const FunctionDescription& f, int r, const Arg* in, const int* rows, const int* cols,
                    int* out_rows, int* out_cols);

} // namespace orvalis

#endif
