/*
 * Finds function descriptions by number or name and applies their shape rules to a call. The
 * lookups scan one table of pointers, filled from the function list, and return null without a
 * match. The shape functions read the caller's rows and cols arrays, indexed like the inputs, to
 * accept an input or size a result.
 */
#include "catalog/catalog.h"
#include "catalog/function_list.h"

#include <cstring>

namespace orvalis {

#define ORVALIS_DESCRIBE_FUNCTION(number, NAME) extern const FunctionDescription NAME##_function;
ORVALIS_FUNCTIONS(ORVALIS_DESCRIBE_FUNCTION)
#undef ORVALIS_DESCRIBE_FUNCTION

namespace {
const FunctionDescription* const kBuilt[] = {
#define ORVALIS_LIST_DESCRIPTION(number, NAME) &NAME##_function,
    ORVALIS_FUNCTIONS(ORVALIS_LIST_DESCRIPTION)
#undef ORVALIS_LIST_DESCRIPTION
};
} // namespace

const FunctionDescription* function_by_number(int number)
{
    for (const FunctionDescription* f : kBuilt)
        if (f->number == number) return f;
    return nullptr;
}

// The match is exact, case included, so "gr4j" does not find "GR4J".
const FunctionDescription* function_by_name(const char* name)
{
    for (const FunctionDescription* f : kBuilt)
        if (std::strcmp(f->name, name) == 0) return f;
    return nullptr;
}

namespace {
bool dim_ok(const DimRule& rule, int size, const int* rows)
{
    switch (rule.kind) {
    case DimRule::any: return true;
    case DimRule::fixed: return size == rule.value;
    case DimRule::rows_of_input: return size == rows[rule.value];
    }
    return false;
}

int dim_size(const SizeRule& rule, const int* rows, const int* cols)
{
    switch (rule.kind) {
    case SizeRule::fixed: return rule.value;
    case SizeRule::rows_of_input: return rows[rule.value];
    case SizeRule::cols_of_input: return cols[rule.value];
    }
    return 0;
}
} // namespace

bool input_shape_ok(const FunctionDescription& f, int k, const int* rows, const int* cols)
{
    const InputDescription& in = f.inputs[k];
    // Both rules get the rows array, as a dimension rule can refer only to another input's row
    // count.
    return dim_ok(in.rows, rows[k], rows) && dim_ok(in.cols, cols[k], rows);
}

void result_size(const FunctionDescription& f, int r, const int* rows, const int* cols,
                 int* out_rows, int* out_cols)
{
    *out_rows = dim_size(f.results[r].rows, rows, cols);
    *out_cols = dim_size(f.results[r].cols, rows, cols);
}

int fewest_inputs(const FunctionDescription& f)
{
    // Stops at the last input that must be given: ETP has five inputs and only the start date has
    // a default, so 5 becomes 4.
    int fewest = f.min_inputs;
    while (fewest > 0 && (f.inputs[fewest - 1].default_count > 0 || f.inputs[fewest - 1].optional)) --fewest;
    return fewest;
}

} // namespace orvalis
