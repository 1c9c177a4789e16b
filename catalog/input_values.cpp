/*
 * Settles what depends on the input values once the shapes are right: whether they are accepted,
 * and how large the results are.
 */
#include "catalog/input_values.h"

#include <cmath>
#include <initializer_list>

namespace orvalis {

bool whole_int32(double v)
{
    // NaN fails the first test, as it equals nothing; infinities pass it and fail the range.
    return v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0;
}

int refused_input(const FunctionDescription& f, const Arg* in, const char** expected)
{
    for (auto check : {f.check_values, f.check_strict}) {
        if (check == nullptr) continue;
        *expected = "";
        const int refused = check(in, expected);
        if (refused != 0) return refused;
    }
    return 0;
}

bool result_size_of(const FunctionDescription& f, int r, const Arg* in, const int* rows, const int* cols,
                    int* out_rows, int* out_cols)
{
    bool ok = true;
    // A result created before the shape check cannot wait for values, so size_from_values is
    // passed over.
    if (f.creation == Creation::before_shape_check || f.size_from_values == nullptr)
        result_size(f, r, rows, cols, out_rows, out_cols);
    else
        ok = f.size_from_values(in, r, out_rows, out_cols);
    return ok && *out_rows >= 0 && *out_cols >= 0;
}

} // namespace orvalis
