// The cap on the size of the arrays a toolbox call creates: every result,
// and every copy of an input a surface makes (a reordered or converted
// array). A call whose arrays would pass it is refused before anything is
// allocated, so that a mistaken size (AREG asked for 1e308 lead times) is
// an error message rather than a host killed for want of memory.
//
// The cap is a number of elements (doubles) per array. Its default, 2^28
// elements (2 GiB), is far above what a hydrological run asks for (a
// century of hourly steps is under a million values; AREG's table over a
// century of days with a year of lead times is 13 million) and below what
// a workstation holds. It can be raised (or lowered): orvalis_set_result_cap,
// else the environment variable ORVALIS_MAX_RESULT_ELEMENTS, read at each
// call, so that a host that sets it in its own process (Scilab's setenv,
// Python's os.environ) is heard at once.
#ifndef ORVALIS_CATALOG_RESULT_CAP_H
#define ORVALIS_CATALOG_RESULT_CAP_H

#include "catalog/catalog.h"

#include <string>

namespace orvalis {

// The cap in force, in elements: the one set by orvalis_set_result_cap,
// else ORVALIS_MAX_RESULT_ELEMENTS when it holds a positive whole number,
// else ORVALIS_DEFAULT_RESULT_CAP.
long long result_cap();

// Whether an array of rows by cols elements (counts >= 0) stays within the
// cap in force.
bool within_result_cap(long long rows, long long cols);

// The 1-based input whose shape or value sets the size of result r of f
// (0 when no input does).
int size_argument(const FunctionDescription& f, int r);

// The refusal of an array over the cap, in the wording every surface
// shares: "NAME: Wrong value for input argument #K: a result of R-by-C
// (X GiB) is over the cap of N elements (Y GiB) per array; RAISE." what
// names the array ("a result", "a copy of the input"); input 0 leaves the
// argument out; raise says how the surface's user raises the cap.
std::string over_cap_refusal(const char* name, int input, const char* what, long long rows, long long cols,
                             const char* raise);

} // namespace orvalis

#endif
