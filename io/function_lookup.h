// The toolbox functions the readers and the runs of series call, found by
// name in the catalog, and their results in the order a function returns
// them.
#ifndef ORVALIS_IO_FUNCTION_LOOKUP_H
#define ORVALIS_IO_FUNCTION_LOOKUP_H

#include <string>
#include <vector>

namespace orvalis {
struct FunctionDescription;
}

namespace orvalis::io {

// The description of a function this build must provide (by name). Throws
// Error (output_failed: the build, not the input, is at fault) when the
// catalog has none.
const FunctionDescription& required_function(const char* name);

// The results of a toolbox function as output columns: names and series in
// the order the function returns them (its designations). results holds the
// series in variable order, as the function's description lists them.
struct ResultColumns {
    std::vector<std::string> names;
    std::vector<const std::vector<double>*> series;
};
ResultColumns designated_columns(const FunctionDescription& f, const std::vector<std::vector<double>>& results);

} // namespace orvalis::io

#endif
