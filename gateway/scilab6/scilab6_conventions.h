// What the Scilab 6 toolbox adds to the function descriptions of the
// catalog, for Scilab users only (the classic gateway and the command line
// keep the descriptions exactly):
// - an input whose description asks for a column (n-by-1, or a k-by-1
//   parameter vector) accepts a row 1-by-n as well; a 1-by-1 input stays
//   1-by-1;
// - results shaped like the main series input take its orientation: a row
//   when it was given as a row of more than one value, else a column;
// - an input converted element by element (CONVDATE's values) takes a
//   matrix of any shape whole, and its results have that shape;
// - trailing inputs with a natural default may be left out, or given as
//   the empty matrix [], and take it.
#ifndef ORVALIS_GATEWAY_SCILAB6_SCILAB6_CONVENTIONS_H
#define ORVALIS_GATEWAY_SCILAB6_SCILAB6_CONVENTIONS_H

#include "catalog/catalog.h"

namespace orvalis::scilab6 {

// The default of one input: a column of count values.
struct InputDefault {
    int input;          // 0-based
    int count;          // 1 or 2
    double values[2];
};

struct Conventions {
    const char* name;   // the function's name in the catalog
    int main_series;    // 0-based input whose orientation results follow, -1: none
    bool whole_matrix;  // the main series input is converted element by element
    int n_defaults;     // defaults of the last n_defaults inputs, in order
    InputDefault defaults[2];
};

// The conventions of a function; a function not listed has none (no main
// series, no defaults).
const Conventions& conventions_of(const FunctionDescription& f);

// The default of input k (0-based), or nullptr.
const InputDefault* default_of(const Conventions& c, int k);

// The fewest inputs a call may give: the description's count, less the
// trailing inputs that have a default.
int min_inputs(const FunctionDescription& f, const Conventions& c);

} // namespace orvalis::scilab6

#endif
