/*
 * Turns the shape rules of a function description into answers for the call plan: which inputs are
 * vectors, how to word a refused shape, and which results share the main series' shape. Nothing is
 * stored between calls. A rule may refer to another input through rows[], so that input's rows
 * must be filled in before expected_shape is called.
 */
#include "catalog/input_shapes.h"

#include <cstdio>

namespace orvalis {

namespace {

// Size a dimension rule asks for, or -1 when any size goes.
int expected_dim(const DimRule& rule, const int* rows)
{
    switch (rule.kind) {
    case DimRule::any: return -1;
    case DimRule::fixed: return rule.value;
    case DimRule::rows_of_input: return rows[rule.value];
    }
    return -1;
}

} // namespace

bool column_vector(const FunctionDescription& f, int k)
{
    const InputDescription& in = f.inputs[k];
    // A 1-by-1 input is a scalar, not a vector: GR4J's four parameters pass, its time step does
    // not.
    return in.cols.kind == DimRule::fixed && in.cols.value == 1 &&
           !(in.rows.kind == DimRule::fixed && in.rows.value == 1);
}

std::string expected_shape(const FunctionDescription& f, int k, const int* rows)
{
    const int r = expected_dim(f.inputs[k].rows, rows);
    const int c = expected_dim(f.inputs[k].cols, rows);
    char text[96];
    // Vectors are tested first, or GR4J's parameters would be worded as a 4-by-1 matrix.
    if (column_vector(f, k) && r >= 0)
        std::snprintf(text, sizeof text, "A vector of %d elements expected.", r);
    else if (column_vector(f, k))
        std::snprintf(text, sizeof text, "A vector expected.");
    else if (r >= 0 && c >= 0)
        std::snprintf(text, sizeof text, "A %d-by-%d matrix expected.", r, c);
    else if (r == 1)
        std::snprintf(text, sizeof text, "A row vector expected.");
    else if (c >= 0)
        std::snprintf(text, sizeof text, "A matrix with %d columns expected.", c);
    else if (r >= 0)
        std::snprintf(text, sizeof text, "A matrix with %d rows expected.", r);
    else
        std::snprintf(text, sizeof text, "A matrix expected.");
    return text;
}

bool follows_main_series(const FunctionDescription& f, int main_series, int r)
{
    const int m = main_series;
    if (m < 0) return false;
    const SizeRule& rows = f.results[r].rows;
    const SizeRule& cols = f.results[r].cols;
    // Rules are compared, not sizes: a fixed row count does not match even when the numbers agree.
    return rows.kind == SizeRule::rows_of_input && rows.value == m &&
           ((cols.kind == SizeRule::fixed && cols.value == 1) ||
            (cols.kind == SizeRule::cols_of_input && cols.value == m));
}

} // namespace orvalis
