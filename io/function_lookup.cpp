/*
 * Turns a function name into a catalog description that must exist, and a function's results from
 * variable order into columns in return order.
 */
#include "io/function_lookup.h"

#include "catalog/catalog.h"
#include "io/error.h"

namespace orvalis::io {

const FunctionDescription& required_function(const char* name)
{
    const FunctionDescription* f = function_by_name(name);
    if (!f)
        throw Error(std::string("this build provides no function ") + name, Error::output_failed);
    return *f;
}

ResultColumns designated_columns(const FunctionDescription& f, const std::vector<std::vector<double>>& results)
{
    ResultColumns columns;
    for (int k = 0; k < f.n_results; ++k) {
        const int r = f.designations[k];
        columns.names.emplace_back(f.results[r].name);
        // Points into the caller's results, which must outlive the returned columns and not be
        // resized.
        columns.series.push_back(&results[r]);
    }
    return columns;
}

} // namespace orvalis::io
