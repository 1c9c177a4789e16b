// How the call plan (catalog/call_plan.h) reads and words the shape of an
// input: which inputs are column vectors (a surface may take
// them as rows too), the shape a refused input should have had, and which
// results are shaped like the main series input.
#ifndef ORVALIS_CATALOG_INPUT_SHAPES_H
#define ORVALIS_CATALOG_INPUT_SHAPES_H

#include "catalog/catalog.h"

#include <string>

namespace orvalis {

// Whether input k is a vector the description asks for as a column: one
// column and rows of any number but 1.
bool column_vector(const FunctionDescription& f, int k);

// "A 4-by-1 matrix expected." and its relatives, from the shape rule of
// input k and the rows of the inputs before it (rows[] indexed like the
// inputs); "A vector of 4 elements expected." for a column vector, which
// may be given either way.
std::string expected_shape(const FunctionDescription& f, int k, const int* rows);

// Whether result r has the shape of input main_series (its rows, and one
// column or that input's columns); false for main_series -1 (none).
bool follows_main_series(const FunctionDescription& f, int main_series, int r);

} // namespace orvalis

#endif
